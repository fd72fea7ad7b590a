/*
 * Checks the callout, a text box joined to a target point by a leader line, first as a lone
 * graphics item and then through the canvas with the callout tool. The item tests share one object
 * between the test and its CalloutGraphicsItem, so a moved handle shows up in the object's fields,
 * and a changed field shows up in the next box(), shape() or painting. The tool tests send clicks
 * and drags through the view and read the outcome from the state's objects, selection and undo
 * stack. Expected box sizes come from measured ink and font metrics, not from fixed pixel numbers.
 */
#include "canvas_fixture.h"
#include "items_support.h"

#include "render/markup_rules.h"
#include "render/text_layout.h"

#include <QFontMetrics>

#include <cmath>

namespace orvane::test {
namespace {

// The required clearance switches formula at size 36, where 36 / 12 is just 3. Sizes 8, 20 and 36
// therefore test the fixed minimum, while 96 asks for 8 and 200 for about 16.7, each on top of the
// frame's width.
TEST(CalloutGeometry, BoxHoldsTheInkClearOfItsFrameAtEverySize)
{
    ProjectState state;
    const QString texts[] = { QStringLiteral("A"),
                              QStringLiteral("Ein Hinweis mit viel Text"),
                              QStringLiteral("Zeile1\nZeile2") };
    for (int size : { 8, 20, 36, 96, 200 }) {
        for (const QString &text : texts) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(size).arg(text).toStdString());
            auto c = callout(100, 100, 0, 0, text);
            c->size = size;
            CalloutGraphicsItem item(c, state);
            const QRectF ink = text_ink_rect(callout_font(*c), text, QPointF(100, 100));
            // An empty ink rectangle would make the containment check below meaningless, so the
            // test stops here instead.
            ASSERT_FALSE(ink.isNull());
            // Between the ink and the frame's inner edge at least 3 pixels, more for large
            // sizes, so no letter touches the frame.
            const double clear = BACKGROUND_FRAME_WIDTH + std::max(3.0, size / 12.0);
            EXPECT_TRUE(item.box().contains(ink.adjusted(-clear, -clear, clear, clear)));
        }
    }
}

TEST(CalloutGeometry, BoundingRectangleHoldsBoxAndTargetWithAMargin)
{
    ProjectState state;
    CalloutGraphicsItem item(callout(100, 100, 0, 0), state);
    const QRectF box = item.box();
    auto c = item.obj_as<CalloutObject>();
    // The target goes level with the box centre and 300 right of the box, so only the width of the
    // spanned rectangle grows. The expected width adds exactly 300, which relies on the box's
    // right edge being a whole number, as int() cuts off fractions.
    c->target_x = int(box.right()) + 300;
    c->target_y = int(box.center().y());
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        // Each scale works on its own clone, so the item made for one scale shares no object with
        // the next.
        ScaledItem<CalloutGraphicsItem> scaled(c->clone(), state, s);
        // Zoomed out, the handle discs and the leader's pick band of the shape reach further.
        const double q = std::max({ 15.0, 14.0 / s, std::max(18.0 / s, 10.0) / 2 + 1 });
        // At scale 1 the fixed 15 is the largest term of q. At 0.5 the terms are 15, 28 and 19, so
        // the margin is 28 on all four sides.
        EXPECT_EQ(
          scaled.item->boundingRect(),
          QRectF(box.left() - q, box.top() - q, box.width() + 300 + 2 * q, box.height() + 2 * q));
        // Selected and zoomed out, the margin grows with the handles' reach.
        scaled.item->setSelected(true);
        // At scale 0.5 this compares 28 with 26, so the margin of the shape still decides for the
        // selected item.
        const double p = std::max(q, 13.0 / s);
        EXPECT_EQ(
          scaled.item->boundingRect(),
          QRectF(box.left() - p, box.top() - p, box.width() + 300 + 2 * p, box.height() + 2 * p));
    }
}

