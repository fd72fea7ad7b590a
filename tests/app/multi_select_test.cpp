// The select tool and several objects at once, driven through the window with the mouse and
// the keys: the rubber band, Shift+click, Ctrl+A, and every edit of a group as one step.

#include "window_fixture.h"

#include "canvas/group_box_item.h"
#include "ui/color_swatches.h"
#include "ui/sidebar.h"

#include <QFileInfo>
#include <QPlainTextEdit>
#include <QRubberBand>
#include <QSpinBox>
#include <QToolButton>

using namespace orvane;
using namespace orvane::test;

namespace {

// Adds an active window and short ways to place objects and name the selection. Coordinates given
// to these helpers are picture coordinates, which at() turns into viewport positions.
struct MultiSelect : ShownWindow
{
    void SetUp() override
    {
        // The base class has to run first because it creates the window that is activated next.
        ShownWindow::SetUp();
        window->activateWindow();
        // Waits for activation because keyboard focus depends on an active window, and most of
        // these tests press keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void open_picture()
    {
        show_picture(white_picture(400, 300));
        // Handles events still pending from opening the picture before a test works out mouse
        // positions on it.
        QApplication::processEvents();
    }

    void shift_click(double x, double y)
    {
        QTest::mouseClick(vp(), Qt::LeftButton, Qt::ShiftModifier, at(x, y));
    }

    ObjectPtr add(const QString &type, const QVariantMap &fields)
    {
        // The selection is cleared after adding, so each test starts with nothing selected and
        // builds its own group. The returned pointer is the object handed to the state.
        ObjectPtr o = create_object(type, fields);
        state.add_object(o);
        state.select_object(nullptr);
        return o;
    }
    ObjectPtr add_rect(int x1, int y1, int x2, int y2)
    {
        return add("rectangle", { { "x1", x1 }, { "y1", y1 }, { "x2", x2 }, { "y2", y2 } });
    }

    // The selected objects as the letters the test gave them, in list order.
    QString selected(const std::map<QString, QString> &names) const
    {
        // at() throws for an id without a letter, so an unexpected object in the selection fails
        // the test and is not passed over.
        QString letters;
        for (const ObjectPtr &o : state.selected_objects())
            letters += names.at(o->id);
        return letters;
    }
    BaseGraphicsItem *item(const ObjectPtr &o) const { return window->view->item_for(o); }
};

} // namespace

TEST_F(MultiSelect, StartsWithTheSelectToolWhichTakesTheKeysAndMakesNothing)
{
    EXPECT_EQ(state.current_tool, "select");
    EXPECT_EQ(focused(), window->view) << "the canvas has the keys before any click";
    // P is pressed while the canvas has the focus, so the single-letter tool keys must work before
    // any click.
    key(Qt::Key_P);
    EXPECT_EQ(state.current_tool, "arrow");
    key(Qt::Key_A);
    EXPECT_EQ(state.current_tool, "select");

    open_picture();
    // A click and a drag on empty picture with the select tool must leave neither an object nor an
    // undo step.
    click_on(200, 150);
    drag_through({ { 100, 100 }, { 150, 130 }, { 200, 180 } });
    EXPECT_TRUE(state.objects.empty());
    EXPECT_TRUE(state.undo_stack.empty());
}

TEST_F(MultiSelect, RubberBandTakesWhatItTouchesAndShiftClickAddsOrRemoves)
{
    open_picture();
    const ObjectPtr a = add_rect(50, 50, 100, 100);
    const ObjectPtr b = add_rect(150, 50, 200, 100);
    const ObjectPtr c = add_rect(50, 200, 100, 250);
    const std::map<QString, QString> names = { { a->id, "A" }, { b->id, "B" }, { c->id, "C" } };
    // Taken after the three rectangles were added. Together with mark_saved it lets the end of the
    // test show that selecting is neither an edit nor an undo step.
    const size_t steps = state.undo_stack.size();
    state.mark_saved();

    // A band over all of A and part of B, drawn on empty picture; it selects while it grows.
    QTest::mousePress(vp(), Qt::LeftButton, {}, at(20, 20));
    // Built by hand so that the left button is reported as held during the move. The event's own
    // button is NoButton, because a move does not press anything.
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(at(160, 120)),
                     vp()->mapToGlobal(QPointF(at(160, 120))),
                     Qt::NoButton,
                     Qt::LeftButton,
                     {});
    QApplication::sendEvent(vp(), &move);
    ASSERT_TRUE(window->view->rubber_band());
    EXPECT_TRUE(window->view->rubber_band()->isVisible());
    // The band spans (20, 20) to (160, 120). It encloses A, overlaps B by the strip from x = 150
    // to 160, and stays above C, which starts at y = 200.
    EXPECT_EQ(selected(names), "AB");
    QTest::mouseRelease(vp(), Qt::LeftButton, {}, at(160, 120));
    EXPECT_FALSE(window->view->rubber_band());
    EXPECT_EQ(selected(names), "AB");

