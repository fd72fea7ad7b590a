/*
 * Drives the drawing tools through real mouse, key and wheel events and checks what they leave in
 * the project state and the scene. A test sets the tool and style fields on the state, presses at
 * viewport pixels computed from scene points, and reads back the objects, undo snapshots,
 * selection and notifications. Dragging shows a provisional item that is replaced by a regular one
 * when the object is kept. The later tests cover picking, panning with the space bar, and zooming
 * with the wheel.
 */
#include "canvas_fixture.h"

namespace orvane::test {
namespace {

class DrawingTools : public CanvasFixture
{
protected:
    void SetUp() override
    {
        CanvasFixture::SetUp();
        load(400, 300);
        set_zoom(1.0, QPointF(200, 150));
        // At 1:1 a pixel is one scene unit. The tests add pixel offsets directly to scene
        // positions, so the mapping has to be exact here, with no half-pixel shift.
        ASSERT_EQ(view->mapToScene(at(100, 100)), QPointF(100, 100));
    }
};

// Click tools place their object on a single click, take the settings from the state at that
// moment, and select what they made.
TEST_F(DrawingTools, ClickToolsPlaceObjectsWithCurrentSettings)
{
    state.current_color = QStringLiteral("#00ff00");
    // Only blanks: the text tool trims its text and falls back to "Text" when nothing is left.
    // Further down, "  Hallo " becomes "Hallo".
    state.current_text = QStringLiteral("   ");
    state.current_tool = QStringLiteral("text");
    click(at(40, 40));
    ASSERT_EQ(state.objects.size(), 1u);
    auto text = object_cast<TextObject>(state.objects.back());
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, QStringLiteral("Text"));
    EXPECT_EQ(QPoint(text->x, text->y), QPoint(40, 40));
    EXPECT_EQ(text->size, state.current_size);
    EXPECT_EQ(text->color, QStringLiteral("#00ff00"));
    EXPECT_TRUE(same_object(state.selected_object, text));
    ASSERT_TRUE(view->item_for(text));
    EXPECT_TRUE(view->item_for(text)->isSelected());

    // The field is read at the next click, so no notification is needed between two placements.
    state.current_text = QStringLiteral("  Hallo ");
    click(at(40, 200));
    EXPECT_EQ(object_cast<TextObject>(state.objects.back())->text, QStringLiteral("Hallo"));

