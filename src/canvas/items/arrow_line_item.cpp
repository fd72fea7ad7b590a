/*
 * Shows arrows and lines as segments between the two points held by their object. SegmentItem
 * reads those points on every call and builds the pick shape, the painting and the handle dragging
 * from them; the arrow adds a head and a shortened shaft, the line passes no heads. Padding, shape
 * and paint share the same head and width figures, so a change to one must be matched in the
 * others.
 */
#include "canvas/items/arrow_line_item.h"
#include "model/field_rules.h"

#include "canvas/items/item_geometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

const QStringList &segment_handle_names()
{
    // The order must match the point lists given to first_handle_within, and the words must match
    // those move_handle compares.
    static const QStringList names = { QStringLiteral("start"), QStringLiteral("end") };
    return names;
}

} // namespace

TwoPointGeometry *SegmentItem::points() const
{
    // Callers must expect null: the end points then fall back to (0, 0) and the width to 0.
    return geometry_of<TwoPointGeometry>(obj.get());
}

QPointF SegmentItem::start_point() const
{
    const TwoPointGeometry *p = points();
    return p ? p->start() : QPointF();
}

QPointF SegmentItem::end_point() const
{
    const TwoPointGeometry *p = points();
    return p ? p->end() : QPointF();
}

int SegmentItem::stroke_width() const
{
    // A non-null points() also proves that obj is set, so it guards the dereference.
    return points() ? obj->get(QStringLiteral("width")).toInt() : 0;
}

double SegmentItem::angle() const
{
    const QPointF d = end_point() - start_point();
    if (d.x() == 0.0 && d.y() == 0.0)
        return 0.0;
    // In radians, with y growing downwards: an end straight below the start gives a positive
    // quarter turn.
    return std::atan2(d.y(), d.x());
}

QRectF SegmentItem::padded_box(double padding) const
{
    const QPointF a = start_point();
    const QPointF b = end_point();
    // Works for either direction of the segment: from (10, 50) to (4, 20) with padding 30 gives
    // left -26, top -10, width 66, height 90.
    return QRectF(std::min(a.x(), b.x()) - padding,
                  std::min(a.y(), b.y()) - padding,
                  std::abs(b.x() - a.x()) + 2 * padding,
                  std::abs(b.y() - a.y()) + 2 * padding);
}

QPainterPath SegmentItem::segment_shape(const QList<QPolygonF> &heads) const
{
    QPainterPath outline;
    outline.moveTo(start_point());
    outline.lineTo(end_point());
    for (const QPolygonF &head : heads) {
        outline.addPolygon(head);
        // addPolygon leaves its subpath open, so the head's last edge has to be added here.
        outline.closeSubpath();
    }
    QPainterPath path = pick_band(outline, pick_band_width(stroke_width()), true);
    // The discs make the handles part of the shape, so a press on one beside the stroke still hits
    // the item.
    add_handle_discs(path, { start_point(), end_point() });
    return path;
}

double SegmentItem::stroke_reach(double head_length, double head_half_angle_deg) const
{
    // A head point lies beside the segment by at most the side reach, or, on a segment
    // shorter than its head, behind the far end by the overshoot.
    const double half = degrees_to_radians(head_half_angle_deg);
    const QPointF d = end_point() - start_point();
    const double side = head_length * std::sin(half);
    const double overshoot = std::max(0.0, head_length * std::cos(half) - std::hypot(d.x(), d.y()));
    // With a head length of 20, a half angle of 30 degrees and a segment 10 long, side is 10 and
    // overshoot about 7.3, which gives about 12.4 before half the pick band and one spare unit are
    // added. From a length of about 17.3 upwards the overshoot is 0.
    return std::hypot(side, overshoot) + pick_band_width(stroke_width()) / 2.0 + 1.0;
}

void SegmentItem::paint_stroke_and_heads(QPainter *painter,
                                         const QPointF &from,
                                         const QPointF &to,
                                         const QList<QPolygonF> &heads) const
{
    const QString color = obj ? obj->color : QString();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    paint_styled_line(
      painter, from, to, markup_color(color), stroke_width(), obj ? obj->line_style : QString());
    // Heads are filled after the line, so they cover the shaft's end.
    for (const QPolygonF &head : heads)
        fill_polygon(painter, head, markup_color(color));
    painter->restore();
}

HandleId SegmentItem::get_handle_at(const QPointF &pos) const
{
    if (!points())
        return std::nullopt;
    return first_handle_within(
      pos, { start_point(), end_point() }, segment_handle_names(), handle_tolerance());
}

void SegmentItem::move_handle(const QString &handle, double x, double y)
{
    TwoPointGeometry *p = points();
    if (!p)
        return;
    // The bounds are derived from the end points, so the scene has to be told before either one
    // changes.
    prepareGeometryChange();
    if (handle == QLatin1String("start")) {
        // Coordinates are stored rounded, ties going to the even number: 2.5 becomes 2 and 3.5
        // becomes 4.
        p->x1 = round_half_even(x);
        p->y1 = round_half_even(y);
    } else if (handle == QLatin1String("end")) {
        p->x2 = round_half_even(x);
        p->y2 = round_half_even(y);
    }
    update();
}

double ArrowGraphicsItem::head_length() const
{
    return ARROW_HEAD.length(stroke_width());
}

QPolygonF ArrowGraphicsItem::head() const
{
    return head_triangle(end_point(), angle(), head_length(), ARROW_HEAD.half_angle_deg);
}

QPointF ArrowGraphicsItem::shaft_end() const
{
    // The stroke stops short of the tip, since a wide line drawn right up to it would show on both
    // sides of the point.
    return point_behind(end_point(), angle(), SHAFT_INSET * head_length());
}

QRectF ArrowGraphicsItem::compute_bounding_rect() const
{
    // The largest need wins instead of the sum. The disc size is divided by the view scale, so at
    // scale 0.5 it takes twice as many scene units and the bounds depend on the zoom.
    return padded_box(std::max({ 40.0,
                                 get_handle_padding(),
                                 HANDLE_DISC_PIXELS / get_view_scale_factor(),
                                 stroke_reach(head_length(), ARROW_HEAD.half_angle_deg) }));
}

QPainterPath ArrowGraphicsItem::compute_shape() const
{
    if (!obj_as<ArrowObject>())
        return {};
    return segment_shape({ head() });
}

void ArrowGraphicsItem::paint_object(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!obj_as<ArrowObject>())
        return;
    paint_stroke_and_heads(painter, start_point(), shaft_end(), { head() });
    // Drawn last so that the handles lie on top of the stroke and the head.
    draw_handles(painter, { start_point(), end_point() });
}

QRectF LineGraphicsItem::compute_bounding_rect() const
{
    // With no head, stroke_reach(0, 0) comes down to half the pick band plus 1.
    return padded_box(std::max({ 30.0,
                                 get_handle_padding(),
                                 HANDLE_DISC_PIXELS / get_view_scale_factor(),
                                 stroke_reach(0.0, 0.0) }));
}

QPainterPath LineGraphicsItem::compute_shape() const
{
    if (!obj_as<LineObject>())
        return {};
    return segment_shape({});
}

void LineGraphicsItem::paint_object(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!obj_as<LineObject>())
        return;
    paint_stroke_and_heads(painter, start_point(), end_point(), {});
    draw_handles(painter, { start_point(), end_point() });
}

} // namespace orvane
