/*
 * Runs the symbol picker: a search box and a category list narrow a grid of symbol buttons, and
 * one click marks the symbol to accept. The constructor builds the widgets, reads the catalogue
 * into symbols and fills the category list. From then on, each change of search text or category
 * goes through filter_symbols, which discards the buttons, creates those that match and clears
 * selected_symbol_id. on_symbol_clicked sets that id and enables the select button, so the dialog
 * is accepted only while a shown symbol is chosen.
 */
#include "ui/dialogs.h"

#include "ui/symbol_icon.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariant>

#include <algorithm>

namespace orvane {

namespace {

// Used both to place the buttons and to compute the dialog's opening width, so the two stay in
// step.
constexpr int CATALOG_COLUMNS = 5;
const QSize SYMBOL_BUTTON_SIZE(96, 92);
// Only marked for translation here; the lookup happens in tr() at each use, when the translators
// are installed.
const char *const ALL_CATEGORIES = QT_TRANSLATE_NOOP("orvane::SymbolCatalogDialog", "Alle");
// The caption as given, independent of the mnemonic escaping of the shown text.
const char *const LABEL_PROPERTY = "symbol_label";

// The #GridWidget and #btn_select rules match object names given in setup_ui. The padding and
// border of QToolButton are repeated in CAPTION_INSET, so they have to change together.
const char *const DIALOG_STYLE = R"(
QDialog {
    background-color: #1e1e24;
    color: #e0e0e6;
}
QLabel {
    color: #e0e0e6;
    font-weight: bold;
}
QLineEdit, QListWidget {
    background-color: #2b2b36;
    color: #e0e0e6;
    border: 1px solid #3d3d4a;
    border-radius: 4px;
    padding: 6px;
}
QListWidget::item {
    padding: 4px;
    border-radius: 3px;
}
QListWidget::item:selected {
    background-color: #007acc;
    color: white;
}
QScrollArea {
    border: 1px solid #3d3d4a;
    background-color: #141419;
}
#GridWidget {
    background-color: #141419;
}
QToolButton {
    background-color: #2b2b36;
    color: #e0e0e6;
    border: 1px solid #3d3d4a;
    border-radius: 6px;
    font-size: 11px;
    padding: 8px;
}
QToolButton:hover {
    background-color: #3d3d4a;
    border: 1px solid #525266;
}
QToolButton:checked, QToolButton:pressed {
    background-color: #007acc;
    border: 1px solid #007acc;
}
QPushButton {
    background-color: #2b2b36;
    color: #e0e0e6;
    border: 1px solid #3d3d4a;
    border-radius: 4px;
    padding: 8px 16px;
    font-weight: bold;
}
QPushButton:hover {
    background-color: #3d3d4a;
}
QPushButton#btn_select {
    background-color: #007acc;
    color: white;
    border: 1px solid #007acc;
}
QPushButton#btn_select:disabled {
    background-color: #2b4a60;
    color: #9aa7b4;
    border: 1px solid #2b4a60;
}
)";

// Room for the caption: the button less the style's 8 px padding and 1 px border per side.
constexpr int CAPTION_INSET = 8 + 1;

// A label too wide for one line is broken at spaces into two, the first line as full as it
// fits; a single word too long stays whole and is elided by the button.
QString caption_for(const QString &label, const QFontMetrics &metrics, int room)
{
    if (metrics.horizontalAdvance(label) <= room)
        return label;
    const QStringList words = label.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString first;
    qsizetype used = 0;
    for (; used < words.size(); ++used) {
        const QString candidate =
          first.isEmpty() ? words[used] : first + QLatin1Char(' ') + words[used];
        // The first word is taken even when it is wider than the room; otherwise the first line
        // would be empty.
        if (!first.isEmpty() && metrics.horizontalAdvance(candidate) > room)
            break;
        first = candidate;
    }
    // No words are left for a second line, as with a single long word, so the label is returned
    // unbroken.
    if (used >= words.size())
        return label;
    // Everything left goes on the second line without being measured, so that line may still be
    // too wide.
    return first + QLatin1Char('\n') + words.mid(used).join(QLatin1Char(' '));
}

void discard_widgets(QLayout *layout)
{
    // Taken out and hidden now, deleted after the current event, which may be theirs.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, which does not own its widget; the item can go at
        // once while the widget waits.
        delete item;
    }
}

} // namespace