    state.current_tool = QStringLiteral("symbol");
    state.current_symbol_name = QStringLiteral("star");
    state.current_symbol_size = 70;
    click(at(300, 200));
    auto symbol = object_cast<SymbolObject>(state.objects.back());
    ASSERT_TRUE(symbol);
    EXPECT_EQ(QPoint(symbol->x, symbol->y), QPoint(300, 200));
    EXPECT_EQ(symbol->symbol_name, QStringLiteral("star"));
    EXPECT_EQ(QSize(symbol->width, symbol->height), QSize(70, 70));
    EXPECT_EQ(symbol->rotation, 0);
    // One snapshot for each of the three placed objects; selecting them adds none.
    EXPECT_EQ(state.undo_stack.size(), 3u);
}

TEST_F(DrawingTools, StepToolNumbersMarkersAndUndoKeepsCounter)
{
    state.current_tool = QStringLiteral("step");
    state.current_step_size = 22;
    // Each listener call during the add still sees the number just used.
    std::vector<int> seen;
    // Listeners may also be called when nothing was added. Comparing the size with the last one
    // records a number only when an object came or went.
    size_t count = 0;
    state.register_listener([&] {
        if (state.objects.size() != count)
            seen.push_back(state.next_step_number);
        count = state.objects.size();
    });
    click(at(40, 40));
    click(at(200, 40));
    click(at(360, 40));
    ASSERT_EQ(state.objects.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto step = object_cast<StepObject>(state.objects[size_t(i)]);
        ASSERT_TRUE(step);
        EXPECT_EQ(step->text, QString::number(i + 1));
        EXPECT_EQ(step->r, 22);
        EXPECT_EQ(step->size, 22);
    }
    EXPECT_EQ(state.next_step_number, 4);
    // The counter moves on only after the add has notified: the first marker is announced while it
    // still reads 1. Raising it earlier would give 2, 3, 4 here.
    EXPECT_EQ(seen, (std::vector<int>{ 1, 2, 3 }));
    state.undo();
    state.undo();
    state.undo();
    EXPECT_TRUE(state.objects.empty());
    // Undo takes back the markers but not the counter, so the next marker would get number 4 and
    // not 1.
    EXPECT_EQ(state.next_step_number, 4);
}

struct DragCase
{
    const char *tool;
    QPoint delta;
    bool accepted;
};

// A drag that is too short is dropped without trace: no object, no undo snapshot and no
// notification.
TEST_F(DrawingTools, DragToolsKeepOnlyObjectsAboveThreshold)
{
    // Rectangle and blur need more than 5 in both directions, whatever the sign: (6, 6) stays,
    // while (5, 6) and (-5, -6) go. Arrow, line and dimension go by length, which must exceed 8:
    // (3, 8) is about 8.54 long and stays. A circle goes at radius 4 and stays at 5.
    const DragCase cases[] = {
        { "rectangle", { 6, 6 }, true }, { "rectangle", { 5, 6 }, false },
        { "blur", { 6, 6 }, true },      { "blur", { -5, -6 }, false },
        { "arrow", { 8, 0 }, false },    { "arrow", { 9, 0 }, true },
        { "line", { 0, -9 }, true },     { "dimension", { 3, 8 }, true },
        { "circle", { 4, 0 }, false },   { "circle", { 0, 5 }, true },
    };
    for (const DragCase &c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.delta.x()) + "," +
                     std::to_string(c.delta.y()));
        state.current_tool = QString::fromLatin1(c.tool);
        // With nothing selected the press cannot land on a handle and turn into a resize.
        state.select_object(nullptr);
        const size_t before = state.objects.size();
        const size_t snapshots = state.undo_stack.size();
        notifications = 0;
        const QPoint start = at(200, 150);
        press(start);
        ASSERT_TRUE(view->is_drawing());
        ASSERT_TRUE(view->temp_item());
        // Kept as a bare pointer to compare addresses later; after next_turn() it must not be
        // dereferenced.
        BaseGraphicsItem *provisional = view->temp_item();
        move(start + c.delta);
        release(start + c.delta);
        EXPECT_FALSE(view->is_drawing());
        EXPECT_TRUE(in_scene(provisional)) << "provisional item leaves one turn later";
        next_turn();
        EXPECT_FALSE(in_scene(provisional));

        EXPECT_EQ(state.objects.size(), before + (c.accepted ? 1 : 0));
        EXPECT_EQ(state.undo_stack.size(), snapshots + (c.accepted ? 1 : 0));
        // The add and the selection of the new object together reach listeners as a single call.
        EXPECT_EQ(notifications, c.accepted ? 1 : 0);
        if (c.accepted) {
            const ObjectPtr o = state.objects.back();
            EXPECT_EQ(o->type(), QString::fromLatin1(c.tool));
            // Only types that store their second corner or end as x2 and y2 can be compared this
            // way; the expected values are the drag's start (200, 150) plus its delta.
            if (o->has_field(QStringLiteral("x2"))) {
                EXPECT_EQ(o->get(QStringLiteral("x1")).toInt(), 200);
                EXPECT_EQ(o->get(QStringLiteral("x2")).toInt(), 200 + c.delta.x());
                EXPECT_EQ(o->get(QStringLiteral("y2")).toInt(), 150 + c.delta.y());
            }
            // The regular item is a new one, not the provisional item.
            EXPECT_NE(view->item_for(o), provisional);
            EXPECT_TRUE(view->item_for(o));
        }
        // Move the next drag's start off any object made here.
        while (!state.objects.empty())
            state.objects.pop_back();
        // The selection is held apart from the list, so clearing the objects alone would leave a
        // removed one selected for the next case.
        state.selected_object.reset();
        state.notify_listeners();
        next_turn();
    }
}

