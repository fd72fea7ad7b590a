/*
 * Checks how a symbol catalog is read from JSON and how two views use it: the panel's grid of
 * recent symbols and the modal catalog dialog. The plain tests write a catalog through ProgramDir
 * and hand its path to the reader or the dialog, while the PanelTest cases build a panel over a
 * shared state and watch it react to notifications. The small helpers flatten widgets into string
 * lists, so one comparison covers both content and order. Grid buttons are replaced rather than
 * changed and die through deferred deletion, so tests flush those deletes before they count or
 * look up buttons again.
 */
#include "ui/dialogs.h"
#include "ui/symbol_catalog.h"
#include "ui/symbol_texts.h"
#include "ui_test_support.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace orvane;
using orvane::test::PanelTest;
using orvane::test::ProgramDir;
using orvane::test::SAMPLE_CATALOG;

namespace {

// Keeps catalog order and duplicates, so comparing the result with a list also checks the order of
// reading.
QStringList ids_of(const std::vector<SymbolEntry> &entries)
{
    QStringList ids;
    for (const SymbolEntry &e : entries)
        ids << e.id;
    return ids;
}

// Follows layout order, so index i is the i-th symbol on show. The pointers are borrowed from the
// dialog, and a grid item that is not a tool button would come back as nullptr.
std::vector<QToolButton *> dialog_buttons(const SymbolCatalogDialog &d)
{
    std::vector<QToolButton *> buttons;
    for (int i = 0; i < d.grid_layout->count(); ++i)
        buttons.push_back(qobject_cast<QToolButton *>(d.grid_layout->itemAt(i)->widget()));
    return buttons;
}

// These are the texts as drawn, not the catalog labels: a long label contains a line break and an
// ampersand is doubled. Compare tool tips where the plain label matters.
QStringList captions(const SymbolCatalogDialog &d)
{
    QStringList texts;
    for (QToolButton *b : dialog_buttons(d))
        texts << b->text();
    return texts;
}

// Row order is kept because tests select a category by its row number.
QStringList categories(const SymbolCatalogDialog &d)
{
    QStringList names;
    for (int i = 0; i < d.cat_list->count(); ++i)
        names << d.cat_list->item(i)->text();
    return names;
}

// Collects the console warnings written while it lives.
struct WarningCapture
{
    // Static because the message handler is a plain function pointer, so its lambda can capture
    // nothing and cannot reach an instance. Captures alive at the same time would therefore share
    // this list.
    static inline QStringList lines;
    QtMessageHandler previous;
    WarningCapture()
    {
        // Drops what an earlier capture left behind, since the list outlives each instance.
        lines.clear();
        // Installing returns the handler that was active, which the destructor puts back. Until
        // then messages are not passed on: warnings go to the list and other types are dropped.
        previous = qInstallMessageHandler(
          [](QtMsgType type, const QMessageLogContext &, const QString &msg) {
              if (type == QtWarningMsg)
                  lines << msg;
          });
    }
    ~WarningCapture() { qInstallMessageHandler(previous); }
};

} // namespace

