// The "Symbole" group of the panel: the recent-symbol grid, picking a symbol and the catalog.
#include "ui/sidebar.h"

#include "model/project_state.h"
#include "ui/dialogs.h"
#include "ui/symbol_catalog.h"
#include "ui/symbol_icon.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {
constexpr int RECENT_SYMBOL_LIMIT = 6;
constexpr int RECENT_GRID_COLUMNS = 3;
constexpr int SYMBOL_TOOL_ID = 6;
} // namespace

QWidget *SidebarWidget::build_symbol_group()
{
    symbol_group = new QGroupBox(QCoreApplication::translate("orvane::SidebarWidget", "Symbole"));
    auto *layout = new QVBoxLayout(symbol_group);
    layout->setContentsMargins(8, 12, 8, 8);

    fav_grid_widget = new QWidget(symbol_group);
    fav_grid_layout = new QGridLayout(fav_grid_widget);
    fav_grid_layout->setSpacing(6);
    fav_grid_layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fav_grid_widget);

    btn_open_catalog = new QPushButton(
      QCoreApplication::translate("orvane::SidebarWidget", "🔍 Symbolbibliothek..."), symbol_group);
    btn_open_catalog->setStyleSheet(
      QStringLiteral("QPushButton { background-color: #007acc; color: white; font-weight: bold;"
                     " margin-top: 5px; }"));
    layout->addWidget(btn_open_catalog);
    connect(btn_open_catalog, &QPushButton::clicked, this, [this] { open_symbol_catalog(); });
    return symbol_group;
}

void SidebarWidget::update_symbol_buttons_ui()
{
    // Runs after every notification: the buttons (icons drawn from SVG files, labels read
    // from the catalogue) are remade only when what they show has changed.
    const QStringList shown =
      recent_symbols + QStringList{ state.current_symbol_name, program_dir };
    if (shown == shown_symbol_grid_)
        return;
    rebuild_sidebar_symbol_grid();
}

void SidebarWidget::rebuild_sidebar_symbol_grid()
{
    // The rebuild may run inside the click handler of one of these buttons: take them out
    // and hide them now, delete them once the current event is done.
    while (QLayoutItem *item = fav_grid_layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->disconnect(this);
            w->deleteLater();
        }
        delete item;
    }

    shown_symbol_grid_ = recent_symbols + QStringList{ state.current_symbol_name, program_dir };
    const QHash<QString, QString> labels = read_symbol_labels(program_dir);
    for (int i = 0; i < recent_symbols.size(); ++i) {
        const QString id = recent_symbols.at(i);
        auto *button = new QPushButton(fav_grid_widget);
        button->setCheckable(true);
        button->setFixedSize(65, 65);
        button->setCursor(Qt::PointingHandCursor);
        // Like the panel's other buttons, a click leaves the keyboard with the canvas.
        button->setFocusPolicy(Qt::TabFocus);
        const QIcon icon = symbol_icon(symbol_svg_path(program_dir, id), QSize(32, 32));
        if (!icon.isNull()) {
            button->setIcon(icon);
            button->setIconSize(QSize(32, 32));
        }
        button->setToolTip(labels.contains(id) ? labels.value(id) : label_from_id(id));
        button->setAccessibleName(button->toolTip());
        const bool current = id == state.current_symbol_name;
        button->setChecked(current);
        if (current)
            button->setStyleSheet(
              QStringLiteral("border: 2px solid #007acc; background-color: #2b2b36;"));
        fav_grid_layout->addWidget(button, i / RECENT_GRID_COLUMNS, i % RECENT_GRID_COLUMNS);
        connect(button, &QPushButton::clicked, this, [this, id] { select_symbol(id); });
    }
}

void SidebarWidget::select_symbol(const QString &id)
{
    recent_symbols.removeOne(id);
    recent_symbols.prepend(id);
    while (recent_symbols.size() > RECENT_SYMBOL_LIMIT)
        recent_symbols.removeLast();

    state.current_symbol_name = id;
    state.current_tool = QStringLiteral("symbol");
    QAbstractButton *entry = tool_button_group->button(SYMBOL_TOOL_ID);
    if (!entry->isChecked())
        entry->setChecked(true); // runs the tool handler: selection cleared, listeners run

    state.notify_listeners();
}

void SidebarWidget::open_symbol_catalog()
{
    SymbolCatalogDialog dialog(program_dir, window());
    if (dialog.exec() == QDialog::Accepted && dialog.selected_symbol_id) {
        select_symbol(*dialog.selected_symbol_id);
        rebuild_sidebar_symbol_grid();
    }
}

} // namespace orvane
