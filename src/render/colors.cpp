/*
 * Turns colour texts into colours for drawing: unreadable text throws, while an unknown background
 * name falls back to "none".
 */
#include "render/colors.h"

#include "model/field_rules.h"

#include <QCoreApplication>

#include <optional>
#include <stdexcept>

namespace orvane {

QColor parse_color(const QString &text)
{
    const std::optional<QColor> c = parse_color_text(text);
    if (!c)
        throw std::runtime_error(
          QCoreApplication::translate("orvane::RenderEngine", "Unbekannte Farbe: \"%1\"")
            .arg(text.left(64))
            .toStdString());
    return *c;
}

BackgroundColors background_colors(const QString &bg_color)
{
    const Background *b = find_background(bg_color);
    if (!b)
        b = find_background(QStringLiteral("none"));
    // The fallback is not checked again, so the table behind find_background must contain "none".
    return { b->fill, b->frame };
}

bool step_number_is_dark(const QString &color)
{
    const QColor c = markup_color(color);
    // Weighted brightness from 0 to 255: yellow gives about 226 and true, blue about 29 and false.
    return (299.0 * c.red() + 587.0 * c.green() + 114.0 * c.blue()) / 1000.0 > 128.0;
}

} // namespace orvane
