// Dashed pens too long for the toolkit's dasher: the dashes are laid out only where the
// painter shows, and each one stays where it is whatever is shown.
#include "render/freehand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace orvane {
namespace {

// A zigzag swinging ten million units beyond both sides of a small picture.
std::vector<QPointF> zigzag(int count)
{
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i)
        points.emplace_back(i % 2 ? 10'000'000 : -10'000'000, (i * 97) % 2001 - 1000);
    return points;
}

std::vector<QPolygonF> dashes_within(const std::vector<QPointF> &points,
                                     const QRectF &clip,
                                     const QRectF &where)
{
    std::vector<QPolygonF> inside;
    for (const QList<QPolygonF> &run : pen_outline(points, 1, QStringLiteral("dot"), 0, 1.0, clip))
        for (const QPolygonF &dash : run)
            if (where.contains(dash.boundingRect()))
                inside.push_back(dash);
    std::sort(inside.begin(), inside.end(), [](const QPolygonF &a, const QPolygonF &b) {
        const QPointF p = a.first(), q = b.first();
        return p.y() != q.y() ? p.y() < q.y() : p.x() < q.x();
    });
    return inside;
}

TEST(PenDashes, TheDotsStayInPlaceWhateverIsShown)
{
    const std::vector<QPointF> points = zigzag(3000);
    const QRectF picture(0, 0, 40, 30);
    const std::vector<QPolygonF> small = dashes_within(points, picture, picture);
    ASSERT_GT(small.size(), 20u) << "the pen crosses the picture";
    // Shown with far more around it (another zoom or an output's reach): the same dots.
    for (const QRectF &clip : { QRectF(-5, -5, 50, 40), QRectF(-300, -200, 640, 430) }) {
        const std::vector<QPolygonF> large = dashes_within(points, clip, picture);
        ASSERT_EQ(large.size(), small.size()) << clip.width();
        for (std::size_t i = 0; i < small.size(); ++i)
            for (int k = 0; k < 4; ++k) {
                ASSERT_NEAR(large[i][k].x(), small[i][k].x(), 1e-3) << i;
                ASSERT_NEAR(large[i][k].y(), small[i][k].y(), 1e-3) << i;
            }
    }
}

} // namespace
} // namespace orvane