    // One dashed box for the group, no handles on its members.
    GroupBoxItem *box = window->view->group_box();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    // The box must span both members, x from 50 to 200 and y from 50 to 100, and stay clear of the
    // unselected C.
    EXPECT_TRUE(box->members_rect().contains(QRectF(50, 50, 150, 50)));
    EXPECT_FALSE(box->members_rect().intersects(QRectF(50, 200, 50, 50)));
    // Selected and showing a selection are separate things: members of a group are selected, but
    // their own marks are hidden.
    for (const ObjectPtr &o : { a, b }) {
        EXPECT_TRUE(item(o)->isSelected());
        EXPECT_FALSE(item(o)->shows_selection());
    }

    // Rectangles are picked by their outline.
    shift_click(75, 200);
    EXPECT_EQ(selected(names), "ABC");
    // (75, 50) is on A's top edge. Shift+click on a selected object removes it and leaves the
    // others selected.
    shift_click(75, 50);
    EXPECT_EQ(selected(names), "BC");
    shift_click(175, 50);
    EXPECT_EQ(selected(names), "C");
    EXPECT_TRUE(item(c)->shows_selection()) << "a single selection has its handles again";
    // The pointer fetched earlier is still used here: the box is hidden when fewer than two
    // objects are selected, not deleted.
    EXPECT_FALSE(box->isVisible());

    // Shift with the band adds to what was selected; it may start beside the picture.
    drag_through({ { -20, -20 }, { 30, 30 }, { 60, 60 } }, Qt::ShiftModifier);
    // The band ends at (60, 60) and so touches only A's corner, while C stays from before. The
    // letters follow the object list, so A comes first although C was selected earlier.
    EXPECT_EQ(selected(names), "AC");
    // A plain click on empty picture clears the selection, where one with Shift would be meant to
    // extend it.
    click_on(300, 200);
    EXPECT_EQ(selected(names), "");

    EXPECT_EQ(state.undo_stack.size(), steps) << "selecting records nothing";
    EXPECT_FALSE(state.is_dirty);
}

TEST_F(MultiSelect, GroupMovesByDragAndArrowKeysAsOneStepEach)
{
    open_picture();
    const ObjectPtr rect = add_rect(50, 50, 100, 100);
    const ObjectPtr arrow =
      add("arrow", { { "x1", 150 }, { "y1", 50 }, { "x2", 250 }, { "y2", 100 } });
    const ObjectPtr text =
      add("text", { { "x", 60 }, { "y", 200 }, { "text", "Hallo" }, { "size", 30 } });
    const ObjectPtr lone = add_rect(300, 200, 350, 250);
    window->view->setFocus();
    // Selects all four, then Shift+click on the top edge of the lone rectangle takes it out again.
    // It stays behind as the object that must not move.
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(state.selected_objects().size(), 4u);
    shift_click(325, 200);
    ASSERT_EQ(state.selected_objects().size(), 3u);

    // Pressed where the arrow's end handle is: a group has no handles, so all of it moves.
    size_t steps = state.undo_stack.size();
    drag_through({ { 250, 100 }, { 260, 115 }, { 270, 130 } });
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    // The drag goes from (250, 100) to (270, 130), so every member shifts by 20 and 30: x1 goes
    // from 50 to 70 and y2 from 100 to 130.
    EXPECT_EQ(rect->get("x1").toInt(), 70);
    EXPECT_EQ(rect->get("y2").toInt(), 130);
    EXPECT_EQ(arrow->get("x1").toInt(), 170);
    EXPECT_EQ(arrow->get("x2").toInt(), 270) << "moved whole, not stretched";
    EXPECT_EQ(text->get("x").toInt(), 80);
    EXPECT_EQ(text->get("y").toInt(), 230);
    EXPECT_EQ(lone->get("x1").toInt(), 300);
    // The move is now stored in the objects' coordinates. An offset left on an item would shift it
    // a second time on the canvas.
    for (const ObjectPtr &o : { rect, arrow, text })
        EXPECT_EQ(item(o)->pos(), QPointF()) << "each item is back at the origin";
    EXPECT_EQ(state.selected_objects().size(), 3u) << "the group stays selected";

    for (Qt::Key k : { Qt::Key_Right, Qt::Key_Right, Qt::Key_Down })
        key(k);
    // Three key presses in a row share one step. Two to the right take x1 from 70 to 72, and one
    // down takes the text from y = 230 to 231.
    EXPECT_EQ(state.undo_stack.size(), steps + 2);
    EXPECT_EQ(rect->get("x1").toInt(), 72);
    EXPECT_EQ(text->get("y").toInt(), 231);
    EXPECT_EQ(arrow->get("y2").toInt(), 131);

    // The first undo takes back the key presses and the second the drag, so the positions are
    // those from before both. The objects are looked up by id because undo may replace the
    // instances.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state.find_object(rect->id)->get("x1").toInt(), 50);
    EXPECT_EQ(state.find_object(arrow->id)->get("x2").toInt(), 250);
    EXPECT_EQ(state.find_object(text->id)->get("y").toInt(), 200);
}