SymbolCatalogDialog::SymbolCatalogDialog(const QString &base_dir, QWidget *parent)
  : QDialog(parent)
  , base_dir(base_dir)
{
    setWindowTitle(QCoreApplication::translate("orvane::SymbolCatalogDialog", "Symbolbibliothek"));
    setMinimumSize(750, 500);
    setModal(true);
    // The order matters: load_symbols fills the list that the next two calls read, and both of
    // them need the widgets made here.
    setup_ui();
    load_symbols();
    populate_categories();
    filter_symbols();
}

void SymbolCatalogDialog::setup_ui()
{
    setStyleSheet(QString::fromLatin1(DIALOG_STYLE));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 15, 15, 15);
    layout->setSpacing(12);

    auto *top = new QHBoxLayout();
    auto *search_label = new QLabel(
      QCoreApplication::translate("orvane::SymbolCatalogDialog", "Symbol suchen:"), this);
    top->addWidget(search_label);
    search_entry = new QLineEdit(this);
    search_label->setBuddy(search_entry);
    search_entry->setPlaceholderText(
      QCoreApplication::translate("orvane::SymbolCatalogDialog", "Name oder ID eintippen..."));
    top->addWidget(search_entry, 1);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout();
    auto *left = new QVBoxLayout();
    auto *categories_label =
      new QLabel(QCoreApplication::translate("orvane::SymbolCatalogDialog", "Kategorien:"), this);
    left->addWidget(categories_label);
    cat_list = new QListWidget(this);
    categories_label->setBuddy(cat_list);
    cat_list->setFixedWidth(180);
    left->addWidget(cat_list);
    middle->addLayout(left);

    auto *right = new QVBoxLayout();
    right->addWidget(
      new QLabel(QCoreApplication::translate("orvane::SymbolCatalogDialog", "Symbole:"), this));
    scroll_area = new QScrollArea(this);
    scroll_area->setAccessibleName(
      QCoreApplication::translate("orvane::SymbolCatalogDialog", "Symbole"));
    scroll_area->setWidgetResizable(true);
    grid_widget = new QWidget();
    grid_widget->setObjectName(QStringLiteral("GridWidget"));
    grid_widget->setAttribute(Qt::WA_StyledBackground, true);
    grid_layout = new QGridLayout(grid_widget);
    grid_layout->setSpacing(10);
    // Keeps the buttons together at the top left when a filter leaves only a few; otherwise they
    // would spread over the whole area.
    grid_layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll_area->setWidget(grid_widget);
    right->addWidget(scroll_area);
    middle->addLayout(right, 1);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout();
    bottom->addStretch();
    btn_select = new QPushButton(
      QCoreApplication::translate("orvane::SymbolCatalogDialog", "Auswählen"), this);
    btn_select->setObjectName(QStringLiteral("btn_select"));
    // Disabled until a symbol is clicked. As it is also the default button, Return in the search
    // box does nothing before then.
    btn_select->setEnabled(false);
    btn_select->setDefault(true);
    btn_cancel = new QPushButton(
      QCoreApplication::translate("orvane::SymbolCatalogDialog", "Abbrechen"), this);
    // A button with auto-default would take over as the default when focused; this way Return
    // keeps meaning the select button.
    btn_cancel->setAutoDefault(false);
    bottom->addWidget(btn_select);
    bottom->addWidget(btn_cancel);
    layout->addLayout(bottom);

    // Open wide enough for the five columns and the vertical scroll bar beside the category
    // list; at the minimum width the grid does not fit and would scroll sideways.
    ensurePolished();
    // Read after polishing, since the style can change the sizes that go into the sum.
    const QMargins grid_margins = grid_layout->contentsMargins();
    // Five buttons of 96 and four gaps of 10 make 520 pixels, plus the grid's own margins.
    const int grid_width = CATALOG_COLUMNS * SYMBOL_BUTTON_SIZE.width() +
                           (CATALOG_COLUMNS - 1) * grid_layout->spacing() + grid_margins.left() +
                           grid_margins.right();
    const int scroll_width = grid_width + scroll_area->verticalScrollBar()->sizeHint().width() +
                             2 * scroll_area->frameWidth();
    const QMargins margins = layout->contentsMargins();
    const int width =
      margins.left() + cat_list->width() + middle->spacing() + scroll_width + margins.right();
    // The computed size can only enlarge the dialog beyond its minimum, never go below it.
    resize(std::max(minimumWidth(), width), std::max(minimumHeight(), sizeHint().height()));

    // Connected once all widgets exist, because filter_symbols uses the search box, the list, the
    // grid and the select button.
    connect(search_entry, &QLineEdit::textChanged, this, [this] { filter_symbols(); });
    connect(cat_list, &QListWidget::itemSelectionChanged, this, [this] { filter_symbols(); });
    connect(btn_select, &QPushButton::clicked, this, [this] { accept_selection(); });
    connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void SymbolCatalogDialog::load_symbols()
{
    SymbolCatalog catalog = read_symbol_catalog(base_dir);
    // Entries that come together with an error are still shown; the error is only logged and the
    // dialog opens anyway.
    for (SymbolEntry &entry : catalog.entries)
        symbols.push_back(std::move(entry));
    if (!catalog.error.isEmpty())
        qWarning().noquote() << QCoreApplication::translate(
                                  "orvane::SymbolCatalogDialog",
                                  "Fehler beim Laden der Symbole im Dialog: %1")
                                  .arg(catalog.error);
}

