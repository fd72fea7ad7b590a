#include "canvas/items/crop_item.h"

#include "render/export_painting.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The drag that draws a new frame, and how far (viewport pixels) it must go to begin.
constexpr const char *NEW_FRAME = "new";
constexpr double NEW_FRAME_START_PIXELS = 4.0;
// How far beyond the picture presses still reach the frame, in scene units: more than any
// view shows of the surround (a wide screen at the smallest zoom).
constexpr double SURROUND_REACH = 1 << 22;

} // namespace

CropGraphicsItem::CropGraphicsItem(ProjectState &state)
  : state(state)
{
    const QSize s = image_size();
    // Integer conversion drops the fraction: 10 % in from every edge.
    x1 = int(s.width() * 0.1);
    y1 = int(s.height() * 0.1);
    x2 = int(s.width() * 0.9);
    y2 = int(s.height() * 0.9);
}

QSize CropGraphicsItem::image_size() const
{
    return state.has_image() ? state.original_image.size() : QSize(0, 0);
}

QRectF CropGraphicsItem::image_rect() const
{
    const QSize s = image_size();
    return QRectF(0, 0, s.width(), s.height());
}

QRectF CropGraphicsItem::boundingRect() const
{
    // The image plus the corner reach, so a corner on the image's edge keeps its whole mark;
    // the surround too, where a drag starts a frame at the nearest point of the picture.
    return image_rect().adjusted(-SURROUND_REACH, -SURROUND_REACH, SURROUND_REACH, SURROUND_REACH);
}

QPainterPath CropGraphicsItem::shape() const
{
    QPainterPath area;
    area.addRect(boundingRect());
    return area;
}

double CropGraphicsItem::get_view_scale_factor(const QPainter *painter) const
{
    return view_scale_of(this, painter);
}

void CropGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    // An editing aid: the page and the image files never show it.
    if (is_export_painting(scene()))
        return;
    const CornerRect f = frame();
    const QRectF frame_rect(f.left, f.top, f.width(), f.height());
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);

    QPainterPath dark;
    dark.setFillRule(Qt::OddEvenFill);
    dark.addRect(image_rect());
    dark.addRect(frame_rect);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(0, 0, 0, 160));
    painter->drawPath(dark);

    QPen pen(QColor(QStringLiteral("#007acc")));
    pen.setWidthF(1.5);
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame_rect);

    const double s = get_view_scale_factor(painter);
    for (const QPointF &p : f.corners())
        paint_handle_mark(painter, p, s, handle_radius);
    painter->restore();
}

void CropGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    const CornerRect f = frame();
    const QList<QPointF> corners = f.corners();
    const double tolerance = (handle_radius + 5.0) / get_view_scale_factor();
    const QPointF p = event->pos();
    for (int i = 0; i < corners.size(); ++i) {
        const QPointF d = p - corners[i];
        if (std::hypot(d.x(), d.y()) <= tolerance) {
            drag_handle = corner_handle_names()[i];
            event->accept();
            return;
        }
    }
    const bool inside = QRectF(f.left, f.top, f.width(), f.height()).contains(p);
    // Elsewhere, on the picture or beside it, a drag draws a new frame from the press (on
    // the surround from the nearest point of the picture, the way to crop flush to an edge);
    // the old one stays until the pointer has really moved, so a stray click loses nothing.
    drag_handle = inside ? QStringLiteral("body") : QString::fromLatin1(NEW_FRAME);
    drag_start_pos = p;
    drag_start_coords[0] = x1;
    drag_start_coords[1] = y1;
    drag_start_coords[2] = x2;
    drag_start_coords[3] = y2;
    event->accept();
}

void CropGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    if (!drag_handle) {
        QGraphicsItem::mouseMoveEvent(event);
        return;
    }
    const QSize s = image_size();
    const int W = s.width();
    const int H = s.height();
    const QPointF p = event->pos();
    const int ix = std::clamp(round_half_even(p.x()), 0, W);
    const int iy = std::clamp(round_half_even(p.y()), 0, H);
    const QString &h = *drag_handle;
    if (h == QLatin1String(NEW_FRAME)) {
        const QPointF moved = (p - drag_start_pos) * get_view_scale_factor();
        if (std::max(std::abs(moved.x()), std::abs(moved.y())) < NEW_FRAME_START_PIXELS)
            return;
        // The press point is the fixed corner; the pointer the opposite one.
        x1 = std::clamp(round_half_even(drag_start_pos.x()), 0, W);
        y1 = std::clamp(round_half_even(drag_start_pos.y()), 0, H);
        x2 = ix;
        y2 = iy;
    } else if (h == QLatin1String("body")) {
        const int dx = round_half_even(p.x() - drag_start_pos.x());
        const int dy = round_half_even(p.y() - drag_start_pos.y());
        const CornerRect start = CornerRect::of(
          drag_start_coords[0], drag_start_coords[1], drag_start_coords[2], drag_start_coords[3]);
        const int w = start.width();
        const int hh = start.height();
        const int left = std::max(0, std::min(start.left + dx, W - w));
        const int top = std::max(0, std::min(start.top + dy, H - hh));
        x1 = left;
        y1 = top;
        x2 = left + w;
        y2 = top + hh;
    } else {
        const CornerRect f = move_corner(frame(), h, ix, iy);
        x1 = f.left;
        y1 = f.top;
        x2 = f.right;
        y2 = f.bottom;
    }
    update();
    event->accept();
}

void CropGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    drag_handle.reset();
    QGraphicsItem::mouseReleaseEvent(event);
}

} // namespace orvane
