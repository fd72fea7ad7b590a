// Item base, rectangle, blur and crop frame: geometry, handles and the drag protocol.
#include "canvas_fixture.h"

#include "render/imaging.h"

#include <QPainter>

namespace orvane::test {
namespace {

using ItemProtocol = CanvasFixture;

TEST(ItemBase, PenStyleTable)
{
    const std::pair<const char *, Qt::PenStyle> cases[] = {
        { "solid", Qt::SolidLine },     { "dash", Qt::DashLine }, { "dot", Qt::DotLine },
        { "dashdot", Qt::DashDotLine }, { "", Qt::SolidLine },    { "wavy", Qt::SolidLine }
    };
    ProjectState state;
    for (const auto &[style, expected] : cases) {
        auto r = std::make_shared<RectangleObject>();
        r->line_style = QString::fromLatin1(style);
        RectangleGraphicsItem item(r, state);
        EXPECT_EQ(item.get_pen_style(), expected) << style;
    }
}

TEST_F(ItemProtocol, ScreenSizedMeasuresFollowViewScale)
{
    load(400, 300);
    auto r = add_rect(100, 100, 200, 200);
    BaseGraphicsItem *item = view->item_for(r);
    ASSERT_TRUE(item->isSelected());
    struct Case
    {
        double scale, tolerance, padding;
    };
    for (const Case c : { Case{ 2.0, 6.5, 15.0 }, Case{ 0.25, 52.0, 52.0 } }) {
        view->setTransform(QTransform::fromScale(c.scale, c.scale));
        EXPECT_DOUBLE_EQ(item->get_view_scale_factor(), c.scale);
        EXPECT_DOUBLE_EQ(item->handle_tolerance(), c.tolerance);
        EXPECT_DOUBLE_EQ(item->get_handle_padding(), c.padding);
    }
    item->setSelected(false);
    EXPECT_DOUBLE_EQ(item->get_handle_padding(), 10.0);

    RectangleGraphicsItem loose(r, state);
    EXPECT_DOUBLE_EQ(loose.get_view_scale_factor(), 1.0);
}

TEST(RectangleItem, ReversedCornersBehaveAsNormalised)
{
    ProjectState state;
    auto r = std::make_shared<RectangleObject>();
    r->x1 = 200;
    r->y1 = 150;
    r->x2 = 100;
    r->y2 = 50;
    RectangleGraphicsItem item(r, state);
    EXPECT_EQ(item.get_handle_at(QPointF(101, 52)), QStringLiteral("top_left"));
    EXPECT_EQ(item.get_handle_at(QPointF(200, 150)), QStringLiteral("bottom_right"));
    EXPECT_FALSE(item.get_handle_at(QPointF(150, 100)));
    EXPECT_TRUE(item.shape().contains(QPointF(100, 100)));  // on the left edge
    EXPECT_FALSE(item.shape().contains(QPointF(150, 100))); // inside, away from edges
    EXPECT_FALSE(item.shape().contains(QPointF(75, 100)));  // 25 outside the edge
    item.move_handle(QStringLiteral("bottom_right"), 210.5, 160.5);
    EXPECT_EQ(QRect(QPoint(r->x1, r->y1), QPoint(r->x2, r->y2)),
              QRect(QPoint(100, 50), QPoint(210, 160)));

    // Dragging top_left across the right edge stores x1 > x2.
    item.move_handle(QStringLiteral("top_left"), 250, 50);
    EXPECT_EQ(r->x1, 250);
    EXPECT_EQ(r->x2, 210);
    item.move_handle(QStringLiteral("top_left"), 260, 50);
    EXPECT_EQ(r->x1, 260);
    EXPECT_EQ(r->x2, 250) << "edges re-derived from the stored corners first";
}

TEST_F(ItemProtocol, RectangleShapeStaysInsideItsBoundingRectangle)
{
    // Anything outside the bounding rectangle neither repaints nor takes a press.
    load(400, 300);
    auto r = add_rect(100, 100, 200, 160);
    BaseGraphicsItem *item = view->item_for(r);
    struct Case
    {
        double scale;
        int width;
        bool selected;
    };
    for (const Case c : { Case{ 1.0, 5, false },
                          Case{ 1.0, 100, false },
                          Case{ 1.0, 100, true },
                          Case{ 0.25, 5, false },
                          Case{ 0.25, 5, true },
                          Case{ 4.0, 2, true } }) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.width << " " << c.selected);
        view->setTransform(QTransform::fromScale(c.scale, c.scale));
        r->width = c.width;
        item->setSelected(c.selected);
        const QRectF bounds = item->boundingRect();
        EXPECT_TRUE(bounds.contains(item->shape().boundingRect()));
        // The painted pen, square-capped and bevel-joined, lies within half its width.
        EXPECT_TRUE(bounds.contains(
          QRectF(100, 100, 100, 60)
            .adjusted(
              -c.width / 2.0 - 1, -c.width / 2.0 - 1, c.width / 2.0 + 1, c.width / 2.0 + 1)));
        if (c.width == 5 && c.scale >= 1.0) {
            const double p = c.selected ? std::max(30.0, 15.0) : 30.0;
            EXPECT_EQ(bounds, QRectF(100 - p, 100 - p, 100 + 2 * p, 60 + 2 * p));
        }
    }
}

