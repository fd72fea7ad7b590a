#include "canvas/items/rectangle_item.h"

#include "render/imaging.h"

#include <QPainter>
#include <QPainterPathStroker>

#include <cstdio>
#include <exception>

namespace orvane {

int *CornerRegionItem::corner_fields(int index) const
{
    if (auto r = obj_as<RectangleObject>()) {
        int *f[] = { &r->x1, &r->y1, &r->x2, &r->y2 };
        return f[index];
    }
    if (auto b = obj_as<BlurObject>()) {
        int *f[] = { &b->x1, &b->y1, &b->x2, &b->y2 };
        return f[index];
    }
    return nullptr;
}

CornerRect CornerRegionItem::corner_rect() const
{
    if (!corner_fields(0))
        return { 0, 0, 0, 0 };
    return CornerRect::of(
      *corner_fields(0), *corner_fields(1), *corner_fields(2), *corner_fields(3));
}

HandleId CornerRegionItem::get_handle_at(const QPointF &pos) const
{
    if (!corner_fields(0))
        return std::nullopt;
    const QList<QPointF> corners = corner_rect().corners();
    const double tolerance = handle_tolerance();
    for (int i = 0; i < corners.size(); ++i) {
        const QPointF d = pos - corners[i];
        if (std::hypot(d.x(), d.y()) <= tolerance)
            return corner_handle_names()[i];
    }
    return std::nullopt;
}

void CornerRegionItem::move_handle(const QString &handle, double x, double y)
{
    if (!corner_fields(0))
        return;
    prepareGeometryChange();
    CornerRect r = corner_rect();
    const int ix = round_half_even(x);
    const int iy = round_half_even(y);
    if (handle == QLatin1String("top_left")) {
        r.left = ix;
        r.top = iy;
    } else if (handle == QLatin1String("top_right")) {
        r.right = ix;
        r.top = iy;
    } else if (handle == QLatin1String("bottom_left")) {
        r.left = ix;
        r.bottom = iy;
    } else if (handle == QLatin1String("bottom_right")) {
        r.right = ix;
        r.bottom = iy;
    }
    *corner_fields(0) = r.left;
    *corner_fields(1) = r.top;
    *corner_fields(2) = r.right;
    *corner_fields(3) = r.bottom;
    update();
}

void CornerRegionItem::apply_translation(double dx, double dy)
{
    if (!corner_fields(0))
        return;
    const int idx = round_half_even(dx);
    const int idy = round_half_even(dy);
    *corner_fields(0) += idx;
    *corner_fields(2) += idx;
    *corner_fields(1) += idy;
    *corner_fields(3) += idy;
}

QRectF RectangleGraphicsItem::boundingRect() const
{
    // At least 30 units and the handle margin; also the pick band and the corner discs of the
    // shape, so a wide pen or a far zoom never paints or picks outside the rectangle.
    const CornerRect r = corner_rect();
    const auto rect = obj_as<RectangleObject>();
    const double band = rect ? pick_band_width(rect->width) / 2.0 : 0.0;
    const double p = std::max({ 30.0, get_handle_padding(), band, 14.0 / get_view_scale_factor() });
    return QRectF(r.left - p, r.top - p, r.width() + 2 * p, r.height() + 2 * p);
}

QPainterPath RectangleGraphicsItem::shape() const
{
    const auto rect = obj_as<RectangleObject>();
    if (!rect)
        return {};
    const CornerRect r = corner_rect();
    QPainterPath outline;
    outline.addRect(QRectF(r.left, r.top, r.width(), r.height()));
    QPainterPathStroker stroker;
    stroker.setWidth(pick_band_width(rect->width));
    QPainterPath path = stroker.createStroke(outline);
    add_handle_discs(path, r.corners());
    return path;
}

namespace {

// The region's outline, unfilled and antialiased, with the given pen.
void paint_outline(QPainter *painter, const CornerRect &r, const QPen &pen)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRectF(r.left, r.top, r.width(), r.height()));
    painter->restore();
}

} // namespace

void RectangleGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto rect = obj_as<RectangleObject>();
    if (!rect)
        return;
    const CornerRect r = corner_rect();
    QPen pen{ QColor(rect->color) };
    pen.setWidthF(rect->width);
    pen.setStyle(get_pen_style());
    paint_outline(painter, r, pen);
    draw_handles(painter, r.corners());
}

} // namespace orvane

namespace orvane {

QRectF BlurGraphicsItem::boundingRect() const
{
    // 30 units around the region; a selected region zoomed far out needs the handle margin,
    // or the outer half of each handle mark would neither paint nor take a press.
    const CornerRect r = corner_rect();
    const double p = isSelected() ? std::max(30.0, get_handle_padding()) : 30.0;
    return QRectF(r.left - p, r.top - p, r.width() + 2 * p, r.height() + 2 * p);
}

QImage BlurGraphicsItem::preview(QPoint *origin) const
{
    const CornerRect r = corner_rect();
    if (r.width() <= 0 || r.height() <= 0 || !state.has_image())
        return {};
    const int W = state.original_image.width();
    const int H = state.original_image.height();
    const int bl = std::clamp(r.left, 0, W);
    const int bt = std::clamp(r.top, 0, H);
    const int br = std::clamp(r.left + r.width(), 0, W);
    const int bb = std::clamp(r.top + r.height(), 0, H);
    if (br - bl <= 0 || bb - bt <= 0)
        return {};
    if (origin)
        *origin = QPoint(bl, bt);
    return pixelate(state.original_image.copy(bl, bt, br - bl, bb - bt));
}

void BlurGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!obj_as<BlurObject>())
        return;
    const CornerRect r = corner_rect();
    try {
        QPoint origin;
        const QImage pixels = preview(&origin);
        if (!pixels.isNull())
            painter->drawImage(origin, pixels);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error rendering live blur preview: %s\n", e.what());
    }

    QPen pen{ QColor(Qt::gray) };
    pen.setWidthF(1.0);
    pen.setStyle(Qt::DashLine);
    paint_outline(painter, r, pen);
    draw_handles(painter, r.corners());
}

} // namespace orvane