// Reading stops at the first bad entry but keeps what came before it. In "entry without label", b
// has no label, so only a survives: c behind it and d in the second array are both lost.
TEST(SymbolCatalogReader, ReadsBothArraysInOrderUntilTheFirstFailure)
{
    const struct
    {
        const char *name;
        const char *json; // nullptr: no catalog file
        QStringList ids;
        // Whether an error text is expected; its wording is not compared.
        bool error;
    } cases[] = {
        { "missing file", nullptr, {}, false },
        { "both arrays",
          SAMPLE_CATALOG,
          { "check", "cross", "first_aid", "warning", "exit_door" },
          false },
        { "only the second array", R"({"extended": [{"id": "a", "label": "A"}]})", { "a" }, false },
        { "no arrays", R"({"other": 1})", {}, false },
        { "not JSON", "{\"free\": [", {}, true },
        { "not an object", R"([{"id": "a", "label": "A"}])", {}, true },
        { "entry without label",
          R"({"free": [{"id": "a", "label": "A"}, {"id": "b"}, {"id": "c", "label": "C"}],
             "extended": [{"id": "d", "label": "D"}]})",
          { "a" },
          true },
        { "failure in second array",
          R"({"free": [{"id": "a", "label": "A"}], "extended": ["b", {"id": "c", "label": "C"}]})",
          { "a" },
          true },
        { "array member not a list", R"({"free": {"id": "a", "label": "A"}})", {}, true },
        { "id leaving the symbols folder",
          R"({"free": [{"id": "a", "label": "A"}, {"id": "../../x", "label": "X"}]})",
          { "a" },
          true },
        { "id with a separator", R"({"free": [{"id": "sub/a", "label": "A"}]})", {}, true },
    };
    // Each case gets its own directory, so no catalog from the case before can be picked up.
    for (const auto &c : cases) {
        ProgramDir dir(c.json, {});
        const SymbolCatalog catalog = read_symbol_catalog(dir.path());
        EXPECT_EQ(ids_of(catalog.entries), c.ids) << c.name;
        // A missing file counts as an empty catalog without an error, the same result as an object
        // with neither array.
        EXPECT_EQ(!catalog.error.isEmpty(), c.error) << c.name;
    }

    ProgramDir dir(SAMPLE_CATALOG, {});
    const SymbolCatalog catalog = read_symbol_catalog(dir.path());
    // Must stop the test on failure, because the lines below index up to entry 4.
    ASSERT_EQ(catalog.entries.size(), 5u);
    EXPECT_EQ(catalog.entries[2].label, "Erste Hilfe");
    EXPECT_EQ(catalog.entries[2].category, "Sicherheit");
    EXPECT_EQ(catalog.entries[4].category, "Allgemein") << "the default category";
}

TEST(SymbolCatalogReader, LaterDuplicateLabelWinsAndIdsMakeFallbackLabels)
{
    ProgramDir dir(R"({"free": [{"id": "a", "label": "Erst"}],
                       "extended": [{"id": "a", "label": "Später"}]})",
                   {});
    // The id a occurs in both arrays. The second is read after the first, so its label replaces
    // "Erst" in the map.
    EXPECT_EQ(read_symbol_labels(dir.path()).value("a"), "Später");

    // Underscores become spaces, the first letter is upper case and the rest lower case:
    // "first_aid" gives "First aid" and "CHECK" gives "Check". An empty id must stay empty rather
    // than fail on its first letter.
    const struct
    {
        const char *id, *label;
    } cases[] = { { "first_aid", "First aid" },
                  { "CHECK", "Check" },
                  { "x", "X" },
                  { "", "" },
                  { "assembly_point_2", "Assembly point 2" } };
    for (const auto &c : cases)
        EXPECT_EQ(label_from_id(QString::fromLatin1(c.id)), c.label) << c.id;
}

TEST(SymbolCatalogReader, ShippedCatalogIsReadWhole)
{
    // The macro has to expand to a string literal, as QStringLiteral accepts nothing else.
    const QString dir = QStringLiteral(ORVANE_TEST_RESOURCES);
    const SymbolCatalog catalog = read_symbol_catalog(dir);
    EXPECT_TRUE(catalog.error.isEmpty()) << catalog.error.toStdString();
    const QStringList ids = ids_of(catalog.entries);
    // Only asks that these ids are present, so the catalog can grow without touching the test.
    // They are the six ids the panel starts with in its recent list.
    for (const char *id :
         { "check", "cross", "exclamation", "first_aid", "assembly_point", "construction" })
        EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << id;
    SymbolCatalogDialog dialog(dir);
    const auto buttons = dialog_buttons(dialog);
    // With no filter set there is one button per entry; the icon check below then covers the whole
    // catalog and catches an entry added without a usable picture.
    ASSERT_EQ(buttons.size(), catalog.entries.size());
    for (QToolButton *b : buttons)
        EXPECT_FALSE(b->icon().isNull()) << b->toolTip().toStdString();
    // The catalog is data: a label or category missing from the marked texts would stay
    // German in every other language.
    for (const SymbolEntry &e : catalog.entries) {
        EXPECT_TRUE(is_listed_symbol_text(e.label)) << e.label.toStdString();
        EXPECT_TRUE(is_listed_symbol_text(e.category)) << e.category.toStdString();
    }
}

