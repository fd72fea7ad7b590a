/*
 * Checks that the toolbar turns clicks into request signals and keeps its commands reachable at
 * different widths. The fixture builds the bar over a fresh project state, and signal spies stand
 * in for whoever would carry out the requests. Commands that do not fit fold into an overflow
 * menu, which is filled when it is about to show, so the tests emit that signal before reading it.
 * Some expectations depend on whether the build includes the update check.
 */
#include "qt_printers.h"

#include "model/project_state.h"
#include "ui/product.h"
#include "ui/toolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace orvane;

namespace {

struct ToolbarTest : ::testing::Test
{
    // Declared before the bar, which is constructed with it: members are built in this order and
    // destroyed in reverse, so the state outlives the bar.
    ProjectState state;
    ToolbarWidget bar{ state };
};

} // namespace

TEST_F(ToolbarTest, LayoutHoldsTitleNineButtonsStretchOverflowAndMenu)
{
    EXPECT_EQ(bar.objectName(), "top_toolbar");
    // Equal minimum and maximum fix the height; only the width can vary.
    EXPECT_EQ(bar.minimumHeight(), 46);
    EXPECT_EQ(bar.maximumHeight(), 46);
    auto *layout = qobject_cast<QHBoxLayout *>(bar.layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->spacing(), 8);
    EXPECT_EQ(layout->contentsMargins(), QMargins(10, 5, 10, 5));

    // Title, nine buttons, stretch, overflow button and menu button: 1 + 9 + 1 + 1 + 1 = 13.
    ASSERT_EQ(layout->count(), 13);
    auto *title = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Orvane");

    // Runs parallel to the texts below. Position i stands at layout index i + 1, because the title
    // takes index 0.
    const QPushButton *expected[] = { bar.btn_open,     bar.btn_capture,    bar.btn_save,
                                      bar.btn_save_pdf, bar.btn_copy_image, bar.btn_rotate,
                                      bar.btn_undo,     bar.btn_redo,       bar.btn_delete };
    const QString texts[] = {
        QStringLiteral("📂 Bild öffnen"),       QStringLiteral("📷 Aufnehmen"),
        QStringLiteral("💾 Speichern unter"),   QStringLiteral("🖨\uFE0F PDF speichern"),
        QStringLiteral("📋 Bild kopieren"),     QStringLiteral("🔄 Bild drehen"),
        QStringLiteral("↩\uFE0F Rückgängig"),  QStringLiteral("↪\uFE0F Wiederholen"),
        QStringLiteral("🗑\uFE0F Löschen"),
    };
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(layout->itemAt(i + 1)->widget(), expected[i]) << i;
        EXPECT_EQ(expected[i]->text(), texts[i]) << i;
        EXPECT_TRUE(expected[i]->isEnabled()) << "buttons are clickable without an image";
    }
    // The variation selector sits right behind the pictograph.
    EXPECT_EQ(bar.btn_save_pdf->text().at(2), QChar(0xFE0F));
    EXPECT_EQ(bar.btn_undo->text().at(1), QChar(0xFE0F));
    EXPECT_EQ(bar.btn_delete->text().at(2), QChar(0xFE0F));

    EXPECT_TRUE(layout->itemAt(10)->spacerItem()) << "stretch pushes the menu to the right";
    EXPECT_EQ(layout->itemAt(11)->widget(), bar.btn_overflow);
    EXPECT_EQ(layout->itemAt(12)->widget(), bar.btn_menu);
    EXPECT_EQ(bar.btn_menu->text(), "•••");
    EXPECT_EQ(bar.btn_menu->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(bar.btn_menu->menu(), bar.menu);
}

