/*
 * Checks arrow and line items against numbers worked out by hand: head geometry, dashed painting,
 * bounding rectangles, press areas and end-point edits. Each test builds a record from its two end
 * points, wraps it in a graphics item and compares what the item returns, or what an edit writes
 * back into the record. Sizes meant for the screen are divided by the view scale s, so the tests
 * on bounds and hits repeat over several scales. Items built without a view are measured at scale
 * 1.
 */
#include "items_support.h"

#include <cmath>

namespace orvane::test {
namespace {

constexpr double DEG = PI / 180.0;

// Compares points by their separation, so one tolerance covers both axes and rounding noise from
// sine and cosine doesn't fail a test.
double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

TEST(ArrowGeometry, HeadAndShaftFollowTheWidth)
{
    // Width 5 would give a head of 25 and is held at 28; width 6 is the first case above the
    // floor, with 30.
    struct Case
    {
        int width;
        double length;
    };
    // 28 up to width 5, then five units of head per unit of width.
    for (const Case c : { Case{ 1, 28.0 }, Case{ 5, 28.0 }, Case{ 6, 30.0 }, Case{ 10, 50.0 } }) {
        SCOPED_TRACE(c.width);
        ProjectState state;
        // A diagonal arrow, so that sine and cosine both take part.
        ArrowGraphicsItem item(arrow(10, 20, 310, 420, c.width), state);
        EXPECT_DOUBLE_EQ(item.head_length(), c.length);
        const QPolygonF head = item.head();
        ASSERT_EQ(head.size(), 3);
        const QPointF tip(310, 420);
        EXPECT_EQ(head[0], tip);
        EXPECT_NEAR(distance(head[1], tip), c.length, 1e-9);
        EXPECT_NEAR(distance(head[2], tip), c.length, 1e-9);
        // Each head corner sits 22 degrees off the axis at distance L, so the base is 2 L sin 22
        // wide, about 21 for L = 28.
        EXPECT_NEAR(distance(head[1], head[2]), 2 * c.length * std::sin(22 * DEG), 1e-9);
        // The base lies L cos 22 behind the tip on the axis.
        const QPointF base_mid = (head[1] + head[2]) / 2.0;
        EXPECT_NEAR(distance(base_mid, tip), c.length * std::cos(22 * DEG), 1e-9);
        // The offset (300, 400) has length 500, so the unit axis is exactly (0.6, 0.8).
        const QPointF axis = QPointF(300, 400) / 500.0;
        // The shaft stops 0.45 L before the tip, inside the head, whose base lies about 0.93 L
        // back. Shaft and head therefore overlap without the stroke's blunt end showing at the
        // point.
        EXPECT_NEAR(distance(item.shaft_end(), tip - 0.45 * c.length * axis), 0.0, 1e-9);
    }
    ProjectState state;
    ArrowGraphicsItem width5(arrow(0, 0, 100, 0), state);
    EXPECT_NEAR(distance(width5.head()[1], width5.head()[2]), 21.0, 0.05);
    EXPECT_NEAR(100 - width5.head()[1].x(), 26.0, 0.05);
    EXPECT_NEAR(width5.shaft_end().x(), 100 - 12.6, 1e-9);
}

TEST(ArrowGeometry, CoincidingPointsPointAlongPositiveX)
{
    // With no direction to derive, the angle must still be defined: 0 puts both corners to the
    // left of the tip, mirrored about y = 60, hence the sum of 120.
    ProjectState state;
    ArrowGraphicsItem item(arrow(50, 60, 50, 60), state);
    EXPECT_EQ(item.angle(), 0.0);
    const QPolygonF head = item.head();
    EXPECT_EQ(head[0], QPointF(50, 60));
    for (const QPointF &corner : { head[1], head[2] })
        EXPECT_NEAR(corner.x(), 50 - 28 * std::cos(22 * DEG), 1e-9);
    EXPECT_NEAR(head[1].y() + head[2].y(), 120.0, 1e-9);
    // An arrow shorter than 0.45 L ends its shaft behind the start point.
    EXPECT_NEAR(item.shaft_end().x(), 50 - 12.6, 1e-9);
    // It stays pickable through its end discs.
    EXPECT_TRUE(item.shape().contains(QPointF(50, 60 + 13)));
}

TEST(ArrowLinePainting, DashedArrowHasDashedShaftAndSolidHead)
{
    ProjectState state;
    auto a = arrow(10, 50, 290, 50, 4);
    a->color = QStringLiteral("#0000ff");
    a->line_style = QStringLiteral("dash");
    ArrowGraphicsItem item(a, state);
    const QImage image = render_item(item, QSize(300, 100));
    int gaps = 0, painted = 0;
    // The head of this arrow begins near x = 264, so stopping at 240 samples the shaft alone.
    for (int x = 20; x < 240; ++x)
        (pixel_is(image, x, 50, QColor(0, 0, 255)) ? painted : gaps)++;
    EXPECT_GT(painted, 50);
    EXPECT_GT(gaps, 30);
    // Inside the head every pixel is the colour, with no dash gaps.
    for (int x = 275; x < 288; ++x)
        EXPECT_TRUE(pixel_is(image, x, 50, QColor(0, 0, 255))) << x;
}

TEST(ArrowLineBounds, MarginGrowsWithTheSelectedHandleMarginAndTheEndDiscs)
{
    ProjectState state;
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<ArrowGraphicsItem> a(arrow(100, 100, 200, 150), state, s);
        ScaledItem<LineGraphicsItem> l(line(100, 100, 200, 150), state, s);
        // Zoomed far out the end discs of the shape (14 viewport pixels) set the margin.
        const double disc = 14.0 / s;
        // At scale 1 the disc needs 14 and the fixed margins of 40 and 30 win; at 0.25 it needs 56
        // and sets both.
        const double ua = std::max(40.0, disc);
        const double ul = std::max(30.0, disc);
        EXPECT_EQ(a.item->boundingRect(), QRectF(100 - ua, 100 - ua, 100 + 2 * ua, 50 + 2 * ua));
        EXPECT_EQ(l.item->boundingRect(), QRectF(100 - ul, 100 - ul, 100 + 2 * ul, 50 + 2 * ul));
        a.item->setSelected(true);
        l.item->setSelected(true);
        // The disc term 14 / s always exceeds the handle term 13 / s, and 15 is below both fixed
        // margins, so selecting must leave these rectangles as they were.
        const double margin = std::max({ 15.0, 13.0 / s, disc });
        const double pa = std::max(40.0, margin);
        const double pl = std::max(30.0, margin);
        EXPECT_EQ(a.item->boundingRect(), QRectF(100 - pa, 100 - pa, 100 + 2 * pa, 50 + 2 * pa));
        EXPECT_EQ(l.item->boundingRect(), QRectF(100 - pl, 100 - pl, 100 + 2 * pl, 50 + 2 * pl));
    }
}

TEST(ArrowLineHitTests, BandDiscsAndHandlesScaleWithTheView)
{
    ProjectState state;
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<LineGraphicsItem> l(line(100, 100, 300, 100), state, s);
        ScaledItem<ArrowGraphicsItem> a(arrow(100, 100, 300, 100), state, s);
        // The band is 9 viewport pixels to each side but at least 6.5 scene units, which takes
        // over above a scale of about 1.4: at scale 2, 4.5 becomes 6.5.
        const double half_band = std::max(9.0 / s, 6.5);
        const double disc = 14.0 / s;
        for (QGraphicsItem *item :
             { static_cast<QGraphicsItem *>(l.item), static_cast<QGraphicsItem *>(a.item) }) {
            const QPainterPath shape = item->shape();
            // Probing 0.3 to either side of the limit pins the edge without depending on how a
            // point exactly on the outline is classified.
            EXPECT_TRUE(shape.contains(QPointF(200, 100 + half_band - 0.3)));
            EXPECT_FALSE(shape.contains(QPointF(200, 100 + half_band + 0.3)));
            // Before the start only the disc or the round cap reaches.
            const double reach = std::max(disc, half_band);
            EXPECT_TRUE(shape.contains(QPointF(100 - reach + 0.3, 100)));
            EXPECT_FALSE(shape.contains(QPointF(100 - reach - 0.3, 100)));
        }
        // Handles reach 13 viewport pixels, one less than the end discs; that difference keeps
        // every handle hit pressable at any scale.
        const double tolerance = 13.0 / s;
        EXPECT_EQ(l.item->get_handle_at(QPointF(300 - tolerance + 0.1, 100)), "end");
        EXPECT_EQ(a.item->get_handle_at(QPointF(100, 100 + tolerance - 0.1)), "start");
        EXPECT_FALSE(a.item->get_handle_at(QPointF(100, 100 + tolerance + 0.1)));
        // Every handle hit lies inside the shape, so the press reaches the item.
        EXPECT_TRUE(l.item->shape().contains(QPointF(300, 100 - tolerance + 0.1)));
    }
}