TEST_F(MultiSelect, DeleteDuplicateAndOrderWorkOnTheWholeGroup)
{
    open_picture();
    const ObjectPtr r1 = add_rect(20, 20, 60, 60);
    const ObjectPtr r2 = add_rect(100, 20, 140, 60);
    const ObjectPtr r3 = add_rect(180, 20, 220, 60);
    window->view->setFocus();
    // Picks the first and third rectangles by their top edges. The second stays unselected between
    // them, so the order checks can tell the group from its neighbours.
    click_on(40, 20);
    shift_click(200, 20);
    ASSERT_EQ(state.selected_objects().size(), 2u);

    size_t steps = state.undo_stack.size();
    key(Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    ASSERT_EQ(state.objects.size(), 5u);
    const std::vector<ObjectPtr> copies = state.selected_objects();
    ASSERT_EQ(copies.size(), 2u) << "the copies are selected";
    // The distance is asked from the state instead of being written down here. Both copies must
    // use it, so they keep their spacing.
    const int offset = state.duplicate_offset();
    EXPECT_EQ(copies[0]->get("x1").toInt(), 20 + offset);
    EXPECT_EQ(copies[1]->get("x1").toInt(), 180 + offset);

    // To the back: both copies below every other rectangle, in their own order.
    key(Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state.undo_stack.size(), steps + 2);
    // The copies come first and keep their order, then the originals follow from index 2.
    // Reversing the copies while moving them one by one would fail here.
    EXPECT_TRUE(same_object(state.objects[0], copies[0]));
    EXPECT_TRUE(same_object(state.objects[1], copies[1]));
    EXPECT_TRUE(same_object(state.objects[2], r1));
    EXPECT_TRUE(item(copies[1])->zValue() < item(r1)->zValue()) << "the canvas follows";

    key(Qt::Key_Delete);
    EXPECT_EQ(state.undo_stack.size(), steps + 3);
    ASSERT_EQ(state.objects.size(), 3u);
    // With the copies gone the list is r1, r2, r3 again, so index 1 proves that the originals were
    // not touched.
    EXPECT_TRUE(same_object(state.objects[1], r2));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state.objects.size(), 5u) << "one undo brings both back";
}

TEST_F(MultiSelect, PanelEditOnAMixedGroupReachesThoseWithTheField)
{
    open_picture();
    const ObjectPtr text =
      add("text", { { "x", 60 }, { "y", 200 }, { "text", "Hallo" }, { "size", 30 } });
    const ObjectPtr rect = add_rect(50, 50, 100, 100);
    const ObjectPtr arrow =
      add("arrow", { { "x1", 150 }, { "y1", 50 }, { "x2", 250 }, { "y2", 100 } });
    const int text_size = text->get("size").toInt();
    const int rect_width = rect->get("width").toInt();
    // The test later types 12, so a default of 12 would turn that edit into no change at all.
    ASSERT_NE(rect_width, 12);
    window->view->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(state.selected_objects().size(), 3u);
    ASSERT_TRUE(same_object(state.selected_object, arrow)) << "the topmost leads";

    SidebarWidget *panel = window->sidebar;
    size_t steps = state.undo_stack.size();
    // The swatch and the expected colour are taken with the same index from the panel and from the
    // colour list, so both must keep the same order.
    QTest::mouseClick(panel->color_swatches->swatches()[4], Qt::LeftButton);
    const QString colour = ColorSwatches::common_colors()[4];
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    for (const ObjectPtr &o : { text, rect, arrow })
        EXPECT_EQ(o->color, colour) << o->type().toStdString();

    // A width typed into the panel: the shapes take it, the text has no width.
    QSpinBox *width = panel->width_spin;
    ASSERT_TRUE(width->isVisible() && width->isEnabled());
    width->setFocus();
    // The old number is selected so that the typed digits replace it. The spin box passes through
    // 1 before it reaches 12, yet both keystrokes must end up in one undo step.
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("12"));
    EXPECT_EQ(state.undo_stack.size(), steps + 2) << "one typed value, one step";
    EXPECT_EQ(rect->get("width").toInt(), 12);
    EXPECT_EQ(arrow->get("width").toInt(), 12);
    // The text's size must not change, so a width is not passed on to it as some other measure.
    EXPECT_EQ(text->get("size").toInt(), text_size);
    EXPECT_EQ(state.selected_objects().size(), 3u);

    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state.find_object(rect->id)->get("width").toInt(), rect_width);
    EXPECT_EQ(state.find_object(arrow->id)->color, colour) << "one undo takes the width back";
}