TEST_F(ToolbarTest, EachButtonAndMenuEntryRequestsExactlyItsOperation)
{
    // Separators are left out, so the indices below count only real entries.
    QList<QAction *> entries;
    for (QAction *action : bar.menu->actions()) {
        if (!action->isSeparator())
            entries << action;
    }
#if !ORVANE_UPDATE_CHECK
    // Leaves the test at once, so the count of four below applies only to builds that have the
    // update entries.
    GTEST_SKIP() << "built without the update check";
#endif
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[3], bar.act_check_at_start);
    EXPECT_EQ(entries[3]->text(), "Beim Start nach Updates suchen");
    EXPECT_TRUE(entries[3]->isCheckable());
    EXPECT_EQ(entries[0]->text(), "Über Orvane");
    EXPECT_EQ(entries[1]->text(), "Auf Updates prüfen...");
    EXPECT_EQ(entries[2]->text(), "Support: " + support_email());
    EXPECT_FALSE(support_email().isEmpty());

    using Signal = void (ToolbarWidget::*)();
    // Must stay in step with the triggers below: trigger i is expected to send signal i.
    const Signal signals_in_order[] = {
        &ToolbarWidget::open_image_requested,   &ToolbarWidget::save_image_requested,
        &ToolbarWidget::save_pdf_requested,     &ToolbarWidget::copy_image_to_clipboard_requested,
        &ToolbarWidget::rotate_image_requested, &ToolbarWidget::undo_requested,
        &ToolbarWidget::redo_requested,         &ToolbarWidget::delete_selected_requested,
        &ToolbarWidget::show_about_requested,   &ToolbarWidget::check_updates_manually_requested,
        &ToolbarWidget::open_contact_requested,
    };
    // Held by pointer because a spy is a QObject and cannot be copied into the vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (Signal s : signals_in_order)
        spies.push_back(std::make_unique<QSignalSpy>(&bar, s));

    const std::vector<std::function<void()>> triggers = {
        [&] { QTest::mouseClick(bar.btn_open, Qt::LeftButton); },
        [&] { QTest::mouseClick(bar.btn_save, Qt::LeftButton); },
        [&] { QTest::mouseClick(bar.btn_save_pdf, Qt::LeftButton); },
        [&] { QTest::mouseClick(bar.btn_copy_image, Qt::LeftButton); },
        [&] { QTest::mouseClick(bar.btn_rotate, Qt::LeftButton); },
        [&] { QTest::mouseClick(bar.btn_undo, Qt::LeftButton); },
        [&] { QTest::mouseClick(bar.btn_redo, Qt::LeftButton); },
        [&] { QTest::mouseClick(bar.btn_delete, Qt::LeftButton); },
        [&] { entries[0]->trigger(); },
        [&] { entries[1]->trigger(); },
        [&] { entries[2]->trigger(); },
    };
    for (size_t i = 0; i < triggers.size(); ++i) {
        triggers[i]();
        // Counts add up over the loop: after trigger 2, spies 0 to 2 stand at 1 and the rest at 0.
        // This catches a missing signal, one sent twice and one sent by the wrong button.
        for (size_t j = 0; j < spies.size(); ++j)
            EXPECT_EQ(spies[j]->count(), j <= i ? 1 : 0) << "after trigger " << i;
    }
}

TEST_F(ToolbarTest, MenuOpensOnFirstClickAndClosesAfterChoosing)
{
    bar.resize(900, 46);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy about(&bar, &ToolbarWidget::show_about_requested);
    bool was_open = false;
    // Queued before the click, because the click opens the menu and returns only when it closes.
    // The timer runs while the menu is open and picks the first entry, which closes it.
    QTimer::singleShot(0, &bar, [&] {
        was_open = bar.menu->isVisible();
        QAction *entry = bar.menu->actions().at(0);
        // The entry is not a widget, so the click goes to the menu at the middle of the entry's
        // area.
        QTest::mouseClick(bar.menu, Qt::LeftButton, {}, bar.menu->actionGeometry(entry).center());
    });
    QTest::mouseClick(bar.btn_menu, Qt::LeftButton);
    EXPECT_TRUE(was_open);
    EXPECT_EQ(about.count(), 1);
    EXPECT_FALSE(bar.menu->isVisible());
}