TEST_F(PanelTest, RecentGridShowsSixSymbolsInThreeColumns)
{
    // Set before the panel is built, so the mark has to be right from the first fill and not only
    // after a notification.
    state.current_symbol_name = QStringLiteral("cross");
    build_panel();
    EXPECT_EQ(
      panel->recent_symbols,
      QStringList(
        { "check", "cross", "exclamation", "first_aid", "assembly_point", "construction" }));
    ASSERT_EQ(panel->fav_grid_layout->count(), 6);
    // Exclamation, assembly_point and construction are not in the sample catalog, so their tool
    // tips are made from the ids, while the other three use catalog labels.
    EXPECT_EQ(
      recent_tooltips(),
      QStringList(
        { "Häkchen", "Kreuz", "Exclamation", "Erste Hilfe", "Assembly point", "Construction" }));
    for (int i = 0; i < 6; ++i) {
        // The two spans are not checked, but getItemPosition needs somewhere to write them.
        int row, column, rs, cs;
        panel->fav_grid_layout->getItemPosition(i, &row, &column, &rs, &cs);
        // Three per row: button 4 sits at row 4 / 3 = 1, column 4 % 3 = 1.
        EXPECT_EQ(row, i / 3);
        EXPECT_EQ(column, i % 3);
        auto *b = qobject_cast<QPushButton *>(panel->fav_grid_layout->itemAt(i)->widget());
        ASSERT_TRUE(b);
        EXPECT_EQ(b->size(), QSize(65, 65));
        EXPECT_TRUE(b->text().isEmpty());
        // Cross is at index 1. The checked state and the highlight colour must agree, as both
        // express the current symbol.
        EXPECT_EQ(b->isChecked(), i == 1);
        EXPECT_EQ(b->styleSheet().contains("#007acc"), i == 1);
        // SVGs exist for check, cross and first_aid only.
        EXPECT_EQ(!b->icon().isNull(), i == 0 || i == 1 || i == 3) << i;
    }
}

TEST_F(PanelTest, RecentGridFollowsTheCurrentSymbolAndKeepsItsButtonsOtherwise)
{
    build_panel();
    // Looks the button up anew on each call, because a pointer kept from before would miss a
    // rebuilt grid.
    const auto button = [&](int i) {
        return qobject_cast<QPushButton *>(panel->fav_grid_layout->itemAt(i)->widget());
    };
    QPushButton *const first = button(0);
    // Notifications that change nothing the grid shows (a selection, a setting) keep it.
    state.add_object(std::make_shared<ArrowObject>());
    state.current_width = 23;
    state.notify_listeners();
    // The same pointer means the grid was not rebuilt. Rebuilding on each notification would
    // replace buttons while the user works with them.
    EXPECT_EQ(button(0), first);

    // The current symbol set outside the panel (a loaded setting) moves the mark.
    state.current_symbol_name = QStringLiteral("cross");
    state.notify_listeners();
    // Lets the replaced buttons go before the grid is looked at again.
    test::flush_deferred_deletes();
    ASSERT_EQ(panel->fav_grid_layout->count(), 6);
    EXPECT_FALSE(button(0)->isChecked());
    EXPECT_TRUE(button(1)->isChecked());
    EXPECT_TRUE(button(1)->styleSheet().contains("#007acc"));

    // So does a recent list changed outside the panel.
    panel->recent_symbols = QStringList{ "first_aid", "cross" };
    // The list is a plain field, so assigning it changes nothing on screen; the notification makes
    // the panel compare and refill.
    state.notify_listeners();
    test::flush_deferred_deletes();
    // The grid is as long as the list and is not padded to six.
    ASSERT_EQ(panel->fav_grid_layout->count(), 2);
    EXPECT_EQ(button(0)->toolTip(), "Erste Hilfe");
    EXPECT_TRUE(button(1)->isChecked());
}

