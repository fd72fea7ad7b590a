#include "render/freehand.h"

#include "render/strokes.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

bool all_coincide(const std::vector<QPointF> &points)
{
    return std::all_of(
      points.begin(), points.end(), [&](const QPointF &p) { return p == points.front(); });
}

QList<QPolygonF> dot(QPointF centre, double width)
{
    QPainterPath disc;
    disc.addEllipse(centre, width / 2.0, width / 2.0);
    return disc.toSubpathPolygons();
}

QList<QPolygonF> stroke(const QPainterPath &line, double width, const QVector<qreal> &dashes)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    if (dashes.isEmpty()) {
        stroker.setCapStyle(Qt::RoundCap);
    } else {
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setDashPattern(dashes);
    }
    return stroker.createStroke(line).toSubpathPolygons();
}

} // namespace

QPainterPath freehand_centre_line(const std::vector<QPointF> &points)
{
    QPainterPath path;
    if (points.empty())
        return path;
    path.moveTo(points.front());
    if (points.size() == 1)
        return path;
    if (points.size() == 2) {
        path.lineTo(points.back());
        return path;
    }
    path.lineTo((points[0] + points[1]) / 2.0);
    for (size_t i = 1; i + 1 < points.size(); ++i)
        path.quadTo(points[i], (points[i] + points[i + 1]) / 2.0);
    path.lineTo(points.back());
    return path;
}

std::vector<QPointF> scaled_points(const std::vector<QPoint> &points, double scale)
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const QPoint &p : points)
        out.emplace_back(p.x() * scale, p.y() * scale);
    return out;
}

std::vector<QList<QPolygonF>> pen_outline(const std::vector<QPointF> &points,
                                          double width,
                                          const QString &line_style,
                                          int max_points,
                                          double scale)
{
    std::vector<QList<QPolygonF>> pieces;
    if (points.empty() || !(width > 0))
        return pieces;
    if (all_coincide(points)) {
        pieces.push_back(dot(points.front(), width));
        return pieces;
    }
    const QPainterPath line = freehand_centre_line(points);
    if (!is_solid_style(line_style)) {
        // The stroker counts dash lengths in widths; the table gives pixels.
        QVector<qreal> dashes;
        for (double length : dash_pattern(line_style, width, scale))
            dashes.push_back(length / width);
        const QList<QPolygonF> all = stroke(line, width, dashes);
        const int per_piece = max_points > 0 ? max_points : int(all.size());
        for (qsizetype i = 0; i < all.size(); i += per_piece)
            pieces.push_back(all.mid(i, per_piece));
        return pieces;
    }
    if (max_points <= 2 || int(points.size()) <= max_points) {
        pieces.push_back(stroke(line, width, {}));
        return pieces;
    }
    // Runs cut at the middle of two points, where the smoothed line passes from one curve
    // to the next, so each run follows the same curve as the whole.
    const size_t n = points.size();
    const auto mid = [&](size_t i) { return (points[i] + points[i + 1]) / 2.0; };
    size_t first = 1; // curves first..last of the run, each ending at mid(i)
    while (first <= n - 2) {
        const size_t last = std::min(n - 2, first + size_t(max_points) - 1);
        QPainterPath part;
        if (first == 1) {
            part.moveTo(points[0]);
            part.lineTo(mid(0));
        } else {
            part.moveTo(mid(first - 1));
        }
        for (size_t i = first; i <= last; ++i)
            part.quadTo(points[i], mid(i));
        if (last == n - 2)
            part.lineTo(points[n - 1]);
        pieces.push_back(stroke(part, width, {}));
        first = last + 1;
    }
    return pieces;
}

QList<QPolygonF> highlighter_outline(const std::vector<QPointF> &points, double width)
{
    if (points.empty() || !(width > 0))
        return {};
    if (all_coincide(points))
        return dot(points.front(), width);
    return stroke(freehand_centre_line(points), width, {});
}

QPainterPath outline_path(const QList<QPolygonF> &polygons)
{
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (const QPolygonF &piece : polygons) {
        path.addPolygon(piece);
        path.closeSubpath();
    }
    return path;
}

} // namespace orvane
