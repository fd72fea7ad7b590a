// The property panel in the real window: for every tool it offers only the rows that apply
// and fits beside the canvas without scrolling at the window's first size.
#include "window_support.h"

#include "app/translations.h"
#include "ui/sidebar.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>

using namespace orvane;
using namespace orvane::testing;

namespace {

QStringList shown_rows(const SidebarWidget &panel)
{
    QStringList rows;
    if (!panel.properties_group->isVisibleTo(&panel))
        return rows;
    for (const SidebarWidget::PanelRow &row : panel.panel_rows)
        if (row.widget->isVisibleTo(&panel))
            rows << row.label->text().chopped(1);
    return rows;
}

// What is wrong with the tool palette's grid: a row with a hole before the last row, an entry
// cut short, or a tool missing; empty when it is a regular two-column grid.
QStringList palette_faults(const SidebarWidget &panel)
{
    auto *grid = static_cast<QGridLayout *>(panel.tool_group->layout());
    std::vector<int> columns_used(size_t(grid->rowCount()), 0);
    QStringList faults;
    for (int i = 0; i < grid->count(); ++i) {
        int row = 0, column = 0, rows = 0, columns = 0;
        grid->getItemPosition(i, &row, &column, &rows, &columns);
        columns_used[size_t(row)] += columns;
        const auto *entry = qobject_cast<const QAbstractButton *>(grid->itemAt(i)->widget());
        if (entry && entry->width() < entry->sizeHint().width())
            faults << QStringLiteral("%1 is cut").arg(entry->text());
    }
    for (size_t row = 0; row + 1 < columns_used.size(); ++row)
        if (columns_used[row] != 2)
            faults
              << QStringLiteral("row %1 holds %2 of 2 columns").arg(row).arg(columns_used[row]);
    if (grid->count() != int(tool_entries().size()))
        faults << QStringLiteral("%1 entries").arg(grid->count());
    return faults;
}

} // namespace

TEST_F(ShownWindowTest, ToolPaletteIsARegularGridInGermanAndEnglish)
{
    QApplication::processEvents();
    EXPECT_EQ(palette_faults(*window->sidebar).join(QStringLiteral("; ")).toStdString(), "")
      << "German";

    // Always back to German, whatever fails.
    struct German
    {
        ~German() { install_translations(UiLanguage::German); }
    } german;
    ASSERT_TRUE(install_translations(UiLanguage::English));
    ProjectState english_state;
    MainWindow::Options options;
    options.start_update_timer = false;
    options.document_dialogs = std::make_unique<AnsweringDialogs>();
    MainWindow english(english_state, std::move(options));
    english.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&english));
    const ToolEntry *step = find_tool_entry(QStringLiteral("step"));
    ASSERT_EQ(english.sidebar->tool_button_group->button(step->id)->text().toStdString(),
              "Step numbers");
    EXPECT_EQ(palette_faults(*english.sidebar).join(QStringLiteral("; ")).toStdString(), "")
      << "English";
}

TEST_F(ShownWindowTest, EveryToolShowsOnlyItsRowsAndThePanelFitsWithoutScrolling)
{
    ASSERT_EQ(window->size(), QSize(1200, 800)) << "the window's first size";
    state.load_image_from_memory(QImage(400, 300, QImage::Format_RGB888), "Bild");
    SidebarWidget &panel = *window->sidebar;
    auto *scroll = panel.findChild<QScrollArea *>();
    ASSERT_TRUE(scroll);

    const QString stroke = QStringLiteral("Stärke,Farbe,Linienstil");
    const QString shape = stroke + QStringLiteral(",Füllung");
    const struct
    {
        const char *tool;
        QString rows;
    } cases[] = {
        { "text", "Texteingabe,Textgröße,Farbe,Hintergrund,Schriftart,Stil,Effekt" },
        { "arrow", stroke },
        { "line", stroke },
        { "rectangle", shape },
        { "circle", shape },
        { "dimension", "Texteingabe,Textgröße,Stärke,Farbe,Linienstil" },
        { "symbol", "Stärke,Farbe,Rotation" },
        { "step", "Texteingabe,Textgröße,Farbe" },
        { "crop", "" },
        // Callout records have no font, style or shadow.
        { "callout", "Texteingabe,Textgröße,Farbe,Hintergrund" },
        { "blur", "" },
        { "pen", stroke },
        { "highlighter", "Stärke,Farbe" },
        { "redaction", "Farbe" },
        { "magnifier", "Stärke,Farbe,Vergrößerung,Lupenform,Verbindung" },
        { "spotlight", "Farbe,Form,Wirkung,Deckkraft" },
        { "ellipse", shape },
        // Width and colour are the border's, offered once it is chosen.
        { "picture", "Effekt,Rahmen" },
        // Nothing to edit until something is selected.
        { "select", "" },
    };
    ASSERT_EQ(std::size(cases), tool_entries().size()) << "a case for every tool";
    // Backwards, so that every click is a change of tool.
    for (auto c = std::rbegin(cases); c != std::rend(cases); ++c) {
        SCOPED_TRACE(c->tool);
        const ToolEntry *entry = find_tool_entry(QString::fromLatin1(c->tool));
        ASSERT_TRUE(entry);
        QTest::mouseClick(panel.tool_button_group->button(entry->id), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_EQ(state.current_tool, c->tool);
        EXPECT_EQ(shown_rows(panel).join(','), c->rows);

        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "scrolls";
        EXPECT_LE(scroll->widget()->sizeHint().height(), scroll->viewport()->height());
        for (QWidget *group : scroll->widget()->findChildren<QGroupBox *>()) {
            if (!group->isVisibleTo(&panel))
                continue;
            const QRect inside(group->mapTo(scroll->viewport(), QPoint(0, 0)), group->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(inside))
              << qPrintable(group->property("title").toString());
        }
    }
}
