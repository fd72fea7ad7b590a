// How a markup looks, where the canvas items (and with them the PDF) and the raster renderer
// must agree: text faces and shadows, the box behind a text, the dimension label's place.
// Both sides call these; neither keeps a copy of its own.
#pragma once

#include "render/text_layout.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

namespace orvane {

// Family of the labels that offer no font choice (step numbers, dimensions, callouts).
inline constexpr const char *LABEL_FONT_FAMILY = "Arial";

// The face of a markup text: the family as Qt's font matching (with the application's
// substitutions) resolves it, at a pixel size of at least 1, bold and underlined as asked.
QFont markup_font(const QString &family, int pixel_size, bool bold = false, bool underline = false);

// A text's shadow: the text again, offset right and down, in translucent black.
double text_shadow_offset(int size);
QColor text_shadow_color();

// The box behind a text of the given size: its ink plus a padding that grows with the size,
// so that the glyphs keep clear of the frame at every size.
QRect background_box(const TextBox &ink, int size);
// The frame of a background box lies inside the box, this many pixels wide.
inline constexpr int BACKGROUND_FRAME_WIDTH = 2;

// Where a step marker's number starts (the anchor of paint_text_lines): its ink centred on
// the disc's centre, in whole picture pixels. `font` is the number's face at the picture's
// size; the raster renderer measures there too and scales the anchor, so the number sits on
// the same pixel in the file as on the canvas.
QPoint step_number_anchor(const QFont &font, const QString &text, QPointF centre);

// A dimension's label: turned along the line and upright, above it in the turned frame,
// clear of the shaft by a gap that grows with the line width. `turn` maps the label's frame
// (origin at the line's middle) onto the picture; `anchor` is where paint_text_lines starts
// and `box` the label's line box, both in that frame.
struct DimensionLabel
{
    QTransform turn;
    QPointF anchor;
    QRectF box;
};
DimensionLabel dimension_label(const QFont &font,
                               const QString &text,
                               QPointF p1,
                               QPointF p2,
                               double line_width,
                               double scale = 1.0);

// Turn of a dimension label in degrees: the line's direction folded into (-90, 90].
double dimension_label_degrees(QPointF p1, QPointF p2);

} // namespace orvane
