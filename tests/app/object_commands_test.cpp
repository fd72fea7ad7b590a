// Order, copy and nudge commands through the real window: keys, the canvas menu and the
// saved picture.

#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace orvane;

namespace {

// Drives the object commands from the user's end: clicks and keys go into the shown window, and
// the results are read from the object list, the z order of the canvas items, the undo stack and a
// saved PNG. SetUp loads a white 400 × 300 picture and then adds the red and the blue line, so
// each test begins with red at index 0 and blue above it. The canvas and the saved file are
// checked separately, as both must follow the order of state.objects.
struct ObjectCommands : test::ShownWindow
{
    std::shared_ptr<LineObject> red, blue;

    void SetUp() override
    {
        ShownWindow::SetUp();
        QImage white(400, 300, QImage::Format_RGB888);
        white.fill(Qt::white);
        state.load_image_from_memory(white);
        // Two thick lines crossing at (200, 150): the later one lies on top.
        red = line(100, 150, 300, 150, "#ff0000");
        blue = line(200, 50, 200, 250, "#0000ff");
        // Scale 1 with the crossing in the middle, so that the points the tests click lie around
        // the centre of the viewport.
        window->view->setTransform(QTransform());
        window->view->centerOn(200, 150);
    }

    std::shared_ptr<LineObject> line(int x1, int y1, int x2, int y2, const char *color)
    {
        auto l = std::make_shared<LineObject>();
        l->x1 = x1;
        l->y1 = y1;
        l->x2 = x2;
        l->y2 = y2;
        l->width = 20;
        l->color = QString::fromLatin1(color);
        state.add_object(l);
        return l;
    }

    // The colour the saved PNG shows where the lines cross.
    QColor saved_crossing() { return save_as(QStringLiteral("out.png")).pixelColor(200, 150); }

    QString top_id() const
    {
        // Both ids need an item in the map, since the result is dereferenced at once. Equal z
        // values would count as blue on top.
        const auto &map = window->view->item_map();
        return map[red->id]->zValue() > map[blue->id]->zValue() ? red->id : blue->id;
    }
};

} // namespace

TEST_F(ObjectCommands, OrderKeysRestackCanvasAndSavedImage)
{
    EXPECT_EQ(saved_crossing(), QColor(0, 0, 255));
    EXPECT_EQ(top_id(), blue->id);

    click_on(200, 80); // on the blue line, away from the crossing
    ASSERT_TRUE(same_object(state.selected_object, blue));
    // Counted after the click, so that the selection cannot add to the difference.
    const size_t steps = state.undo_stack.size();
    keys("Ctrl+[");
    EXPECT_EQ(state.objects.front()->id, blue->id);
    EXPECT_EQ(top_id(), red->id) << "the canvas restacks without new items";
    EXPECT_EQ(saved_crossing(), QColor(255, 0, 0));
    EXPECT_EQ(state.undo_stack.size(), steps + 1);

    keys("Ctrl+[");
    EXPECT_EQ(state.undo_stack.size(), steps + 1) << "already at the back: no step";
    keys("Ctrl+Shift+]");
    EXPECT_EQ(state.objects.back()->id, blue->id);
    EXPECT_EQ(top_id(), blue->id);
    // Takes back the move to the front and nothing more: blue returns to index 0, where the first
    // Ctrl+[ had put it.
    keys("Ctrl+Z");
    EXPECT_EQ(top_id(), red->id);
    EXPECT_EQ(state.objects.front()->id, blue->id);
}

