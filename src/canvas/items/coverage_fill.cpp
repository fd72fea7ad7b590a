/*
 * Paints many polygons as one antialiased layer by summing signed edge contributions in a grid of
 * cells. fill_polygons_as_one maps each polygon to device pixels, cuts it to the visible area and
 * feeds its edges to add_edge. The cells hold changes in coverage, not coverage, and mean
 * something only once a row is summed from its left end. All polygons go into the grid before that
 * sum, so a translucent colour is not laid down twice where they overlap.
 */
#include "canvas/items/coverage_fill.h"

#include "canvas/items/clipped_drawing.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

namespace {

// Signed area and cover of one edge added to the cells it crosses (the accumulation of
// font renderers): a running sum along a row then gives each pixel's covered share.
// Rows are `stride` wide; the edge lies within [0, stride - 2] x [0, rows].
void add_edge(std::vector<double> &cells, int stride, int rows, QPointF p0, QPointF p1)
{
    // The cut leaves points a rounding error beyond the area at most.
    const auto inside = [&](QPointF p) {
        return QPointF(std::clamp(p.x(), 0.0, stride - 2.0), std::clamp(p.y(), 0.0, double(rows)));
    };
    p0 = inside(p0);
    p1 = inside(p1);
    // A horizontal edge adds no signed area, and the slope below would divide by zero.
    if (p0.y() == p1.y())
        return;
    // The edge is walked downwards, while dir keeps its original direction so that opposite edges
    // cancel.
    double dir = 1.0;
    if (p0.y() > p1.y()) {
        std::swap(p0, p1);
        dir = -1.0;
    }
    const double dxdy = (p1.x() - p0.x()) / (p1.y() - p0.y());
    double x = p0.x();
    const int last = std::min(rows, int(std::ceil(p1.y())));
    for (int y = std::max(0, int(std::floor(p0.y()))); y < last; ++y) {
        double *row = cells.data() + std::size_t(y) * std::size_t(stride);
        // The part of this row's height that the edge spans: from 2.25 to 3.5 it is 0.75 in row 2
        // and 0.5 in row 3.
        const double dy = std::min(y + 1.0, p1.y()) - std::max(double(y), p0.y());
        const double xnext = std::clamp(x + dxdy * dy, 0.0, stride - 2.0);
        const double d = dy * dir;
        const double x0 = std::min(x, xnext), x1 = std::max(x, xnext);
        const double x0floor = std::floor(x0);
        const int x0i = int(x0floor);
        const double x1ceil = std::ceil(x1);
        const int x1i = int(x1ceil);
        if (x1i <= x0i + 1) {
            // The edge stays within one column. A vertical edge at x = 3.25 through a full row
            // adds 0.75 to cell 3 and 0.25 to cell 4, so the running sum reads 0.75, then 1.
            const double xmf = 0.5 * (x + xnext) - x0floor;
            row[x0i] += d - d * xmf;
            row[x0i + 1] += d * xmf;
        } else {
            // The edge crosses several columns and the shares add up to d. From x = 0.5 to 2.5
            // over a full row the cells get 0.0625, 0.4375, 0.4375 and 0.0625.
            const double s = 1.0 / (x1 - x0);
            const double x0f = x0 - x0floor;
            const double a0 = 0.5 * s * (1.0 - x0f) * (1.0 - x0f);
            const double x1f = x1 - x1ceil + 1.0;
            const double am = 0.5 * s * x1f * x1f;
            row[x0i] += d * a0;
            if (x1i == x0i + 2) {
                row[x0i + 1] += d * (1.0 - a0 - am);
            } else {
                const double a1 = s * (1.5 - x0f);
                row[x0i + 1] += d * (a1 - a0);
                for (int xi = x0i + 2; xi < x1i - 1; ++xi)
                    row[xi] += d * s;
                const double a2 = a1 + (x1i - x0i - 3) * s;
                row[x1i - 1] += d * (1.0 - a2 - am);
            }
            row[x1i] += d * am;
        }
        x = xnext;
    }
}

} // namespace

void fill_polygons_as_one(QPainter *painter, const QList<QPolygonF> &polygons, const QColor &color)
{
    const QTransform onto = painter->worldTransform();
    painter->save();
    painter->setWorldTransform(QTransform());
    const QRect area = shown_device_area(painter).toAlignedRect();
    if (area.isEmpty()) {
        painter->restore();
        return;
    }
    // Two spare cells per row: an edge on the right side, at x = width, still writes to cells
    // width and width + 1.
    const int stride = area.width() + 2;
    std::vector<double> cells(std::size_t(stride) * std::size_t(area.height()), 0.0);
    const QRectF local(0, 0, area.width(), area.height());
    const QPointF origin = area.topLeft();
    for (const QPolygonF &polygon : polygons) {
        QPolygonF p = onto.map(polygon);
        p.translate(-origin);
        // What lies left of the area becomes edges along x = 0, which carry its winding into the
        // row sums; simply dropping it would lose that.
        p = cut_polygon(p, local);
        for (qsizetype k = 0; k < p.size(); ++k)
            add_edge(cells, stride, area.height(), p[k], p[(k + 1) % p.size()]);
    }
    QImage layer(area.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb premultiplied = qPremultiply(color.rgba());
    for (int y = 0; y < area.height(); ++y) {
        const double *row = cells.data() + std::size_t(y) * std::size_t(stride);
        auto *out = reinterpret_cast<QRgb *>(layer.scanLine(y));
        double sum = 0.0;
        for (int x = 0; x < area.width(); ++x) {
            sum += row[x];
            // The absolute value makes the direction of a polygon irrelevant, and the cap turns a
            // sum of 2 from an overlap into full cover. Half cover gives 128.
            const int coverage = int(std::min(1.0, std::abs(sum)) * 255.0 + 0.5);
            out[x] = coverage == 0 ? 0
                                   : qRgba(qRed(premultiplied) * coverage / 255,
                                           qGreen(premultiplied) * coverage / 255,
                                           qBlue(premultiplied) * coverage / 255,
                                           qAlpha(premultiplied) * coverage / 255);
        }
    }
    painter->drawImage(area.topLeft(), layer);
    painter->restore();
}

} // namespace orvane