TEST_F(DrawingTools, NewObjectsTakeCurrentStyle)
{
    state.current_tool = QStringLiteral("line");
    state.current_line_style = QStringLiteral("dashdot");
    state.current_color = QStringLiteral("#123456");
    state.current_width = 9;
    drag(at(100, 100), at(180, 140));
    auto line = object_cast<LineObject>(state.objects.back());
    ASSERT_TRUE(line);
    EXPECT_EQ(line->line_style, QStringLiteral("dashdot"));
    EXPECT_EQ(line->color, QStringLiteral("#123456"));
    EXPECT_EQ(line->width, 9);

    state.current_tool = QStringLiteral("dimension");
    // An empty text makes the dimension tool fall back to "0 mm", as the text tool falls back to
    // "Text".
    state.current_text = QString();
    drag(at(100, 250), at(300, 250));
    auto dim = object_cast<DimensionObject>(state.objects.back());
    ASSERT_TRUE(dim);
    EXPECT_EQ(dim->text, QStringLiteral("0 mm"));
    EXPECT_EQ(dim->size, state.current_size);
}

struct PickCase
{
    double zoom;
    double offset_px; // from the edge of the rectangle's pick band
    bool picked;
};

// The reach is measured on the screen. If it were measured in scene units, the case at zoom 4 with
// 16 pixels would be picked, since that is only 4 units away.
TEST_F(DrawingTools, PickSquareIsTwelveScreenPixelsAtAnyZoom)
{
    const PickCase cases[] = {
        { 1.0, 11, true }, { 1.0, 16, false }, { 4.0, 11, true }, { 4.0, 16, false }
    };
    for (const PickCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.zoom) + " / " + std::to_string(c.offset_px));
        state.objects.clear();
        state.selected_object.reset();
        state.notify_listeners();
        next_turn();
        auto rect = add_rect(100, 100, 200, 200, 5);
        // add_rect may leave the new rectangle selected; without this the later check could pass
        // though the click picked nothing.
        state.select_object(nullptr);
        state.current_tool = QStringLiteral("text");
        set_zoom(c.zoom, QPointF(100, 150));
        // The band is width + 8 = 13 wide here, so its outer edge is 6.5 left of x1.
        const double x = 100 - 6.5 - c.offset_px / c.zoom;
        // At zoom 4 an offset of 11 pixels is 2.75 units, so the click goes to x = 90.75; 16
        // pixels give 89.5. At zoom 1 the same offsets give 82.5 and 77.5.
        click(at(x, 150));
        if (c.picked) {
            EXPECT_EQ(state.objects.size(), 1u);
            EXPECT_TRUE(same_object(state.selected_object, rect));
            EXPECT_TRUE(view->item_for(rect)->isSelected());
        } else {
            EXPECT_EQ(state.objects.size(), 2u) << "a text is placed beside the rectangle";
        }
    }
}

// The press on (100, 100) hits the corner handle of the selected rectangle. The other one's band
// ends at 89 + 6.5 = 95.5, which is 4.5 short of the point but within reach of the pick square, so
// stacking order alone would choose it.
TEST_F(DrawingTools, SelectedHandleWinsOverNearbyItemOnTop)
{
    auto selected = add_rect(100, 100, 200, 200);
    // Added later, so on top; its corner band reaches into the pick square around (100, 100)
    // but not to the point itself.
    auto near = add_rect(60, 60, 89, 89);
    state.select_object(selected);
    const size_t snapshots = state.undo_stack.size();
    state.current_tool = QStringLiteral("rectangle");
    notifications = 0;
    press(at(100, 100));
    EXPECT_EQ(notifications, 0) << "the selection never passed to the item on top";
    move(at(80, 130));
    release(at(80, 130));
    EXPECT_EQ(state.undo_stack.size(), snapshots + 1);
    // The corner follows the pointer to (80, 130), which shows that the drag resized the selected
    // rectangle and neither moved it nor drew a new one.
    EXPECT_EQ(QPoint(selected->x1, selected->y1), QPoint(80, 130));
    EXPECT_EQ(QPoint(near->x1, near->y1), QPoint(60, 60));
    EXPECT_TRUE(same_object(state.selected_object, selected));
    EXPECT_EQ(state.objects.size(), 2u);
}

