// Editing as a user does it in the real window: history keys from any focus, one step per
// intention, the focus rules of text editing, emptied texts, next-object settings and the
// error boxes of image commands.
#include "window_support.h"

#include "model/image_history.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

using namespace orvane;
using namespace orvane::testing;

namespace {

// Edits a document with keys, mouse and panel and checks the objects together with the depth of
// the undo stack. The fixture starts each test with a fitted 400 x 300 picture and one unselected
// text. Tests take the stack's depth just before an edit and compare it afterwards, which shows
// how many steps the edit made. After an undo or redo they look an object up by its id instead of
// relying on the pointer they hold.
struct EditWindowTest : ShownWindowTest
{
    // Good for its id and position throughout a test; after an undo the document may hold another
    // object under the same id.
    std::shared_ptr<TextObject> text;

    void SetUp() override
    {
        // Has to run first, as it provides the window and state used below.
        ShownWindowTest::SetUp();
        state.load_image_from_memory(QImage(400, 300, QImage::Format_RGB888), "Bild");
        // Brings the whole picture into view, so the scene points used by the tests lie inside the
        // viewport and can be clicked.
        window->view->fitInView(QRectF(0, 0, 400, 300), Qt::KeepAspectRatio);
        text = std::make_shared<TextObject>();
        text->x = 100;
        text->y = 100;
        text->size = 40;
        text->text = QStringLiteral("Text");
        state.add_object(text);
        // Adding an object also selects it, which other tests here rely on; each test is to start
        // with no selection.
        state.select_object(nullptr);
        QApplication::processEvents();
    }

    // The result holds only for the current zoom and scroll position, so a point must be computed
    // again after either changes.
    QPoint on_canvas(QPointF scene) const { return window->view->mapFromScene(scene); }
    // A point inside the text's box.
    QPoint on_text() const { return on_canvas(QPointF(text->x + 8, text->y + 14)); }

    // Uses click() instead of a mouse event, so a button need not be scrolled into view. The
    // events are processed so that panel and canvas have followed the new tool before the caller
    // goes on.
    void choose_tool(const QString &label)
    {
        for (QAbstractButton *b : window->sidebar->tool_button_group->buttons())
            if (b->text() == label)
                b->click();
        QApplication::processEvents();
    }

    QPlainTextEdit *editor() const { return window->sidebar->text_entry; }
};

} // namespace