TEST(CalloutShape, PicksByTheBoxAndABandAroundTheLeaderOnly)
{
    ProjectState state;
    auto c = callout(300, 60, 40, 260, QStringLiteral("Hinweis"));
    CalloutGraphicsItem item(c, state);
    const QRectF box = item.box();
    const QPointF target = item.target();
    const QPointF mid = (target + box.center()) / 2.0;
    const QPointF along = box.center() - target;
    // The leader's direction turned by 90 degrees and brought to length 1, so the factors 4.5 and
    // 12 in the cases are plain distances from the leader's axis.
    const QPointF normal = QPointF(-along.y(), along.x()) / std::hypot(along.x(), along.y());
    struct Case
    {
        const char *where;
        QPointF point;
        bool picks;
    };
    const Case cases[] = {
        { "box corner", box.topRight() + QPointF(-2, 2), true },
        { "on the leader", mid, true },
        { "beside the leader within the band", mid + normal * 4.5, true },
        { "beside the leader outside the band", mid + normal * 12, false },
        { "empty corner of the spanned rectangle",
          QPointF(box.left() - 40, target.y() - 20),
          false },
        { "empty corner above the target", QPointF(target.x() + 10, box.top() + 5), false },
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.where);
        // Qt looks for items by their bounding rectangle before it asks for the shape, so a point
        // that should pick must lie in both. Points that should miss may lie outside the
        // rectangle.
        ASSERT_TRUE(item.boundingRect().contains(k.point) || !k.picks);
        EXPECT_EQ(item.shape().contains(k.point), k.picks);
    }
}

// Handle "0" sits at the box centre and handle "1" at the target. With the two about 20 apart, the
// midpoint is 10 from each and goes to "0"; one unit further right it is 11 from the box centre
// and 9 from the target, so "1" wins.
TEST(CalloutHandles, NearerHandleWinsAndATieGoesToTheBox)
{
    ProjectState state;
    auto c = callout(100, 100, 0, 0);
    CalloutGraphicsItem item(c, state);
    const QPointF centre = item.box_center();
    // Put the target 20 units right of the box centre: both in reach of a point between.
    c->target_x = int(centre.x()) + 20;
    c->target_y = int(centre.y());
    const QPointF target = item.target();
    EXPECT_EQ(item.get_handle_at((centre + target) / 2), "0");
    EXPECT_EQ(item.get_handle_at((centre + target) / 2 + QPointF(1, 0)), "1");
    // Unselected, a handle reaches 12 units: 11.9 still hits and 12.1 misses. Both points lie on
    // the far side of their handle, where the other one cannot take them.
    EXPECT_EQ(item.get_handle_at(centre - QPointF(11.9, 0)), "0");
    EXPECT_EQ(item.get_handle_at(target + QPointF(11.9, 0)), "1");
    EXPECT_FALSE(item.get_handle_at(target + QPointF(12.1, 0)));
}

TEST(CalloutHandles, ReachGrowsWithTheSelectedHandleMargin)
{
    ProjectState state;
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        // The target is far from the box, so the box handle does not compete for the points tested
        // here.
        ScaledItem<CalloutGraphicsItem> c(callout(100, 100, 500, 500), state, s);
        const QPointF target = c.item->target();
        // Without selection the reach stays at 12 whatever the scale, so this point misses even
        // when zoomed far out.
        EXPECT_FALSE(c.item->get_handle_at(target + QPointF(12.1, 0)));
        c.item->setSelected(true);
        // The selected reach is 15 until the view is zoomed out below about 0.87, where 13.0 / s
        // takes over: at scale 0.5 it is 26.
        const double reach = std::max(15.0, 13.0 / s);
        EXPECT_EQ(c.item->get_handle_at(target + QPointF(reach - 0.1, 0)), "1");
        EXPECT_FALSE(c.item->get_handle_at(target + QPointF(reach + 0.1, 0)));
    }
}

TEST(CalloutHandles, BoxHandleCentresTheBoxOnThePointerAndTargetHandleMovesTheTarget)
{
    ProjectState state;
    auto c = callout(100, 100, 40, 40);
    CalloutGraphicsItem item(c, state);
    item.move_handle(QStringLiteral("0"), 500, 300);
    // The object stores whole coordinates for the box, so its centre can miss the pointer by up to
    // half a unit.
    EXPECT_NEAR(item.box_center().x(), 500, 0.5);
    EXPECT_NEAR(item.box_center().y(), 300, 0.5);
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(40, 40));
    const QRectF box = item.box();
    item.move_handle(QStringLiteral("1"), 10.5, 11.5);
    // Halves round to the even neighbour: 10.5 becomes 10 and 11.5 becomes 12. Rounding halves
    // upwards would give 11 for x.
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(10, 12));
    EXPECT_EQ(item.box(), box);
    // A callout has only the handles "0" and "1"; an unknown name must leave the box where it is.
    item.move_handle(QStringLiteral("2"), 0, 0);
    EXPECT_EQ(item.box(), box);
}