void SymbolCatalogDialog::populate_categories()
{
    cat_list->clear();
    const QString all = tr(ALL_CATEGORIES);
    // "Alle" comes first, then each category once, in the order in which the entries first name
    // it.
    QStringList categories{ all };
    for (const SymbolEntry &entry : symbols)
        if (!categories.contains(entry.category))
            categories.append(entry.category);
    cat_list->addItems(categories);
    // Selecting the row also fires itemSelectionChanged, so the grid is already filled from here.
    cat_list->setCurrentRow(0);
}

void SymbolCatalogDialog::filter_symbols()
{
    // The old buttons leave the layout before new ones are placed, so the cells can be counted
    // from 0 again.
    discard_widgets(grid_layout);

    const QListWidgetItem *current = cat_list->currentItem();
    const QString category = current ? current->text() : tr(ALL_CATEGORIES);
    // The list holds plain texts only, so the entry for all categories is recognised by its
    // translated text.
    const bool all = category == tr(ALL_CATEGORIES);
    const QString search = search_entry->text().trimmed().toLower();

    int position = 0;
    for (const SymbolEntry &entry : symbols) {
        if (!all && entry.category != category)
            continue;
        // Label and id are lowered like the search text, so case does not matter, and a match in
        // either is enough. An empty search lets everything through.
        if (!search.isEmpty() && !entry.label.toLower().contains(search) &&
            !entry.id.toLower().contains(search))
            continue;
        auto *button = new QToolButton(grid_widget);
        button->setCheckable(true);
        button->setFixedSize(SYMBOL_BUTTON_SIZE);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->ensurePolished(); // the caption is measured in the style sheet's font
        const QString caption = caption_for(
          entry.label, button->fontMetrics(), SYMBOL_BUTTON_SIZE.width() - 2 * CAPTION_INSET);
        // Qt reads a single & as the mark of a shortcut letter, so it is doubled. This happens
        // after the caption is measured, so the second & does not count towards its width.
        button->setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setProperty(LABEL_PROPERTY, entry.label);
        button->setToolTip(entry.label);
        button->setIconSize(QSize(40, 40));
        button->setCursor(Qt::PointingHandCursor);
        const QIcon icon = symbol_icon(symbol_svg_path(base_dir, entry.id), QSize(40, 40));
        // A symbol without a usable icon keeps its button, with the caption alone.
        if (!icon.isNull())
            button->setIcon(icon);
        // position counts only the entries that passed the filter, so the grid has no gaps:
        // position 7 is row 1, column 2.
        grid_layout->addWidget(button, position / CATALOG_COLUMNS, position % CATALOG_COLUMNS);
        // The lambda holds its own copy of the entry, so it does not depend on where symbols keeps
        // it.
        connect(button, &QToolButton::clicked, this, [this, entry] { on_symbol_clicked(entry); });
        ++position;
    }

    // The new buttons all start unchecked, so an earlier choice is dropped even if its symbol is
    // still shown.
    btn_select->setEnabled(false);
    selected_symbol_id.reset();
}

void SymbolCatalogDialog::on_symbol_clicked(const SymbolEntry &entry)
{
    // The buttons belong to no exclusive group, so the others are unchecked here. setChecked emits
    // toggled but not clicked, so this does not call itself again.
    for (int i = 0; i < grid_layout->count(); ++i) {
        auto *button = qobject_cast<QToolButton *>(grid_layout->itemAt(i)->widget());
        if (button && button->property(LABEL_PROPERTY).toString() != entry.label)
            button->setChecked(false);
    }
    selected_symbol_id = entry.id;
    btn_select->setEnabled(true);
}

void SymbolCatalogDialog::accept_selection()
{
    // Without a choice the dialog stays open. After accept() the id remains set, as nothing here
    // resets it.
    if (!selected_symbol_id)
        return;
    accept();
}

} // namespace orvane
