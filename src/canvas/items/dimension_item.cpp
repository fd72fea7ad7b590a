/*
 * Derives everything a measuring line shows from the object's two end points, width, size and
 * text: shaft, two filled heads and an optional turned label. No result is kept between calls, so
 * a changed field shows in the next call. Bounds, picking outline and painting take the label's
 * box and turn from the same dimension_label call, which keeps the three in step. A line shorter
 * than one unit is neither painted nor pickable, and its bounds are the padded box alone.
 */
#include "canvas/items/dimension_item.h"

#include "canvas/items/item_geometry.h"
#include "model/field_rules.h"
#include "render/markup_rules.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

double DimensionGraphicsItem::length() const
{
    const QPointF d = end_point() - start_point();
    return std::hypot(d.x(), d.y());
}

double DimensionGraphicsItem::head_length() const
{
    return DIMENSION_HEAD.length(stroke_width());
}

QPointF DimensionGraphicsItem::shaft_start() const
{
    return point_behind(start_point(), angle() + PI, SHAFT_INSET * head_length());
}

QPointF DimensionGraphicsItem::shaft_end() const
{
    return point_behind(end_point(), angle(), SHAFT_INSET * head_length());
}

QPolygonF DimensionGraphicsItem::end_head() const
{
    return head_triangle(end_point(), angle(), head_length(), DIMENSION_HEAD.half_angle_deg);
}

QPolygonF DimensionGraphicsItem::start_head() const
{
    return head_triangle(start_point(), angle() + PI, head_length(), DIMENSION_HEAD.half_angle_deg);
}

double DimensionGraphicsItem::label_angle() const
{
    return dimension_label_degrees(start_point(), end_point());
}

// Without an object the size falls back to 1, so the font still gets a positive size.
QFont DimensionGraphicsItem::label_font() const
{
    const auto dim = obj_as<DimensionObject>();
    return markup_font(QString::fromLatin1(LABEL_FONT_FAMILY), dim ? dim->size : 1);
}

// Text made only of blanks counts as no label, which drops it from the bounds, the shape and the
// painting alike.
bool DimensionGraphicsItem::has_label() const
{
    const auto dim = obj_as<DimensionObject>();
    return dim && !dim->text.trimmed().isEmpty();
}

// Only meaningful together with label_transform(): the box is in the turned frame. Both pass the
// same arguments to dimension_label, and a change to one call has to be made in the other.
QRectF DimensionGraphicsItem::label_rect() const
{
    const auto dim = obj_as<DimensionObject>();
    if (!dim)
        return {};
    return dimension_label(label_font(), dim->text, start_point(), end_point(), dim->width).box;
}

QTransform DimensionGraphicsItem::label_transform() const
{
    const auto dim = obj_as<DimensionObject>();
    if (!dim)
        return {};
    return dimension_label(label_font(), dim->text, start_point(), end_point(), dim->width).turn;
}

QRectF DimensionGraphicsItem::compute_bounding_rect() const
{
    // The margin is the largest of all reaches, since anything painted outside the bounds would
    // not be repainted properly. Handle discs keep their size on the screen, so their reach in
    // scene units grows as the view shrinks: at scale 0.5 it is twice the pixel value.
    const QRectF box =
      padded_box(std::max({ 100.0,
                            get_handle_padding(),
                            HANDLE_DISC_PIXELS / get_view_scale_factor(),
                            stroke_reach(head_length(), DIMENSION_HEAD.half_angle_deg) }));
    if (length() < 1.0 || !has_label())
        return box;
    // A large label stands further from the line than the margin reaches; its picking area
    // has to lie inside too, or it would neither be repainted nor receive presses.
    return box.united(label_transform().mapRect(label_rect().adjusted(-5, -5, 5, 5)));
}

QPainterPath DimensionGraphicsItem::compute_shape() const
{
    if (!obj_as<DimensionObject>() || length() < 1.0)
        return {};
    // The label is joined as an area, not added as a second subpath: with the path's default
    // odd-even fill, an overlap of label and line would count as outside and not pick.
    QPainterPath path = segment_shape({ end_head(), start_head() });
    if (has_label()) {
        QPainterPath label;
        label.addRect(label_rect().adjusted(-5, -5, 5, 5));
        path = united_area(path, label_transform().map(label));
    }
    return path;
}

void DimensionGraphicsItem::_draw_arrow_head(QPainter *painter,
                                             double tip_x,
                                             double tip_y,
                                             double direction,
                                             double head_length,
                                             double half_angle_deg,
                                             const QColor &color) const
{
    fill_polygon(
      painter, head_triangle(QPointF(tip_x, tip_y), direction, head_length, half_angle_deg), color);
}

void DimensionGraphicsItem::paint_object(QPainter *painter,
                                         const QStyleOptionGraphicsItem *,
                                         QWidget *)
{
    const auto dim = obj_as<DimensionObject>();
    if (!dim || length() < 1.0)
        return;
    // The heads go through _draw_arrow_head below.
    paint_stroke_and_heads(painter, shaft_start(), shaft_end(), {});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor color = markup_color(dim->color);
    const double a = angle();
    const double l = head_length();
    _draw_arrow_head(painter, dim->x2, dim->y2, a, l, DIMENSION_HEAD.half_angle_deg, color);
    _draw_arrow_head(painter, dim->x1, dim->y1, a + PI, l, DIMENSION_HEAD.half_angle_deg, color);

    if (has_label()) {
        const DimensionLabel label =
          dimension_label(label_font(), dim->text, start_point(), end_point(), dim->width);
        painter->save();
        // The turn is combined with the current transform, so zoom and item position stay in
        // force. The inner save and restore confine it to the text; the handles below are drawn
        // unturned and on top.
        painter->setTransform(label.turn, true);
        painter->setPen(color);
        paint_item_text(painter, this, label_font(), dim->text, label.anchor);
        painter->restore();
    }
    painter->restore();
    draw_handles(painter, { start_point(), end_point() });
}

} // namespace orvane
