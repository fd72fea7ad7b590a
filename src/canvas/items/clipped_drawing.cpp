/*
 * Records what an SVG renderer draws as a list of paths and repaints them with their outlines cut
 * to the visible rectangle. record() runs the renderer against a device whose engine only takes
 * notes, and gives up if a feature was met that plain paths cannot express. paint() carries each
 * noted fill and stroke into device pixels and sends it through cut_to_rect, which flattens the
 * curves and clips one subpath at a time with cut_polygon. The path and the rectangle must be in
 * the same coordinates when they are cut. dwarfs_device is a separate size test that needs no
 * recording.
 */
#include "canvas/items/clipped_drawing.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>
#include <QSvgRenderer>

#include <algorithm>
#include <climits>
#include <cmath>

namespace orvane {

namespace {

// Past this many device pixels on a side a symbol is drawn cut: the renderer's own drawing
// of such a size costs some 20 ms, and its cost grows with the size.
constexpr double CUT_FROM_PIXELS = 16384.0;
// How far a flattened curve may stray from the true one, in device units.
constexpr double FLATNESS = 0.05;

// A paint engine that only notes the paths drawn on it with the pen, brush, opacity and
// transform of each.
class RecordingEngine : public QPaintEngine
{
public:
    // Holds copies of the painter state, because the engine's own members move on with the next
    // updateState call.
    struct Drawn
    {
        QPainterPath path;
        QTransform transform;
        QPen pen;
        QBrush brush;
        qreal opacity;
    };

    // Claims all features so that QPainter hands strokes, brushes and transforms over as they are
    // instead of emulating them with simpler calls.
    RecordingEngine()
      : QPaintEngine(QPaintEngine::AllFeatures)
    {}

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    // Only the parts flagged as dirty are read; the others keep the value of an earlier call,
    // which is why the state lives in members.
    void updateState(const QPaintEngineState &s) override
    {
        const DirtyFlags f = s.state();
        if (f & DirtyTransform)
            m_transform = s.transform();
        if (f & DirtyPen)
            m_pen = s.pen();
        if (f & DirtyBrush)
            m_brush = s.brush();
        if (f & DirtyOpacity)
            m_opacity = s.opacity();
        // Switching clipping off is harmless and passes. The flag is never cleared, so a single
        // real clip rejects the whole recording.
        if ((f & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) && s.isClipEnabled() &&
            s.clipOperation() != Qt::NoClip)
            unsupported = true;
        if ((f & DirtyCompositionMode) &&
            s.compositionMode() != QPainter::CompositionMode_SourceOver)
            unsupported = true;
    }

    void drawPath(const QPainterPath &path) override
    {
        // A cosmetic or zero-width pen keeps its device width at any zoom, so an outline stroked
        // in the drawing's units and then scaled would come out wrong.
        const bool pen_ok =
          m_pen.style() == Qt::NoPen ||
          (m_pen.brush().style() == Qt::SolidPattern && !m_pen.isCosmetic() && m_pen.widthF() > 0);
        const bool brush_ok = m_brush.style() == Qt::NoBrush || m_brush.style() == Qt::SolidPattern;
        if (!pen_ok || !brush_ok)
            unsupported = true;
        drawn.push_back({ path, m_transform, m_pen, m_brush, m_opacity });
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.addPolygon(QPolygonF(QList<QPointF>(points, points + count)));
        if (mode != PolylineMode)
            path.closeSubpath();
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        // An open polyline has no inside to fill. drawPath reads the brush from the member, so it
        // is taken away for that one call and put back afterwards.
        const QBrush brush = m_brush;
        if (mode == PolylineMode)
            m_brush = Qt::NoBrush;
        drawPath(path);
        m_brush = brush;
    }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override
    {
        unsupported = true;
    }
    void drawImage(const QRectF &,
                   const QImage &,
                   const QRectF &,
                   Qt::ImageConversionFlags) override
    {
        unsupported = true;
    }

