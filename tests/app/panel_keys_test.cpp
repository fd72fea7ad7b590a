// The property panel and the keyboard in the real window: rows that follow the values of the
// records they edit, and tool keys that keep working after toolbar commands and panel choices.

#include "window_fixture.h"

#include "model/emphasis_models.h"
#include "ui/color_swatches.h"
#include "ui/toolbar.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

using namespace orvane;
using namespace orvane::test;

namespace {

struct PanelKeys : ShownWindow
{
    void SetUp() override
    {
        ShownWindow::SetUp();
        start_on_white_picture();
    }

    // The labels of the rows the panel shows, without their colons.
    std::string shown_rows() const
    {
        QStringList rows;
        const SidebarWidget &panel = *window->sidebar;
        for (const SidebarWidget::PanelRow &row : panel.panel_rows)
            if (row.widget->isVisibleTo(&panel) && panel.properties_group->isVisibleTo(&panel))
                rows << row.label->text().chopped(1);
        return rows.join(',').toStdString();
    }

    // Opens the list with a click and chooses the entry as a user does: with the mouse, or
    // with the arrow keys and Return.
    void choose(QComboBox *combo, const QString &entry, bool by_mouse = false)
    {
        const int index = combo->findText(entry);
        ASSERT_GE(index, 0) << entry.toStdString();
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        if (by_mouse) {
            // The list ignores a release right after the press that opened it.
            QTest::qWait(QApplication::doubleClickInterval() + 50);
            const QPoint p = list->visualRect(list->model()->index(index, 0)).center();
            QTest::mouseMove(list->viewport(), p);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, p);
        } else {
            list->setCurrentIndex(list->model()->index(index, 0));
            QTest::keyClick(list, Qt::Key_Return);
        }
        QApplication::processEvents();
        EXPECT_FALSE(list->isVisible());
        EXPECT_EQ(combo->currentIndex(), index);
    }

    ObjectPtr draw_spotlight(QPointF from, QPointF to)
    {
        key(Qt::Key_D);
        EXPECT_EQ(tool(), SpotlightObject::TYPE);
        const size_t before = state.objects.size();
        drag_through({ from, (from + to) / 2, to });
        EXPECT_EQ(state.objects.size(), before + 1);
        return state.objects.back();
    }

    std::string effect_of(const ObjectPtr &o) const
    {
        return state.find_object(o->id)->get(QStringLiteral("effect")).toString().toStdString();
    }
    std::string tool() const { return state.current_tool.toStdString(); }
};

const std::string DIMMING = "Farbe,Form,Wirkung,Deckkraft";
const std::string BLURRING = "Form,Wirkung";

} // namespace

TEST_F(PanelKeys, SpotlightOffersColourAndOpacityOnlyWhileItDims)
{
    const ObjectPtr first = draw_spotlight({ 40, 40 }, { 140, 120 });
    ASSERT_TRUE(same_object(state.selected_object, first));
    EXPECT_EQ(shown_rows(), DIMMING);

    choose(choice("effect"), QStringLiteral("Weichzeichnen"));
    EXPECT_EQ(effect_of(first), "blur");
    EXPECT_EQ(shown_rows(), BLURRING);
    keys("Ctrl+Z");
    EXPECT_EQ(effect_of(first), "dim");
    keys("Ctrl+A");
    EXPECT_EQ(shown_rows(), DIMMING) << "undone, it dims again";
    keys("Ctrl+Y");
    keys("Ctrl+A");
    EXPECT_EQ(shown_rows(), BLURRING);

    // A group shows a row that applies to any of its members.
    const ObjectPtr second = draw_spotlight({ 200, 150 }, { 300, 250 });
    EXPECT_EQ(effect_of(second), "blur") << "the next spotlight takes the choice";
    choose(choice("effect"), QStringLiteral("Abdunkeln"));
    keys("Ctrl+A");
    ASSERT_EQ(state.selected_objects().size(), 2u);
    EXPECT_EQ(shown_rows(), DIMMING) << "one member dims";
    choose(choice("effect"), QStringLiteral("Weichzeichnen"));
    EXPECT_EQ(effect_of(first), "blur");
    EXPECT_EQ(effect_of(second), "blur");
    EXPECT_EQ(shown_rows(), BLURRING);

    // With nothing selected the tool's next spotlight counts, also right after a choice that
    // notifies no one.
    key(Qt::Key_Escape);
    ASSERT_FALSE(state.selected_object);
    ASSERT_EQ(tool(), SpotlightObject::TYPE);
    EXPECT_EQ(shown_rows(), BLURRING);
    choose(choice("effect"), QStringLiteral("Abdunkeln"));
    EXPECT_EQ(shown_rows(), DIMMING);
}