// Each middle-button action is followed by the same one with the right button, which shows that
// the button and not the position decides.
TEST_F(DrawingTools, MiddleButtonNeverDrawsRightButtonDoes)
{
    state.current_tool = QStringLiteral("text");
    click(at(100, 100), Qt::MiddleButton);
    EXPECT_TRUE(state.objects.empty());
    click(at(100, 100), Qt::RightButton);
    EXPECT_EQ(state.objects.size(), 1u);

    state.current_tool = QStringLiteral("rectangle");
    drag(at(200, 200), at(260, 250), Qt::MiddleButton);
    EXPECT_EQ(state.objects.size(), 1u);
    drag(at(200, 200), at(260, 250), Qt::RightButton);
    EXPECT_EQ(state.objects.size(), 2u);
}

TEST_F(DrawingTools, CropToolPressesMakeNothing)
{
    add_rect(20, 20, 60, 60);
    // Nothing is selected, so the presses below can only concern the crop frame.
    state.select_object(nullptr);
    set_tool(QStringLiteral("crop"));
    ASSERT_TRUE(view->crop_item());
    notifications = 0;
    click(at(200, 150));              // inside the frame
    drag(at(200, 150), at(230, 170)); // moves the frame
    EXPECT_EQ(state.objects.size(), 1u);
    // The single snapshot is the one add_rect made; moving the frame is no undo step.
    EXPECT_TRUE(state.undo_stack.size() == 1u);
    EXPECT_EQ(notifications, 0);
}

TEST_F(DrawingTools, SpaceBarPansWithoutDrawing)
{
    state.current_tool = QStringLiteral("rectangle");
    // At zoom 4 the 400 × 300 picture is 1600 × 1200 pixels, larger than the view, so both scroll
    // bars have room to move.
    set_zoom(4.0, QPointF(200, 150));
    const int h0 = view->horizontalScrollBar()->value();
    const int v0 = view->verticalScrollBar()->value();
    QTest::keyPress(view.get(), Qt::Key_Space);
    EXPECT_EQ(view->dragMode(), QGraphicsView::ScrollHandDrag);
    // Plain viewport pixels instead of at(), because panning moves the scene under the pointer.
    // Going 100 left and 80 up must raise the scroll bars by 100 and 80.
    drag(QPoint(300, 200), QPoint(200, 120));
    QTest::keyRelease(view.get(), Qt::Key_Space);
    EXPECT_EQ(view->dragMode(), QGraphicsView::NoDrag);
    EXPECT_TRUE(state.objects.empty());
    EXPECT_FALSE(view->is_drawing());
    EXPECT_EQ(view->horizontalScrollBar()->value(), h0 + 100);
    EXPECT_EQ(view->verticalScrollBar()->value(), v0 + 80);

    // Back to drawing once the space bar is up.
    drag(at(150, 100), at(220, 160));
    EXPECT_EQ(state.objects.size(), 1u);
}

