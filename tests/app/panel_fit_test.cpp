// The property panel in the real window: for every tool it offers only the rows that apply
// and fits beside the canvas without scrolling at the window's first size.
#include "window_support.h"

#include "ui/sidebar.h"

#include <QAbstractButton>
#include <QButtonGroup>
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

} // namespace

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
