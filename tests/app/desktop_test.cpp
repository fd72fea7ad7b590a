// The window on small and high-density screens, the settings kept between runs, the zoom
// commands and status bar, Ctrl+Q, the redo button, the canvas's tool keys and the panel's
// lists, driven by keyboard and mouse on the real window.
#include "app/main_window.h"
#include "app/window_settings.h"
#include "canvas/graphics_view.h"
#include "ui/sidebar.h"
#include "ui/toolbar.h"
#include "update/update_controller.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGraphicsPixmapItem>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace orvane;

namespace {

// Drives the real main window with synthesized keys and clicks, then checks the window, the
// ProjectState behind it and the stored settings. SetUp builds the window on the fixture's state,
// so a test can act on either one and look for the effect in the other. Tests about a later run
// build another state and window through make_window, which share only QSettings with the first.
// QSettings is cleared before and after each test so that a stored size or switch can't reach the
// next one.
struct DesktopTest : ::testing::Test
{
    // Declared before window because members are destroyed in reverse order: the window, which was
    // handed this state by reference, has to go first.
    ProjectState state;
    std::unique_ptr<MainWindow> window;
    // Stays 0 when a close goes through without asking.
    int close_questions = 0;

    void SetUp() override
    {
        // Has to come before the window is built: the switch for the start-up update check is
        // already set from the settings once a window exists.
        QSettings().clear();
        window = make_window(state);
        // Cancel keeps the window open, so a test can tell a close that was asked about from one
        // that went straight through, and no modal box holds up the run.
        window->ask_close_question = [this] {
            ++close_questions;
            return MainWindow::CloseAnswer::Cancel;
        };
        window->show();
        // After a fatal failure in SetUp GoogleTest skips the test body, so no keys are sent to a
        // window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { QSettings().clear(); }

    static std::unique_ptr<MainWindow> make_window(ProjectState &s)
    {
        MainWindow::Options options;
        options.start_update_timer = false;
        return std::make_unique<MainWindow>(s, std::move(options));
    }

    // A QImage made from a size and a format has uninitialised pixels, hence the fill; the tests
    // use only the size. The events are processed so that pending layout work is done before a
    // test reads zoom or labels.
    void load(QSize size)
    {
        QImage image(size, QImage::Format_RGB888);
        image.fill(QColor(40, 90, 140));
        state.load_image_from_memory(image);
        QCoreApplication::processEvents();
    }

    // Joins the label texts so that a check needn't know which label carries what. The bar between
    // them keeps the end of one text and the start of the next from forming a match together.
    QString status_text() const
    {
        QStringList parts;
        for (const QLabel *label : window->statusBar()->findChildren<QLabel *>())
            parts << label->text();
        return parts.join(QLatin1Char('|'));
    }
};

} // namespace

TEST_F(DesktopTest, WindowFitsSmallAndHighDensityScreens)
{
    // 1920 x 1080 at 200 % leaves 960 x 540 logical pixels, less title bar and panel.
    const QSize hint = window->minimumSizeHint();
    // The limits are the 960 x 540 area less 20 pixels of width and 60 of height.
    EXPECT_LE(hint.width(), 940) << hint.width();
    EXPECT_LE(hint.height(), 480) << hint.height();

    window->resize(940, 480);
    QCoreApplication::processEvents();
    // A window can't be made smaller than its layout's minimum, so an exact match shows that
    // nothing inside forced it larger.
    EXPECT_EQ(window->size(), QSize(940, 480));
    const int right = window->width();
    for (QPushButton *button : window->top_toolbar->command_buttons()) {
        // Buttons that don't fit are hidden and reached through the overflow button, so only the
        // visible ones have to end inside the window.
        if (button->isHidden())
            continue;
        // mapTo turns the corner into window coordinates, as the button sits inside the toolbar.
        // QRect's right edge is left + width - 1: a button 40 wide at x 900 gives 939, which fits
        // into 940.
        EXPECT_LE(button->mapTo(window.get(), button->rect().topRight()).x(), right);
    }
    EXPECT_FALSE(window->top_toolbar->btn_overflow->isHidden());
    EXPECT_LE(window->top_toolbar->btn_menu
                ->mapTo(window.get(), window->top_toolbar->btn_menu->rect().topRight())
                .x(),
              right);
    EXPECT_LE(window->sidebar->mapTo(window.get(), window->sidebar->rect().bottomRight()).x(),
              right);

    // 1366 x 768 at 100 %: all nine buttons on the bar.
    window->resize(1340, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->top_toolbar->btn_overflow->isHidden());
    // 1280 x 720: at most the two least used (turn and PDF) fold away.
    window->resize(1260, 660);
    QCoreApplication::processEvents();
    const ToolbarWidget *bar = window->top_toolbar;
    for (QPushButton *button : bar->command_buttons()) {
        // These two may be folded or visible at this width; either is accepted, so they are left
        // out of the check.
        if (button != bar->btn_rotate && button != bar->btn_save_pdf) {
            EXPECT_FALSE(button->isHidden()) << qPrintable(button->text());
        }
    }
}

TEST_F(DesktopTest, GeometryIsKeptBetweenRuns)
{
    window->setGeometry(60, 70, 1010, 640);
    QCoreApplication::processEvents();
    // Saved from the live window without closing it; the second window can learn the size only
    // through the stored settings.
    save_window_settings(*window);

    ProjectState other;
    const auto second = make_window(other);
    restore_window_settings(*second);
    // Only the size is compared, because a window manager is free to place a window elsewhere than
    // at 60, 70.
    EXPECT_EQ(second->size(), QSize(1010, 640));
}

TEST_F(DesktopTest, FirstStartFitsTheScreen)
{
    ProjectState other;
    const auto fresh = make_window(other);
    // SetUp cleared the settings and this test saves none, so there is no geometry to restore and
    // the size has to come from the first-start path.
    restore_window_settings(*fresh);
    const QSize room = fresh->screen()->availableGeometry().size();
    EXPECT_LE(fresh->width(), room.width());
    EXPECT_LE(fresh->height(), room.height());
}

TEST_F(DesktopTest, ZoomKeysAndStatusBar)
{
    EXPECT_FALSE(window->statusBar()->isHidden());
    load({ 1600, 1200 });
    EXPECT_TRUE(window->view->is_fitted());
    EXPECT_TRUE(status_text().contains(QStringLiteral("1600 × 1200"))) << qPrintable(status_text());
    const double fitted = window->view->zoom_factor();
    // The picture is expected to be larger than the view, so fitting shrinks it and the jump to
    // 1.0 below is a real change.
    EXPECT_LT(fitted, 1.0);

    window->view->setFocus();
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(window->view->zoom_factor(), 1.0);
    EXPECT_TRUE(status_text().contains(QStringLiteral("100 %"))) << qPrintable(status_text());

    // Ctrl++ keeps the image point in the middle of the view where it was.
    const QPoint middle = window->view->viewport()->rect().center();
    const QPointF before = window->view->mapToScene(middle);
    QTest::keyClick(window.get(), Qt::Key_Plus, Qt::ControlModifier);
    // Zooming in multiplies the factor by ZOOM_STEP, so from 1.0 the result is the step itself;
    // zooming out divides it away again.
    EXPECT_NEAR(window->view->zoom_factor(), ZOOM_STEP, 1e-9);
    const QPointF after = window->view->mapToScene(middle);
    // Scroll bars move in whole pixels, so the point may shift a little; two scene units are
    // allowed.
    EXPECT_NEAR(after.x(), before.x(), 2.0);
    EXPECT_NEAR(after.y(), before.y(), 2.0);
    QTest::keyClick(window.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(window->view->zoom_factor(), 1.0, 1e-9);
    // Getting back to 1.0 by hand does not count as a fit, which is what decides below whether a
    // resize changes the zoom.
    EXPECT_FALSE(window->view->is_fitted());

    // A larger window after a fit fits again (maximising); after a zoom it does not.
    QTest::keyClick(window.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_NEAR(window->view->zoom_factor(), fitted, 1e-9);
    // Both sides grow, so the fitted factor must rise whichever side limits the picture.
    window->resize(window->width() + 300, window->height() + 200);
    QCoreApplication::processEvents();
    EXPECT_GT(window->view->zoom_factor(), fitted);
    EXPECT_TRUE(window->view->is_fitted());
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    window->resize(window->width() - 300, window->height() - 200);
    QCoreApplication::processEvents();
    EXPECT_DOUBLE_EQ(window->view->zoom_factor(), 1.0);
}

TEST_F(DesktopTest, CtrlQClosesThroughTheQuestion)
{
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible()) << "nothing to save: closes at once";
    EXPECT_EQ(close_questions, 0);

    // The fixture still owns the window, and the accepted close is expected only to have hidden
    // it, so it can be shown again.
    window->show();
    load({ 80, 60 });
    // The arrow is an unsaved change, so this time the question is asked and the fixture's handler
    // answers it.
    state.add_object(std::make_shared<ArrowObject>());
    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(close_questions, 1);
    EXPECT_TRUE(window->isVisible()) << "answered Abbrechen";
}

TEST_F(DesktopTest, RedoButtonFollowsTheRedoStack)
{
    QPushButton *redo = window->top_toolbar->btn_redo;
    EXPECT_FALSE(redo->isEnabled());
    load({ 80, 60 });
    state.add_object(std::make_shared<ArrowObject>());
    // A fresh edit gives nothing to redo; only an undo does.
    EXPECT_FALSE(redo->isEnabled());
    QTest::mouseClick(window->top_toolbar->btn_undo, Qt::LeftButton);
    ASSERT_TRUE(state.objects.empty());
    EXPECT_TRUE(redo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    EXPECT_EQ(state.objects.size(), 1u);
    // The one undone step has been taken back, so the redo stack is empty again.
    EXPECT_FALSE(redo->isEnabled());
}

TEST_F(DesktopTest, SingleKeysPickToolsOnlyWhileTheCanvasHasFocus)
{
    load({ 200, 150 });
    const struct
    {
        Qt::Key key;
        const char *tool;
    } cases[] = { { Qt::Key_P, "arrow" },     { Qt::Key_L, "line" },
                  { Qt::Key_R, "rectangle" }, { Qt::Key_K, "circle" },
                  { Qt::Key_M, "dimension" }, { Qt::Key_S, "symbol" },
                  { Qt::Key_N, "step" },      { Qt::Key_C, "crop" },
                  { Qt::Key_G, "callout" },   { Qt::Key_V, "blur" },
                  { Qt::Key_B, "pen" },       { Qt::Key_H, "highlighter" },
                  { Qt::Key_X, "redaction" }, { Qt::Key_T, "text" } };
    for (const auto &c : cases) {
        // Set again for each key, so that whatever the previous tool choice did to the focus can't
        // affect this one.
        window->view->setFocus();
        QTest::keyClick(window->view, c.key);
        EXPECT_EQ(state.current_tool, QLatin1String(c.tool));
    }

    QPlainTextEdit *field = window->sidebar->text_entry;
    field->setFocus();
    field->clear();
    QTest::keyClick(field, Qt::Key_P);
    // The last case of the table left the text tool active, so a "p" that reached the tool keys
    // would show up here as "arrow".
    EXPECT_EQ(state.current_tool, QLatin1String("text")) << "typing in the panel is not a tool key";
    EXPECT_EQ(field->toPlainText(), QLatin1String("p"));

    // Only an opening bracket is looked for, so the wording of the tips can change without
    // breaking this.
    for (QAbstractButton *button : window->sidebar->tool_button_group->buttons())
        EXPECT_TRUE(button->toolTip().contains(QLatin1Char('('))) << qPrintable(button->text());
}

TEST_F(DesktopTest, FieldLabelsAreLinkedAndTextlessButtonsNamed)
{
    // Counted so that the loop can't pass merely because it found no labels.
    int labelled = 0;
    for (const QLabel *label : window->sidebar->findChildren<QLabel *>()) {
        // A colon at the end marks the label of a field; headings and hints need no buddy.
        if (!label->text().endsWith(QLatin1Char(':')))
            continue;
        ++labelled;
        // Fatal, because the next line dereferences the buddy.
        ASSERT_TRUE(label->buddy()) << qPrintable(label->text());
        EXPECT_FALSE(label->buddy()->accessibleName().isEmpty()) << qPrintable(label->text());
    }
    EXPECT_GE(labelled, 10);
    for (const QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        // A button with a text is announced by that text; one showing only an icon needs an
        // accessible name instead.
        if (!button->text().isEmpty())
            continue;
        EXPECT_FALSE(button->accessibleName().isEmpty()) << qPrintable(button->toolTip());
    }
}

// The lists drop down below their narrow boxes; each entry must be readable in full there.
TEST_F(DesktopTest, PanelListsShowTheirLongestEntryUncut)
{
    load(QSize(400, 300));
    // The text tool offers both lists.
    for (QAbstractButton *b : window->sidebar->tool_button_group->buttons())
        if (b->text() == "Text")
            b->click();
    for (QComboBox *combo : { window->sidebar->bg_combo, window->sidebar->font_combo }) {
        // Checked first because a click on a disabled box opens no list and the wait below would
        // only time out.
        ASSERT_TRUE(combo->isEnabled());
        QTest::mouseClick(combo, Qt::LeftButton);
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // sizeHintForColumn gives the width of the widest entry. The viewport excludes frame and
        // scroll bar, so it is the room an entry really has.
        EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0))
          << qPrintable(combo->accessibleName());
        // Closed before the next box is clicked, since an open popup takes the mouse input.
        combo->hidePopup();
    }
}

TEST_F(DesktopTest, StartUpUpdateCheckSettingIsKept)
{
#if ORVANE_UPDATE_CHECK
    QAction *entry = window->top_toolbar->act_check_at_start;
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->isChecked()) << "on by default";
    // Triggering a checkable action toggles it as a menu click would. The setting has to be stored
    // at once: nothing is closed or saved before the next line reads it.
    entry->trigger();
    EXPECT_FALSE(update_check_at_start());

    ProjectState other;
    const auto second = make_window(other);
    EXPECT_FALSE(second->top_toolbar->act_check_at_start->isChecked());
    // Switching it back from the other window shows that the setting is stored in both directions.
    second->top_toolbar->act_check_at_start->trigger();
    EXPECT_TRUE(update_check_at_start());
#else
    // A build without the update check has no such menu entry, so the pointer is null.
    EXPECT_FALSE(window->top_toolbar->act_check_at_start);
#endif
}