TEST_F(PanelKeys, PictureOffersWidthAndColourOnlyWithItsBorder)
{
    key(Qt::Key_I);
    ASSERT_EQ(tool(), PictureObject::TYPE);
    EXPECT_EQ(shown_rows(), "Effekt,Rahmen");
    choose(choice("border"), QStringLiteral("Mit Rahmen"));
    EXPECT_EQ(shown_rows(), "Stärke,Farbe,Effekt,Rahmen");
    choose(choice("border"), QStringLiteral("Ohne Rahmen"));
    EXPECT_EQ(shown_rows(), "Effekt,Rahmen");
}

TEST_F(PanelKeys, ToolKeysWorkAfterToolbarCommandsAndPanelChoices)
{
    // Arrow, turn, undo, redo, undo by the toolbar, then T, a click and typing make a text.
    key(Qt::Key_P);
    drag_through({ { 100, 100 }, { 150, 120 }, { 200, 150 } });
    ASSERT_EQ(state.objects.size(), 1u);
    ToolbarWidget *bar = window->top_toolbar;
    for (QPushButton *command : { bar->btn_rotate, bar->btn_undo, bar->btn_redo, bar->btn_undo })
        QTest::mouseClick(command, Qt::LeftButton);
    ASSERT_EQ(state.original_image.size(), QSize(400, 300)) << "turned and back";
    key(Qt::Key_T);
    EXPECT_EQ(tool(), "text");
    click_on(250, 200);
    QTest::keyClicks(focused(), QStringLiteral("PDFtest"));
    ASSERT_EQ(state.objects.size(), 2u);
    EXPECT_EQ(state.objects.back()->get(QStringLiteral("text")).toString().toStdString(),
              "PDFtest");
    EXPECT_EQ(tool(), "text") << "the letters were not tool keys";
    key(Qt::Key_Escape);
    key(Qt::Key_Escape);

    // A choice from a panel list, a tick and a swatch leave the tool keys working.
    draw_spotlight({ 40, 40 }, { 140, 120 });
    choose(choice("effect"), QStringLiteral("Weichzeichnen"), true);
    key(Qt::Key_N);
    EXPECT_EQ(tool(), "step");
    key(Qt::Key_T);
    QTest::mouseClick(window->sidebar->bold_check, Qt::LeftButton);
    EXPECT_TRUE(state.current_bold);
    QTest::mouseClick(window->sidebar->color_swatches->swatches()[2], Qt::LeftButton);
    key(Qt::Key_R);
    EXPECT_EQ(tool(), "rectangle");
    EXPECT_EQ(focused(), window->view);
}

TEST_F(PanelKeys, TheKeyboardStaysInATextFieldAndLeavesAListAfterAChoice)
{
    // Typing into the panel's field, a toolbar command or a list choice does not end it.
    key(Qt::Key_M);
    drag_through({ { 50, 200 }, { 150, 200 }, { 300, 200 } });
    ASSERT_EQ(state.objects.size(), 1u);
    QPlainTextEdit *field = window->sidebar->text_entry;
    QTest::mouseClick(field->viewport(), Qt::LeftButton);
    QApplication::processEvents(); // the click selects the whole text
    ASSERT_EQ(focused(), field);
    QTest::keyClicks(field, QStringLiteral("12 cm"));
    QTest::mouseClick(window->top_toolbar->btn_copy_image, Qt::LeftButton);
    choose(window->sidebar->line_style_combo, window->sidebar->line_style_combo->itemText(1));
    EXPECT_EQ(focused(), field);
    QTest::keyClicks(field, QStringLiteral(" breit"));
    EXPECT_EQ(state.objects.front()->get(QStringLiteral("text")).toString().toStdString(),
              "12 cm breit");

    // Reached by Tab, a list keeps the keyboard for its arrow keys; a choice from its opened
    // list hands it back, and so does a toolbar command.
    QComboBox *style = window->sidebar->line_style_combo;
    style->setFocus(Qt::TabFocusReason);
    QTest::keyClick(style, Qt::Key_Down);
    EXPECT_EQ(focused(), style);
    QTest::keyClick(style, Qt::Key_F4);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(style->view()->window()));
    QTest::keyClick(style->view(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(focused(), window->view);
    style->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(focused(), style);
    QTest::mouseClick(window->top_toolbar->btn_copy_image, Qt::LeftButton);
    EXPECT_EQ(focused(), window->view);
    key(Qt::Key_L);
    EXPECT_EQ(tool(), "line");
}