TEST_F(ItemProtocol, UnselectedRectangleCornerGrabbedAtOnceWhenZoomedOut)
{
    load(400, 300);
    auto r = add_rect(100, 100, 200, 160);
    state.select_object(nullptr);
    set_zoom(0.25, QPointF(150, 130));
    state.current_tool = QStringLiteral("rectangle");
    press(at(100 - 36, 100 - 36)); // 51 units, within the 52 of the tolerance
    move(at(60, 70));
    move(at(40, 60));
    release(at(40, 60));
    EXPECT_TRUE(same_object(state.selected_object, r));
    EXPECT_NEAR(r->x1, 40, 4);
    EXPECT_NEAR(r->y1, 60, 4);
    EXPECT_EQ(state.objects.size(), 1u);
}

TEST(RectangleItem, TinyRectangleNamesTopLeftFirst)
{
    ProjectState state;
    auto r = std::make_shared<RectangleObject>();
    r->x1 = 10;
    r->y1 = 10;
    r->x2 = 14;
    r->y2 = 14;
    RectangleGraphicsItem item(r, state);
    EXPECT_EQ(item.get_handle_at(QPointF(14, 14)), QStringLiteral("top_left"));
}

TEST_F(ItemProtocol, HandleDragRecordsOneSnapshotOnItsFirstMove)
{
    load(400, 300);
    set_zoom(1.0, QPointF(200, 150));
    auto r = add_rect(100, 100, 200, 200);
    state.select_object(nullptr);
    state.current_tool = QStringLiteral("arrow");
    const size_t snapshots = state.undo_stack.size();
    state.is_dirty = false;
    notifications = 0;

    // Unselected: the press within the tolerance grabs the corner at once.
    press(at(203, 198));
    EXPECT_EQ(notifications, 1); // the selection
    EXPECT_EQ(state.undo_stack.size(), snapshots) << "a press alone changes nothing";
    EXPECT_FALSE(state.is_dirty);
    move(at(230, 240));
    EXPECT_EQ(state.undo_stack.size(), snapshots + 1);
    move(at(250, 260));
    EXPECT_EQ(QPoint(r->x2, r->y2), QPoint(250, 260));
    release(at(250, 260));
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(state.undo_stack.size(), snapshots + 1);
    EXPECT_TRUE(state.is_dirty);
    EXPECT_FALSE(view->item_for(r)->drag_handle);
    EXPECT_TRUE(state.objects.size() == 1u) << "no arrow was drawn";

    ASSERT_TRUE(state.undo());
    auto restored = object_cast<RectangleObject>(state.find_object(r->id));
    EXPECT_EQ(QPoint(restored->x2, restored->y2), QPoint(200, 200));

    // A press and release on a handle without a move: no step, no notification.
    state.select_object(restored);
    notifications = 0;
    const size_t before = state.undo_stack.size();
    click(at(100, 100));
    EXPECT_EQ(state.undo_stack.size(), before);
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(QPoint(restored->x1, restored->y1), QPoint(100, 100));
}

struct BodyCase
{
    QPoint drag_px; // at view scale 2
    QPoint moved;
    bool recorded;
};

