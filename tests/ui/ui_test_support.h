#pragma once
// Fixtures for the widget tests: a program directory with a tiny symbol catalog, and a panel
// wired to its state the way the main window wires it.

#include "qt_printers.h"

#include "model/project_state.h"
#include "ui/sidebar.h"

#include <QAbstractButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace orvane::test {

// A symbol picture whose recolourable parts use the placeholder colour.
QString tiny_svg();

// A program directory: icons/symbols.json with the given text (none when `catalog` is null)
// and icons/symbols/{id}.svg for every id of `svg_ids`.
class ProgramDir
{
public:
    ProgramDir(const char *catalog, const QStringList &svg_ids);
    QString path() const { return dir.path(); }
    void write_catalog(const QByteArray &text);

private:
    QTemporaryDir dir;
};

// The catalog used by most panel tests: three "free" entries and two in the second array,
// one of them without a category.
extern const char *const SAMPLE_CATALOG;

// Deletes the widgets whose deletion was deferred to the end of the current event.
void flush_deferred_deletes();

struct PanelTest : ::testing::Test
{
    ProjectState state;
    std::unique_ptr<ProgramDir> program;
    std::unique_ptr<SidebarWidget> panel;
    int notifications = 0;

    void SetUp() override;
    void TearDown() override;
    // Builds and shows the panel and registers a listener that re-reads it, as the window
    // does.
    void build_panel(const char *catalog = SAMPLE_CATALOG,
                     const QStringList &svg_ids = { QStringLiteral("check"),
                                                    QStringLiteral("cross"),
                                                    QStringLiteral("first_aid") });
    QAbstractButton *tool(int id) const;
    // Clicks the entry's indicator, as a user does; the entry's centre may lie beyond its label.
    void click_tool(int id);
    QStringList recent_tooltips() const;
};

} // namespace orvane::test
