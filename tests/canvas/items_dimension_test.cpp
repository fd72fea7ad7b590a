/*
 * Checks the dimension line: a shaft with an arrow head at each end and a label beside its middle.
 * Heads, shaft ends, label position and pick areas are all derived from the object's two points,
 * width and text, so the tests change those fields or move a handle and ask the item again. The
 * geometry tests compare with values worked out by hand, and the rest probe shape(), handles,
 * bounding rectangle and painted pixels.
 */
#include "items_support.h"

#include <cmath>

namespace orvane::test {
namespace {

// A head is five times the line width long but at least 20, so widths 1 and 4 share the minimum
// and 5 is the first above it. The shaft stops 0.45 head lengths short of each point, which keeps
// its end behind the tip.
TEST(DimensionGeometry, HeadsAndShaftEndsFollowTheWidth)
{
    struct Case
    {
        int width;
        double head;
    };
    for (const Case c : { Case{ 1, 20.0 }, Case{ 4, 20.0 }, Case{ 5, 25.0 }, Case{ 8, 40.0 } }) {
        SCOPED_TRACE(c.width);
        ProjectState state;
        DimensionGraphicsItem item(dimension(100, 50, 400, 50, "", c.width), state);
        EXPECT_DOUBLE_EQ(item.head_length(), c.head);
        EXPECT_NEAR(item.shaft_start().x(), 100 + 0.45 * c.head, 1e-9);
        EXPECT_NEAR(item.shaft_end().x(), 400 - 0.45 * c.head, 1e-9);
        // Both heads point outwards onto their points, 24 degrees either side.
        const QPolygonF end = item.end_head();
        const QPolygonF start = item.start_head();
        EXPECT_EQ(end[0], QPointF(400, 50));
        EXPECT_EQ(start[0], QPointF(100, 50));
        // How far the two rear corners lie behind the tip, measured along the line: about 18.3 for
        // a head of 20, with the corners about 16.3 apart.
        const double back = c.head * std::cos(24 * 3.14159265358979323846 / 180);
        EXPECT_NEAR(end[1].x(), 400 - back, 1e-9);
        EXPECT_NEAR(start[1].x(), 100 + back, 1e-9);
        EXPECT_NEAR(std::abs(end[1].y() - end[2].y()),
                    2 * c.head * std::sin(24 * 3.14159265358979323846 / 180),
                    1e-9);
    }
    ProjectState state;
    DimensionGraphicsItem width5(dimension(0, 0, 100, 0), state);
    // With the default width the head is 25 long, and 0.45 * 25 is 11.25.
    EXPECT_DOUBLE_EQ(width5.shaft_start().x(), 11.25);
    EXPECT_DOUBLE_EQ(width5.shaft_end().x(), 88.75);
}

TEST(DimensionGeometry, LabelStaysUprightOnTheSideOfTheTurnedFrame)
{
    // All cases have their midpoint at (200, 200). Angles beyond a quarter turn are folded by 180
    // degrees so the text never stands on its head, while exactly 90 and -90 stay as they are. The
    // side follows from the folded angle a as (sin a, -cos a).
    struct Case
    {
        QPoint from, to;
        double angle;
        QPointF side; // direction from the midpoint to the label's centre
    };
    const Case cases[] = {
        { { 100, 200 }, { 300, 200 }, 0.0, { 0, -1 } },    // left to right: above
        { { 300, 200 }, { 100, 200 }, 0.0, { 0, -1 } },    // right to left: folded, still above
        { { 200, 100 }, { 200, 300 }, 90.0, { 1, 0 } },    // downwards: on the right
        { { 200, 300 }, { 200, 100 }, -90.0, { -1, 0 } },  // upwards: on the left
        { { 300, 100 }, { 100, 300 }, -45.0, { -1, -1 } }, // down to the left: 135 folds to -45
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        ProjectState state;
        DimensionGraphicsItem item(dimension(c.from.x(), c.from.y(), c.to.x(), c.to.y()), state);
        EXPECT_NEAR(item.label_angle(), c.angle, 1e-9);
        // label_rect() lies in the label's own turned frame, so its centre has to pass through
        // label_transform() before it can be compared with scene points.
        const QPointF centre = item.label_transform().map(item.label_rect().center());
        const QPointF offset = centre - QPointF(200, 200);
        const double o = item.label_rect().height() / 2 + 2.0 + 2.0;
        EXPECT_NEAR(std::hypot(offset.x(), offset.y()), o, 1e-6);
        const QPointF side = c.side / std::hypot(c.side.x(), c.side.y());
        EXPECT_NEAR(offset.x() / o, side.x(), 1e-6);
        EXPECT_NEAR(offset.y() / o, side.y(), 1e-6);
    }
}

TEST(DimensionShape, LabelPicksOnlyWhenItHasText)
{
    ProjectState state;
    auto d = dimension(100, 200, 300, 200, QStringLiteral("12 mm"));
    DimensionGraphicsItem item(d, state);
    const QPointF label_centre = item.label_transform().map(item.label_rect().center());
    // Above the line's pick band, inside the label's area.
    ASSERT_GT(200 - label_centre.y(), 9);
    EXPECT_TRUE(item.shape().contains(label_centre));
    EXPECT_TRUE(item.shape().contains(QPointF(200, 200)));
    // Spaces alone count as no label. The item reads the shared text again, so the label's area
    // stops picking at once while the line still does.
    d->text = QStringLiteral("   ");
    EXPECT_FALSE(item.has_label());
    EXPECT_FALSE(item.shape().contains(label_centre));
    EXPECT_TRUE(item.shape().contains(QPointF(200, 200)));
}

TEST(DimensionShape, ShorterThanOneDrawsAndPicksNothing)
{
    ProjectState state;
    // Both ends coincide, so there is no direction from which heads and label could take their
    // angle.
    auto d = dimension(100, 100, 100, 100);
    DimensionGraphicsItem item(d, state);
    EXPECT_TRUE(item.shape().isEmpty());
    // The backdrop is the grey 128, so a sampled pixel of another colour means something was
    // drawn.
    const QImage blank = render_item(item, QSize(200, 200), true);
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 200; x += 3)
            ASSERT_EQ(blank.pixel(x, y), qRgb(128, 128, 128));
    // Dragged on, it is drawn and picked again.
    item.move_handle(QStringLiteral("end"), 150, 100);
    EXPECT_TRUE(item.shape().contains(QPointF(125, 100)));
    const QImage drawn = render_item(item, QSize(200, 200));
    EXPECT_TRUE(pixel_is(drawn, 125, 100, QColor(255, 0, 0)));
}

TEST(DimensionHitTests, BandsDiscsAndHandlesAtEveryScale)
{
    ProjectState state;
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<DimensionGraphicsItem> d(dimension(100, 400, 500, 400, ""), state, s);
        const double half_band = std::max(9.0 / s, 6.5);
        EXPECT_TRUE(d.item->shape().contains(QPointF(300, 400 + half_band - 0.3)));
        EXPECT_FALSE(d.item->shape().contains(QPointF(300, 400 + half_band + 0.3)));
        // The handle's reach follows the view: 13 units at scale 1 and 26 at scale 0.5.
        EXPECT_EQ(d.item->get_handle_at(QPointF(500, 400 + 13.0 / s - 0.1)), "end");
        EXPECT_FALSE(d.item->get_handle_at(QPointF(500, 400 + 13.0 / s + 0.1)));
        // The wide margin holds the label; the handle margin never exceeds it.
        d.item->setSelected(true);
        // The line spans x 100 to 500 at y = 400, and the margin is 100 on each side. The handles
        // would need more than that only below a scale of 0.13.
        EXPECT_EQ(d.item->boundingRect(), QRectF(0, 300, 600, 200));
    }
}

TEST(DimensionMoves, BodyDragMovesBothEndsAndHandlesMoveOne)
{
    ProjectState state;
    auto d = dimension(0, 0, 100, 50);
    DimensionGraphicsItem item(d, state);
    item.apply_translation(10.5, -2.5);
    // Each QRect merely bundles four coordinates for one comparison. Halves go to the even
    // neighbour, so 110.5 gives 110 and 47.5 gives 48, and both ends shift by the same (10, -2).
    EXPECT_EQ(QRect(QPoint(d->x1, d->y1), QPoint(d->x2, d->y2)),
              QRect(QPoint(10, -2), QPoint(110, 48)));
    item.move_handle(QStringLiteral("start"), 5.5, 5.5);
    EXPECT_EQ(QPoint(d->x1, d->y1), QPoint(6, 6));
    EXPECT_EQ(QPoint(d->x2, d->y2), QPoint(110, 48));
    // The text is not derived from the length, so changing the length leaves it alone.
    EXPECT_EQ(d->text, QStringLiteral("12 mm"));
}

} // namespace
} // namespace orvane::test