TEST_F(PanelTest, RecentGridWithoutCatalogUsesIdsForTooltips)
{
    // Neither a catalog file nor pictures. Even check, otherwise "Häkchen", falls back to the name
    // made from its id.
    build_panel(nullptr, {});
    EXPECT_EQ(
      recent_tooltips(),
      QStringList(
        { "Check", "Cross", "Exclamation", "First aid", "Assembly point", "Construction" }));
}

TEST_F(PanelTest, RecentGridKeepsLabelsReadBeforeABrokenEntry)
{
    // Cross has no label, so reading ends there. The entry for first_aid is well formed but comes
    // later, which is why its tool tip is "First aid" and not "Erste Hilfe".
    build_panel(R"({"free": [{"id": "check", "label": "Häkchen"}, {"id": "cross"},
                             {"id": "first_aid", "label": "Erste Hilfe"}]})");
    EXPECT_EQ(recent_tooltips().mid(0, 4),
              QStringList({ "Häkchen", "Cross", "Exclamation", "First aid" }));
}

TEST_F(PanelTest, PickingANewSymbolSwitchesToolAndDropsTheOldest)
{
    build_panel();
    auto arrow = std::make_shared<ArrowObject>();
    state.add_object(arrow);
    ASSERT_TRUE(state.selected_object);
    // Taken after the setup, so that only notifications caused by the pick are counted.
    const int before = notifications;

    panel->select_symbol(QStringLiteral("warning"));
    EXPECT_EQ(notifications - before, 3) << "deselect, one tool change, the pick itself";
    EXPECT_EQ(state.current_symbol_name, "warning");
    EXPECT_EQ(state.current_tool, "symbol");
    EXPECT_TRUE(tool(6)->isChecked());
    EXPECT_FALSE(state.selected_object) << "the tool change clears the selection";
    // Warning was not among the six. It goes to the front and construction falls off the end,
    // which keeps the length at six.
    EXPECT_EQ(
      panel->recent_symbols,
      QStringList({ "warning", "check", "cross", "exclamation", "first_aid", "assembly_point" }));
    // Asks whether the group would show if the panel did, so the result does not depend on the
    // panel being on screen.
    EXPECT_TRUE(panel->symbol_group->isVisibleTo(panel.get()));
    ASSERT_EQ(panel->fav_grid_layout->count(), 6);
    auto *first = qobject_cast<QPushButton *>(panel->fav_grid_layout->itemAt(0)->widget());
    EXPECT_EQ(first->toolTip(), "Warnung");
    EXPECT_TRUE(first->isChecked());
}

TEST_F(PanelTest, ClickingAGridButtonMovesItToTheFront)
{
    build_panel();
    click_tool(6);
    auto *button = qobject_cast<QPushButton *>(panel->fav_grid_layout->itemAt(3)->widget());
    ASSERT_EQ(button->toolTip(), "Erste Hilfe");
    QTest::mouseClick(button, Qt::LeftButton);
    // The clicked button was replaced while handling its own click; it is deleted only now.
    test::flush_deferred_deletes();

    // First_aid was at index 3: the three before it move back by one and the two behind it stay.
    // Nothing is dropped, since a known symbol is moved and not added.
    EXPECT_EQ(
      panel->recent_symbols,
      QStringList(
        { "first_aid", "check", "cross", "exclamation", "assembly_point", "construction" }));
    EXPECT_EQ(state.current_symbol_name, "first_aid");
    ASSERT_EQ(panel->fav_grid_layout->count(), 6);
    auto *first = qobject_cast<QPushButton *>(panel->fav_grid_layout->itemAt(0)->widget());
    EXPECT_EQ(first->toolTip(), "Erste Hilfe");
    EXPECT_TRUE(first->isChecked());
    int checked = 0;
    for (int i = 0; i < 6; ++i)
        checked +=
          qobject_cast<QPushButton *>(panel->fav_grid_layout->itemAt(i)->widget())->isChecked();
    EXPECT_EQ(checked, 1);
    // Searches child widgets rather than the layout, so a replaced button that was taken out of
    // the grid but never deleted would still be counted.
    EXPECT_EQ(panel->fav_grid_widget->findChildren<QPushButton *>().size(), 6)
      << "replaced buttons are gone after the event";
}

