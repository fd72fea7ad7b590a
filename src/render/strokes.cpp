#include "render/strokes.h"

#include "model/field_rules.h"

#include <algorithm>
#include <cmath>

namespace orvane {

bool is_solid_style(const QString &style)
{
    return style.isEmpty() || style == QLatin1String("solid");
}

std::vector<double> dash_pattern(const QString &style, double width, double scale)
{
    if (is_solid_style(style))
        return {};
    // An unknown style, which no record holds, draws as a dash.
    const LineStyle *known = find_line_style(style);
    std::vector<double> base = known ? known->dashes : find_line_style("dash")->dashes;
    const double m = std::max(1.0, width / (3.0 * scale)) * scale;
    for (double &v : base)
        v *= m;
    return base;
}

namespace {

// The stretch [t0, t1] of a + t u (0 <= t <= d) inside the box, by clipping against each
// side in turn; false when the line misses it.
bool clip_stretch(QPointF a, QPointF u, double d, const QRectF &box, double &t0, double &t1)
{
    t0 = 0.0;
    t1 = d;
    const double p[4] = { -u.x(), u.x(), -u.y(), u.y() };
    const double q[4] = {
        a.x() - box.left(), box.right() - a.x(), a.y() - box.top(), box.bottom() - a.y()
    };
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 <= t1;
}

} // namespace

std::vector<StrokePiece> dashed_line_pieces(QPointF a,
                                            QPointF b,
                                            double width,
                                            const QString &style,
                                            double scale,
                                            const QRectF &clip)
{
    if (is_solid_style(style))
        return { { a, b } };
    const QPointF delta = b - a;
    const double d = std::hypot(delta.x(), delta.y());
    if (d < 1.0)
        return {};
    const QPointF u = delta / d;
    const std::vector<double> pattern = dash_pattern(style, width, scale);
    std::vector<StrokePiece> pieces;
    double p = 0.0;
    double end = d;
    if (!clip.isNull()) {
        double t0 = 0.0, t1 = d;
        if (!clip_stretch(a, u, d, clip, t0, t1))
            return {};
        // Whole periods keep the pattern's phase (every pattern has an even length).
        double period = 0.0;
        for (double v : pattern)
            period += v;
        p = std::floor(t0 / period) * period;
        end = t1;
    }
    std::size_t k = 0;
    bool drawing = true;
    while (p < end) {
        const double q = std::min(p + pattern[k], d);
        if (drawing)
            pieces.push_back({ a + p * u, a + q * u });
        p = q;
        k = (k + 1) % pattern.size();
        drawing = !drawing;
    }
    return pieces;
}

std::vector<StrokePiece> rectangle_outline_pieces(const QRectF &box,
                                                  double width,
                                                  const QString &style,
                                                  double scale,
                                                  const QRectF &clip)
{
    const double h = width / 2.0;
    const double l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    const StrokePiece sides[] = { { { l, t + h }, { r, t + h } },
                                  { { r - h, t }, { r - h, b } },
                                  { { r, b - h }, { l, b - h } },
                                  { { l + h, b }, { l + h, t } } };
    std::vector<StrokePiece> pieces;
    for (const StrokePiece &side : sides) {
        const std::vector<StrokePiece> part =
          dashed_line_pieces(side.from, side.to, width, style, scale, clip);
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    return pieces;
}

namespace {

constexpr double TWO_PI = 6.283185307179586476925;

// The angles (from the rightmost point, clockwise on screen) at which the ring of radius r,
// `width` wide, around `centre` can meet the box, as windows within [0, 2 pi]; none when it
// misses the box.
std::vector<std::pair<double, double>> ring_windows(QPointF centre,
                                                    double r,
                                                    double width,
                                                    const QRectF &box)
{
    const QPointF nearest(std::clamp(centre.x(), box.left(), box.right()),
                          std::clamp(centre.y(), box.top(), box.bottom()));
    double farthest = 0.0;
    const QPointF corners[] = {
        box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()
    };
    for (const QPointF &c : corners)
        farthest = std::max(farthest, std::hypot(c.x() - centre.x(), c.y() - centre.y()));
    const double near = std::hypot(nearest.x() - centre.x(), nearest.y() - centre.y());
    if (near > r || farthest < r - width)
        return {};
    if (box.contains(centre))
        return { { 0.0, TWO_PI } };
    // Seen from outside, the box spans less than half a turn: the corners' angles around
    // the direction of its middle.
    const QPointF mid = box.center() - centre;
    const double m = std::atan2(mid.y(), mid.x());
    double lo = 0.0, hi = 0.0;
    for (const QPointF &c : corners) {
        double d = std::atan2(c.y() - centre.y(), c.x() - centre.x()) - m;
        d = std::remainder(d, TWO_PI);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    double from = std::fmod(m + lo + 2.0 * TWO_PI, TWO_PI);
    const double span = hi - lo;
    if (from + span <= TWO_PI)
        return { { from, from + span } };
    return { { from, TWO_PI }, { 0.0, from + span - TWO_PI } };
}

} // namespace

std::vector<ArcPiece> circle_outline_arcs(double r,
                                          double width,
                                          const QString &style,
                                          double scale,
                                          QPointF centre,
                                          const QRectF &clip)
{
    const std::vector<double> pattern = dash_pattern(style, width, scale);
    const double middle = r - width / 2.0;
    if (pattern.empty() || !(middle > 0))
        return {};
    const double around = TWO_PI * middle;
    std::vector<std::pair<double, double>> windows{ { 0.0, TWO_PI } };
    if (!clip.isNull())
        windows = ring_windows(centre, r, width, clip);
    // Whole periods keep the pattern's phase (every pattern has an even length).
    double period = 0.0;
    for (double v : pattern)
        period += v;
    std::vector<ArcPiece> pieces;
    for (const auto &[from, to] : windows) {
        const double start = from * middle, end = std::min(to * middle, around);
        double p = std::floor(start / period) * period;
        std::size_t k = 0;
        bool drawing = true;
        while (p < end) {
            const double q = std::min(p + pattern[k], around);
            if (drawing && q > start)
                pieces.push_back({ p / middle, q / middle });
            p = q;
            k = (k + 1) % pattern.size();
            drawing = !drawing;
        }
    }
    return pieces;
}

QPainterPath arc_piece_area(QPointF centre, double r, double width, const ArcPiece &piece)
{
    constexpr double DEG = 57.295779513082320876798;
    // Qt counts arc angles counter-clockwise on screen.
    const double start = -piece.from * DEG;
    const double sweep = -(piece.to - piece.from) * DEG;
    const double inner = std::max(0.0, r - width);
    QPainterPath area;
    const QRectF outer_box(centre - QPointF(r, r), QSizeF(2 * r, 2 * r));
    area.arcMoveTo(outer_box, start);
    area.arcTo(outer_box, start, sweep);
    if (inner > 0) {
        const QRectF inner_box(centre - QPointF(inner, inner), QSizeF(2 * inner, 2 * inner));
        area.arcTo(inner_box, start + sweep, -sweep);
    } else {
        area.lineTo(centre);
    }
    area.closeSubpath();
    return area;
}

namespace {

// Arc lengths along an ellipse of radii (a, b) at `steps` even steps of its angle t, from
// the rightmost point (t = 0) clockwise on screen: lengths[i] belongs to t = 2 pi i / steps.
std::vector<double> arc_lengths(double a, double b, int steps)
{
    std::vector<double> lengths(std::size_t(steps) + 1, 0.0);
    QPointF last(a, 0.0);
    for (int i = 1; i <= steps; ++i) {
        const double t = TWO_PI * i / steps;
        const QPointF p(a * std::cos(t), b * std::sin(t));
        lengths[std::size_t(i)] =
          lengths[std::size_t(i) - 1] + std::hypot(p.x() - last.x(), p.y() - last.y());
        last = p;
    }
    return lengths;
}

// The angle at which the walk along the middle line has covered `length`.
double angle_at(const std::vector<double> &lengths, double length)
{
    const auto it = std::lower_bound(lengths.begin(), lengths.end(), length);
    if (it == lengths.begin())
        return 0.0;
    if (it == lengths.end())
        return TWO_PI;
    const std::size_t i = std::size_t(it - lengths.begin());
    const double span = lengths[i] - lengths[i - 1];
    const double f = span > 0 ? (length - lengths[i - 1]) / span : 0.0;
    return TWO_PI * (double(i - 1) + f) / double(lengths.size() - 1);
}

} // namespace

std::vector<QPolygonF> ellipse_outline_areas(const QRectF &box,
                                             double width,
                                             const QString &style,
                                             double scale,
                                             const QRectF &clip)
{
    const QRectF outer = box.normalized();
    const std::vector<double> pattern = dash_pattern(style, width, scale);
    if (pattern.empty() || outer.isEmpty() || !(width > 0))
        return {};
    const QPointF c = outer.center();
    const double rx = outer.width() / 2.0, ry = outer.height() / 2.0;
    const double mx = rx - width / 2.0, my = ry - width / 2.0;
    // Steps of at most about one pixel of the middle line, bounded for huge ellipses.
    const int steps = int(std::clamp(TWO_PI * std::max(mx, my), 64.0, 16384.0));
    if (!(mx > 0) || !(my > 0)) {
        QPolygonF whole;
        for (int i = 0; i < steps; ++i)
            whole << c + QPointF(rx * std::cos(TWO_PI * i / steps),
                                 ry * std::sin(TWO_PI * i / steps));
        return { whole };
    }
    const double ix = std::max(0.0, rx - width), iy = std::max(0.0, ry - width);
    const std::vector<double> lengths = arc_lengths(mx, my, steps);
    const double around = lengths.back();
    const double step = TWO_PI / steps;
    const auto outer_at = [&](double t) { return c + QPointF(rx * std::cos(t), ry * std::sin(t)); };
    const auto inner_at = [&](double t) { return c + QPointF(ix * std::cos(t), iy * std::sin(t)); };

    // The runs of steps whose part of the ring meets the clip: only their pieces are laid
    // out, so a huge ellipse costs what falls on the output.
    std::vector<std::pair<int, int>> runs;
    if (clip.isNull()) {
        runs.emplace_back(0, steps);
    } else {
        const double slack = std::max(rx, ry) * step * step / 8.0 + width + 2.0;
        for (int i = 0; i < steps; ++i) {
            const double t0 = step * i, t1 = step * (i + 1);
            const QRectF part = QRectF(outer_at(t0), outer_at(t1))
                                  .normalized()
                                  .united(QRectF(inner_at(t0), inner_at(t1)).normalized())
                                  .adjusted(-slack, -slack, slack, slack);
            if (!part.intersects(clip))
                continue;
            if (!runs.empty() && runs.back().second == i)
                runs.back().second = i + 1;
            else
                runs.emplace_back(i, i + 1);
        }
    }

    double period = 0.0;
    for (double v : pattern)
        period += v;
    std::vector<QPolygonF> pieces;
    double laid_until = -1.0;
    for (const auto &[first, last] : runs) {
        // The walk starts at the pattern period before the run, in phase with a walk from 0.
        double p = std::floor(lengths[std::size_t(first)] / period) * period;
        std::size_t k = 0;
        bool drawing = true;
        while (p < lengths[std::size_t(last)] && p < around) {
            const double q = std::min(p + pattern[k], around);
            // A piece reaching over two runs is laid out once.
            if (drawing && p > laid_until) {
                const double t0 = angle_at(lengths, p), t1 = angle_at(lengths, q);
                const int n = std::max(1, int(std::ceil((t1 - t0) / step)));
                QPolygonF area;
                for (int i = 0; i <= n; ++i)
                    area << outer_at(t0 + (t1 - t0) * i / n);
                for (int i = n; i >= 0; --i)
                    area << inner_at(t0 + (t1 - t0) * i / n);
                pieces.push_back(std::move(area));
                laid_until = p;
            }
            p = q;
            k = (k + 1) % pattern.size();
            drawing = !drawing;
        }
    }
    return pieces;
}

} // namespace orvane
