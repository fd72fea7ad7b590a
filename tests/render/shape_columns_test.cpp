// The tiles a many-sided fill is painted into are found from its corners: no tile the shape
// covers may be left out, and the overlay comes out as painted whole.
#include "render/imaging.h"
#include "render/overlay.h"
#include "render/shape_columns.h"

#include <QPainterPath>
#include <QPainterPathStroker>

#include <gtest/gtest.h>

#include <cmath>

using namespace orvane;

namespace {

constexpr int TILE = Overlay::TILE;

// A wavy line across several tile columns, stroked as the pen's outline is.
QList<QPolygonF> wavy_stroke(double width)
{
    QPainterPath line(QPointF(-30, 200));
    for (int x = 0; x <= 900; x += 15)
        line.lineTo(x, 200 + 150 * std::sin(x / 70.0));
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setCapStyle(Qt::RoundCap);
    return stroker.createStroke(line).toSubpathPolygons();
}

QPolygonF circle(QPointF centre, double r, int corners, bool clockwise)
{
    QPolygonF p;
    for (int i = 0; i < corners; ++i) {
        const double a = (clockwise ? 1 : -1) * 2 * M_PI * i / corners;
        p << centre + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return p;
}

// A ring around a hole wider than a tile, and a star whose middle covers whole tiles.
std::vector<Shape> shapes()
{
    std::vector<Shape> list;
    Shape pen;
    pen.kind = Shape::Kind::Polygons;
    pen.polygons = wavy_stroke(24);
    list.push_back(pen);
    Shape ring;
    ring.kind = Shape::Kind::Polygons;
    ring.polygons = { circle({ 450, 300 }, 290, 90, true), circle({ 450, 300 }, 230, 90, false) };
    list.push_back(ring);
    Shape star;
    star.kind = Shape::Kind::Polygon;
    for (int i = 0; i < 64; ++i) {
        const double a = 2 * M_PI * i / 64, r = i % 2 ? 180 : 420;
        star.polygon << QPointF(500 + r * std::cos(a), 280 + r * std::sin(a));
    }
    list.push_back(star);
    return list;
}

} // namespace

TEST(ShapeColumns, NoTileTheShapeReachesIsLeftOut)
{
    const int width = 1000, columns = (width + TILE - 1) / TILE;
    int left_out = 0;
    for (const Shape &shape : shapes()) {
        const QPainterPath path = shape.path();
        for (int row0 : { 0, 60, 131, 250, 400, 520 }) {
            const int row1 = row0 + 140;
            const std::vector<char> touched =
              shape_columns(shape, row0, row1, TILE, columns, width);
            ASSERT_EQ(touched.size(), std::size_t(columns));
            for (int c = 0; c < columns; ++c) {
                const QRectF tile(c * TILE, row0, std::min(TILE, width - c * TILE), row1 - row0);
                if (!touched[std::size_t(c)]) {
                    EXPECT_FALSE(path.intersects(tile)) << "row " << row0 << " column " << c;
                    ++left_out;
                }
            }
        }
    }
    EXPECT_GT(left_out, 20) << "tiles away from the shapes are left out";
    // The ring's hole holds a whole tile, which the ring does not cover.
    const std::vector<char> ring = shape_columns(shapes()[1], 240, 368, TILE, columns, width);
    EXPECT_EQ(ring[3], 0);
    EXPECT_EQ(ring[1], 1);
    // Few corners, or a box: the path is asked.
    Shape box;
    box.kind = Shape::Kind::Rectangle;
    box.outer = QRectF(0, 0, 500, 500);
    EXPECT_TRUE(shape_columns(box, 0, 140, TILE, columns, width).empty());
    Shape triangle;
    triangle.polygon = QPolygonF({ QPointF(0, 0), QPointF(400, 10), QPointF(20, 300) });
    EXPECT_TRUE(shape_columns(triangle, 0, 140, TILE, columns, width).empty());
}

TEST(ShapeColumns, OverlayOfManySidedFillsEqualsThePaintedWhole)
{
    const int w = 500, h = 330;
    for (const auto compositing : { OverlayCompositing::Over, OverlayCompositing::Multiply }) {
        Overlay overlay(2 * w, 2 * h, compositing);
        const QColor colours[] = { QColor("#ff8800"), QColor(20, 160, 40), QColor("#2040ff") };
        int k = 0;
        for (const Shape &shape : shapes())
            overlay.fill(shape, colours[k++]);
        QImage base(w, h, QImage::Format_RGB888);
        base.fill(QColor(200, 190, 180));
        QImage expect = base.copy();
        const QImage reduced = lanczos_half(overlay.to_image());
        for (int y = 0; y < h; ++y)
            (compositing == OverlayCompositing::Multiply
               ? detail::multiply_row
               : detail::composite_row)(expect.scanLine(y), reduced.constScanLine(y), w);
        for (int threads : { 1, 3 }) {
            QImage got = base.copy();
            overlay.composite_onto(got, threads);
            EXPECT_EQ(got, expect) << "threads " << threads;
        }
        EXPECT_NE(expect, base);
    }
}