TEST_F(PanelTest, PickingWithSymbolToolActiveKeepsTheSelection)
{
    build_panel();
    // With the symbol tool already active the pick causes no tool change, and it is the tool
    // change that would clear the selection.
    click_tool(6);
    auto symbol = std::make_shared<SymbolObject>();
    state.add_object(symbol);
    panel->select_symbol(QStringLiteral("cross"));
    EXPECT_TRUE(same_object(state.selected_object, symbol));
    EXPECT_EQ(symbol->symbol_name, "check") << "the placed symbol keeps its picture";
    EXPECT_EQ(state.current_symbol_name, "cross");
    // Cross was already in the list, so it only moves and the length stays six.
    EXPECT_EQ(panel->recent_symbols.size(), 6);
}

TEST(SymbolCatalogDialog, ListsEveryEntryWithCategoriesInFirstAppearanceOrder)
{
    // Pictures exist for check and warning only, so button 0 must have an icon and button 1 must
    // not.
    ProgramDir dir(SAMPLE_CATALOG, { "check", "warning" });
    SymbolCatalogDialog dialog(dir.path());
    EXPECT_EQ(dialog.windowTitle(), "Symbolbibliothek");
    EXPECT_EQ(dialog.minimumSize(), QSize(750, 500));
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.search_entry->placeholderText(), "Name oder ID eintippen...");
    // "Alle" comes first, then each category where it first occurs. The last entry is in
    // "Allgemein" again and adds no further row.
    EXPECT_EQ(categories(dialog), QStringList({ "Alle", "Allgemein", "Sicherheit", "Hinweise" }));
    EXPECT_EQ(dialog.cat_list->currentRow(), 0);
    EXPECT_EQ(captions(dialog),
              QStringList({ "Häkchen", "Kreuz", "Erste Hilfe", "Warnung", "Notausgang" }));
    const auto buttons = dialog_buttons(dialog);
    for (size_t i = 0; i < buttons.size(); ++i) {
        int row, column, rs, cs;
        dialog.grid_layout->getItemPosition(int(i), &row, &column, &rs, &cs);
        EXPECT_EQ(row, int(i) / 5);
        EXPECT_EQ(column, int(i) % 5);
        EXPECT_EQ(buttons[i]->size(), QSize(96, 92));
        EXPECT_EQ(buttons[i]->toolTip(), buttons[i]->text());
        EXPECT_EQ(buttons[i]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    }
    EXPECT_FALSE(buttons[0]->icon().isNull());
    EXPECT_TRUE(buttons[1]->icon().isNull()) << "no SVG: caption only";
    EXPECT_FALSE(dialog.btn_select->isEnabled());
    // The choice is an optional: no value means nothing was chosen, which differs from an empty
    // id.
    EXPECT_FALSE(dialog.selected_symbol_id);
}

