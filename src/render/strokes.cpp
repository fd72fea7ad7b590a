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

} // namespace orvane
