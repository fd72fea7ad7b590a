#include "canvas_fixture.h"
#include "items_support.h"

#include <QFontMetrics>

#include <cmath>

namespace orvane::test {
namespace {

std::shared_ptr<CalloutObject> callout(int x, int y, int tx, int ty, const QString &text = "A")
{
    auto c = std::make_shared<CalloutObject>();
    c->x = x;
    c->y = y;
    c->target_x = tx;
    c->target_y = ty;
    c->text = text;
    return c;
}

QSize one_line_size(const QString &text, int size)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(size);
    return QFontMetrics(font).boundingRect(text).size();
}

TEST(CalloutGeometry, BoxKeepsItsMinimumsAroundTheText)
{
    ProjectState state;
    CalloutGraphicsItem one_letter(callout(100, 100, 0, 0, "A"), state);
    const QSize a = one_line_size("A", 36);
    EXPECT_EQ(one_letter.box(), QRectF(92, 95, 120, std::max(40, a.height() + 10)));

    const QString long_text = QStringLiteral("Ein Hinweis mit viel Text");
    CalloutGraphicsItem long_item(callout(100, 100, 0, 0, long_text), state);
    const QSize t = one_line_size(long_text, 36);
    ASSERT_GT(t.width() + 16, 120);
    EXPECT_EQ(long_item.box(), QRectF(92, 95, t.width() + 16, t.height() + 10));

    auto small = callout(0, 0, 0, 0, ".");
    small->size = 8;
    EXPECT_EQ(callout_box(*small).size(), QSizeF(120, 40));
}

TEST(CalloutGeometry, BoundingRectangleHoldsBoxAndTargetWithAMargin)
{
    ProjectState state;
    CalloutGraphicsItem item(callout(100, 100, 0, 0), state);
    const QRectF box = item.box();
    auto c = item.obj_as<CalloutObject>();
    c->target_x = int(box.right()) + 300;
    c->target_y = int(box.center().y());
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<CalloutGraphicsItem> scaled(c->clone(), state, s);
        EXPECT_EQ(
          scaled.item->boundingRect(),
          QRectF(box.left() - 15, box.top() - 15, box.width() + 300 + 30, box.height() + 30));
        // Selected and zoomed out, the margin grows with the handles' reach.
        scaled.item->setSelected(true);
        const double p = std::max(15.0, 13.0 / s);
        EXPECT_EQ(
          scaled.item->boundingRect(),
          QRectF(box.left() - p, box.top() - p, box.width() + 300 + 2 * p, box.height() + 2 * p));
    }
    // Picked by its bounding rectangle: the leader line's surroundings count too.
    EXPECT_TRUE(item.shape().contains(QPointF(box.right() + 150, box.top() - 10)));
}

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
    EXPECT_EQ(item.get_handle_at(centre - QPointF(11.9, 0)), "0");
    EXPECT_EQ(item.get_handle_at(target + QPointF(11.9, 0)), "1");
    EXPECT_FALSE(item.get_handle_at(target + QPointF(12.1, 0)));
}

TEST(CalloutHandles, ReachGrowsWithTheSelectedHandleMargin)
{
    ProjectState state;
    for (double s : VIEW_SCALES) {
        SCOPED_TRACE(s);
        ScaledItem<CalloutGraphicsItem> c(callout(100, 100, 500, 500), state, s);
        const QPointF target = c.item->target();
        EXPECT_FALSE(c.item->get_handle_at(target + QPointF(12.1, 0)));
        c.item->setSelected(true);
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
    EXPECT_NEAR(item.box_center().x(), 500, 0.5);
    EXPECT_NEAR(item.box_center().y(), 300, 0.5);
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(40, 40));
    const QRectF box = item.box();
    item.move_handle(QStringLiteral("1"), 10.5, 11.5);
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(10, 12));
    EXPECT_EQ(item.box(), box);
    item.move_handle(QStringLiteral("2"), 0, 0);
    EXPECT_EQ(item.box(), box);
}