TEST(SymbolCatalogDialog, OpensWithAllFiveColumnsInView)
{
    // Forty entries at five per row make eight rows. That is too tall for the dialog, so the
    // vertical scroll bar appears and takes width from the columns, the tightest case for the
    // fifth one.
    QByteArray json = "{\"free\": [";
    for (int i = 0; i < 40; ++i)
        json += QByteArray(i ? "," : "") + "{\"id\": \"s" + QByteArray::number(i) +
                "\", \"label\": \"Symbol " + QByteArray::number(i) + "\"}";
    json += "]}";
    ProgramDir dir(json.constData(), {});
    QFile sheet(QStringLiteral(ORVANE_TEST_RESOURCES "/style.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    // Carries the application's style sheet, which the dialog inherits as its child. It must be
    // declared before the dialog: locals are destroyed in reverse order, and a parent going first
    // would delete a child that lives on the stack.
    QWidget window;
    window.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    SymbolCatalogDialog dialog(dir.path(), &window);
    dialog.show();
    // Scroll bars and positions are settled only once the dialog is laid out on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.minimumSize(), QSize(750, 500));
    EXPECT_TRUE(dialog.scroll_area->verticalScrollBar()->isVisible()) << "eight rows";
    EXPECT_FALSE(dialog.scroll_area->horizontalScrollBar()->isVisible());
    const QWidget *fifth = dialog.grid_layout->itemAtPosition(0, 4)->widget();
    // Translated into viewport coordinates, so that a button cut off at the edge fails the check
    // as well as one fully out of view.
    const QRect in_view(fifth->mapTo(dialog.scroll_area->viewport(), QPoint(0, 0)), fifth->size());
    EXPECT_TRUE(dialog.scroll_area->viewport()->rect().contains(in_view));
}

TEST(SymbolCatalogDialog, LongCaptionsBreakIntoTwoLinesInsteadOfBeingCut)
{
    ProgramDir dir(R"({"free": [{"id": "a", "label": "Pfeil nach rechts"},
                               {"id": "b", "label": "Kreuz"},
                               {"id": "c", "label": "Pfeil schräg nach oben"},
                               {"id": "d", "label": "Donaudampfschifffahrtsgesellschaft"},
                               {"id": "e", "label": "Ein & Aus"}]})",
                   {});
    SymbolCatalogDialog dialog(dir.path());
    const auto buttons = dialog_buttons(dialog);
    ASSERT_EQ(buttons.size(), 5u);
    // The caption has the button's width less its 8 px padding and 1 px border on each side.
    const int room = 96 - 2 * (8 + 1);
    // A label that is too wide is broken at a space. The ampersand is doubled because Qt takes a
    // single one in a button text as the mark of a shortcut letter and would not draw it.
    const struct
    {
        const char *shown;
    } cases[] = { { "Pfeil nach\nrechts" },
                  { "Kreuz" },
                  { "Pfeil schräg\nnach oben" },
                  { "Donaudampfschifffahrtsgesellschaft" }, // no space to break at
                  { "Ein && Aus" } };
    for (size_t i = 0; i < buttons.size(); ++i) {
        EXPECT_EQ(buttons[i]->text(), QString::fromUtf8(cases[i].shown)) << i;
        const QFontMetrics metrics(buttons[i]->font());
        // Only broken captions are measured; a single long word has no place to break and may be
        // wider than the room.
        if (buttons[i]->text().contains('\n')) {
            for (const QString &line : buttons[i]->text().split('\n'))
                EXPECT_LE(metrics.horizontalAdvance(line), room) << line.toStdString();
        }
    }
    // The tool tip keeps the label as the catalog has it, without the line break.
    EXPECT_EQ(buttons[0]->toolTip(), "Pfeil nach rechts");
    buttons[2]->click();
    EXPECT_EQ(dialog.selected_symbol_id.value_or(""), "c");
    EXPECT_TRUE(buttons[2]->isChecked());
}

