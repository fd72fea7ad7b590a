#include "render/shape_columns.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvane {

std::vector<char> shape_columns(const Shape &shape,
                                int row0,
                                int row1,
                                int tile,
                                int columns,
                                int width,
                                int min_points)
{
    if (columns <= 0 || row1 <= row0 || tile <= 0)
        return {};
    const QList<QPolygonF> single{ shape.polygon };
    const QList<QPolygonF> *pieces = nullptr;
    if (shape.kind == Shape::Kind::Polygon)
        pieces = &single;
    else if (shape.kind == Shape::Kind::Polygons)
        pieces = &shape.polygons;
    else
        return {};
    qsizetype points = 0;
    for (const QPolygonF &piece : *pieces)
        points += piece.size();
    if (points < min_points)
        return {};

    std::vector<char> touched(std::size_t(columns), 0);
    // One pixel of slack on every side, as the operations' bounds have.
    const double top = row0 - 1.0, bottom = row1 + 1.0;
    // A line through the band's rows, off the pixel centres; where the edges cross it.
    const double mid = row0 + (row1 - row0) / 2.0 + 0.25;
    std::vector<std::pair<double, int>> crossings;
    const auto mark = [&](double x0, double x1) {
        const int c0 = int(std::clamp(std::floor((x0 - 1.0) / tile), 0.0, double(columns - 1)));
        const int c1 = int(std::clamp(std::floor((x1 + 1.0) / tile), 0.0, double(columns - 1)));
        std::fill(touched.begin() + c0, touched.begin() + c1 + 1, char(1));
    };
    for (const QPolygonF &piece : *pieces) {
        const qsizetype n = piece.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF a = piece[i];
            const QPointF b = piece[(i + 1) % n]; // the closing edge too
            // NaN corners fail every comparison: the tiles are asked of the path then.
            if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) ||
                !std::isfinite(b.y()))
                return {};
            if (std::max(a.y(), b.y()) >= top && std::min(a.y(), b.y()) <= bottom)
                mark(std::min(a.x(), b.x()), std::max(a.x(), b.x()));
            if ((a.y() <= mid) != (b.y() <= mid)) {
                const double x = a.x() + (mid - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
                crossings.emplace_back(x, b.y() > a.y() ? 1 : -1);
            }
        }
    }
    // Columns no edge comes near lie wholly inside or outside: their middle tells which.
    std::sort(crossings.begin(), crossings.end());
    std::size_t next = 0;
    int winding = 0;
    for (int c = 0; c < columns; ++c) {
        const double centre = c * double(tile) + std::min(tile, width - c * tile) / 2.0;
        for (; next < crossings.size() && crossings[next].first < centre; ++next)
            winding += crossings[next].second;
        if (winding != 0)
            touched[std::size_t(c)] = 1;
    }
    return touched;
}

} // namespace orvane