TEST_F(EditWindowTest, HistoryKeysActOnTheDocumentFromEveryFocus)
{
    QWidget *const places[] = {
        window->view, editor(), window->sidebar->size_spin, window->sidebar->width_spin
    };
    for (QWidget *place : places) {
        SCOPED_TRACE(place->metaObject()->className());
        // A dimension line has a text, a size and a width: every place is shown.
        state.add_object(std::make_shared<DimensionObject>());
        // Counted anew in each round, because the closing redo leaves the dimension in the
        // document: the four rounds start from 2, 3, 4 and 5 objects.
        const size_t count = state.objects.size();
        focus(place);
        QTest::keyClick(place, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(state.objects.size(), count - 1) << "Ctrl+Z";
        QTest::keyClick(place, Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(state.objects.size(), count) << "Ctrl+Y";
        QTest::keyClick(place, Qt::Key_Z, Qt::ControlModifier);
        QTest::keyClick(place, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(state.objects.size(), count) << "Ctrl+Shift+Z";
    }
    // A text field with a history of its own would use up Ctrl+Z while it has the focus, and the
    // document would not move.
    EXPECT_FALSE(editor()->isUndoRedoEnabled()) << "the editor keeps no history of its own";
}

TEST_F(EditWindowTest, TypingAWordIsOneStepAndUndoGivesBackTheTextBeforeIt)
{
    const QPoint p = on_text();
    // The first click only selects the text; the double-click after it opens the editor.
    QTest::mouseClick(window->view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    ASSERT_TRUE(same_object(state.selected_object, text));
    QTest::mouseDClick(window->view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    ASSERT_TRUE(window->view->is_editing_text()) << "a double-click on the text edits it there";
    ASSERT_TRUE(window->view->hasFocus());
    const CanvasTextEditor *typing = window->view->text_editor();
    // Sorted because a selection may run either way: anchor 0 and caret 4, or the reverse, both
    // cover the four letters of "Text".
    EXPECT_EQ(std::minmax(typing->anchor(), typing->caret()), std::minmax(0, 4)) << "the word";

    const size_t before = state.undo_stack.size();
    // The first letter replaces the selected word and the other four extend it. All five changes
    // share one step, so a single undo leads to "Text" and not to "Hall".
    QTest::keyClicks(window->view, "Hallo");
    EXPECT_EQ(text->text, "Hallo");
    EXPECT_EQ(editor()->toPlainText(), "Hallo") << "the panel's field follows";
    EXPECT_EQ(state.undo_stack.size(), before + 1);
    QTest::keyClick(window->view, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(state.find_object(text->id)->get("text").toString(), "Text");
    EXPECT_EQ(state.undo_stack.size(), before);
}

TEST_F(EditWindowTest, RunsOfTheSameFieldAreOneStepAndOtherEditsSplitThem)
{
    auto symbol = std::make_shared<SymbolObject>();
    symbol->x = 300;
    symbol->y = 200;
    state.add_object(symbol);
    SidebarWidget &panel = *window->sidebar;
    // Taken after the symbol was added, so that step is not counted.
    const size_t before = state.undo_stack.size();

    focus(panel.width_spin);
    // Four presses take the width from 60 to 64, and the run of equal edits makes one step.
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(panel.width_spin, Qt::Key_Up); // spin-box arrows
    EXPECT_EQ(symbol->width, 64);
    EXPECT_EQ(state.undo_stack.size(), before + 1);

    // Another field starts a new step, and the four values within it are merged.
    for (int v : { 10, 20, 30, 40 }) // dragging the slider
        panel.rotation_slider->setValue(v);
    EXPECT_EQ(symbol->rotation, 40);
    EXPECT_EQ(state.undo_stack.size(), before + 2);

    focus(panel.width_spin);
    panel.width_spin->selectAll();
    // The value may change with each digit, yet the typing is one step. It is the width again, but
    // the rotation in between closed the earlier width step, so the two are not merged.
    QTest::keyClicks(panel.width_spin, "120"); // digits typed into the number field
    EXPECT_EQ(symbol->width, 120);
    EXPECT_EQ(state.undo_stack.size(), before + 3);

    // The steps come back in reverse: width 120 to 64, rotation 40 to 0, width 64 to 60.
    state.undo();
    EXPECT_EQ(state.find_object(symbol->id)->get("width").toInt(), 64);
    state.undo();
    EXPECT_EQ(state.find_object(symbol->id)->get("rotation").toInt(), 0);
    state.undo();
    EXPECT_EQ(state.find_object(symbol->id)->get("width").toInt(), 60);
}

TEST_F(EditWindowTest, ClickingATextKeepsTheFocusOnTheCanvasSoDeleteDeletesIt)
{
    focus(window->view);
    QTest::mouseClick(window->view->viewport(), Qt::LeftButton, Qt::NoModifier, on_text());
    ASSERT_TRUE(same_object(state.selected_object, text));
    EXPECT_EQ(editor()->toPlainText(), "Text") << "the editor shows the text";
    EXPECT_FALSE(editor()->hasFocus());
    // Sent to whichever widget has the focus, as a real key would be. Had the click moved the
    // focus to the editor, this would delete a character and not the object.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    EXPECT_FALSE(state.find_object(text->id)) << "Delete deleted the object";

    // A click into the editor starts editing with the text selected.
    state.undo();
    state.select_object(state.find_object(text->id));
    // A text edit receives its mouse events on its viewport.
    QTest::mouseClick(editor()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(editor()->hasFocus());
    EXPECT_EQ(editor()->textCursor().selectedText(), "Text");
}

TEST_F(EditWindowTest, PlacedTextIsEditedOnTheCanvasAtOnce)
{
    choose_tool(QStringLiteral("Text"));
    focus(window->view);
    // Far from the fixture's text at 100, 100, so the click places a new text and doesn't hit the
    // old one.
    QTest::mouseClick(
      window->view->viewport(), Qt::LeftButton, Qt::NoModifier, on_canvas(QPointF(250, 250)));
    ASSERT_EQ(state.objects.size(), 2u);
    EXPECT_TRUE(window->view->hasFocus());
    ASSERT_TRUE(window->view->is_editing_text());
    // A new object is added at the end of the list, so the last one is the text just placed.
    EXPECT_EQ(window->view->text_edit_id(), state.objects.back()->id);
    EXPECT_TRUE(window->view->text_editor()->has_selection()) << "typing replaces the text";
}

TEST_F(EditWindowTest, EmptiedTextLeavesInTheStepThatEmptiedIt)
{
    const QPoint p = on_text();
    QTest::mouseClick(window->view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(window->view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    ASSERT_TRUE(window->view->is_editing_text());
    // Taken before the emptying, so the later removal has to fit into the one step counted below.
    const size_t before = state.undo_stack.size();
    QTest::keyClick(window->view, Qt::Key_Backspace); // the selected "Text" goes
    ASSERT_EQ(text->text, "");
    ASSERT_TRUE(state.find_object(text->id)) << "still selected, still there";

    // Clicking empty canvas ends the selection: the empty text is gone, in the same step.
    choose_tool(QStringLiteral("Pfeil"));
    // A press and release on one spot must not leave an arrow either: that would be a second step
    // and fail the depth check.
    QTest::mouseClick(
      window->view->viewport(), Qt::LeftButton, Qt::NoModifier, on_canvas(QPointF(350, 50)));
    EXPECT_FALSE(state.find_object(text->id));
    EXPECT_EQ(state.undo_stack.size(), before + 1);
    state.undo();
    ASSERT_TRUE(state.find_object(text->id)) << "one undo gives back the text";
    EXPECT_EQ(state.find_object(text->id)->get("text").toString(), "Text");

    // Emptied and undone right away: undo gives back the text, redo the state without it.
    state.select_object(state.find_object(text->id));
    // The earlier point still fits, because the undo brought the text back to its old place.
    QTest::mouseDClick(window->view->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    ASSERT_TRUE(window->view->is_editing_text());
    QTest::keyClick(window->view, Qt::Key_Backspace);
    ASSERT_EQ(state.find_object(text->id)->get("text").toString(), "");
    QTest::keyClick(window->view, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(state.find_object(text->id));
    EXPECT_EQ(state.find_object(text->id)->get("text").toString(), "Text");
    QTest::keyClick(window->view, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_FALSE(state.find_object(text->id)) << "no invisible text comes back";

    // A callout emptied and deselected with Escape goes the same way.
    auto callout = std::make_shared<CalloutObject>();
    callout->text = QStringLiteral("Hinweis");
    state.add_object(callout);
    // Works on the selection, which is the callout just added; the text is emptied without any
    // typing on the canvas.
    state.update_selected_properties({ { QStringLiteral("text"), QString() } });
    focus(window->view);
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(state.find_object(callout->id));
}

TEST_F(EditWindowTest, NextObjectSettingsStayInTheirFamily)
{
    SidebarWidget &panel = *window->sidebar;
    // The fixture's stroke width, which must survive the changes to the symbol size below.
    const int stroke = state.current_width;
    // A symbol's size set with "Stärke:" while it is selected.
    auto symbol = std::make_shared<SymbolObject>();
    state.add_object(symbol);
    // The same number field serves stroke widths and symbol sizes; the selected object or else the
    // active tool decides which one a change goes to.
    panel.width_spin->setValue(150);
    EXPECT_EQ(state.current_symbol_size, 150);
    EXPECT_EQ(state.current_width, stroke) << "not the next arrow's stroke";
    // ... and with the symbol tool and nothing selected.
    state.select_object(nullptr);
    choose_tool(QStringLiteral("Symbole"));
    // The size set on the selected symbol has become the default for the next one.
    EXPECT_EQ(panel.width_spin->value(), 150);
    panel.width_spin->setValue(90);
    EXPECT_EQ(state.current_symbol_size, 90);
    EXPECT_EQ(state.current_width, stroke);
    choose_tool(QStringLiteral("Pfeil"));
    EXPECT_EQ(panel.width_spin->value(), stroke);

    // The text of a text does not become the next dimension's label.
    choose_tool(QStringLiteral("Text"));
    panel.text_entry->setPlainText(QStringLiteral("Beschriftung"));
    choose_tool(QStringLiteral("Maßpfeil"));
    // One entry field serves all texts, but what it shows belongs to the active tool.
    EXPECT_NE(panel.text_entry->toPlainText(), "Beschriftung");
    QTest::mousePress(
      window->view->viewport(), Qt::LeftButton, Qt::NoModifier, on_canvas(QPointF(20, 250)));
    QTest::mouseMove(window->view->viewport(), on_canvas(QPointF(200, 250)));
    QTest::mouseRelease(
      window->view->viewport(), Qt::LeftButton, Qt::NoModifier, on_canvas(QPointF(200, 250)));
    ASSERT_EQ(state.objects.back()->type(), "dimension");
    // The label a dimension gets when none was entered for it.
    EXPECT_EQ(state.objects.back()->get("text").toString(), "0 mm");
    choose_tool(QStringLiteral("Text"));
    // The text tool's own entry was kept while another tool was in use.
    EXPECT_EQ(panel.text_entry->toPlainText(), "Beschriftung");
}

TEST_F(EditWindowTest, FailingImageCommandsShowABoxAndChangeNothing)
{
    state.add_object(std::make_shared<ArrowObject>());
    state.rotate_image_90();
    state.rotate_image_90(); // undoing this one has to make the pixels of one turn
    // Copies the field values instead of the pointers, so a change made inside an existing object
    // would be noticed too.
    const QList<QVariantMap> maps = [&] {
        QList<QVariantMap> m;
        for (const ObjectPtr &o : state.objects)
            m << o->to_field_map();
        return m;
    }();
    const size_t depth = state.undo_stack.size();
    // QImage shares its pixels and copies them on write, so this keeps the old picture even if the
    // state's own is altered.
    const QImage image = state.original_image;
    const qint64 limit = image_allocation_limit;
    // The picture has 120,000 pixels, far over this limit even at one byte each, so making a new
    // one fails.
    image_allocation_limit = 1000; // as if the memory ran out

    QTest::mouseClick(window->top_toolbar->btn_rotate, Qt::LeftButton); // toolbar
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);      // shortcut
    choose_tool(QStringLiteral("Zuschneiden"));
    ASSERT_TRUE(window->view->crop_item());
    // Marks an area of 190 x 190 that lies inside the picture, so only the limit can make the crop
    // fail.
    window->view->crop_item()->x1 = 10;
    window->view->crop_item()->y1 = 10;
    window->view->crop_item()->x2 = 200;
    window->view->crop_item()->y2 = 200;
    // click() would work on a hidden button as well, so it is first checked that the user could
    // reach it.
    ASSERT_TRUE(window->sidebar->btn_apply_crop->isVisible());
    window->sidebar->btn_apply_crop->click(); // panel
    // The limit is global. It is put back before the fatal check below, which would leave the test
    // early and pass the tiny value on to later tests.
    image_allocation_limit = limit;

    // One box for each failed command: the turn, the undo and the crop.
    ASSERT_EQ(critical_texts.size(), 3) << critical_texts.join("\n").toStdString();
    for (const QString &t : critical_texts)
        EXPECT_TRUE(t.contains("Arbeitsspeicher")) << t.toStdString();
    // An undo that fails has to leave its step on the stack, and the other two must add none.
    EXPECT_EQ(state.undo_stack.size(), depth);
    EXPECT_EQ(state.original_image, image);
    QList<QVariantMap> after;
    for (const ObjectPtr &o : state.objects)
        after << o->to_field_map();
    EXPECT_EQ(after, maps);
}
