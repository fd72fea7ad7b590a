/*
 * Computes fonts, colours, boxes and label positions of markups from their size and end points,
 * without drawing anything or keeping state, so equal inputs give every caller the same layout.
 */
#include "render/markup_rules.h"

#include "model/geometry.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {

QFont markup_font(const QString &family, int pixel_size, bool bold, bool underline)
{
    QFont font(family);
    font.setPixelSize(std::max(1, pixel_size));
    font.setBold(bold);
    font.setUnderline(underline);
    return font;
}

double text_shadow_offset(int size)
{
    return std::max(1.5, size * 0.05);
}

QColor text_shadow_color()
{
    return QColor(0, 0, 0, 180);
}

// Size 80 pads by 16 and 10 pixels; below size 45 the horizontal padding stays at 8.
QRect background_box(const TextBox &ink, int size)
{
    const int pad_x = std::max(8, size / 5);
    const int pad_y = std::max(5, size / 8);
    return QRect(QPoint(ink.left - pad_x, ink.top - pad_y),
                 QPoint(ink.right + pad_x, ink.bottom + pad_y));
}

QPoint step_number_anchor(const QFont &font, const QString &text, QPointF centre)
{
    // Measured from an anchor at the origin, ink from 2 to 12 has its middle at 7, so a centre at
    // 50 puts the anchor at 43.
    const TextBox b = text_bbox(font, text, QPointF(0, 0));
    return QPoint(round_half_even(centre.x() - (b.left + b.right) / 2.0),
                  round_half_even(centre.y() - (b.top + b.bottom) / 2.0));
}

double dimension_label_degrees(QPointF p1, QPointF p2)
{
    const QPointF d = p2 - p1;
    double g =
      (d.x() == 0.0 && d.y() == 0.0) ? 0.0 : std::atan2(d.y(), d.x()) * 180.0 / std::numbers::pi;
    // A line at 135 degrees gives -45, which keeps the text from standing on its head.
    if (g > 90.0)
        g -= 180.0;
    else if (g < -90.0)
        g += 180.0;
    return g;
}

DimensionLabel dimension_label(const QFont &font,
                               const QString &text,
                               QPointF p1,
                               QPointF p2,
                               double line_width,
                               double scale)
{
    const QFontMetricsF fm(font);
    const double advance = fm.horizontalAdvance(text);
    const double height = fm.height();
    // A width of 10 at scale 1 gives max(2, 4) + 2 = 6, so the box ends 6 above the line.
    const double gap = (std::max(2.0, line_width * 0.4) + 2.0) * scale;
    DimensionLabel label;
    const QPointF mid = (p1 + p2) / 2.0;
    label.turn.translate(mid.x(), mid.y());
    label.turn.rotate(dimension_label_degrees(p1, p2));
    label.box = QRectF(-advance / 2.0, -gap - height, advance, height);
    label.anchor = label.box.topLeft();
    return label;
}

} // namespace orvane
