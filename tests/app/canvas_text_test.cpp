// Typing a text where it stands on the canvas, through the real window: the caret, the keys
// that belong to the text while it is edited, how editing starts and ends, the panel's field
// in step, and the history.
#include "window_support.h"

#include "ui/sidebar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QClipboard>
#include <QPlainTextEdit>

using namespace orvane;
using namespace orvane::testing;

namespace {

struct CanvasTextTest : ShownWindowTest
{
    void SetUp() override
    {
        ShownWindowTest::SetUp();
        state.load_image_from_memory(QImage(400, 300, QImage::Format_RGB888), "Bild");
        state.original_image.fill(Qt::white);
        window->view->fitInView(QRectF(0, 0, 400, 300), Qt::KeepAspectRatio);
        QApplication::processEvents();
    }

    PhotoGraphicsView *view() const { return window->view; }
    QPoint at(double x, double y) const { return view()->mapFromScene(QPointF(x, y)); }
    void click(double x, double y, Qt::KeyboardModifiers m = {})
    {
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, m, at(x, y));
    }
    void double_click(double x, double y)
    {
        click(x, y);
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, at(x, y));
    }
    void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = {})
    {
        QTest::keyClick(QApplication::focusWidget(), k, m);
    }
    void choose_tool(const char *tool)
    {
        const ToolEntry *entry = find_tool_entry(QString::fromLatin1(tool));
        window->sidebar->tool_button_group->button(entry->id)->click();
        QApplication::processEvents();
    }
    QString text_of(const ObjectPtr &o) const
    {
        const ObjectPtr current = state.find_object(o->id);
        return current ? current->get(QStringLiteral("text")).toString() : QStringLiteral("-");
    }
    QString panel_text() const { return window->sidebar->text_entry->toPlainText(); }

    // Pixels of the caret's colour in the viewport's picture.
    int caret_pixels()
    {
        const QImage shot = view()->viewport()->grab().toImage();
        int n = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                n += shot.pixelColor(x, y) == QColor(0x00, 0x7a, 0xcc);
        return n;
    }
};

} // namespace

TEST_F(CanvasTextTest, APlacedTextIsTypedIntoWhereItStands)
{
    choose_tool("text");
    click(100, 100);
    ASSERT_EQ(state.objects.size(), 1u);
    const ObjectPtr text = state.objects.front();
    ASSERT_TRUE(view()->is_editing_text());
    EXPECT_EQ(QApplication::focusWidget(), view());
    EXPECT_GT(caret_pixels(), 10) << "the caret shows on the canvas";

    // Tool letters, Delete and the arrow keys are the text's while it is edited.
    const size_t steps = state.undo_stack.size();
    type(QStringLiteral("Pfeil rechts"));
    EXPECT_EQ(text_of(text), "Pfeil rechts");
    EXPECT_EQ(state.current_tool, "text") << "no tool key fired";
    EXPECT_EQ(panel_text(), "Pfeil rechts") << "the panel's field follows";
    for (int i = 0; i < 6; ++i)
        key(Qt::Key_Left);
    key(Qt::Key_Backspace);
    key(Qt::Key_Delete);
    type(QStringLiteral("-R"));
    EXPECT_EQ(text_of(text), "Pfeil-Rechts");
    key(Qt::Key_End);
    key(Qt::Key_Return);
    // Letters beyond ASCII, as a German keyboard sends them.
    QTest::sendKeyEvent(QTest::Click, view(), Qt::Key_Adiaeresis, QStringLiteral("ä"), {});
    type(QStringLiteral(" "));
    QTest::sendKeyEvent(QTest::Click, view(), Qt::Key_ssharp, QStringLiteral("ß"), {});
    EXPECT_EQ(text_of(text), "Pfeil-Rechts\nä ß") << "Enter breaks the line";
    EXPECT_EQ(state.undo_stack.size(), steps + 1) << "one run of typing, one step";
    EXPECT_EQ(state.objects.size(), 1u) << "Delete deleted a letter, not the text";

    // Esc ends editing and the selection; the keys are the canvas's again.
    key(Qt::Key_Escape);
    EXPECT_FALSE(view()->is_editing_text());
    EXPECT_FALSE(state.selected_object);
    EXPECT_EQ(caret_pixels(), 0);
    key(Qt::Key_P);
    EXPECT_EQ(state.current_tool, "arrow");
}

