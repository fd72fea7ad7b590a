#include "render/strokes.h"
#include "model/field_rules.h"

#include <algorithm>
#include <cmath>

namespace orvane {

bool is_solid_style(const QString &style)
{
    return style.isEmpty() || style == QLatin1String("solid");
}

std::vector<double> dash_pattern(const QString &style, double width)
{
    if (is_solid_style(style))
        return {};
    // An unknown style, which no record holds, draws as a dash.
    const LineStyle *known = find_line_style(style);
    std::vector<double> base = known ? known->dashes : find_line_style("dash")->dashes;
    const double m = std::max(1.0, width / 3.0);
    for (double &v : base)
        v *= m;
    return base;
}

std::vector<StrokePiece> dashed_line_pieces(QPointF a,
                                            QPointF b,
                                            double width,
                                            const QString &style)
{
    if (is_solid_style(style))
        return { { a, b } };
    const QPointF delta = b - a;
    const double d = std::hypot(delta.x(), delta.y());
    if (d < 1.0)
        return {};
    const QPointF u = delta / d;
    const std::vector<double> pattern = dash_pattern(style, width);
    std::vector<StrokePiece> pieces;
    double p = 0.0;
    std::size_t k = 0;
    bool drawing = true;
    while (p < d) {
        const double q = std::min(p + pattern[k], d);
        if (drawing)
            pieces.push_back({ a + p * u, a + q * u });
        p = q;
        k = (k + 1) % pattern.size();
        drawing = !drawing;
    }
    return pieces;
}

int circle_chord_count(double r)
{
    return std::min(180, std::max(24, static_cast<int>(r * 0.5)));
}

std::vector<StrokePiece> dashed_circle_pieces(QPointF centre,
                                              double r,
                                              double width,
                                              const QString &style)
{
    const std::vector<double> pattern = dash_pattern(style, width);
    if (pattern.empty())
        return {};
    const int n = circle_chord_count(r);
    constexpr double TWO_PI = 6.283185307179586476925;
    auto point = [&](int i) {
        const double t = TWO_PI * i / n;
        return QPointF(centre.x() + r * std::cos(t), centre.y() + r * std::sin(t));
    };
    std::vector<StrokePiece> pieces;
    std::size_t k = 0;
    double e = 0.0;
    bool drawing = true;
    for (int i = 0; i < n; ++i) {
        const QPointF p0 = point(i);
        const QPointF p1 = point(i + 1);
        const QPointF delta = p1 - p0;
        const double len = std::hypot(delta.x(), delta.y());
        if (len < 0.1)
            continue;
        const QPointF u = delta / len;
        double t = 0.0;
        while (t < len) {
            const double step = std::min(pattern[k] - e, len - t);
            if (drawing)
                pieces.push_back({ p0 + t * u, p0 + (t + step) * u });
            t += step;
            e += step;
            if (e >= pattern[k]) {
                e = 0.0;
                k = (k + 1) % pattern.size();
                drawing = !drawing;
            }
        }
    }
    return pieces;
}

std::vector<StrokePiece> rectangle_outline_pieces(const QRectF &box,
                                                  double width,
                                                  const QString &style)
{
    const double h = width / 2.0;
    const double l = box.left(), t = box.top(), r = box.right(), b = box.bottom();
    const StrokePiece sides[] = { { { l, t + h }, { r, t + h } },
                                  { { r - h, t }, { r - h, b } },
                                  { { r, b - h }, { l, b - h } },
                                  { { l + h, b }, { l + h, t } } };
    std::vector<StrokePiece> pieces;
    for (const StrokePiece &side : sides) {
        const std::vector<StrokePiece> part = dashed_line_pieces(side.from, side.to, width, style);
        pieces.insert(pieces.end(), part.begin(), part.end());
    }
    return pieces;
}

std::vector<StrokePiece> circle_outline_pieces(QPointF centre,
                                               double r,
                                               double width,
                                               const QString &style)
{
    return dashed_circle_pieces(centre, std::max(0.0, r - width / 2.0), width, style);
}

} // namespace orvane
