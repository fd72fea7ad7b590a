#include "render/freehand.h"

#include "codec/parallel.h"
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

// The dash pattern's position at distance s: the entry index and how far into it.
std::pair<std::size_t, double> pattern_at(const std::vector<double> &pattern, double s)
{
    std::size_t k = 0;
    while (s >= pattern[k]) {
        s -= pattern[k];
        k = (k + 1) % pattern.size();
    }
    return { k, s };
}

// One piece of the centre line, a straight element or a curve, from `from`.
struct LinePiece
{
    int element;
    QPointF from;
};

std::vector<LinePiece> line_pieces(const QPainterPath &line)
{
    std::vector<LinePiece> pieces;
    QPointF prev;
    for (int i = 0; i < line.elementCount(); ++i) {
        const QPainterPath::Element e = line.elementAt(i);
        if (e.isMoveTo()) {
            prev = e;
        } else if (e.isLineTo()) {
            pieces.push_back({ i, prev });
            prev = e;
        } else if (e.isCurveTo() && i + 2 < line.elementCount()) {
            pieces.push_back({ i, prev });
            prev = line.elementAt(i + 2);
            i += 2;
        }
    }
    return pieces;
}

// The piece as the straight segments the dashes are laid along.
QPolygonF flattened(const QPainterPath &line, const LinePiece &piece)
{
    const QPainterPath::Element e = line.elementAt(piece.element);
    if (e.isLineTo())
        return QPolygonF({ piece.from, QPointF(e) });
    QPainterPath curve(piece.from);
    curve.cubicTo(e, line.elementAt(piece.element + 1), line.elementAt(piece.element + 2));
    QPolygonF all;
    for (const QPolygonF &flat : curve.toSubpathPolygons())
        all += flat;
    return all;
}

// The dashes along one flattened piece that fall in `box` (null: everywhere), the pattern
// standing at `along` at the piece's start.
void lay_dashes(const QPolygonF &flat,
                double along,
                double width,
                const std::vector<double> &pattern,
                double period,
                const QRectF &box,
                QList<QPolygonF> &dashes)
{
    // One straight piece of the flattened line.
    const auto segment = [&](QPointF a, QPointF b) {
        const double d = std::hypot(b.x() - a.x(), b.y() - a.y());
        if (!(d > 0))
            return;
        const QPointF u = (b - a) / d;
        const QPointF n(-u.y() * width / 2.0, u.x() * width / 2.0);
        double t = 0.0, end = d;
        if (!box.isNull()) {
            // Clip the segment to the box by its two ends' parameters.
            const QRectF seg = QRectF(a, b).normalized();
            if (!seg.adjusted(-1, -1, 1, 1).intersects(box)) {
                along += d;
                return;
            }
            double t0 = 0.0, t1 = d;
            const double p[4] = { -u.x(), u.x(), -u.y(), u.y() };
            const double q[4] = {
                a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()
            };
            bool misses = false;
            for (int k = 0; k < 4 && !misses; ++k) {
                if (p[k] == 0.0) {
                    misses = q[k] < 0.0;
                    continue;
                }
                const double c = q[k] / p[k];
                if (p[k] < 0.0)
                    t0 = std::max(t0, c);
                else
                    t1 = std::min(t1, c);
            }
            if (misses || t0 > t1) {
                along += d;
                return;
            }
            t = t0;
            end = t1;
        }
        auto [k, into] = pattern_at(pattern, std::fmod(along + t, period));
        while (t < end) {
            const double step = std::min(pattern[k] - into, end - t);
            if (k % 2 == 0) {
                const QPointF from = a + u * t, to = a + u * (t + step);
                dashes.append(QPolygonF({ from + n, to + n, to - n, from - n }));
            }
            t += step;
            into += step;
            if (into >= pattern[k]) {
                into = 0.0;
                k = (k + 1) % pattern.size();
            }
        }
        along += d;
    };
    for (qsizetype k = 0; k + 1 < flat.size(); ++k)
        segment(flat[k], flat[k + 1]);
}