TEST(CalloutPainting, BoxCoversTheLeaderLineUnlessThereIsNone)
{
    ProjectState state;
    // Target straight left of the box centre; the one letter stays clear of the centre.
    auto c = callout(100, 100, 20, 0, "A");
    c->color = QStringLiteral("#0000ff");
    CalloutGraphicsItem item(c, state);
    const QPointF centre = item.box_center();
    c->target_y = int(centre.y());
    const int cx = int(centre.x()) - 5;
    const int cy = int(centre.y());
    QImage image = render_item(item, QSize(300, 200));
    EXPECT_TRUE(pixel_is(image, cx, cy, Qt::white, 5));
    EXPECT_TRUE(pixel_is(image, 60, cy, QColor(0, 0, 255), 60));
    c->bg_color = QStringLiteral("none");
    image = render_item(item, QSize(300, 200));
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
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(36);
    const int line = QFontMetrics(font).lineSpacing();
    const QRectF box = item.box();
    EXPECT_GE(box.bottom(), 20 + 3 * line) << "the box holds all three lines";

    const QImage image = render_item(item, QSize(400, 300));
    // Ink of the third line: blue pixels in its band, which a one-line box would cut off.
    int blue = 0;
    for (int y = 20 + 2 * line; y < 20 + 3 * line; ++y)
        for (int x = 20; x < 200; ++x)
            blue += pixel_is(image, x, y, QColor(0, 0, 255), 60) ? 1 : 0;
    EXPECT_GT(blue, 20);

    // A text without line breaks keeps its one-line box.
    c->text = QStringLiteral("Zeile1");
    const QSize one = one_line_size("Zeile1", 36);
    EXPECT_EQ(item.box(),
              QRectF(12, 15, std::max(120, one.width() + 16), std::max(40, one.height() + 10)));
}

TEST(CalloutMoves, BodyDragMovesOnlyTheBox)
{
    ProjectState state;
    auto c = callout(100, 100, 40, 40);
    CalloutGraphicsItem item(c, state);
    item.apply_translation(40, 0);
    EXPECT_EQ(QPoint(c->x, c->y), QPoint(140, 100));
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(40, 40));
    item.apply_translation(0.5, 1.5);
    EXPECT_EQ(QPoint(c->x, c->y), QPoint(140, 102));
}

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
    EXPECT_EQ(state.undo_stack.size(), 1u);
    ASSERT_TRUE(view->item_for(c));
    EXPECT_EQ(view->item_for(c)->type(), int(CalloutGraphicsItem::Type));
}

TEST_F(CalloutTool, PlainClickPlacesTheBoxAboveRightOfTheTarget)
{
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
    EXPECT_LT(box.left() - 200, 100);
    EXPECT_LT(250 - box.bottom(), 100);
}

TEST_F(CalloutTool, DraggingTheBoxBodyMovesTheBoxAndLeavesTheTarget)
{
    auto c = callout(100, 100, 60, 300, QStringLiteral("Ein Hinweis"));
    state.add_object(c);
    state.select_object(nullptr);
    const QRectF box = callout_box(*c);
    // Inside the box, well away from the box handle at its centre.
    const QPointF grab(box.left() + 6, box.top() + 6);
    ASSERT_GT(std::hypot(grab.x() - box.center().x(), grab.y() - box.center().y()), 20);
    const size_t snapshots = state.undo_stack.size();
    drag(at(grab.x(), grab.y()), at(grab.x() + 40, grab.y()));
    EXPECT_EQ(QPoint(c->x, c->y), QPoint(140, 100));
    EXPECT_EQ(QPoint(c->target_x, c->target_y), QPoint(60, 300));
    EXPECT_EQ(state.undo_stack.size(), snapshots + 1);
    EXPECT_EQ(view->item_for(c)->pos(), QPointF(0, 0));
}

} // namespace
} // namespace orvane::test