TEST_F(MultiSelect, EscEndsTheSelectionThenReturnsToTheSelectTool)
{
    open_picture();
    window->view->setFocus();
    choose_tool("Pfeil");
    drag_through({ { 100, 100 }, { 150, 130 }, { 200, 180 } });
    ASSERT_EQ(state.objects.size(), 1u);
    ASSERT_TRUE(state.selected_object);
    // The new arrow is selected after the drag. The first Esc therefore has a selection to end,
    // and only the second reaches the tool.
    key(Qt::Key_Escape);
    EXPECT_FALSE(state.selected_object);
    EXPECT_EQ(state.current_tool, "arrow") << "the first Esc keeps the tool for the next one";
    key(Qt::Key_Escape);
    EXPECT_EQ(state.current_tool, "select");

    // Esc gives up cropping at once, back to selecting.
    choose_tool("Zuschneiden");
    window->view->setFocus();
    // Nothing is selected while cropping, so a single Esc must be enough, and the frame has to
    // leave the canvas with the tool.
    key(Qt::Key_Escape);
    EXPECT_EQ(state.current_tool, "select");
    EXPECT_FALSE(window->view->crop_item());
}

TEST_F(MultiSelect, PdfExportKeepsTheGroupSelected)
{
    open_picture();
    add_rect(50, 50, 100, 100);
    add_rect(150, 50, 200, 100);
    window->view->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(state.selected_objects().size(), 2u);
    // Set before the shortcut, because the save dialog is answered from this path while the key
    // press is being handled.
    dialogs->save_path = dir.filePath(QStringLiteral("gruppe.pdf"));
    keys("Ctrl+Shift+S");
    EXPECT_TRUE(QFileInfo::exists(dialogs->save_path));
    EXPECT_EQ(state.selected_objects().size(), 2u) << "the whole group, not only its primary";
    // The canvas has to agree with the state: the selection could be intact while the box around
    // it stayed hidden after the export.
    ASSERT_TRUE(window->view->group_box());
    EXPECT_TRUE(window->view->group_box()->isVisible());
}

TEST_F(MultiSelect, TypingIntoTheTextFieldOfAGroupKeepsTheOtherTexts)
{
    open_picture();
    const ObjectPtr first = add("text", { { "x", 60 }, { "y", 40 }, { "text", "Erster" } });
    const ObjectPtr second = add("text", { { "x", 60 }, { "y", 150 }, { "text", "Zweiter" } });
    window->view->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(state.selected_objects().size(), 2u);
    const ObjectPtr primary = state.selected_object;
    // Which of the two texts leads is read from the state, so the test holds for either order. The
    // other text is copied before typing, to compare with afterwards.
    const ObjectPtr other = same_object(primary, first) ? second : first;
    const QString other_text = other->get("text").toString();

    QPlainTextEdit *entry = window->sidebar->text_entry;
    ASSERT_TRUE(entry->isVisible());
    entry->setFocus();
    // The cursor goes to the end so that the typed character becomes the last one, which is what
    // endsWith looks for.
    entry->moveCursor(QTextCursor::End);
    const size_t steps = state.undo_stack.size();
    QTest::keyClicks(entry, QStringLiteral("!"));
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    EXPECT_TRUE(primary->get("text").toString().endsWith(QLatin1Char('!')));
    EXPECT_EQ(other->get("text").toString(), other_text) << "its words are not overwritten";
    EXPECT_EQ(state.selected_objects().size(), 2u);
}