// Straight flat-ended dashes along the flattened line, the pattern running on across its
// corners, made only on the stretches that cross `clip` (null: everywhere). The pattern's
// phase is measured along the flattened line, each piece starting at the sum of the lengths
// before it whatever the clip, so the dashes stay in place when the view moves and the
// canvas and the outputs agree.
QList<QPolygonF> straight_dashes(const QPainterPath &line,
                                 double width,
                                 const std::vector<double> &pattern,
                                 const QRectF &clip)
{
    double period = 0.0;
    for (double v : pattern)
        period += v;
    const QRectF box = clip.isNull() ? QRectF() : clip.adjusted(-width, -width, width, width);
    const std::vector<LinePiece> pieces = line_pieces(line);
    const int count = int(pieces.size());
    // A line of the most points swinging far beyond the box has tens of thousands of long
    // curves: they are flattened and measured on all workers, those near the box kept.
    std::vector<double> lengths(pieces.size());
    std::vector<QPolygonF> near(pieces.size());
    for_row_slices(count, worker_threads(), [&](int first, int last) {
        for (int i = first; i < last; ++i) {
            QPolygonF flat = flattened(line, pieces[i]);
            double length = 0.0;
            for (qsizetype k = 0; k + 1 < flat.size(); ++k)
                length += std::hypot(flat[k + 1].x() - flat[k].x(), flat[k + 1].y() - flat[k].y());
            lengths[i] = length;
            if (box.isNull() || flat.boundingRect().adjusted(-1, -1, 1, 1).intersects(box))
                near[i] = std::move(flat);
        }
    });
    std::vector<double> starts(pieces.size());
    double along = 0.0;
    for (int i = 0; i < count; ++i) {
        starts[i] = along;
        along += lengths[i];
    }
    std::vector<QList<QPolygonF>> laid(pieces.size());
    for_row_slices(count, worker_threads(), [&](int first, int last) {
        for (int i = first; i < last; ++i)
            if (!near[i].isEmpty())
                lay_dashes(near[i], starts[i], width, pattern, period, box, laid[i]);
    });
    QList<QPolygonF> dashes;
    for (QList<QPolygonF> &piece : laid)
        dashes += piece;
    return dashes;
}

// Whether the line holds more than `count` periods, its length measured as
// QPainterPath::length() measures it, piece by piece in the same order (so the answer is the
// same) but stopped once the count is passed: measuring a line of the most points far beyond
// the picture in full took most of a second.
bool more_periods_than(const QPainterPath &line, double period, double count)
{
    double length = 0.0;
    for (const LinePiece &piece : line_pieces(line)) {
        const QPainterPath::Element e = line.elementAt(piece.element);
        if (e.isLineTo()) {
            length += QLineF(piece.from, e).length();
        } else {
            QPainterPath curve(piece.from);
            curve.cubicTo(e, line.elementAt(piece.element + 1), line.elementAt(piece.element + 2));
            length += curve.length();
        }
        if (length / period > count)
            return true;
    }
    return false;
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
                                          double scale,
                                          const QRectF &clip)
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
        const std::vector<double> pattern = dash_pattern(line_style, width, scale);
        double period = 0.0;
        for (double v : pattern)
            period += v;
        QList<QPolygonF> all;
        if (more_periods_than(line, period, MAX_CURVED_DASHES)) {
            all = straight_dashes(line, width, pattern, clip);
        } else {
            // The stroker counts dash lengths in widths; the table gives pixels.
            QVector<qreal> dashes;
            for (double length : pattern)
                dashes.push_back(length / width);
            all = stroke(line, width, dashes);
        }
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

bool stroke_covers(const std::vector<QPointF> &points, double width, const QRectF &box)
{
    if (points.empty() || box.isNull() || !(width > 0))
        return false;
    const double r2 = width * width / 4.0;
    const auto holds = [&](QPointF p) {
        for (const QPointF c :
             { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight() }) {
            const QPointF d = c - p;
            if (d.x() * d.x() + d.y() * d.y() > r2)
                return false;
        }
        return true;
    };
    // The line passes its first and last points and the middle of each two neighbours.
    if (holds(points.front()) || holds(points.back()))
        return true;
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (holds((points[i] + points[i + 1]) / 2.0))
            return true;
    return false;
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