TEST_F(ItemProtocol, BodyDragRoundsOffsetHalfToEven)
{
    load(400, 300);
    const BodyCase cases[] = {
        { { 5, 7 }, { 2, 4 }, true },     // 2.5 -> 2, 3.5 -> 4
        { { -5, -3 }, { -2, -2 }, true }, // -2.5 -> -2, -1.5 -> -2
        { { 1, 0 }, { 0, 0 }, false },    // half a unit rounds to nothing: no step
        { { 0, 0 }, { 0, 0 }, false },    // released where it started
    };
    for (const BodyCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.drag_px.x()) + "," + std::to_string(c.drag_px.y()));
        state.objects.clear();
        state.notify_listeners();
        next_turn();
        auto r = add_rect(100, 100, 200, 160);
        set_zoom(2.0, QPointF(150, 130));
        const size_t snapshots = state.undo_stack.size();
        notifications = 0;
        const QPoint start = at(150, 100); // middle of the top edge
        press(start);
        if (c.drag_px != QPoint())
            move(start + c.drag_px);
        release(start + c.drag_px);
        EXPECT_EQ(QPoint(r->x1, r->y1), QPoint(100, 100) + c.moved);
        EXPECT_EQ(QPoint(r->x2, r->y2), QPoint(200, 160) + c.moved);
        EXPECT_EQ(state.undo_stack.size(), snapshots + (c.recorded ? 1 : 0));
        EXPECT_EQ(notifications, c.recorded ? 1 : 0);
        EXPECT_EQ(view->item_for(r)->pos(), QPointF(0, 0));
    }
}

TEST(BlurItem, PicksByMarginAndPixelatesOnlyInsideImage)
{
    ProjectState state;
    state.load_image_from_memory(make_test_image(100, 80));
    auto b = std::make_shared<BlurObject>();
    b->x1 = 70;
    b->y1 = 60;
    b->x2 = 40; // stored reversed; half of it lies outside the image in y
    b->y2 = 100;
    BlurGraphicsItem item(b, state);
    EXPECT_EQ(item.boundingRect(), QRectF(10, 30, 90, 100));
    EXPECT_TRUE(item.shape().contains(QPointF(15, 80))); // 25 left of the region

    QPoint origin;
    const QImage pixels = item.preview(&origin);
    EXPECT_EQ(origin, QPoint(40, 60));
    ASSERT_EQ(pixels.size(), QSize(30, 20));
    EXPECT_EQ(pixels, pixelate(state.original_image.copy(40, 60, 30, 20)));

    // Painted one image pixel per scene unit, without loss.
    QImage canvas(100, 80, QImage::Format_RGB888);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        item.paint(&p, nullptr, nullptr);
    }
    const QImage expected = pixels.convertToFormat(QImage::Format_RGB888);
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 28; ++x)
            ASSERT_EQ(canvas.pixel(40 + x, 60 + y), expected.pixel(x, y)) << x << "," << y;

    b->x1 = 200;
    b->x2 = 230;
    EXPECT_TRUE(item.preview().isNull());
}

TEST_F(ItemProtocol, BlurHandleMarkReachableWhenZoomedOut)
{
    // At a quarter scale the handle tolerance (52 units) reaches beyond the 30-unit margin.
    load(400, 300);
    auto b = std::make_shared<BlurObject>();
    b->x1 = 100;
    b->y1 = 100;
    b->x2 = 200;
    b->y2 = 200;
    state.add_object(b);
    set_zoom(0.25, QPointF(150, 150));
    BaseGraphicsItem *item = view->item_for(b);
    ASSERT_TRUE(item->isSelected());
    EXPECT_TRUE(item->boundingRect().contains(QPointF(100 - 52, 100 - 52)));
    const size_t snapshots = state.undo_stack.size();

    press(at(100 - 36, 100 - 36)); // on the outer part of the top-left mark
    move(at(40, 60));
    move(at(20, 40));
    release(at(20, 40));
    EXPECT_TRUE(same_object(state.selected_object, b));
    EXPECT_EQ(state.undo_stack.size(), snapshots + 1);
    EXPECT_NEAR(b->x1, 20, 4);
    EXPECT_NEAR(b->y1, 40, 4);
    EXPECT_EQ(QPoint(b->x2, b->y2), QPoint(200, 200));

    // Unselected, the margin is the fixed 30 units again.
    state.select_object(nullptr);
    EXPECT_EQ(item->boundingRect(),
              QRectF(b->x1 - 30, b->y1 - 30, 200 - b->x1 + 60, 200 - b->y1 + 60));
}