    std::vector<Drawn> drawn;
    bool unsupported = false;

private:
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    qreal m_opacity = 1.0;
};

class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine *paintEngine() const override { return &engine; }
    // Mutable because paintEngine() is const yet must return a pointer to an engine that can be
    // written to. It lives inside the device, so the notes have to be taken out before the device
    // goes.
    mutable RecordingEngine engine;

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
            case PdmWidth:
            case PdmHeight:
                return 1 << 20;
            case PdmWidthMM:
            case PdmHeightMM:
                // A quarter of a millimetre per pixel, close to the 96 dots per inch reported
                // below (25.4 / 96 is about 0.26).
                return (1 << 20) / 4;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmNumColors:
                return INT_MAX;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt divides this metric by the same scale, so the scale itself stands for a ratio
                // of 1.
                return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

// One side of Sutherland and Hodgman's clipping: keeps the part of the closed polygon where
// `side(p)` is not negative. Points inside keep their winding number.
template<class Side>
QPolygonF keep_side(const QPolygonF &in, Side side)
{
    QPolygonF out;
    if (in.isEmpty())
        return out;
    // Starting from the last point makes the closing edge the first one tested.
    QPointF prev = in.last();
    double prev_side = side(prev);
    for (const QPointF &p : in) {
        const double s = side(p);
        // Exactly one of the two sides is negative here, so the divisor cannot be zero. Going from
        // x = -2 to x = 6 against a left side at 0, the sides are -2 and 6, the share is -2 / -8 =
        // 0.25 and the new point has x = 0.
        if ((s >= 0) != (prev_side >= 0))
            out.append(prev + (p - prev) * (prev_side / (prev_side - s)));
        if (s >= 0)
            out.append(p);
        prev = p;
        prev_side = s;
    }
    return out;
}

} // namespace

QPolygonF cut_polygon(QPolygonF poly, const QRectF &r)
{
    // Each pass works on the result of the one before, and an empty polygon passes through the
    // rest unchanged.
    poly = keep_side(poly, [&](QPointF p) { return p.x() - r.left(); });
    poly = keep_side(poly, [&](QPointF p) { return r.right() - p.x(); });
    poly = keep_side(poly, [&](QPointF p) { return p.y() - r.top(); });
    return keep_side(poly, [&](QPointF p) { return r.bottom() - p.y(); });
}

namespace {

// Compares the bounding box of the control points, which contains the curve. False may still mean
// a miss and costs only further halving; true is certain.
bool hull_misses(const QPointF (&c)[4], const QRectF &r)
{
    const auto [x0, x1] = std::minmax({ c[0].x(), c[1].x(), c[2].x(), c[3].x() });
    const auto [y0, y1] = std::minmax({ c[0].y(), c[1].y(), c[2].y(), c[3].y() });
    return x1 < r.left() || x0 > r.right() || y1 < r.top() || y0 > r.bottom();
}

// How far the inner control points lie from the chord.
double bulge(const QPointF (&c)[4])
{
    const QPointF d = c[3] - c[0];
    const double length = std::hypot(d.x(), d.y());
    const auto away = [&](QPointF p) {
        // A curve that ends where it starts has no chord direction, so the plain distance from
        // that point is used and the division by zero below is avoided.
        if (length == 0)
            return std::hypot(p.x() - c[0].x(), p.y() - c[0].y());
        return std::abs((p.x() - c[0].x()) * d.y() - (p.y() - c[0].y()) * d.x()) / length;
    };
    return std::max(away(c[1]), away(c[2]));
}

// Appends the curve after its start: a chord where its hull misses the rectangle (the chord
// lies in the hull, so nothing inside changes), finely flattened elsewhere.
void add_curve(QPolygonF &poly, const QPointF (&c)[4], const QRectF &r, int depth = 0)
{
    if (depth > 48 || hull_misses(c, r) || bulge(c) < FLATNESS) {
        poly.append(c[3]);
        return;
    }
    // De Casteljau's halving: both halves share m, so no gap opens between them. Control points
    // (0,0), (0,8), (8,8), (8,0) give ab = (2,6), bd = (6,6) and m = (4,6).
    const QPointF a = (c[0] + c[1]) / 2, b = (c[1] + c[2]) / 2, d = (c[2] + c[3]) / 2;
    const QPointF ab = (a + b) / 2, bd = (b + d) / 2, m = (ab + bd) / 2;
    const QPointF first[4] = { c[0], a, ab, m };
    const QPointF second[4] = { m, bd, d, c[3] };
    add_curve(poly, first, r, depth + 1);
    add_curve(poly, second, r, depth + 1);
}

// The longer of the two mapped unit vectors, so it is zero only when both axes collapse.
double side_scale(const QTransform &t)
{
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

} // namespace

QPainterPath cut_to_rect(const QPainterPath &path, const QRectF &rect)
{
    QPainterPath out;
    out.setFillRule(path.fillRule());
    QPolygonF poly;
    // Runs at each new subpath and once more after the loop, since no move follows the last one.
    // Fewer than three points enclose no area and are dropped.
    const auto flush = [&] {
        if (poly.size() > 2) {
            const QPolygonF cut = cut_polygon(poly, rect);
            if (cut.size() > 2) {
                out.addPolygon(cut);
                out.closeSubpath();
            }
        }
        poly.clear();
    };
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            flush();
            poly.append(e);
        } else if (e.isLineTo()) {
            poly.append(e);
        } else if (e.isCurveTo() && i + 2 < path.elementCount() && !poly.isEmpty()) {
            // A curve takes three elements: this one holds the first control point, the next two
            // the second control point and the end. The index then skips those two.
            const QPointF curve[4] = {
                poly.last(), e, path.elementAt(i + 1), path.elementAt(i + 2)
            };
            add_curve(poly, curve, rect);
            i += 2;
        }
    }
    flush();
    return out;
}

