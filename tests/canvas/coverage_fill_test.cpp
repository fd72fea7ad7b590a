// Many overlapping dashes filled as one area by our own accumulation: the toolkit's fill of
// them as one path, to a level or two on edge pixels.
#include "canvas/items/coverage_fill.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace orvane::test {
namespace {

// Draws the same dashes once as a single winding path and once through fill_polygons_as_one, under
// the same clip and transform, and compares the pixels.
TEST(CoverageFill, CoversAsTheToolkitFillsOnePath)
{
    // The fixed seed repeats the same dashes on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<double> x(-8, 48), y(-6, 36), turn(-0.3, 0.3);
    QList<QPolygonF> dashes; // 3 x 1 dashes, many overlapping, some beyond the picture
    for (int i = 0; i < 3000; ++i) {
        const QPointF from(x(random), y(random));
        const double a = turn(random);
        // u points along the dash, n across it at half length, which makes the dash 1 wide. For a
        // = 0 and from = (0, 0) the corners are (0, 0.5), (3, 0.5), (3, -0.5) and (0, -0.5).
        const QPointF u(std::cos(a), std::sin(a)), n(-u.y() / 2, u.x() / 2);
        const QPointF to = from + 3 * u;
        dashes.append(QPolygonF({ from + n, to + n, to - n, from - n }));
    }
    // Partly transparent on purpose: dashes painted one by one would grow darker where they
    // overlap, one area does not.
    const QColor colour(220, 30, 40, 200);
    QImage toolkit(300, 220, QImage::Format_ARGB32_Premultiplied);
    toolkit.fill(Qt::white);
    QImage ours = toolkit;
    for (QImage *image : { &toolkit, &ours }) {
        QPainter p(image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipRect(QRect(10, 8, 270, 200));
        p.translate(15.3, 10.7);
        p.scale(6.4, 6.4);
        if (image == &toolkit) {
            QPainterPath path;
            // The odd-even rule would leave holes where two dashes overlap. All dashes run the
            // same way round, so their windings add up and never cancel.
            path.setFillRule(Qt::WindingFill);
            for (const QPolygonF &d : dashes) {
                path.addPolygon(d);
                path.closeSubpath();
            }
            p.fillPath(path, colour);
        } else {
            fill_polygons_as_one(&p, dashes, colour);
        }
    }
    int largest = 0;
    long differing = 0;
    for (int py = 0; py < toolkit.height(); ++py)
        for (int px = 0; px < toolkit.width(); ++px) {
            const QRgb a = toolkit.pixel(px, py), b = ours.pixel(px, py);
            const int d = std::max({ std::abs(qRed(a) - qRed(b)),
                                     std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b)) });
            largest = std::max(largest, d);
            // Differences of 1 or 2 are taken as rounding; fewer than 200 of the 66000 pixels may
            // be further off.
            differing += d > 2;
        }
    EXPECT_LE(largest, 4);
    EXPECT_LT(differing, 200) << "of " << toolkit.width() * toolkit.height();
    // Outside the clip nothing is drawn.
    EXPECT_EQ(ours.pixel(5, 5), qRgb(255, 255, 255));
    // Dash starts reach about (322, 241) in pixels, so this corner stays white because of the clip
    // and not for want of dashes.
    EXPECT_EQ(ours.pixel(290, 215), qRgb(255, 255, 255));
}

} // namespace
} // namespace orvane::test