TEST_F(ObjectCommands, ContextMenuOffersTheCommandsOfTheObjectUnderThePointer)
{
    click_on(150, 150, Qt::RightButton); // on the red line
    ASSERT_TRUE(same_object(state.selected_object, red));
    // The menu request is an event of its own, sent by hand for the point just clicked, in
    // viewport and in global coordinates.
    QContextMenuEvent event(
      QContextMenuEvent::Mouse, at(150, 150), vp()->mapToGlobal(at(150, 150)));
    QApplication::sendEvent(vp(), &event);
    // sendEvent returns after the handler has run, so the menu has to open without blocking;
    // otherwise the test would hang before this line.
    QMenu *menu = window->view->open_menu();
    ASSERT_TRUE(menu);
    QStringList labels;
    QAction *to_front = nullptr;
    for (QAction *a : menu->actions()) {
        if (a->isSeparator())
            continue;
        labels << a->text();
        if (a->text() == "Ganz nach vorne")
            to_front = a;
        if (a->text() == "Nach hinten" || a->text() == "Ganz nach hinten") {
            EXPECT_FALSE(a->isEnabled()) << "red is already at the back";
        }
    }
    EXPECT_EQ(labels,
              QStringList({ "Nach vorne",
                            "Nach hinten",
                            "Ganz nach vorne",
                            "Ganz nach hinten",
                            "Duplizieren",
                            "Löschen" }));
    ASSERT_TRUE(to_front && to_front->isEnabled());
    // A disabled action ignores trigger(), hence the check for isEnabled() just before.
    to_front->trigger();
    menu->close();
    EXPECT_EQ(top_id(), red->id);
    EXPECT_EQ(saved_crossing(), QColor(255, 0, 0));

    // A right drag on empty canvas still draws, and opens no menu.
    state.current_tool = "arrow";
    const size_t count = state.objects.size();
    QTest::mousePress(vp(), Qt::RightButton, Qt::NoModifier, at(50, 250));
    QTest::mouseMove(vp(), at(120, 280));
    QTest::mouseRelease(vp(), Qt::RightButton, Qt::NoModifier, at(120, 280));
    EXPECT_EQ(state.objects.size(), count + 1);
    // The request comes at the end of the drag, where the new arrow lies under the pointer; even
    // so it must not open a menu.
    QContextMenuEvent after_drawing(
      QContextMenuEvent::Mouse, at(120, 280), vp()->mapToGlobal(at(120, 280)));
    QApplication::sendEvent(vp(), &after_drawing);
    EXPECT_FALSE(window->view->open_menu());
}

TEST_F(ObjectCommands, CtrlDDuplicatesTheSelectionOffsetAndSelectsTheCopy)
{
    click_on(250, 150);
    ASSERT_TRUE(same_object(state.selected_object, red));
    keys("Ctrl+D");
    ASSERT_EQ(state.objects.size(), 3u);
    // The copy is appended to the list, which puts it on top of both lines.
    const auto copy = object_cast<LineObject>(state.objects.back());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->id, red->id);
    EXPECT_TRUE(same_object(state.selected_object, copy));
    // Both axes move by the same 6, so the start (100, 150) becomes (106, 156).
    EXPECT_EQ(copy->x1, red->x1 + 6); // 2 % of 300
    EXPECT_EQ(copy->y1, red->y1 + 6);
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->view->item_map().contains(copy->id));
    EXPECT_TRUE(window->view->item_map()[copy->id]->isSelected());
    keys("Ctrl+Z");
    EXPECT_EQ(state.objects.size(), 2u);
}

TEST_F(ObjectCommands, ArrowKeysNudgeAndOneUndoTakesTheRunBack)
{
    click_on(250, 150);
    ASSERT_TRUE(same_object(state.selected_object, red));
    // At scale 4 the picture covers 1600 × 1200 pixels, which gives the view room to scroll if it
    // took the arrow keys itself. The nudges expected below stay in picture units, whatever the
    // zoom.
    window->view->setTransform(QTransform::fromScale(4, 4));
    window->view->centerOn(200, 150);
    const QPoint centre = window->view->mapToScene(vp()->rect().center()).toPoint();
    window->view->setFocus();
    const size_t steps = state.undo_stack.size();
    QTest::keyClick(window->view, Qt::Key_Right);
    QTest::keyClick(window->view, Qt::Key_Right);
    QTest::keyClick(window->view, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(window->view, Qt::Key_Left, Qt::ShiftModifier);
    // Two plain steps right add 2 and Shift+Left takes 10, so x1 is 92; Shift+Down takes y1 from
    // 150 to 160.
    EXPECT_EQ(red->x1, 100 + 2 - 10);
    EXPECT_EQ(red->y1, 160);
    EXPECT_EQ(state.undo_stack.size(), steps + 1);
    // The view did not scroll instead.
    EXPECT_EQ(window->view->mapToScene(vp()->rect().center()).toPoint(), centre);

    // Focus on a toolbar button: the window still nudges.
    window->setFocus();
    QTest::keyClick(window.get(), Qt::Key_Up);
    EXPECT_EQ(red->y1, 159);
    // The fifth key, sent to the window instead of the view, still joins the same undo step.
    EXPECT_EQ(state.undo_stack.size(), steps + 1);

    keys("Ctrl+Z");
    // Looked up by id, because after an undo the state may hold another record than the one red
    // points to.
    const auto restored = object_cast<LineObject>(state.find_object(red->id));
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->x1, 100);
    EXPECT_EQ(restored->y1, 150);
}
