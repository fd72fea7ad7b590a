/*
 * Sets up the surroundings of the widget tests: ProgramDir fills a temporary directory with a
 * catalog and pictures, and PanelTest runs a SidebarWidget on it. A test calls build_panel before
 * tool, click_tool or recent_tooltips, since these dereference panel without a check. Changes of
 * state reach the panel through the listener registered there, which also counts them in
 * notifications.
 */
#include "ui_test_support.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QTest>

namespace orvane::test {

const char *const SAMPLE_CATALOG = R"({
  "free": [
    {"id": "check", "label": "Häkchen", "category": "Allgemein"},
    {"id": "cross", "label": "Kreuz", "category": "Allgemein"},
    {"id": "first_aid", "label": "Erste Hilfe", "category": "Sicherheit"}
  ],
  "extended": [
    {"id": "warning", "label": "Warnung", "category": "Hinweise"},
    {"id": "exit_door", "label": "Notausgang"}
  ]
})";

QString tiny_svg()
{
    return QStringLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
      "viewBox=\"0 0 64 64\"><circle cx=\"32\" cy=\"32\" r=\"28\" fill=\"#e0e0e6\"/></svg>");
}

ProgramDir::ProgramDir(const char *catalog, const QStringList &svg_ids)
{
    QDir(dir.path()).mkpath(QStringLiteral("icons/symbols"));
    if (catalog)
        write_catalog(QByteArray(catalog));
    for (const QString &id : svg_ids) {
        QFile f(dir.path() + QStringLiteral("/icons/symbols/") + id + QStringLiteral(".svg"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(tiny_svg().toUtf8());
    }
}

void ProgramDir::write_catalog(const QByteArray &text)
{
    QFile f(dir.path() + QStringLiteral("/icons/symbols.json"));
    // On failure ASSERT_TRUE returns a void expression, which a constructor may not do; the
    // constructor above therefore uses EXPECT_TRUE.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

void flush_deferred_deletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void PanelTest::SetUp() {}

void PanelTest::TearDown()
{
    // reset() empties the pointer before the widget is destroyed, so a late notification finds
    // panel null in the listener and skips it.
    panel.reset();
    flush_deferred_deletes();
}

void PanelTest::build_panel(const char *catalog, const QStringList &svg_ids)
{
    program = std::make_unique<ProgramDir>(catalog, svg_ids);
    panel = std::make_unique<SidebarWidget>(state, nullptr, program->path());
    QObject::connect(panel.get(), &SidebarWidget::deselect_all_requested, panel.get(), [this] {
        state.select_object(nullptr);
    });
    panel->resize(280, 1400);
    panel->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    // A second build_panel in the same test would add a second listener, and each change would
    // then count twice.
    state.register_listener([this] {
        ++notifications;
        if (panel)
            panel->on_state_changed();
    });
}

QAbstractButton *PanelTest::tool(int id) const
{
    return panel->tool_button_group->button(id);
}

void PanelTest::click_tool(int id)
{
    QAbstractButton *b = tool(id);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

QStringList PanelTest::recent_tooltips() const
{
    QStringList tips;
    // Each item must hold a widget, since widget() is null for spacers and nested layouts.
    for (int i = 0; i < panel->fav_grid_layout->count(); ++i)
        tips << panel->fav_grid_layout->itemAt(i)->widget()->toolTip();
    return tips;
}

} // namespace orvane::test
