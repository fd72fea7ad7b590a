#pragma once
// The colours of markups as the raster output reads them: colour texts, the background box
// behind texts and callouts, and the step number's ink.

#include <QColor>
#include <QString>

namespace orvane {

// Parses a colour text ("red", "#rrggbb", any name Qt knows). Throws std::runtime_error
// for a text that names no colour.
QColor parse_color(const QString &text);

// Fill and frame of the background box behind a text or callout: "white" opaque white with
// a black frame, "semi_dark" translucent black (alpha 160) with a white frame, "semi_light"
// translucent white with a black frame; any other value no fill and a black frame.
struct BackgroundColors
{
    QColor fill;
    QColor frame;
};
BackgroundColors background_colors(const QString &bg_color);

// Whether a step marker's number reads better black than white on this colour: brightness
// (299 R + 587 G + 114 B) / 1000 above 128. The canvas and the image output share the rule.
bool step_number_is_dark(const QString &color);

} // namespace orvane