TEST_F(ToolbarTest, NarrowBarFoldsTrailingButtonsIntoOverflowMenu)
{
    // Wide enough for all commands, so the overflow button has no reason to show.
    bar.resize(1400, 46);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    for (QPushButton *button : bar.command_buttons())
        EXPECT_FALSE(button->isHidden()) << qPrintable(button->text());
    EXPECT_TRUE(bar.btn_overflow->isHidden());

    // The bar must report a small minimum although its nine buttons need more, or a window could
    // not shrink far enough for folding to start.
    EXPECT_LE(bar.minimumSizeHint().width(), 400);
    bar.resize(700, 46);
    // Lets pending layout work finish before the hidden states are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(bar.btn_overflow->isHidden());
    for (QPushButton *kept : { bar.btn_undo, bar.btn_redo, bar.btn_delete })
        EXPECT_FALSE(kept->isHidden()) << "every edit's commands stay on the bar";
    EXPECT_TRUE(bar.btn_rotate->isHidden()) << "the least used folds first";

    bar.btn_undo->setEnabled(false);
    // Fills the menu without opening it, as an open popup would wait for the user.
    emit bar.overflow_menu->aboutToShow();
    QStringList on_bar, in_menu;
    for (QPushButton *button : bar.command_buttons()) {
        if (button->isHidden())
            continue;
        on_bar << button->text();
        // Everything visible lies inside the bar: nothing is cut off.
        EXPECT_LE(button->geometry().right(), bar.btn_overflow->geometry().left());
    }
    for (QAction *action : bar.overflow_menu->actions())
        in_menu << action->text();
    EXPECT_EQ(on_bar.size() + in_menu.size(), 9);
    // The two tests must differ, so each command is in exactly one place. The sum of nine alone
    // would not notice one command listed twice and another lost.
    for (QPushButton *button : bar.command_buttons())
        EXPECT_TRUE(on_bar.contains(button->text()) != in_menu.contains(button->text()))
          << qPrintable(button->text());

    QSignalSpy rotated(&bar, &ToolbarWidget::rotate_image_requested);
    // Disabled before the menu is filled again, because an entry takes over its button's state at
    // that moment.
    bar.btn_save_pdf->setEnabled(false);
    bar.resize(600, 46);
    QCoreApplication::processEvents();
    // The second fill must replace the first. Leftover entries would trigger rotation more than
    // once below, and the count of 1 would fail.
    emit bar.overflow_menu->aboutToShow();
    for (QAction *action : bar.overflow_menu->actions()) {
        if (action->text() == bar.btn_rotate->text())
            action->trigger();
        // Applies only if the PDF button has folded at this width.
        if (action->text() == bar.btn_save_pdf->text()) {
            EXPECT_FALSE(action->isEnabled()) << "a disabled button gives a disabled entry";
        }
    }
    EXPECT_EQ(rotated.count(), 1);
}

TEST_F(ToolbarTest, TooltipsNameShortcutsAndButtonsHaveAccessibleNames)
{
    // Native text follows the platform's way of writing shortcuts, so the expected string is built
    // at run time and not spelled out.
    EXPECT_TRUE(bar.btn_open->toolTip().contains(
      QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText)));
    EXPECT_TRUE(bar.btn_redo->toolTip().contains(
      QKeySequence(Qt::CTRL | Qt::Key_Y).toString(QKeySequence::NativeText)));
    for (QPushButton *button : bar.command_buttons()) {
        EXPECT_FALSE(button->toolTip().isEmpty()) << qPrintable(button->text());
        // The captions start with pictographs, which a screen reader may read aloud, so each
        // button needs a name of its own.
        EXPECT_FALSE(button->accessibleName().isEmpty()) << qPrintable(button->text());
    }
    EXPECT_FALSE(bar.btn_menu->accessibleName().isEmpty());
    EXPECT_FALSE(bar.btn_overflow->accessibleName().isEmpty());
}

TEST_F(ToolbarTest, StartUpCheckSettingTogglesInTheMenu)
{
#if ORVANE_UPDATE_CHECK
    ASSERT_TRUE(bar.act_check_at_start);
    QSignalSpy toggled(&bar, &ToolbarWidget::check_at_start_toggled);
    // Triggering flips the check mark. The signal then carries false, so the setting was on to
    // begin with.
    bar.act_check_at_start->trigger();
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_FALSE(toggled.at(0).at(0).toBool());
#else
    // Without the update check the action is never created, so the pointer is null and the menu
    // must not mention updates at all.
    EXPECT_FALSE(bar.act_check_at_start);
    for (QAction *action : bar.menu->actions())
        EXPECT_FALSE(action->text().contains(QStringLiteral("Update")));
#endif
}
