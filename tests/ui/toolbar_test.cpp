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
    ProjectState state;
    ToolbarWidget bar{ state };
};

} // namespace

TEST_F(ToolbarTest, LayoutHoldsTitleSevenButtonsStretchAndMenu)
{
    EXPECT_EQ(bar.objectName(), "top_toolbar");
    EXPECT_EQ(bar.minimumHeight(), 46);
    EXPECT_EQ(bar.maximumHeight(), 46);
    auto *layout = qobject_cast<QHBoxLayout *>(bar.layout());
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->spacing(), 8);
    EXPECT_EQ(layout->contentsMargins(), QMargins(10, 5, 10, 5));

    ASSERT_EQ(layout->count(), 10);
    auto *title = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), "Orvane");

    const QPushButton *expected[] = { bar.btn_open,       bar.btn_save,   bar.btn_save_pdf,
                                      bar.btn_copy_image, bar.btn_rotate, bar.btn_undo,
                                      bar.btn_delete };
    const QString texts[] = {
        QStringLiteral("📂 Bild öffnen"),
        QStringLiteral("💾 Speichern unter"),
        QStringLiteral("🖨\uFE0F PDF speichern"),
        QStringLiteral("📋 Bild kopieren"),
        QStringLiteral("🔄 Bild drehen"),
        QStringLiteral("↩\uFE0F Rückgängig"),
        QStringLiteral("🗑\uFE0F Löschen"),
    };
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(layout->itemAt(i + 1)->widget(), expected[i]) << i;
        EXPECT_EQ(expected[i]->text(), texts[i]) << i;
        EXPECT_TRUE(expected[i]->isEnabled()) << "buttons are clickable without an image";
    }
    // The variation selector sits right behind the pictograph.
    EXPECT_EQ(bar.btn_save_pdf->text().at(2), QChar(0xFE0F));
    EXPECT_EQ(bar.btn_undo->text().at(1), QChar(0xFE0F));
    EXPECT_EQ(bar.btn_delete->text().at(2), QChar(0xFE0F));

    EXPECT_TRUE(layout->itemAt(8)->spacerItem()) << "stretch pushes the menu to the right";
    EXPECT_EQ(layout->itemAt(9)->widget(), bar.btn_menu);
    EXPECT_EQ(bar.btn_menu->text(), "•••");
    EXPECT_EQ(bar.btn_menu->popupMode(), QToolButton::InstantPopup);
    EXPECT_EQ(bar.btn_menu->menu(), bar.menu);
}

TEST_F(ToolbarTest, EachButtonAndMenuEntryRequestsExactlyItsOperation)
{
    const QList<QAction *> entries = bar.menu->actions();
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0]->text(), "Über Orvane");
    EXPECT_EQ(entries[1]->text(), "Auf Updates prüfen...");
    EXPECT_EQ(entries[2]->text(), "Support: " + support_email());
    EXPECT_FALSE(support_email().isEmpty());

    using Signal = void (ToolbarWidget::*)();
    const Signal signals_in_order[] = {
        &ToolbarWidget::open_image_requested,
        &ToolbarWidget::save_image_requested,
        &ToolbarWidget::save_pdf_requested,
        &ToolbarWidget::copy_image_to_clipboard_requested,
        &ToolbarWidget::rotate_image_requested,
        &ToolbarWidget::undo_requested,
        &ToolbarWidget::delete_selected_requested,
        &ToolbarWidget::show_about_requested,
        &ToolbarWidget::check_updates_manually_requested,
        &ToolbarWidget::open_contact_requested,
    };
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
        [&] { QTest::mouseClick(bar.btn_delete, Qt::LeftButton); },
        [&] { entries[0]->trigger(); },
        [&] { entries[1]->trigger(); },
        [&] { entries[2]->trigger(); },
    };
    for (size_t i = 0; i < triggers.size(); ++i) {
        triggers[i]();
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
    QTimer::singleShot(0, &bar, [&] {
        was_open = bar.menu->isVisible();
        QAction *entry = bar.menu->actions().at(0);
        QTest::mouseClick(bar.menu, Qt::LeftButton, {}, bar.menu->actionGeometry(entry).center());
    });
    QTest::mouseClick(bar.btn_menu, Qt::LeftButton);
    EXPECT_TRUE(was_open);
    EXPECT_EQ(about.count(), 1);
    EXPECT_FALSE(bar.menu->isVisible());
}
