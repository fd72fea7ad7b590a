#include "canvas/items/circle_step_item.h"

#include "canvas/items/item_geometry.h"
#include "render/imaging.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

const QStringList &round_handle_names()
{
    static const QStringList names = { QStringLiteral("center"), QStringLiteral("resize") };
    return names;
}

QFont step_font(int size)
{
    return pixel_font(QStringLiteral("Arial"), size, true);
}

} // namespace

RoundGeometry *RoundItem::round() const
{
    return geometry_of<RoundGeometry>(obj.get());
}

QPointF RoundItem::center() const
{
    const RoundGeometry *g = round();
    return g ? g->center() : QPointF();
}

int RoundItem::radius() const
{
    const RoundGeometry *g = round();
    return g ? g->r : 0;
}

QList<QPointF> RoundItem::handle_points() const
{
    return { center(), center() + QPointF(radius(), 0) };
}

QRectF RoundItem::padded_square(double padding) const
{
    const double extent = radius() + padding;
    return QRectF(center().x() - extent, center().y() - extent, 2 * extent, 2 * extent);
}

QRectF RoundItem::boundingRect() const
{
    return padded_square(std::max(30.0, get_handle_padding()));
}

HandleId RoundItem::get_handle_at(const QPointF &pos) const
{
    if (!round())
        return std::nullopt;
    return first_handle_within(pos, handle_points(), round_handle_names(), handle_tolerance());
}

void RoundItem::move_handle(const QString &handle, double x, double y)
{
    RoundGeometry *g = round();
    if (!g)
        return;
    prepareGeometryChange();
    if (handle == QLatin1String("center")) {
        g->cx = round_half_even(x);
        g->cy = round_half_even(y);
    } else if (handle == QLatin1String("resize")) {
        resize_to(std::hypot(x - g->cx, y - g->cy));
    }
    update();
}

void RoundItem::apply_translation(double dx, double dy)
{
    RoundGeometry *g = round();
    if (!g)
        return;
    g->cx += round_half_even(dx);
    g->cy += round_half_even(dy);
}

void CircleGraphicsItem::resize_to(double distance)
{
    if (RoundGeometry *g = round())
        g->r = std::max(0, round_half_even(distance));
}

QRectF CircleGraphicsItem::boundingRect() const
{
    // The handle discs of the shape reach beyond the margin when zoomed far out.
    return padded_square(
      std::max({ 30.0, get_handle_padding(), HANDLE_DISC_PIXELS / get_view_scale_factor() }));
}

QPainterPath CircleGraphicsItem::shape() const
{
    const auto circle = obj_as<CircleObject>();
    if (!circle)
        return {};
    QPainterPath outline;
    outline.addEllipse(center(), circle->r, circle->r);
    QPainterPath path = pick_band(outline, pick_band_width(circle->width), false);
    add_handle_discs(path, handle_points());
    return path;
}

void CircleGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto circle = obj_as<CircleObject>();
    if (!circle)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(
      outline_pen(circle->color, circle->width, get_pen_style(), Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(center(), circle->r, circle->r);
    painter->restore();
    draw_handles(painter, handle_points());
}

void StepGraphicsItem::resize_to(double distance)
{
    const auto step = obj_as<StepObject>();
    if (!step)
        return;
    step->r = std::max(5, round_half_even(distance));
    step->size = std::max(8, step->r);
    state.current_step_size = step->size;
}

QString StepGraphicsItem::number_color(const QString &color)
{
    return step_number_is_dark(color) ? QStringLiteral("black") : QStringLiteral("white");
}

QPointF StepGraphicsItem::number_origin() const
{
    const auto step = obj_as<StepObject>();
    if (!step)
        return {};
    const QRect b = single_line_bounds(step_font(step->size), step->text);
    return QPointF(step->cx - b.width() / 2.0 - b.left(), step->cy - b.height() / 2.0 - b.top());
}

QRectF StepGraphicsItem::boundingRect() const
{
    const QRectF disc_box = RoundItem::boundingRect();
    const auto step = obj_as<StepObject>();
    if (!step)
        return disc_box;
    // A label typed wider than the disc and its margin still has to be repainted and picked.
    const QRectF number = QRectF(single_line_bounds(step_font(step->size), step->text))
                            .translated(number_origin())
                            .adjusted(-2, -2, 2, 2);
    return disc_box.united(number);
}

void StepGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto step = obj_as<StepObject>();
    if (!step)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(step->color));
    painter->drawEllipse(center(), step->r, step->r);
    painter->setFont(step_font(step->size));
    painter->setPen(QColor(number_color(step->color)));
    painter->drawText(number_origin(), step->text);
    painter->restore();
    draw_handles(painter, handle_points());
}

} // namespace orvane