TEST(SymbolCatalogDialog, FiltersByCategoryAndSearchAndDropsTheChoice)
{
    ProgramDir dir(SAMPLE_CATALOG, {});
    SymbolCatalogDialog dialog(dir.path());
    // The search ignores case and outer blanks and looks at label and id. For "e", "Notausgang"
    // has none in its label but matches through exit_door, while "Warnung" with the id warning has
    // none in either and drops out.
    const struct
    {
        int category_row;
        const char *search;
        QStringList expected;
    } cases[] = {
        { 0, "", { "Häkchen", "Kreuz", "Erste Hilfe", "Warnung", "Notausgang" } },
        { 1, "", { "Häkchen", "Kreuz", "Notausgang" } },
        { 2, "", { "Erste Hilfe" } },
        { 0, "  KREUZ ", { "Kreuz" } },
        { 0, "first", { "Erste Hilfe" } },                               // matches the id
        { 0, "e", { "Häkchen", "Kreuz", "Erste Hilfe", "Notausgang" } }, // exit_door by its id
        { 1, "e", { "Häkchen", "Kreuz", "Notausgang" } },
        { 3, "kreuz", {} },
    };
    for (const auto &c : cases) {
        // Both filters are set in each case, so nothing carries over from the one before. The grid
        // is read only after the second, as the state between the two is a mix.
        dialog.cat_list->setCurrentRow(c.category_row);
        dialog.search_entry->setText(QString::fromUtf8(c.search));
        test::flush_deferred_deletes();
        EXPECT_EQ(captions(dialog), c.expected) << c.category_row << " " << c.search;
    }

    // Every filtering drops the choice, even when the chosen symbol stays visible.
    const std::vector<std::function<void()>> filterings = {
        [&] { dialog.search_entry->setText("k"); },
        [&] { dialog.cat_list->setCurrentRow(1); },
        [&] { dialog.cat_list->setCurrentRow(0); },
    };
    // Starts from no filter, so that typing "k" and going to row 1 are both real changes.
    dialog.cat_list->setCurrentRow(0);
    dialog.search_entry->clear();
    for (const auto &filter : filterings) {
        dialog_buttons(dialog).front()->click();
        ASSERT_TRUE(dialog.btn_select->isEnabled());
        ASSERT_EQ(dialog.selected_symbol_id.value_or(""), "check");
        filter();
        EXPECT_EQ(captions(dialog).front(), "Häkchen");
        EXPECT_FALSE(dialog.btn_select->isEnabled());
        EXPECT_FALSE(dialog.selected_symbol_id);
        EXPECT_FALSE(dialog_buttons(dialog).front()->isChecked());
    }
    dialog.search_entry->clear();

    // Typing narrows at each keystroke.
    dialog.cat_list->setCurrentRow(0);
    // Only "Warnung" has a w in its label or id, so one key leaves one button; Backspace empties
    // the field and brings all five back.
    QTest::keyClick(dialog.search_entry, 'w');
    EXPECT_EQ(captions(dialog).size(), 1);
    QTest::keyClick(dialog.search_entry, Qt::Key_Backspace);
    EXPECT_EQ(captions(dialog).size(), 5);
}

