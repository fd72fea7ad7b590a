/*
 * Draws, picks and reshapes the canvas items stored as a centre and a radius. The shared base
 * looks the geometry up in the record on each call, so painting, picking and bounds follow the
 * stored numbers with no second copy to keep in step. A handle drag enters through move_handle,
 * which writes the centre itself and passes the pointer's distance to the kind's own resize_to.
 * Bounding boxes derive from the same fields, so the scene must be told before a drag changes
 * them.
 */
#include "canvas/items/circle_step_item.h"
#include "model/field_rules.h"

#include "canvas/items/item_geometry.h"
#include "render/colors.h"
#include "render/markup_rules.h"
#include "render/strokes.h"
#include "render/text_layout.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Same order as handle_points(): the centre first, then the rightmost point. The two lists are
// handed over together for the hit test, so they must change together.
const QStringList &round_handle_names()
{
    static const QStringList names = { QStringLiteral("center"), QStringLiteral("resize") };
    return names;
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

QRectF RoundItem::compute_bounding_rect() const
{
    return padded_square(std::max(30.0, get_handle_padding()));
}

HandleId RoundItem::get_handle_at(const QPointF &pos) const
{
    // Without geometry handle_points() still yields two points at the origin, and a press near (0,
    // 0) would find a handle.
    if (!round())
        return std::nullopt;
    return first_handle_within(pos, handle_points(), round_handle_names(), handle_tolerance());
}

void RoundItem::move_handle(const QString &handle, double x, double y)
{
    RoundGeometry *g = round();
    if (!g)
        return;
    // Must precede the writes below: the scene indexes the item by its old bounding rectangle
    // until told that it will change.
    prepareGeometryChange();
    if (handle == QLatin1String("center")) {
        g->cx = round_half_even(x);
        g->cy = round_half_even(y);
    } else if (handle == QLatin1String("resize")) {
        // Only the distance from the stored centre counts, not the direction: with the centre at
        // (10, 10), a pointer at (13, 14) gives 5.
        resize_to(std::hypot(x - g->cx, y - g->cy));
    }
    update();
}

void CircleGraphicsItem::resize_to(double distance)
{
    if (RoundGeometry *g = round())
        g->r = std::max(0, round_half_even(distance));
}

QRectF CircleGraphicsItem::compute_bounding_rect() const
{
    // The handle discs of the shape reach beyond the margin when zoomed far out, and the
    // pick band around the ring beyond it for a wide pen.
    const auto circle = obj_as<CircleObject>();
    // Half the band lies beyond the radius, and one unit is added as slack. A band 80 wide asks
    // for 41, which then outweighs the fixed margin of 30.
    const double band = circle ? pick_band_width(circle->width) / 2.0 + 1.0 : 0.0;
    return padded_square(
      std::max({ 30.0, get_handle_padding(), HANDLE_DISC_PIXELS / get_view_scale_factor(), band }));
}

QPainterPath CircleGraphicsItem::compute_shape() const
{
    const auto circle = obj_as<CircleObject>();
    if (!circle)
        return {};
    QPainterPath outline;
    outline.addEllipse(center(), circle->r, circle->r);
    QPainterPath path = pick_band(outline, pick_band_width(circle->width), false);
    // A filled circle is picked anywhere inside.
    if (fill_color(Qt::black, circle->fill).alpha() > 0)
        path = united_area(path, outline);
    // The centre of an unfilled circle lies off the band, so its handle can be hit only if its
    // disc is part of the shape.
    add_handle_discs(path, handle_points());
    return path;
}

void CircleGraphicsItem::paint_object(QPainter *painter,
                                      const QStyleOptionGraphicsItem *,
                                      QWidget *)
{
    const auto circle = obj_as<CircleObject>();
    if (!circle)
        return;
    // The ring lies inside the radius, as in the image output; a pen as wide as the radius
    // fills the disc.
    const double w = circle->width;
    const QColor color = markup_color(circle->color);
    QPainterPath disc;
    disc.addEllipse(center(), circle->r, circle->r);
    paint_fill(painter, disc, color, circle->fill);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (w > 0 && circle->r > 0) {
        if (!is_solid_style(circle->line_style)) {
            QPainterPath pieces;
            // Laid out only where the ring can meet what the painter shows.
            for (const ArcPiece &p : circle_outline_arcs(
                   circle->r, w, circle->line_style, 1.0, center(), painted_area(painter, w)))
                pieces.addPath(arc_piece_area(center(), circle->r, w, p));
            paint_area(painter, pieces, color);
        } else if (w >= circle->r) {
            // The inner radius r - w would be zero or negative here, so there is no hole to cut
            // out.
            painter->setPen(Qt::NoPen);
            painter->setBrush(color);
            painter->drawEllipse(center(), circle->r, circle->r);
        } else {
            QPainterPath ring;
            // Odd-even filling leaves the inner ellipse empty: radius 20 and width 4 paint the
            // band from 16 to 20.
            ring.setFillRule(Qt::OddEvenFill);
            ring.addEllipse(center(), circle->r, circle->r);
            ring.addEllipse(center(), circle->r - w, circle->r - w);
            paint_area(painter, ring, color);
        }
    }
    painter->restore();
    draw_handles(painter, handle_points());
}

void StepGraphicsItem::resize_to(double distance)
{
    const auto step = obj_as<StepObject>();
    if (!step)
        return;
    // The text size follows the already limited radius, with a higher floor of its own: a distance
    // of 3 stores radius 5 and size 8, a distance of 20 stores 20 for both.
    step->r = std::max(5, round_half_even(distance));
    step->size = std::max(8, step->r);
    state.current_step_size = step->size;
}

QString StepGraphicsItem::number_color(const QString &color)
{
    return step_number_is_dark(color) ? QStringLiteral("black") : QStringLiteral("white");
}

QFont StepGraphicsItem::number_font() const
{
    const auto step = obj_as<StepObject>();
    return markup_font(QString::fromLatin1(LABEL_FONT_FAMILY), step ? step->size : 1);
}

QPointF StepGraphicsItem::number_origin() const
{
    const auto step = obj_as<StepObject>();
    if (!step)
        return {};
    return step_number_anchor(number_font(), step->text, center());
}

QRectF StepGraphicsItem::compute_bounding_rect() const
{
    const QRectF disc_box = RoundItem::compute_bounding_rect();
    const auto step = obj_as<StepObject>();
    if (!step)
        return disc_box;
    // A label typed wider than the disc and its margin still has to be repainted and picked.
    const QRectF number =
      text_ink_rect(number_font(), step->text, number_origin()).adjusted(-2, -2, 2, 2);
    return disc_box.united(number);
}

void StepGraphicsItem::paint_object(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto step = obj_as<StepObject>();
    if (!step)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(markup_color(step->color));
    painter->drawEllipse(center(), step->r, step->r);
    painter->setPen(QColor(number_color(step->color)));
    // Font and origin come from the same methods that compute_bounding_rect measures with; if they
    // differed, the text could reach outside the repainted area.
    paint_item_text(painter, this, number_font(), step->text, number_origin());
    painter->restore();
    draw_handles(painter, handle_points());
}

} // namespace orvane