std::optional<ClippedDrawing> ClippedDrawing::record(QSvgRenderer &renderer, const QRectF &bounds)
{
    RecordingDevice device;
    {
        // The inner block ends the painter before the engine's notes are read and well before the
        // device is destroyed.
        QPainter painter(&device);
        renderer.render(&painter, bounds);
    }
    if (device.engine.unsupported)
        return std::nullopt;
    ClippedDrawing drawing;
    for (RecordingEngine::Drawn &d : device.engine.drawn)
        drawing.m_shapes.push_back({ std::move(d.path), d.transform, d.pen, d.brush, d.opacity });
    return drawing;
}

void ClippedDrawing::paint(QPainter *painter) const
{
    // Saved before the reset below. With the identity set, the clip is reported in device pixels,
    // and the curves are flattened to a tolerance in pixels whatever the zoom.
    const QTransform onto = painter->worldTransform();
    painter->save();
    painter->setWorldTransform(QTransform());
    // A margin keeps the cut sides off the shown pixels' antialiasing.
    const QRectF shown = shown_device_area(painter).adjusted(-2, -2, 2, 2);
    const qreal opacity = painter->opacity();
    for (const Shape &s : m_shapes) {
        // Qt applies the left factor first: from the shape's units to the bounds, then on to the
        // device.
        const QTransform t = s.transform * onto;
        if (side_scale(t) == 0)
            continue;
        painter->setOpacity(opacity * s.opacity);
        if (s.brush.style() != Qt::NoBrush)
            painter->fillPath(cut_to_rect(t.map(s.path), shown), s.brush);
        if (s.pen.style() != Qt::NoPen) {
            // Stroked in the drawing's own units, as the rasteriser strokes a pen that is
            // not cosmetic, then carried to the device.
            const QPainterPathStroker stroker(s.pen);
            painter->fillPath(cut_to_rect(t.map(stroker.createStroke(s.path)), shown),
                              s.pen.brush());
        }
    }
    painter->restore();
}

QRectF shown_device_area(const QPainter *painter)
{
    QRectF shown(0, 0, painter->device()->width(), painter->device()->height());
    if (painter->hasClipping())
        shown &= painter->clipBoundingRect();
    return shown;
}

bool dwarfs_device(const QPainter *painter, const QRectF &box)
{
    const QRectF mapped = painter->worldTransform().mapRect(box);
    const double device = std::max(painter->device()->width(), painter->device()->height());
    // On a device 1920 pixels wide the fixed limit of 16384 decides; at 5000 pixels, four times
    // the side, 20000, takes over.
    return std::max(mapped.width(), mapped.height()) > std::max(CUT_FROM_PIXELS, 4 * device);
}

} // namespace orvane