TEST(ArrowLineHandles, StartWinsWhenBothEndsAreInReach)
{
    ProjectState state;
    LineGraphicsItem item(line(0, 0, 10, 0), state);
    // x = 6 is nearer to the end (4 against 6), yet start is returned because it is tested first;
    // x = 14 is beyond the 13 units of the start.
    EXPECT_EQ(item.get_handle_at(QPointF(6, 0)), "start");
    EXPECT_EQ(item.get_handle_at(QPointF(14, 0)), "end");
}

TEST(ArrowLineHandles, DragsMoveOneEndAndBodyDragsBothWithNearestEvenRounding)
{
    ProjectState state;
    auto a = arrow(10, 10, 50, 50);
    ArrowGraphicsItem item(a, state);
    // Halves go to the even neighbour: 12.5 becomes 12 and -3.5 becomes -4.
    item.move_handle(QStringLiteral("end"), 12.5, -3.5);
    EXPECT_EQ(QPoint(a->x2, a->y2), QPoint(12, -4));
    EXPECT_EQ(QPoint(a->x1, a->y1), QPoint(10, 10));
    item.move_handle(QStringLiteral("start"), 12.5, -3.5);
    EXPECT_EQ(QPoint(a->x1, a->y1), QPoint(12, -4));
    // Zero length is allowed and stays pickable through the discs.
    EXPECT_TRUE(item.shape().contains(QPointF(12, -4 + 13)));
    // A name that is neither end leaves the points alone.
    item.move_handle(QStringLiteral("body"), 99, 99);
    EXPECT_EQ(QPoint(a->x2, a->y2), QPoint(12, -4));

    auto l = line(0, 0, 10, 10);
    LineGraphicsItem moved(l, state);
    // The offset rounds to (2, 0) and moves both ends alike, so the line keeps its length and
    // direction.
    moved.apply_translation(2.5, -0.5);
    EXPECT_EQ(QRect(QPoint(l->x1, l->y1), QPoint(l->x2, l->y2)),
              QRect(QPoint(2, 0), QPoint(12, 10)));
    // Rounding starts afresh from the stored integers: y gets 0 + 2 = 2, whereas carrying over the
    // earlier -0.5 would give 1.1 and so 1.
    moved.apply_translation(3.5, 1.6);
    EXPECT_EQ(QPoint(l->x1, l->y1), QPoint(6, 2));
    EXPECT_EQ(QPoint(l->x2, l->y2), QPoint(16, 12));
}

} // namespace
} // namespace orvane::test
