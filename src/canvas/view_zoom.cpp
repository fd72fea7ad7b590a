// Zoom of the canvas: fit, 100 %, steps about the centre or the wheel position, and keeping
// the fit while the window is resized or maximised.
#include "canvas/graphics_view.h"

#include <QGraphicsPixmapItem>
#include <QResizeEvent>
#include <QScrollBar>

#include <algorithm>

namespace orvane {

namespace {

// Beyond these the view stops being useful and the transform loses precision.
constexpr double MIN_ZOOM = 1.0 / 64.0;
constexpr double MAX_ZOOM = 64.0;

} // namespace

double PhotoGraphicsView::zoom_factor() const
{
    return transform().m11();
}

double PhotoGraphicsView::fit_zoom(QSize viewport, QSize size)
{
    // fitInView keeps a margin of 2 pixels on every side.
    const QRectF room = QRectF(QRect(QPoint(0, 0), viewport).adjusted(2, 2, -2, -2));
    if (room.isEmpty() || size.isEmpty())
        return 1.0;
    return std::min(room.width() / size.width(), room.height() / size.height());
}

void PhotoGraphicsView::fit_to_image()
{
    if (m_bg_item) {
        // The scene is the picture with its frame.
        fitInView(m_scene->sceneRect(), Qt::KeepAspectRatio);
        m_fitted = true;
        announce_zoom_change();
    }
    emit zoom_changed();
}

void PhotoGraphicsView::zoom_actual_size()
{
    const QPoint centre = viewport()->rect().center();
    const QPointF under = mapToScene(centre);
    m_fitted = false;
    setTransform(QTransform());
    centerOn(under);
    announce_zoom_change();
    emit zoom_changed();
}

void PhotoGraphicsView::zoom_in()
{
    zoom_about(ZOOM_STEP, viewport()->rect().center());
}

void PhotoGraphicsView::zoom_out()
{
    zoom_about(1.0 / ZOOM_STEP, viewport()->rect().center());
}

void PhotoGraphicsView::zoom_about(double factor, QPoint anchor)
{
    const double target = zoom_factor() * factor;
    if (target < MIN_ZOOM || target > MAX_ZOOM)
        return;
    const QPointF under = mapToScene(anchor);
    const ViewportAnchor previous = transformationAnchor();
    setTransformationAnchor(NoAnchor);
    scale(factor, factor);
    setTransformationAnchor(previous);
    const QPoint drift = mapFromScene(under) - anchor;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + drift.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + drift.y());
    m_fitted = false;
    announce_zoom_change();
    emit zoom_changed();
}

void PhotoGraphicsView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    if (m_fitted && m_bg_item)
        fit_to_image();
}

} // namespace orvane