TEST_F(ItemProtocol, CropCornerOnImageEdgeStaysVisibleAndGrabbable)
{
    load(400, 300);
    set_zoom(1.0, QPointF(200, 150));
    set_tool(QStringLiteral("crop"));
    CropGraphicsItem *frame = view->crop_item();
    ASSERT_TRUE(frame);
    drag(at(40, 30), at(-30, -20));
    ASSERT_EQ(QPoint(frame->x1, frame->y1), QPoint(0, 0));
    // The whole corner mark lies inside the painted area.
    EXPECT_TRUE(frame->boundingRect().contains(QRectF(-9, -9, 18, 18)));

    // Grabbed from outside the image, within the tolerance.
    drag(at(-6, -5), at(30, 20));
    EXPECT_EQ(QPoint(frame->frame().left, frame->frame().top), QPoint(30, 20));

    // Zoomed out by the wheel, the reach grows at once.
    drag(at(30, 20), at(-30, -20));
    next_turn();
    for (int i = 0; i < 5; ++i) {
        QWheelEvent e(QPointF(320, 240),
                      view->viewport()->mapToGlobal(QPointF(320, 240)),
                      QPoint(),
                      QPoint(0, -120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(vp(), &e);
    }
    ASSERT_NEAR(frame->get_view_scale_factor(), 1 / std::pow(1.15, 5), 1e-9);
    drag(at(-18, -15), at(30, 20));
    EXPECT_NEAR(frame->frame().left, 30, 2);
    EXPECT_NEAR(frame->frame().top, 20, 2);

    // The darkening still covers the image only.
    QImage canvas(440, 340, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter p(&canvas);
        p.translate(20, 20);
        frame->paint(&p, nullptr, nullptr);
    }
    EXPECT_EQ(canvas.pixelColor(20 + 200, 20 - 10), QColor(Qt::white));  // above the image
    EXPECT_EQ(canvas.pixelColor(20 - 10, 20 + 150), QColor(Qt::white));  // left of it
    EXPECT_NE(canvas.pixelColor(20 + 200, 20 + 290), QColor(Qt::white)); // below the frame
}

TEST_F(ItemProtocol, CropFrameStaysInsideImage)
{
    load(400, 300);
    set_zoom(1.0, QPointF(200, 150));
    set_tool(QStringLiteral("crop"));
    CropGraphicsItem *frame = view->crop_item();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->frame().left, 40);
    ASSERT_EQ(frame->frame().top, 30);

    drag(at(40, 30), at(-30, -20)); // corner beyond the image stops at its edge
    EXPECT_EQ(QPoint(frame->x1, frame->y1), QPoint(0, 0));

    // Body against the right edge: stops there, size kept; back again follows the offset.
    const int w = frame->frame().width();
    const int h = frame->frame().height();
    press(at(200, 150));
    move(at(300, 150));
    move(at(500, 160));
    EXPECT_EQ(frame->frame().right, 400);
    EXPECT_EQ(frame->frame().width(), w);
    EXPECT_EQ(frame->frame().height(), h);
    move(at(210, 155));
    release(at(210, 155));
    EXPECT_EQ(QPoint(frame->frame().left, frame->frame().top), QPoint(10, 5));
    EXPECT_EQ(state.undo_stack.size(), 0u) << "the frame records nothing";

    // A frame 10 wide can be drawn; the state refuses it.
    drag(at(frame->x2, frame->y2), at(frame->x1 + 10, frame->y1 + 100));
    const CornerRect f = frame->frame();
    ASSERT_EQ(f.width(), 10);
    state.apply_crop(f.left, f.top, f.right, f.bottom);
    EXPECT_EQ(state.original_image.size(), QSize(400, 300));
    EXPECT_TRUE(state.undo_stack.empty());
}

// A press on the darkened area starts a new frame: the markups below stay untouched.
TEST_F(ItemProtocol, PressesOnThePictureBelongToTheCropFrame)
{
    load(400, 300);
    set_zoom(1.0, QPointF(200, 150));
    add_rect(5, 5, 30, 25);
    state.select_object(nullptr);
    set_tool(QStringLiteral("crop"));
    ASSERT_TRUE(view->crop_item());
    click(at(17, 5)); // on the rectangle's top edge, outside the frame
    EXPECT_FALSE(state.selected_object);
    // Inside the frame a press never goes below.
    auto inside = add_rect(100, 100, 150, 150);
    state.select_object(nullptr);
    click(at(125, 100));
    EXPECT_FALSE(state.selected_object);
    (void)inside;
}

} // namespace
} // namespace orvane::test