TEST(CalloutPainting, BoxCoversTheLeaderLineUnlessThereIsNone)
{
    ProjectState state;
    // Target straight left of the box centre; the one letter stays clear of the centre.
    auto c = callout(100, 100, 20, 0, "A      A");
    c->color = QStringLiteral("#0000ff");
    CalloutGraphicsItem item(c, state);
    const QPointF centre = item.box_center();
    // The height of the centre is known only once the text is laid out, so the target is levelled
    // with it afterwards. The leader then runs horizontally along the row cy, which the pixel
    // checks sample.
    c->target_y = int(centre.y());
    const int cx = int(centre.x()) - 5;
    const int cy = int(centre.y());
    QImage image = render_item(item, QSize(300, 200));
    EXPECT_TRUE(pixel_is(image, cx, cy, Qt::white, 5));
    // x = 60 lies between the target at 20 and the box near 100, where the leader is in the open.
    EXPECT_TRUE(pixel_is(image, 60, cy, QColor(0, 0, 255), 60));
    c->bg_color = QStringLiteral("none");
    image = render_item(item, QSize(300, 200));
    // The leader runs on to the box centre. With no background to cover it, its colour shows in
    // the gap between the two letters, at the pixel that was white before.
    EXPECT_TRUE(pixel_is(image, cx, cy, QColor(0, 0, 255), 60));
    // Without a box there is no border either.
    EXPECT_TRUE(pixel_is(image, int(centre.x()), int(item.box().top()), QColor(128, 128, 128), 5));
}

TEST(CalloutPainting, EveryLineOfAMultiLineTextIsShownInsideTheBox)
{
    ProjectState state;
    // The target lies left of the box, so nothing but text is drawn below the first line.
    auto c = callout(20, 20, 0, 0, "Zeile1\nZeile2\nZeile3");
    c->color = QStringLiteral("#0000ff");
    c->bg_color = QStringLiteral("white");
    CalloutGraphicsItem item(c, state);
    const QFont font = callout_font(*c);
    const int line = line_pitch(font);
    const QRectF box = item.box();
    // The text starts at y = 20, so this is the baseline of the third line: two line pitches down
    // plus the ascent.
    EXPECT_GE(box.bottom(), 20 + 2 * line + text_ascent(font)) << "the box holds all three lines";

    const QImage image = render_item(item, QSize(400, 300));
    // Ink of the third line: blue pixels in its band, which a one-line box would cut off.
    int blue = 0;
    for (int y = 20 + 2 * line; y < 20 + 3 * line; ++y)
        for (int x = 20; x < 200; ++x)
            blue += pixel_is(image, x, y, QColor(0, 0, 255), 60) ? 1 : 0;
    EXPECT_GT(blue, 20);

    // A text without line breaks gets a box one line high.
    c->text = QStringLiteral("Zeile1");
    // The item reads the text from the shared object on each call, so the shorter text counts at
    // once, without telling the item.
    EXPECT_LT(item.box().height(), line + 2 * BACKGROUND_FRAME_WIDTH + 20);
}

TEST(CalloutMoves, BodyDragMovesOnlyTheBox)
{
    ProjectState state;
    auto c = callout(100, 100, 40, 40);
    CalloutGraphicsItem item(c, state);
    item.apply_translation(40, 0);
    EXPECT_EQ(QPoint(c->x, c->y), QPoint(140, 100));
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(40, 40));
    // Halves go to the even neighbour here too: x stays at 140 instead of 140.5, and y goes from
    // 100 to 102 instead of 101.5.
    item.apply_translation(0.5, 1.5);
    EXPECT_EQ(QPoint(c->x, c->y), QPoint(140, 102));
}

// Canvas with a 600 x 400 picture at scale 1 around its middle and the callout tool chosen. Points
// given to at() come back unchanged as picture coordinates in the objects, so the tests compare
// the two directly.
class CalloutTool : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        load(600, 400);
        set_zoom(1.0, QPointF(300, 200));
        state.current_tool = QStringLiteral("callout");
    }
};

