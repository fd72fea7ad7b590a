#include "canvas/items/dimension_item.h"

#include "canvas/items/item_geometry.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {

namespace {

constexpr double DIMENSION_HEAD_HALF_ANGLE = 24.0;

} // namespace

double DimensionGraphicsItem::length() const
{
    const QPointF d = end_point() - start_point();
    return std::hypot(d.x(), d.y());
}

double DimensionGraphicsItem::head_length() const
{
    return std::max(20.0, stroke_width() * 5.0);
}

QPointF DimensionGraphicsItem::shaft_start() const
{
    return point_behind(start_point(), angle() + std::numbers::pi, 0.45 * head_length());
}

QPointF DimensionGraphicsItem::shaft_end() const
{
    return point_behind(end_point(), angle(), 0.45 * head_length());
}

QPolygonF DimensionGraphicsItem::end_head() const
{
    return head_triangle(end_point(), angle(), head_length(), DIMENSION_HEAD_HALF_ANGLE);
}

QPolygonF DimensionGraphicsItem::start_head() const
{
    return head_triangle(
      start_point(), angle() + std::numbers::pi, head_length(), DIMENSION_HEAD_HALF_ANGLE);
}

double DimensionGraphicsItem::label_angle() const
{
    double g = angle() * 180.0 / std::numbers::pi;
    if (g > 90.0)
        g -= 180.0;
    else if (g < -90.0)
        g += 180.0;
    return g;
}

QFont DimensionGraphicsItem::label_font() const
{
    const auto dim = obj_as<DimensionObject>();
    return pixel_font(QStringLiteral("Arial"), dim ? dim->size : 1);
}

bool DimensionGraphicsItem::has_label() const
{
    const auto dim = obj_as<DimensionObject>();
    return dim && !dim->text.trimmed().isEmpty();
}

QRectF DimensionGraphicsItem::label_rect() const
{
    const auto dim = obj_as<DimensionObject>();
    if (!dim)
        return {};
    const QRect b = single_line_bounds(label_font(), dim->text);
    const double w = b.width();
    const double h = b.height();
    const double gap = std::max(2.0, dim->width * 0.4);
    const double offset = h / 2.0 + gap + 2.0;
    return QRectF(-w / 2.0, -offset - h / 2.0, w, h);
}

QTransform DimensionGraphicsItem::label_transform() const
{
    const QPointF mid = (start_point() + end_point()) / 2.0;
    QTransform t;
    t.translate(mid.x(), mid.y());
    t.rotate(label_angle());
    return t;
}

QRectF DimensionGraphicsItem::boundingRect() const
{
    const QRectF box = padded_box(
      std::max({ 100.0, get_handle_padding(), HANDLE_DISC_PIXELS / get_view_scale_factor() }));
    if (length() < 1.0 || !has_label())
        return box;
    // A large label stands further from the line than the margin reaches; its picking area
    // has to lie inside too, or it would neither be repainted nor receive presses.
    return box.united(label_transform().mapRect(label_rect().adjusted(-5, -5, 5, 5)));
}

QPainterPath DimensionGraphicsItem::shape() const
{
    if (!obj_as<DimensionObject>() || length() < 1.0)
        return {};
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

void DimensionGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto dim = obj_as<DimensionObject>();
    if (!dim || length() < 1.0)
        return;
    // Qt's default join for the shaft; the heads go through _draw_arrow_head below.
    paint_stroke_and_heads(painter, shaft_start(), shaft_end(), Qt::BevelJoin, {});
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QColor color(dim->color);
    const double a = angle();
    const double l = head_length();
    _draw_arrow_head(painter, dim->x2, dim->y2, a, l, DIMENSION_HEAD_HALF_ANGLE, color);
    _draw_arrow_head(
      painter, dim->x1, dim->y1, a + std::numbers::pi, l, DIMENSION_HEAD_HALF_ANGLE, color);

    if (has_label()) {
        painter->setFont(label_font());
        painter->save();
        painter->setTransform(label_transform(), true);
        painter->setPen(color);
        painter->drawText(label_rect(), Qt::AlignCenter, dim->text);
        painter->restore();
    }
    painter->restore();
    draw_handles(painter, { start_point(), end_point() });
}

} // namespace orvane
