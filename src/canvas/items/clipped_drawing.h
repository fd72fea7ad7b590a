#pragma once
// A symbol's drawing kept as the paths its SVG fills and strokes, so that a symbol far larger
// than the view can be painted with every outline cut to what the painter shows. The
// toolkit's rasteriser walks an outline's whole length even where it is clipped away, and a
// 100,000-pixel symbol under a zoomed view cost seconds per repaint. The cut outlines cover
// the shown pixels as the whole ones do; only the curves' flattening may differ, by a few
// levels of an edge pixel's antialiasing.

#include <QBrush>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <optional>
#include <vector>

class QPainter;
class QSvgRenderer;

namespace orvane {

class ClippedDrawing
{
public:
    // What `renderer` draws into `bounds`, as paths. Absent when the drawing uses more than
    // solid fills and strokes of paths (pictures, clipping, gradients, hairlines): such a
    // drawing is left to the renderer itself.
    static std::optional<ClippedDrawing> record(QSvgRenderer &renderer, const QRectF &bounds);

    // Paints the drawing through the painter's transform as the renderer would, with the
    // outlines cut to the painter's device and clip.
    void paint(QPainter *painter) const;

private:
    struct Shape
    {
        QPainterPath path;    // in the drawing's own units
        QTransform transform; // from those units into the bounds' coordinates
        QPen pen;
        QBrush brush;
        qreal opacity = 1.0;
    };
    std::vector<Shape> m_shapes;
};

// True when `box`, drawn through the painter's current transform, reaches so far beyond the
// painter's device that drawing its whole outlines would cost far more than what is shown.
bool dwarfs_device(const QPainter *painter, const QRectF &box);

// The part of the painter's device that can show anything: the device within the clip, in
// device pixels while the painter's world transform is the identity.
QRectF shown_device_area(const QPainter *painter);

// The area of `path` inside `rect` as polygons (same fill rule): what lies outside is
// replaced by pieces along the rectangle's sides, so every point inside is covered exactly
// as by the whole path; curves are flattened to a twentieth of a unit near the rectangle.
QPainterPath cut_to_rect(const QPainterPath &path, const QRectF &rect);

// The same for one closed polygon (Sutherland-Hodgman against the four sides).
QPolygonF cut_polygon(QPolygonF polygon, const QRectF &rect);

} // namespace orvane