// The press sets the target and the release sets the centre of the box. Colour, size and text are
// taken from the state, the text without its outer spaces, and the new callout ends up selected.
TEST_F(CalloutTool, DragFromTargetPlacesTheBoxWhereTheDragEnds)
{
    state.current_color = QStringLiteral("#00ff00");
    state.current_size = 24;
    state.current_text = QStringLiteral("  Achtung ");
    drag(at(100, 300), at(350, 120));
    ASSERT_EQ(state.objects.size(), 1u);
    auto c = object_cast<CalloutObject>(state.objects.back());
    ASSERT_TRUE(c);
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(100, 300));
    EXPECT_NEAR(callout_box(*c).center().x(), 350, 0.5);
    EXPECT_NEAR(callout_box(*c).center().y(), 120, 0.5);
    EXPECT_EQ(c->text, QStringLiteral("Achtung"));
    EXPECT_EQ(c->color, QStringLiteral("#00ff00"));
    EXPECT_EQ(c->size, 24);
    EXPECT_EQ(c->bg_color, QStringLiteral("white"));
    EXPECT_TRUE(c->bg_border);
    EXPECT_TRUE(same_object(state.selected_object, c));
    // The whole drag is one undo step, however many mouse moves it consists of.
    EXPECT_EQ(state.undo_stack.size(), 1u);
    ASSERT_TRUE(view->item_for(c));
    EXPECT_EQ(view->item_for(c)->type(), int(CalloutGraphicsItem::Type));
}

TEST_F(CalloutTool, PlainClickPlacesTheBoxAboveRightOfTheTarget)
{
    // A text of spaces only counts as empty once trimmed, and the tool then falls back to "Text".
    state.current_text = QStringLiteral("   ");
    click(at(200, 250));
    ASSERT_EQ(state.objects.size(), 1u);
    auto c = object_cast<CalloutObject>(state.objects.back());
    ASSERT_TRUE(c);
    EXPECT_EQ(c->text, QStringLiteral("Text"));
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(200, 250));
    const QRectF box = callout_box(*c);
    EXPECT_GT(box.left(), 200);
    EXPECT_LT(box.bottom(), 250);
    // Together with the two checks above, this keeps the box close: its left edge lies between x
    // 200 and 300, its bottom edge between y 150 and 250.
    EXPECT_LT(box.left() - 200, 100);
    EXPECT_LT(250 - box.bottom(), 100);
}

// Each axis flips on its own. At the right edge the box goes left but stays above, at the top edge
// it goes below but stays right, and in the corner it does both.
TEST_F(CalloutTool, ClickNearAnEdgeMirrorsTheBoxIntoThePicture)
{
    // The picture is 600 x 400. Each click leaves no room above right of the target.
    struct Case
    {
        const char *where;
        QPoint click;
        bool left;  // box left of the target
        bool below; // box below the target
    };
    const Case cases[] = { { "right edge", { 560, 250 }, true, false },
                           { "top edge", { 200, 20 }, false, true },
                           { "top right corner", { 570, 15 }, true, true } };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.where);
        state.current_text = QStringLiteral("Hinweis");
        const size_t before = state.objects.size();
        click(at(k.click.x(), k.click.y()));
        ASSERT_EQ(state.objects.size(), before + 1);
        auto c = object_cast<CalloutObject>(state.objects.back());
        ASSERT_TRUE(c);
        const QRectF box = callout_box(*c);
        EXPECT_TRUE(QRectF(0, 0, 600, 400).contains(box)) << box.left() << " " << box.top();
        EXPECT_EQ(box.right() < k.click.x(), k.left);
        EXPECT_EQ(box.top() > k.click.y(), k.below);
        // The next round starts with nothing selected, which keeps the wider handle reach of a
        // selected callout out of the next click.
        state.select_object(nullptr);
    }
}

TEST_F(CalloutTool, DraggingTheBoxBodyMovesTheBoxAndLeavesTheTarget)
{
    auto c = callout(100, 100, 60, 300, QStringLiteral("Ein Hinweis"));
    state.add_object(c);
    state.select_object(nullptr);
    const QRectF box = callout_box(*c);
    // Inside the box, well away from the box handle at its centre.
    const QPointF grab(box.left() + 6, box.top() + 6);
    // An unselected handle reaches 12 units, so more than 20 from the centre makes sure the drag
    // takes hold of the body. With a small box the test would otherwise move the handle instead.
    ASSERT_GT(std::hypot(grab.x() - box.center().x(), grab.y() - box.center().y()), 20);
    // Counted after the callout was added, so that only the drag itself is measured.
    const size_t snapshots = state.undo_stack.size();
    drag(at(grab.x(), grab.y()), at(grab.x() + 40, grab.y()));
    EXPECT_EQ(QPoint(c->x, c->y), QPoint(140, 100));
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(60, 300));
    EXPECT_EQ(state.undo_stack.size(), snapshots + 1);
    // The move is written into the object's coordinates while the item stays at the origin. An
    // offset left in pos() as well would show the box another 40 units further right.
    EXPECT_EQ(view->item_for(c)->pos(), QPointF(0, 0));
}

} // namespace
} // namespace orvane::test