TEST_F(CanvasTextTest, DoubleClickEditsTextsAndCalloutsAndAClickOutsideEnds)
{
    auto text = std::make_shared<TextObject>();
    text->x = 60;
    text->y = 60;
    text->size = 40;
    text->text = QStringLiteral("Alt Neu");
    state.add_object(text);
    auto callout = std::make_shared<CalloutObject>();
    callout->x = 220;
    callout->y = 200;
    callout->target_x = 150;
    callout->target_y = 280;
    callout->size = 30;
    callout->text = QStringLiteral("Hier");
    state.add_object(callout);
    state.select_object(nullptr);
    choose_tool(SELECT_TOOL);

    // The word under the pointer is selected: typing replaces it.
    double_click(66, 76);
    ASSERT_TRUE(view()->is_editing_text());
    type(QStringLiteral("Vorher"));
    EXPECT_EQ(text_of(text), "Vorher Neu");
    // A press on the text places the caret, Shift extends from there.
    click(62, 76);
    type(QStringLiteral(">"));
    EXPECT_EQ(text_of(text), ">Vorher Neu");
    const QRectF area = view()->item_for(text)->text_face()->area;
    click(area.right() - 2, 76, Qt::ShiftModifier); // beyond the last letter
    key(Qt::Key_Backspace);
    EXPECT_EQ(text_of(text), ">");

    // A click outside ends editing and does what a click does: here it ends the selection.
    click(300, 60);
    EXPECT_FALSE(view()->is_editing_text());
    EXPECT_FALSE(state.selected_object);
    EXPECT_EQ(state.objects.size(), 2u) << "the select tool made nothing of a click";

    const QPointF box = QPointF(callout->x + 10, callout->y + 12);
    double_click(box.x(), box.y());
    ASSERT_TRUE(view()->is_editing_text());
    EXPECT_EQ(view()->text_edit_id(), callout->id);
    key(Qt::Key_End);
    type(QStringLiteral("!"));
    EXPECT_EQ(text_of(callout), "Hier!");

    // The panel's field and the canvas stay one text: an edit there is followed here.
    window->sidebar->text_entry->setPlainText(QStringLiteral("Dort"));
    EXPECT_EQ(text_of(callout), "Dort");
    ASSERT_TRUE(view()->is_editing_text());
    type(QStringLiteral("?"));
    EXPECT_EQ(text_of(callout), "Dort?");
    // Giving the field the keys ends editing on the canvas; the field edits on.
    window->sidebar->text_entry->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_FALSE(view()->is_editing_text());
    EXPECT_TRUE(same_object(state.selected_object, callout));
}

TEST_F(CanvasTextTest, AHandleStillScalesTheTextBeingEdited)
{
    choose_tool("text");
    click(100, 100);
    const auto text = std::dynamic_pointer_cast<TextObject>(state.objects.front());
    ASSERT_TRUE(text && view()->is_editing_text());
    const int size = text->size;
    const QPointF corner = view()->item_for(text)->text_face()->area.bottomRight();
    const QPointF handle = corner - QPointF(4, 4); // the block's corner, inside the margin
    QTest::mousePress(
      view()->viewport(), Qt::LeftButton, Qt::NoModifier, at(handle.x(), handle.y()));
    QTest::mouseMove(view()->viewport(), at(handle.x() + 40, handle.y() + 30));
    QTest::mouseRelease(
      view()->viewport(), Qt::LeftButton, Qt::NoModifier, at(handle.x() + 40, handle.y() + 30));
    EXPECT_GT(text->size, size);
    EXPECT_FALSE(view()->is_editing_text());
    EXPECT_TRUE(same_object(state.selected_object, text));
}

TEST_F(CanvasTextTest, UndoWhileTypingGivesBackTheTextAndEditingGoesOn)
{
    choose_tool("text");
    click(100, 100);
    const ObjectPtr text = state.objects.front();
    type(QStringLiteral("Tippfeler"));
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text_of(text), "Text") << "the placeholder it started with";
    ASSERT_TRUE(view()->is_editing_text());
    EXPECT_TRUE(view()->text_editor()->has_selection());
    type(QStringLiteral("Tippfehler"));
    EXPECT_EQ(text_of(text), "Tippfehler");
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier); // the placing of the text
    EXPECT_TRUE(state.objects.empty());
    EXPECT_FALSE(view()->is_editing_text());
    key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(state.objects.size(), 1u);
    EXPECT_FALSE(view()->is_editing_text()) << "redo of the placing selects nothing to edit";
}

TEST_F(CanvasTextTest, CopyAndPasteMoveTextWhileEditing)
{
    choose_tool("text");
    click(100, 100);
    type(QStringLiteral("Eins"));
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "Eins") << "the text, not the picture";
    key(Qt::Key_End);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(text_of(state.objects.front()), "EinsEins");
    EXPECT_EQ(state.original_image.size(), QSize(400, 300)) << "no picture was pasted";
}

TEST_F(CanvasTextTest, OtherKindsWithATextAreEditedInThePanelField)
{
    auto dimension = std::make_shared<DimensionObject>();
    dimension->x1 = 40;
    dimension->y1 = 150;
    dimension->x2 = 360;
    dimension->y2 = 150;
    state.add_object(dimension);
    state.select_object(nullptr);
    choose_tool("arrow");
    double_click(200, 150);
    ASSERT_TRUE(same_object(state.selected_object, dimension));
    EXPECT_FALSE(view()->is_editing_text());
    EXPECT_TRUE(window->sidebar->text_entry->hasFocus());
}
