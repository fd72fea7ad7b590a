/*
 * Checks font substitution from both ends: the family names the panel offers must be registered
 * with Qt and resolve to the expected installed faces, and the application font must land on the
 * Arial substitute. Substitutions are process-wide and stay in place afterwards.
 */
#include "qt_printers.h"

#include "ui/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontInfo>

#include <gtest/gtest.h>

using namespace orvane;

TEST(Fonts, PanelFamiliesResolveToInstalledFaces)
{
    install_font_substitutions();
    install_font_substitutions(); // a second call must not stack duplicates
    const struct
    {
        const char *family;
        const char *face;
    } cases[] = {
        { "Arial", "Liberation Sans" },
        { "Times New Roman", "Liberation Serif" },
        { "Courier New", "Liberation Mono" },
        { "Comic Sans MS", "Comic Neue" },
    };
    // The table must cover the whole family list, so a family added there fails here until its
    // face is named too.
    ASSERT_EQ(panel_font_families().size(), qsizetype(std::size(cases)));
    for (const auto &c : cases) {
        const QString family = QString::fromLatin1(c.family);
        EXPECT_TRUE(panel_font_families().contains(family)) << c.family;
        // Qt keeps substitute names in lower case, hence toLower().
        EXPECT_EQ(QFont::substitutes(family).count(QString::fromLatin1(c.face).toLower()), 1)
          << c.family;
        const QFontInfo info{ QFont(family, 12) };
        EXPECT_EQ(info.family(), QString::fromLatin1(c.face)) << c.family;
    }
}

TEST(Fonts, ApplicationFontIsTheArialSubstitute)
{
    const QFont previous = QApplication::font();
    install_font_substitutions();
    install_application_font();
    const QFontInfo info{ QApplication::font() };
    EXPECT_EQ(info.family(), "Liberation Sans");
    EXPECT_EQ(QApplication::font().pointSize(), 9);
    QApplication::setFont(previous);
}