TEST(SymbolCatalogDialog, ChoosingChecksOneAndKeepsTheChoiceWhenUnchecked)
{
    // Two ids share a caption, so a choice can be told apart only by its id.
    ProgramDir dir(R"({"free": [{"id": "a", "label": "Gleich"}, {"id": "b", "label": "Gleich"},
                               {"id": "c", "label": "Anders"}]})",
                   {});
    SymbolCatalogDialog dialog(dir.path());
    auto buttons = dialog_buttons(dialog);
    ASSERT_EQ(buttons.size(), 3u);

    dialog.accept_selection();
    // Rejected is also the result a dialog starts with, so this shows that accepting without a
    // choice was ignored.
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "nothing chosen: nothing happens";
    EXPECT_FALSE(dialog.isVisible());

    QTest::mouseClick(buttons[2], Qt::LeftButton);
    EXPECT_TRUE(buttons[2]->isChecked());
    EXPECT_EQ(dialog.selected_symbol_id.value_or(""), "c");
    EXPECT_TRUE(dialog.btn_select->isEnabled());

    QTest::mouseClick(buttons[0], Qt::LeftButton);
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_FALSE(buttons[2]->isChecked());

    // The button with the same caption keeps its state.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[1]->isChecked());
    EXPECT_EQ(dialog.selected_symbol_id.value_or(""), "b");

    // Clicking the checked button again unchecks it, the choice stays.
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_FALSE(buttons[1]->isChecked());
    // The check mark and the choice are separate: the id stays set and the select button enabled
    // although no mark is left on this button.
    EXPECT_EQ(dialog.selected_symbol_id.value_or(""), "b");
    EXPECT_TRUE(dialog.btn_select->isEnabled());

    QTest::mouseClick(dialog.btn_select, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(SymbolCatalogDialog, MissingOrBrokenCatalog)
{
    {
        // Each block has its own capture, declared first so that it is destroyed last and covers
        // the dialog's whole life.
        WarningCapture warnings;
        ProgramDir dir(nullptr, {});
        SymbolCatalogDialog dialog(dir.path());
        EXPECT_EQ(categories(dialog), QStringList({ "Alle" }));
        EXPECT_TRUE(captions(dialog).isEmpty());
        EXPECT_FALSE(dialog.btn_select->isEnabled());
        EXPECT_TRUE(WarningCapture::lines.isEmpty()) << "a missing catalog is not reported";
    }
    {
        WarningCapture warnings;
        // The third entry has no id, so reading stops there and D is not shown. A and B remain
        // usable, and the failure is reported with a single warning.
        ProgramDir dir(R"({"free": [{"id": "a", "label": "A", "category": "Alle"},
                                   {"id": "b", "label": "B", "category": "Technik"},
                                   {"label": "ohne id"}, {"id": "d", "label": "D"}]})",
                       {});
        SymbolCatalogDialog dialog(dir.path());
        EXPECT_EQ(captions(dialog), QStringList({ "A", "B" }));
        EXPECT_EQ(categories(dialog), QStringList({ "Alle", "Technik" }))
          << "a category named Alle is not listed twice";
        ASSERT_EQ(WarningCapture::lines.size(), 1);
        EXPECT_TRUE(
          WarningCapture::lines[0].startsWith("Fehler beim Laden der Symbole im Dialog: "))
          << WarningCapture::lines[0].toStdString();
    }
    {
        WarningCapture warnings;
        ProgramDir dir("nicht json", {});
        SymbolCatalogDialog dialog(dir.path());
        EXPECT_TRUE(captions(dialog).isEmpty());
        EXPECT_EQ(WarningCapture::lines.size(), 1);
    }
}

TEST_F(PanelTest, CatalogChoiceBecomesCurrentSymbolAndCancelChangesNothing)
{
    build_panel();
    // Runs while the modal dialog is open: choose `warning` (or cancel) like a user would.
    auto drive = [this](bool choose) {
        // Must be queued before the dialog is opened, since opening blocks until it closes. The
        // timer then fires inside the dialog's own event loop.
        QTimer::singleShot(0, [this, choose] {
            // The dialog is created inside the panel's call, so the test can reach it only as the
            // active modal widget.
            auto *dialog = qobject_cast<SymbolCatalogDialog *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->parentWidget(), panel->window());
            if (choose) {
                for (QToolButton *b : dialog_buttons(*dialog))
                    if (b->text() == "Warnung")
                        QTest::mouseClick(b, Qt::LeftButton);
                QTest::mouseClick(dialog->btn_select, Qt::LeftButton);
            } else {
                QTest::mouseClick(dialog->btn_cancel, Qt::LeftButton);
            }
        });
    };
    const QStringList before = panel->recent_symbols;
    drive(false);
    // Returns only after the queued step has pressed cancel. Tool, symbol and recent list must
    // then be as before.
    QTest::mouseClick(panel->btn_open_catalog, Qt::LeftButton);
    EXPECT_EQ(state.current_tool, "select");
    EXPECT_EQ(state.current_symbol_name, "check");
    EXPECT_EQ(panel->recent_symbols, before);

    drive(true);
    // This time the method is called directly; the effect is that of a pick in the panel: tool
    // changed, symbol current and first in the list.
    panel->open_symbol_catalog();
    EXPECT_EQ(state.current_tool, "symbol");
    EXPECT_EQ(state.current_symbol_name, "warning");
    EXPECT_EQ(panel->recent_symbols.first(), "warning");
    EXPECT_EQ(recent_tooltips().first(), "Warnung");
}