// While the space bar is held, a drag that starts on an object pans as well: neither the object
// nor the undo stack nor the selection changes.
TEST_F(DrawingTools, SpaceBarPansOverObjectsWithoutMovingThem)
{
    set_zoom(4.0, QPointF(200, 150));
    auto r = add_rect(150, 100, 250, 200);
    const QPoint edge = at(150, 150); // on the left edge of the selected rectangle
    const QPoint corner = at(250, 200);
    const size_t snapshots = state.undo_stack.size();
    const int h0 = view->horizontalScrollBar()->value();
    QTest::keyPress(view.get(), Qt::Key_Space);
    drag(edge, edge + QPoint(-60, 0));
    drag(corner, corner + QPoint(-40, 0));
    QTest::keyRelease(view.get(), Qt::Key_Space);
    // The two drags go 60 and 40 pixels to the left, and together they give 100.
    EXPECT_EQ(view->horizontalScrollBar()->value(), h0 + 100);
    EXPECT_EQ(QRect(QPoint(r->x1, r->y1), QPoint(r->x2, r->y2)),
              QRect(QPoint(150, 100), QPoint(250, 200)));
    // A body drag shifts the item itself until release, so a position other than (0, 0) would
    // betray a move that was begun.
    EXPECT_EQ(view->item_for(r)->pos(), QPointF(0, 0));
    EXPECT_EQ(state.undo_stack.size(), snapshots);
    EXPECT_TRUE(same_object(state.selected_object, r)) << "panning leaves the selection";

    // A body drag begun before the space bar still ends as a move.
    const QPoint start = at(150, 150);
    press(start);
    move(start + QPoint(20, 0));
    QTest::keyPress(view.get(), Qt::Key_Space);
    release(start + QPoint(20, 0));
    QTest::keyRelease(view.get(), Qt::Key_Space);
    // 20 pixels at zoom 4 are 5 scene units, so x1 goes from 150 to 155. The item is back at (0,
    // 0) because the shift now stands in the object's coordinates.
    EXPECT_EQ(r->x1, 155);
    EXPECT_EQ(view->item_for(r)->pos(), QPointF(0, 0));
}

// A step multiplies or divides the zoom by 1.15: from 1.0 it goes to 1.15, back to 1.0 and then to
// about 0.87.
TEST_F(DrawingTools, WheelZoomsBySteps)
{
    const double s0 = view->transform().m11();
    auto wheel = [&](QPoint delta) {
        QWheelEvent e(QPointF(320, 240),
                      view->viewport()->mapToGlobal(QPointF(320, 240)),
                      QPoint(),
                      delta,
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(vp(), &e);
    };
    wheel(QPoint(0, 120));
    EXPECT_NEAR(view->transform().m11(), s0 * 1.15, 1e-9);
    // A wheel event without any vertical part counts as a step down, which is why it undoes the
    // step before it.
    wheel(QPoint(120, 0));
    EXPECT_NEAR(view->transform().m11(), s0, 1e-9);
    wheel(QPoint(0, -120));
    EXPECT_NEAR(view->transform().m11(), s0 / 1.15, 1e-9);
}

TEST_F(DrawingTools, WheelKeepsThePointUnderThePointerAfterADrawingDrag)
{
    set_zoom(2.0, QPointF(200, 150));
    state.current_tool = QStringLiteral("rectangle");
    // The drag's moves never reach the view's own move handling; the zoom must still be
    // anchored where the pointer is now, not where the drag began.
    const QPoint from = at(150, 120);
    const QPoint to = at(230, 170);
    drag(from, to);
    // Makes sure the drag really drew; otherwise the zoom would be tested without the drag that
    // matters here.
    ASSERT_EQ(state.objects.size(), 1u);
    for (int step = 0; step < 4; ++step) {
        // Taken anew before each step, so rounding from earlier steps does not add up while the
        // zoom grows from 2.0 to about 3.5.
        const QPointF under = view->mapToScene(to);
        QWheelEvent e(QPointF(to),
                      view->viewport()->mapToGlobal(QPointF(to)),
                      QPoint(),
                      QPoint(0, 120),
                      Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase,
                      false);
        QApplication::sendEvent(vp(), &e);
        // mapFromScene rounds to whole pixels and the scroll bars move by whole pixels too, hence
        // the tolerance of one pixel.
        const QPointF after = view->mapFromScene(under);
        EXPECT_NEAR(after.x(), to.x(), 1.0) << "step " << step;
        EXPECT_NEAR(after.y(), to.y(), 1.0) << "step " << step;
    }
}

} // namespace
} // namespace orvane::test
