/*
 * Names the font families the panel offers, gives Qt a substitute face for each where the family
 * is not installed, and makes Arial the application's default font.
 */
#include "ui/fonts.h"

#include <QApplication>
#include <QFont>

namespace orvane {

const QStringList &panel_font_families()
{
    static const QStringList families = {
        QStringLiteral("Arial"),
        QStringLiteral("Times New Roman"),
        QStringLiteral("Courier New"),
        QStringLiteral("Comic Sans MS"),
    };
    return families;
}

void install_font_substitutions()
{
    struct Substitute
    {
        const char *family;
        const char *face;
    };
    // Each family of panel_font_families() has its row here; one added there without a row gets no
    // substitute from this table.
    static const Substitute table[] = {
        { "Arial", "Liberation Sans" },
        { "Times New Roman", "Liberation Serif" },
        { "Courier New", "Liberation Mono" },
        { "Comic Sans MS", "Comic Neue" },
    };
    for (const Substitute &s : table) {
        // Qt ignores a substitute that is already listed, so repeated calls are harmless.
        QFont::insertSubstitution(QString::fromLatin1(s.family), QString::fromLatin1(s.face));
    }
}

void install_application_font()
{
    QApplication::setFont(QFont(QStringLiteral("Arial"), 9));
}

} // namespace orvane
