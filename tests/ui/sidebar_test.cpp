/*
 * Drives the sidebar panel through its widgets and through ProjectState and checks both
 * directions: an edit must reach the settings or the selected object as one undo step, and a
 * re-read must show values without writing them back. The PanelTest cases call build_panel()
 * before they touch a widget; after that a selection change or notify_listeners() makes the panel
 * read the state again. The notification counter, the size of the undo stack and the current_*
 * settings show that nothing extra happened. The last test builds a window of its own instead,
 * because it looks at rendered pixels.
 */
#include "ui_test_support.h"

#include "model/field_rules.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace orvane;
using orvane::test::PanelTest;

namespace {

// Text, size and width the panel shows while nothing is selected, distinct from every
// object below so that "keeps" and "shows the object's value" cannot be confused.
void use_sentinel_settings(ProjectState &s)
{
    // Plain assignments that notify nobody: the panel shows these values only after a later
    // notification or selection change. Colour and background are left out on purpose of the
    // callers' checks; ReReadShowsEachSelectedKind sets the background itself and expects the
    // colour to be still "red".
    s.current_text = QStringLiteral("Einstellung");
    s.current_size = 44;
    s.current_width = 7;
    s.current_font_family = QStringLiteral("Courier New");
    s.current_bold = true;
    s.current_line_style = QStringLiteral("dot");
}

// Asks whether the widget would be visible if the panel were, so rows can be checked without
// opening a window. A plain isVisible() is false for every child of a panel that was not shown.
bool shown(const QWidget *w, const QWidget *panel)
{
    return w->isVisibleTo(panel);
}

// Cuts the colour out of the button's style sheet. The key with its blank is 18 characters long
// and the value runs up to the next semicolon, so "background-color: #123456;" gives "#123456".
// The panel has to write the key in exactly this spelling, or the tests on the swatch read the
// wrong piece.
QString swatch_color(const SidebarWidget &p)
{
    const QString style = p.btn_color->styleSheet();
    const int start = style.indexOf(QStringLiteral("background-color: ")) + 18;
    return style.mid(start, style.indexOf(QLatin1Char(';'), start) - start);
}

} // namespace

// The settings are filled before build_panel(), since the point is what the constructor picks up.
// Filling a widget normally emits its change signal, so the zero notifications and the unchanged
// tool show that the initial values did not travel back into the state as edits.
TEST_F(PanelTest, BuildsFromCurrentSettingsWithoutNotifying)
{
    state.current_tool = QStringLiteral("arrow");
    state.current_text = QStringLiteral("Hallo");
    state.current_size = 50;
    state.current_width = 9;
    state.current_color = QStringLiteral("#123456");
    state.current_bg_color = QStringLiteral("white");
    state.current_bg_border = true;
    build_panel();

    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(panel->width(), 280);
    EXPECT_TRUE(tool(1)->isChecked());
    EXPECT_EQ(panel->tool_button_group->checkedId(), 1);
    EXPECT_EQ(panel->text_entry->toPlainText(), "Hallo");
    EXPECT_EQ(panel->size_spin->value(), 50);
    EXPECT_EQ(panel->width_spin->value(), 9);
    EXPECT_EQ(swatch_color(*panel), "#123456");
    // White takes two entries, 1 without and 2 with a border, so colour and border flag together
    // choose the index.
    EXPECT_EQ(panel->bg_combo->currentIndex(), 2);
    EXPECT_EQ(panel->font_combo->currentText(), "Arial");
    EXPECT_EQ(state.current_tool, "arrow") << "building runs no tool change";

    const struct
    {
        QSpinBox *spin;
        int min, max;
    } ranges[] = { { panel->size_spin, 8, 1000 },
                   { panel->width_spin, 1, 2000 },
                   { panel->step_num_spin, 1, 9999 },
                   { panel->rotation_spin, 0, 359 } };
    // ValuesOutsideTheRangesAreShownAtTheBoundAndNotWrittenBack and StepNumberFieldAndReset count
    // on these bounds; a changed range has to be carried over there.
    for (const auto &r : ranges) {
        EXPECT_EQ(r.spin->minimum(), r.min);
        EXPECT_EQ(r.spin->maximum(), r.max);
    }
    EXPECT_EQ(panel->rotation_slider->maximum(), 359);
    EXPECT_EQ(panel->rotation_spin->suffix(), "°");
}

TEST_F(PanelTest, AtStartTheSelectToolIsCheckedAndNoToolGroupShows)
{
    build_panel();
    EXPECT_TRUE(tool(SELECT_TOOL_ID)->isChecked());
    // The select entry has an id apart from the numbering of the others, so its id says nothing
    // about its place; the order in the group is checked separately.
    EXPECT_EQ(panel->tool_button_group->buttons().first(), tool(SELECT_TOOL_ID)) << "first";
    // The casts give the braced list one element type, without which the range-for cannot deduce
    // it.
    for (QWidget *hidden : { static_cast<QWidget *>(panel->symbol_group),
                             static_cast<QWidget *>(panel->step_group),
                             static_cast<QWidget *>(panel->crop_group),
                             static_cast<QWidget *>(panel->line_style_label),
                             static_cast<QWidget *>(panel->line_style_combo),
                             static_cast<QWidget *>(panel->rotation_label),
                             panel->rotation_container })
        EXPECT_FALSE(shown(hidden, panel.get())) << hidden->metaObject()->className();
}

// The rows are switched only where their state changes; a panel disabled as a whole (a
// modal task) must not hide that from them.
TEST_F(PanelTest, RowsFollowTheKindWhileThePanelIsDisabled)
{
    // The tool stays "text" throughout while an arrow is selected and deselected. The rows must
    // follow the selected object first and fall back to the tool once the selection is gone.
    state.current_tool = QStringLiteral("text");
    build_panel();
    // Shown for real, because the checks below use isVisible() and not the shown() helper.
    panel->show();
    auto arrow = std::make_shared<ArrowObject>();
    state.objects.push_back(arrow);
    // Disabling the parent makes each child report itself disabled as well. A row that judged its
    // own state by isEnabled() would take itself for already switched off and skip the change,
    // which would show only after the panel is enabled again.
    panel->setEnabled(false);
    state.select_object(arrow);
    panel->setEnabled(true);
    EXPECT_FALSE(panel->font_combo->isVisible()) << "no font for an arrow";
    EXPECT_TRUE(panel->line_style_combo->isVisible());

    panel->setEnabled(false);
    state.select_object(nullptr);
    panel->setEnabled(true);
    EXPECT_TRUE(panel->font_combo->isVisible()) << "the text tool's font again";
    EXPECT_FALSE(panel->line_style_combo->isVisible());
    EXPECT_FALSE(panel->line_style_label->isVisible());
}

TEST_F(PanelTest, ToolEntriesCarryTheirIdsLabelsAndValues)
{
    build_panel();
    const struct
    {
        const char *label;
        const char *tool;
        bool symbol_group, step_group, crop_group, text_only, line_style, rotation, fill;
    } cases[] = {
        { "Text", "text", false, false, false, true, false, false, false },
        { "Pfeil", "arrow", false, false, false, false, true, false, false },
        { "Linie", "line", false, false, false, false, true, false, false },
        { "Rechteck", "rectangle", false, false, false, false, true, false, true },
        { "Kreis", "circle", false, false, false, false, true, false, true },
        { "Maßpfeil", "dimension", false, false, false, false, true, false, false },
        { "Symbole", "symbol", true, false, false, false, false, true, false },
        { "Schritt-Nummerierung", "step", false, true, false, false, false, false, false },
        { "Zuschneiden", "crop", false, false, true, false, false, false, false },
        // A callout has a background but no font, style or shadow.
        { "Legende", "callout", false, false, false, false, false, false, false },
        { "Verpixeln", "blur", false, false, false, false, false, false, false },
        { "Stift", "pen", false, false, false, false, true, false, false },
        { "Textmarker", "highlighter", false, false, false, false, false, false, false },
        { "Schwärzen", "redaction", false, false, false, false, false, false, false },
        { "Lupe", "magnifier", false, false, false, false, false, false, false },
        { "Hervorheben", "spotlight", false, false, false, false, false, false, false },
        { "Ellipse", "ellipse", false, false, false, false, true, false, true },
        // The select tool keeps an id of its own; the others' ids are their places after it.
        { "Auswählen", "select", false, false, false, false, false, false, false },
    };
    // The size check makes the table complete: a tool added to the panel fails here until it has a
    // row saying which groups and rows it shows.
    ASSERT_EQ(panel->tool_button_group->buttons().size(), qsizetype(std::size(cases)));
    // Reverse order so that every click is a real change, "Text" last.
    for (int i = int(std::size(cases)) - 1; i >= 0; --i) {
        const auto &c = cases[i];
        // The row number is the id, and other tests click by it: 0 is text, 1 the arrow, 3 the
        // rectangle, 6 the symbol, 7 the step and 8 the crop tool. Inserting a row in the middle
        // shifts these numbers for all of them.
        const int id = std::string(c.tool) == "select" ? SELECT_TOOL_ID : i;
        QAbstractButton *b = tool(id);
        // Also catches an id without a button, as qobject_cast of a null pointer gives null; the
        // text is read only after that.
        ASSERT_TRUE(qobject_cast<QRadioButton *>(b)) << id;
        EXPECT_EQ(b->text(), QString::fromUtf8(c.label));
        click_tool(id);
        EXPECT_EQ(state.current_tool, c.tool) << c.label;
        EXPECT_EQ(shown(panel->symbol_group, panel.get()), c.symbol_group) << c.label;
        EXPECT_EQ(shown(panel->step_group, panel.get()), c.step_group) << c.label;
        EXPECT_EQ(shown(panel->crop_group, panel.get()), c.crop_group) << c.label;
        EXPECT_EQ(shown(panel->font_combo, panel.get()), c.text_only) << c.label;
        // The background list is the one row shared by text and callout, so it is worked out here
        // and has no column of its own.
        EXPECT_EQ(shown(panel->bg_combo, panel.get()),
                  c.text_only || std::string(c.tool) == "callout")
          << c.label;
        EXPECT_EQ(shown(panel->shadow_check, panel.get()), c.text_only) << c.label;
        EXPECT_EQ(shown(panel->line_style_combo, panel.get()), c.line_style) << c.label;
        EXPECT_EQ(shown(panel->rotation_container, panel.get()), c.rotation) << c.label;
        // choice_combos pairs a name with a list, so the fill list is searched by name and not by
        // position. The ASSERT stops the test before a missing entry could be dereferenced.
        const auto fill = std::find_if(panel->choice_combos.begin(),
                                       panel->choice_combos.end(),
                                       [](const auto &row) { return row.first == "fill"; });
        ASSERT_NE(fill, panel->choice_combos.end());
        EXPECT_EQ(shown(fill->second, panel.get()), c.fill) << c.label;
    }
}

TEST_F(PanelTest, ToolChangeClearsSelectionAndShowsTheSettings)
{
    build_panel();
    // The panel is already built, so it has not seen these values yet. They must come up at the
    // end, when the tool change drops the object and the panel turns back to the settings.
    use_sentinel_settings(state);
    auto text = std::make_shared<TextObject>();
    text->text = QStringLiteral("Objekt");
    text->size = 90;
    state.add_object(text);
    // add_object() also selects the object, which is why the editor shows its text without a
    // further call.
    ASSERT_EQ(panel->text_entry->toPlainText(), "Objekt");

    const int before = notifications;
    QSignalSpy deselect(panel.get(), &SidebarWidget::deselect_all_requested);
    click_tool(3);
    EXPECT_EQ(state.current_tool, "rectangle");
    EXPECT_FALSE(state.selected_object);
    EXPECT_EQ(deselect.count(), 1);
    EXPECT_GT(notifications, before);
    EXPECT_EQ(panel->text_entry->toPlainText(), "Einstellung");
    EXPECT_EQ(panel->size_spin->value(), 44);
    // The one step comes from add_object(). Putting "Einstellung" and 44 back into the widgets
    // must not count as an edit, or a second step would appear here.
    EXPECT_EQ(state.undo_stack.size(), 1u) << "the re-read writes nothing back";
}

// Both the entry left and the entry chosen toggle; the switch is still one tool change.
TEST_F(PanelTest, OneToolSwitchIsOneDeselectAndOneNotification)
{
    build_panel();
    QSignalSpy deselect(panel.get(), &SidebarWidget::deselect_all_requested);
    QStringList tools_seen;
    // Records the tool at the time of each notification, not just at the end. That exposes the
    // order inside a switch: the new tool has to be set before the deselect notifies, or the first
    // entry below would still be "arrow".
    state.register_listener([&] { tools_seen << state.current_tool; });

    click_tool(1); // nothing selected: only the handler's own notification
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(deselect.count(), 1);

    auto arrow = std::make_shared<ArrowObject>();
    state.add_object(arrow);
    // add_object() has notified as well, so the counters start again from zero and hold only what
    // the next click causes.
    notifications = 0;
    deselect.clear();
    tools_seen.clear();
    click_tool(3); // the deselect notifies, then the handler
    // One more than in the first click, because this time there was an object to deselect. Each of
    // the two buttons that toggle running the handler would give more than that.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(deselect.count(), 1);
    EXPECT_EQ(tools_seen, QStringList({ "rectangle", "rectangle" }));

    // The window's return to the text tool after a crop checks the entry directly.
    notifications = 0;
    deselect.clear();
    // Takes the path without a mouse click: a handler tied to clicks alone would miss this change,
    // so the switch has to hang on the checked state.
    tool(0)->setChecked(true);
    EXPECT_EQ(state.current_tool, "text");
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(deselect.count(), 1);

    // Checking the entry already checked is no change at all.
    notifications = 0;
    tool(0)->setChecked(true);
    click_tool(0);
    EXPECT_EQ(notifications, 0);
    // Still the one signal from the switch before, as the spy was not cleared in between.
    EXPECT_EQ(deselect.count(), 1);
}

TEST_F(PanelTest, SymbolToolFallsBackToFirstRecentSymbol)
{
    build_panel();
    // A name outside the recent list stands for a choice the panel can no longer show. Choosing
    // the symbol tool replaces it with the first recent one, here "check".
    state.current_symbol_name = QStringLiteral("not_recent");
    click_tool(6);
    EXPECT_EQ(state.current_symbol_name, "check");

    // With an empty list there is no first entry to take, and the tool must still end up with a
    // usable name; "check" is expected here too.
    panel->recent_symbols.clear();
    state.current_symbol_name = QStringLiteral("not_recent");
    // Leaves the symbol tool first, since clicking the entry already checked would run no tool
    // change and so no fallback.
    click_tool(0);
    EXPECT_EQ(state.current_symbol_name, "not_recent") << "only the symbol tool falls back";
    click_tool(6);
    EXPECT_EQ(state.current_symbol_name, "check");
}

// What the panel shows for each selected kind, and that showing it changes nothing.
TEST_F(PanelTest, ReReadShowsEachSelectedKind)
{
    build_panel();
    struct Case
    {
        // One row per kind. Where an object lacks a field, the expected value is the sentinel
        // setting: an arrow has a width of 11 but no size, so its row expects 44 in the size box,
        // while a text has a size of 61 and leaves the width at 7.
        ObjectPtr object;
        QString editor; // expected editor text
        int size, width;
        bool text_only, line_style, rotation;
    };
    // Each object gets the same colour, set after creation and different from the "red" of the
    // settings, so the swatch tells whether it shows the object or the setting.
    auto make = [](const char *kind, const QVariantMap &fields) {
        ObjectPtr o = create_object(QString::fromLatin1(kind), fields);
        o->color = QStringLiteral("#0a0b0c");
        return o;
    };
    const QString keep_text = QStringLiteral("Einstellung");
    const std::vector<Case> cases = {
        { make("text",
               { { "text", "T" },
                 { "size", 61 },
                 { "font_family", "Comic Sans MS" },
                 { "underline", true } }),
          "T",
          61,
          7,
          true,
          false,
          false },
        { make("callout", { { "text", "C" }, { "size", 62 } }), "C", 62, 7, false, false, false },
        { make("arrow", { { "width", 11 }, { "line_style", "dash" } }),
          keep_text,
          44,
          11,
          false,
          true,
          false },
        { make("line", { { "width", 12 }, { "line_style", "dashdot" } }),
          keep_text,
          44,
          12,
          false,
          true,
          false },
        { make("rectangle", { { "width", 13 } }), keep_text, 44, 13, false, true, false },
        { make("circle", { { "width", 14 } }), keep_text, 44, 14, false, true, false },
        { make("dimension", { { "text", "D" }, { "size", 63 }, { "width", 15 } }),
          "D",
          63,
          15,
          false,
          true,
          false },
        { make("symbol", { { "width", 80 }, { "rotation", 45 } }),
          keep_text,
          44,
          80,
          false,
          false,
          true },
        { make("step", { { "text", "3" }, { "size", 25 } }), "3", 25, 7, false, false, false },
        { make("blur", {}), keep_text, 44, 7, false, false, false },
    };
    for (const Case &c : cases) {
        const QString kind = c.object->type();
        // Order matters: the previous object is deselected first, then the settings are put back
        // and announced. Only then does the panel show pure settings, and the ASSERT below
        // confirms that starting point, so a value left over from the last kind cannot pass for
        // the right one.
        state.select_object(nullptr);
        use_sentinel_settings(state);
        state.current_bg_color = QStringLiteral("semi_light");
        state.notify_listeners();
        ASSERT_EQ(panel->text_entry->toPlainText(), keep_text);
        // Put into the list directly, since add_object() would select it and take an undo step as
        // well. This way the selection below is the only event under test.
        state.objects.push_back(c.object);
        const size_t snapshots = state.undo_stack.size();

        state.select_object(c.object);

        EXPECT_EQ(panel->text_entry->toPlainText(), c.editor) << kind.toStdString();
        EXPECT_EQ(panel->size_spin->value(), c.size) << kind.toStdString();
        EXPECT_EQ(panel->width_spin->value(), c.width) << kind.toStdString();
        EXPECT_EQ(swatch_color(*panel), "#0a0b0c") << kind.toStdString();
        // Entry 4 is "semi_light", the setting from above. The list shows the setting for each
        // kind, even for text and callout, which have a background of their own.
        EXPECT_EQ(panel->bg_combo->currentIndex(), 4) << "background shows the settings";
        EXPECT_EQ(shown(panel->font_combo, panel.get()), c.text_only) << kind.toStdString();
        EXPECT_EQ(shown(panel->bold_check, panel.get()), c.text_only) << kind.toStdString();
        EXPECT_EQ(shown(panel->line_style_label, panel.get()), c.line_style);
        EXPECT_EQ(shown(panel->line_style_combo, panel.get()), c.line_style) << kind.toStdString();
        EXPECT_EQ(shown(panel->rotation_label, panel.get()), c.rotation);
        EXPECT_EQ(shown(panel->rotation_container, panel.get()), c.rotation) << kind.toStdString();
        // Kinds without a line style have nothing to compare; their row is hidden.
        if (c.line_style) {
            EXPECT_EQ(panel->line_style_combo->currentData().toString(), c.object->line_style)
              << kind.toStdString();
        }
        if (kind == "text") {
            // The text object was created without bold, so the sentinel's true has to give way to
            // false, while underline turns on. A callout has none of these fields, so the controls
            // keep what the settings gave them.
            EXPECT_EQ(panel->font_combo->currentText(), "Comic Sans MS");
            EXPECT_FALSE(panel->bold_check->isChecked());
            EXPECT_TRUE(panel->underline_check->isChecked());
        } else if (kind == "callout") {
            EXPECT_EQ(panel->font_combo->currentText(), "Courier New") << "keeps";
            EXPECT_TRUE(panel->bold_check->isChecked()) << "keeps";
        }
        if (kind == "symbol") {
            // Spin box and slider show the same angle, and both have to take it from the object.
            EXPECT_EQ(panel->rotation_spin->value(), 45);
            EXPECT_EQ(panel->rotation_slider->value(), 45);
        }

        // Nothing was written back by the re-read.
        EXPECT_EQ(state.undo_stack.size(), snapshots) << kind.toStdString();
        // The settings are compared one by one, because a control that writes on a re-read need
        // not leave an undo step: it could just as well replace the sentinel with the object's
        // value, such as 44 with 61.
        EXPECT_EQ(state.current_text, keep_text) << kind.toStdString();
        EXPECT_EQ(state.current_size, 44) << kind.toStdString();
        EXPECT_EQ(state.current_width, 7) << kind.toStdString();
        EXPECT_EQ(state.current_font_family, "Courier New") << kind.toStdString();
        EXPECT_EQ(state.current_line_style, "dot") << kind.toStdString();
        EXPECT_EQ(state.current_color, "red") << kind.toStdString();
    }
}

TEST_F(PanelTest, ValuesOutsideTheRangesAreShownAtTheBoundAndNotWrittenBack)
{
    build_panel();
    auto symbol = std::make_shared<SymbolObject>();
    // The spin box holds at most 2000, so showing 3000 changes its value to 2000 and would
    // normally emit a change. Were that taken for an edit, merely selecting a large symbol would
    // shrink it.
    symbol->width = symbol->height = 3000;
    state.objects.push_back(symbol);
    state.select_object(symbol);
    EXPECT_EQ(panel->width_spin->value(), 2000);
    EXPECT_EQ(symbol->width, 3000);

    state.select_object(nullptr);
    // The same for the settings with nothing selected, at both ends: 1500 is shown as 1000 and 0
    // as 1, while the state keeps its own numbers.
    state.current_size = 1500; // a text size from a very large image
    state.current_width = 0;
    state.notify_listeners();
    EXPECT_EQ(panel->size_spin->value(), 1000);
    EXPECT_EQ(panel->width_spin->value(), 1);
    EXPECT_EQ(state.current_size, 1500);
    EXPECT_EQ(state.current_width, 0);

    auto line = std::make_shared<LineObject>();
    line->line_style = QStringLiteral("wavy");
    // Moves the list to a known entry first, so that "as it was" can be told apart from a jump to
    // the first entry or to none.
    state.current_line_style = QStringLiteral("dash");
    state.notify_listeners();
    ASSERT_EQ(panel->line_style_combo->currentData().toString(), "dash");
    state.objects.push_back(line);
    state.select_object(line);
    EXPECT_EQ(panel->line_style_combo->currentData().toString(), "dash")
      << "an unknown line style leaves the list as it was";
    EXPECT_EQ(line->line_style, "wavy");
}

TEST_F(PanelTest, TheTextEditorStopsAtTheTextLimit)
{
    build_panel();
    panel->show();
    // Keyboard focus and the paste shortcut need an active window, so the test cannot go on before
    // that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    auto text = std::make_shared<TextObject>();
    state.add_object(text);
    panel->text_entry->setFocus();
    // The paste has to replace whatever text a new object starts with, or the lengths below would
    // not add up.
    panel->text_entry->selectAll();
    // A long paste, then typing on at the end.
    QApplication::clipboard()->setText(QString(MAX_TEXT_LENGTH - 2, QLatin1Char('a')));
    QTest::keyClick(panel->text_entry, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(text->text.size(), MAX_TEXT_LENGTH - 2);
    // Two characters are still free, so "b" and "c" go in and "d", "e" and "f" are dropped. With
    // the last pasted "a" the text ends in "abc", which also shows that the limit cuts at the end
    // and not at the front.
    QTest::keyClicks(panel->text_entry, "bcdef");
    EXPECT_EQ(text->text.size(), MAX_TEXT_LENGTH);
    EXPECT_TRUE(text->text.endsWith("abc"));
    EXPECT_EQ(panel->text_entry->toPlainText(), text->text);
    EXPECT_TRUE(state.current_text.isEmpty()) << "an object's own text is not the next text";
}

// Editing in the field (the way kinds not edited on the canvas are edited, and long texts).
TEST_F(PanelTest, FieldEditingSelectsTheWholeTextAndTypingIsOneStep)
{
    build_panel();
    panel->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(panel.get()));
    // Parks the focus elsewhere, so that a later hasFocus() on the editor can only come from the
    // call under test.
    panel->size_spin->setFocus();
    ASSERT_FALSE(panel->text_entry->hasFocus());

    state.current_text = QStringLiteral("Beschriftung");
    auto text = std::make_shared<TextObject>();
    text->text = state.current_text; // equal to the editor: focus is given all the same
    state.notify_listeners();
    state.add_object(text);
    EXPECT_FALSE(panel->text_entry->hasFocus()) << "selecting alone keeps the focus";
    // Selecting an object fills the editor but does not take the keyboard; only this call moves
    // the focus and marks the whole text, so the next key replaces it.
    panel->edit_selected_text(); // what a double-click on a dimension line asks for
    EXPECT_TRUE(panel->text_entry->hasFocus());
    EXPECT_EQ(panel->text_entry->textCursor().selectedText(), "Beschriftung");

    // Typing replaces the selected text; the word is one step on the object.
    const size_t before = state.undo_stack.size();
    QTest::keyClicks(panel->text_entry, "Neu");
    EXPECT_EQ(text->text, "Neu");
    EXPECT_EQ(state.current_text, "Beschriftung") << "the object's text is not the next one";
    // Three keys, one step: consecutive typing into the same object is merged, so a single undo
    // brings back "Beschriftung".
    EXPECT_EQ(state.undo_stack.size(), before + 1);
    // Each key changes the object and so leads to a re-read. Setting the editor's text anew on
    // that occasion would send the cursor to the start, and the next letter would land in front of
    // the last one.
    EXPECT_EQ(panel->text_entry->textCursor().position(), 3) << "the cursor stays at the end";

    // A size change of the same object does not pull the focus back to the editor.
    panel->size_spin->setFocus();
    // This edit triggers a re-read as well, with the object still selected. If the panel gave the
    // editor the focus on re-reads, nobody could type a second digit into the size box.
    panel->size_spin->setValue(70);
    EXPECT_EQ(text->size, 70);
    EXPECT_TRUE(panel->size_spin->hasFocus());
    EXPECT_FALSE(panel->text_entry->hasFocus());
}

TEST_F(PanelTest, EachEditIsOneStepAndRepeatingItIsNone)
{
    build_panel();
    // Stands in for the colour dialog, which would otherwise open and wait for a user. The fixed
    // answer comes out as "#12abef" in the colour row of the table.
    panel->color_picker = [](const QColor &, QWidget *, const QString &) {
        return QColor(0x12, 0xab, 0xef);
    };
    struct Case
    {
        const char *kind;
        const char *field;
        std::function<void(SidebarWidget &)> edit;
        QVariant expected;
        // Reads the setting the edit should change along with the object. It is null where the
        // edit concerns the object alone: its text and its rotation.
        std::function<QVariant(const ProjectState &)> setting;
    };
    const std::vector<Case> cases = {
        { "text",
          "text",
          [](SidebarWidget &p) { p.text_entry->setPlainText("abc"); },
          "abc",
          nullptr }, // an object's own text is not the next text
        { "text",
          "size",
          [](SidebarWidget &p) { p.size_spin->setValue(99); },
          99,
          [](const ProjectState &s) { return QVariant(s.current_size); } },
        { "arrow",
          "width",
          [](SidebarWidget &p) { p.width_spin->setValue(17); },
          17,
          [](const ProjectState &s) { return QVariant(s.current_width); } },
        { "circle",
          "color",
          [](SidebarWidget &p) { p.choose_color(); },
          "#12abef",
          [](const ProjectState &s) { return QVariant(s.current_color); } },
        { "text",
          "font_family",
          [](SidebarWidget &p) { p.font_combo->setCurrentText("Times New Roman"); },
          "Times New Roman",
          [](const ProjectState &s) { return QVariant(s.current_font_family); } },
        { "text",
          "bold",
          [](SidebarWidget &p) { p.bold_check->setChecked(true); },
          true,
          [](const ProjectState &s) { return QVariant(s.current_bold); } },
        { "text",
          "underline",
          [](SidebarWidget &p) { p.underline_check->setChecked(true); },
          true,
          [](const ProjectState &s) { return QVariant(s.current_underline); } },
        { "text",
          "shadow",
          [](SidebarWidget &p) { p.shadow_check->setChecked(true); },
          true,
          [](const ProjectState &s) { return QVariant(s.current_shadow); } },
        { "rectangle",
          "line_style",
          [](SidebarWidget &p) { p.line_style_combo->setCurrentIndex(3); },
          "dashdot",
          [](const ProjectState &s) { return QVariant(s.current_line_style); } },
        { "symbol",
          "rotation",
          [](SidebarWidget &p) { p.rotation_spin->setValue(30); },
          30,
          nullptr },
        { "symbol",
          "rotation",
          [](SidebarWidget &p) { p.rotation_slider->setValue(200); },
          200,
          nullptr },
        { "step", "text", [](SidebarWidget &p) { p.text_entry->setPlainText("7"); }, "7", nullptr },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + "." + c.field);
        // A fresh object for each row, selected by add_object(), so the rows do not depend on each
        // other's values. The counts are taken after it, as adding is a step of its own.
        state.add_object(create_object(QString::fromLatin1(c.kind)));
        const ObjectPtr object = state.selected_object;
        const size_t snapshots = state.undo_stack.size();
        const int before = notifications;

        c.edit(*panel);
        EXPECT_EQ(object->get(QString::fromLatin1(c.field)), c.expected);
        if (c.setting) {
            EXPECT_EQ(c.setting(state), c.expected) << "the edit is also the new setting";
        }
        EXPECT_EQ(state.undo_stack.size(), snapshots + 1);
        // Exactly one, also for the two rotation rows, where the spin box and the slider move each
        // other: the partner's echo must not count as a second edit.
        EXPECT_EQ(notifications, before + 1);

        // An unchanged spin box or check box emits nothing, but choose_color() runs through to the
        // end again with the same colour. There the new value has to be compared with the old one
        // before a step is taken.
        c.edit(*panel); // the same value again
        EXPECT_EQ(state.undo_stack.size(), snapshots + 1);
        EXPECT_EQ(notifications, before + 1);
    }
}

TEST_F(PanelTest, EditsWithoutSelectionOnlyWriteSettings)
{
    build_panel();
    // The green part is 0x80 and the others are zero, so the expected "#008000" also checks that
    // each part is written with two digits.
    panel->color_picker = [](const QColor &, QWidget *, const QString &) {
        return QColor(0, 0x80, 0);
    };
    panel->text_entry->setPlainText("neu");
    panel->size_spin->setValue(77);
    panel->width_spin->setValue(3);
    panel->choose_color();
    // The lists are set by index: background 3 is "semi_dark" without a border, font 3 is "Comic
    // Sans MS" and line style 1 is "dash".
    panel->bg_combo->setCurrentIndex(3);
    panel->font_combo->setCurrentIndex(3);
    panel->bold_check->setChecked(true);
    panel->underline_check->setChecked(true);
    panel->shadow_check->setChecked(true);
    panel->line_style_combo->setCurrentIndex(1);
    // With no object there is nothing to draw anew or to undo, so the edits go straight into the
    // settings: no notification, no step and, as checked at the end, no unsaved change.
    EXPECT_EQ(notifications, 0);
    EXPECT_TRUE(state.undo_stack.empty());
    EXPECT_EQ(state.current_text, "neu");
    EXPECT_EQ(state.current_size, 77);
    EXPECT_EQ(state.current_width, 3);
    EXPECT_EQ(state.current_color, "#008000");
    // As nobody was notified, no re-read can have painted the swatch; choose_color() has to update
    // it itself.
    EXPECT_EQ(swatch_color(*panel), "#008000");
    EXPECT_EQ(state.current_bg_color, "semi_dark");
    EXPECT_FALSE(state.current_bg_border);
    EXPECT_EQ(state.current_font_family, "Comic Sans MS");
    EXPECT_TRUE(state.current_bold && state.current_underline && state.current_shadow);
    EXPECT_EQ(state.current_line_style, "dash");
    EXPECT_FALSE(state.is_dirty);
}

TEST_F(PanelTest, BackgroundEntriesMapBothWays)
{
    build_panel();
    const struct
    {
        const char *label;
        const char *bg;
        bool border;
    } entries[] = { { "Transparent", "none", false },
                    { "Weiß", "white", false },
                    { "Weiß mit Rahmen", "white", true },
                    { "Halbtransparent (Dunkel)", "semi_dark", false },
                    { "Halbtransparent (Hell)", "semi_light", false } };
    ASSERT_EQ(panel->bg_combo->count(), 5);
    // Counts down because the list starts at entry 0, and choosing the entry already shown emits
    // nothing. From 4 to 0 each step is a real change, the last one included.
    for (int i = 4; i >= 0; --i) {
        EXPECT_EQ(panel->bg_combo->itemText(i), QString::fromUtf8(entries[i].label));
        panel->bg_combo->setCurrentIndex(i);
        EXPECT_EQ(state.current_bg_color, entries[i].bg);
        EXPECT_EQ(state.current_bg_border, entries[i].border);
    }
    // The other direction: the state is set first and the list has to find the entry. Entries 1
    // and 2 share "white" and differ only in the border flag.
    for (int i = 0; i < 5; ++i) {
        state.current_bg_color = QString::fromLatin1(entries[i].bg);
        state.current_bg_border = entries[i].border;
        panel->update_bg_combo_from_state();
        EXPECT_EQ(panel->bg_combo->currentIndex(), i);
    }
    // The border flag counts only for white; an unknown value leaves the list.
    state.current_bg_color = QStringLiteral("semi_dark");
    state.current_bg_border = true;
    panel->update_bg_combo_from_state();
    EXPECT_EQ(panel->bg_combo->currentIndex(), 3);
    // The list stands at 3 from the step before, so a 3 below means it was left alone.
    state.current_bg_color = QStringLiteral("purple");
    panel->update_bg_combo_from_state();
    EXPECT_EQ(panel->bg_combo->currentIndex(), 3);
    EXPECT_EQ(state.current_bg_color, "purple") << "updating the list writes nothing back";
}

TEST_F(PanelTest, BackgroundListShowsSettingsWhileTextIsSelected)
{
    build_panel();
    auto text = std::make_shared<TextObject>();
    text->bg_color = QStringLiteral("semi_dark");
    state.add_object(text);
    // The object is "semi_dark", which would be entry 3. The list shows 0 because it follows the
    // settings even while an object with a background is selected.
    EXPECT_EQ(panel->bg_combo->currentIndex(), 0) << "the settings, not the object";

    const size_t snapshots = state.undo_stack.size();
    // No change for the list and so no signal. The object keeps "semi_dark" although the list
    // reads "Transparent": a background goes to the object only when another entry is chosen.
    panel->bg_combo->setCurrentIndex(0); // the entry already shown
    EXPECT_EQ(state.undo_stack.size(), snapshots);
    EXPECT_EQ(text->bg_color, "semi_dark");

    // This entry stands for two fields, colour and border. Writing them one after the other as
    // separate edits would take two steps, and a single undo would leave a half-changed
    // background.
    panel->bg_combo->setCurrentIndex(2);
    EXPECT_EQ(text->bg_color, "white");
    EXPECT_TRUE(text->bg_border);
    EXPECT_EQ(state.undo_stack.size(), snapshots + 1) << "both fields in one step";
    EXPECT_EQ(state.current_bg_color, "white");
    EXPECT_TRUE(state.current_bg_border);
}

TEST_F(PanelTest, CalloutShowsItsBackgroundButNoFontStyleOrShadow)
{
    build_panel();
    // Here the rows follow from the selected object, with the tool left at its start value;
    // ToolEntriesCarryTheirIdsLabelsAndValues reaches the same rows through the tool.
    state.add_object(std::make_shared<CalloutObject>());
    EXPECT_TRUE(shown(panel->bg_combo, panel.get()));
    for (QWidget *absent : { static_cast<QWidget *>(panel->font_combo),
                             static_cast<QWidget *>(panel->bold_check),
                             static_cast<QWidget *>(panel->underline_check),
                             static_cast<QWidget *>(panel->shadow_check) })
        EXPECT_FALSE(shown(absent, panel.get())) << absent->metaObject()->className();
}

TEST_F(PanelTest, ColorDialogStartsAtSettingAndCancelChangesNothing)
{
    build_panel();
    QColor offered;
    QString title;
    QWidget *parent = nullptr;
    // Keeps what the panel hands to the dialog and answers with an invalid colour, which is how a
    // cancelled choice is reported. The panel has to check for it before it writes anything.
    panel->color_picker = [&](const QColor &initial, QWidget *p, const QString &t) {
        offered = initial;
        parent = p;
        title = t;
        return QColor(); // cancelled
    };
    // Setting and object get different colours, so that the checks can tell which of them the
    // dialog starts from and which of them the swatch shows.
    state.current_color = QStringLiteral("#00ff00");
    auto arrow = std::make_shared<ArrowObject>();
    arrow->color = QStringLiteral("#0000ff");
    state.add_object(arrow);
    ASSERT_EQ(swatch_color(*panel), "#0000ff");
    const size_t snapshots = state.undo_stack.size();

    // Goes through the button once to check that it is connected; the later call to choose_color()
    // skips that part.
    QTest::mouseClick(panel->btn_color, Qt::LeftButton);
    EXPECT_EQ(offered, QColor(0, 255, 0)) << "starts at the setting, not the object";
    EXPECT_EQ(title, "Farbe wählen");
    EXPECT_EQ(parent, panel->window());
    EXPECT_EQ(arrow->color, "#0000ff");
    EXPECT_EQ(state.current_color, "#00ff00");
    // The swatch still shows the arrow's blue: a cancelled dialog must not leave it on the setting
    // it started from.
    EXPECT_EQ(swatch_color(*panel), "#0000ff");
    EXPECT_EQ(state.undo_stack.size(), snapshots);

    state.current_color = QStringLiteral("red");
    panel->choose_color();
    EXPECT_EQ(offered, QColor(Qt::red)) << "colour names are understood";
}

TEST_F(PanelTest, RotationPairMovesTogetherAndIsNoSetting)
{
    build_panel();
    click_tool(6);
    ASSERT_TRUE(shown(panel->rotation_container, panel.get()));
    // Taken after the click, since choosing the tool notifies by itself.
    const int before = notifications;
    panel->rotation_slider->setValue(120);
    EXPECT_EQ(panel->rotation_spin->value(), 120);
    panel->rotation_spin->setValue(10);
    EXPECT_EQ(panel->rotation_slider->value(), 10);
    // Without a selected symbol the angle has nowhere to go: it is not kept in the settings, so
    // moving the pair makes neither a notification nor a step.
    EXPECT_EQ(notifications, before);
    EXPECT_TRUE(state.undo_stack.empty());

    // Nothing selected: a re-read keeps the pair where it is.
    state.notify_listeners();
    EXPECT_EQ(panel->rotation_spin->value(), 10);

    auto symbol = std::make_shared<SymbolObject>();
    state.add_object(symbol);
    // The new symbol is not turned, so the 10 left in the pair gives way to the object's 0 and is
    // not applied to it.
    EXPECT_EQ(panel->rotation_spin->value(), 0);
    panel->rotation_slider->setValue(90);
    EXPECT_EQ(symbol->rotation, 90);
    EXPECT_EQ(panel->rotation_spin->value(), 90);
    // One step for adding the symbol and one for the angle. The slider moves the spin box along,
    // and if the spin box sent its change too, there would be a third.
    EXPECT_EQ(state.undo_stack.size(), 2u) << "the angle is sent once";
}

TEST_F(PanelTest, WidthSizesSymbolAndSizeSizesStep)
{
    build_panel();
    auto symbol = std::make_shared<SymbolObject>();
    // Makes the symbol's sides differ, so that the 80 expected for the height can only come from
    // the width box setting both sides.
    symbol->height = 90;
    state.add_object(symbol);
    panel->width_spin->setValue(80);
    EXPECT_EQ(symbol->width, 80);
    EXPECT_EQ(symbol->height, 80);
    EXPECT_EQ(state.current_symbol_size, 80);

    auto step = std::make_shared<StepObject>();
    state.add_object(step);
    // A step marker has no separate width to edit; the size box sets its r, and the same number
    // goes to current_step_size, as the symbol's width above goes to current_symbol_size.
    panel->size_spin->setValue(30);
    EXPECT_EQ(step->r, 30);
    EXPECT_EQ(state.current_step_size, 30);
}

TEST_F(PanelTest, StepNumberFieldAndReset)
{
    build_panel();
    click_tool(7);
    ASSERT_TRUE(shown(panel->step_group, panel.get()));
    const int before = notifications;
    panel->step_num_spin->setValue(12);
    EXPECT_EQ(state.next_step_number, 12);
    // The reset has to bring both the counter and the spin box back to 1. As no listener is told,
    // the panel cannot leave the display to a re-read.
    QTest::mouseClick(panel->btn_reset_step, Qt::LeftButton);
    EXPECT_EQ(state.next_step_number, 1);
    EXPECT_EQ(panel->step_num_spin->value(), 1);
    EXPECT_EQ(notifications, before) << "the panel's own fields notify nobody";

    // The canvas raises the counter only after the new marker's notification.
    state.next_step_number = 3;
    state.notify_listeners();
    auto step = std::make_shared<StepObject>();
    step->text = QStringLiteral("3");
    state.add_object(step);
    // Raised without a notification, so the spin box rightly still shows 3 while the state is at
    // 4. The deselect below causes the re-read that brings it up to 4; a panel that read the
    // counter only when a marker is added would stay one behind.
    state.next_step_number += 1;
    EXPECT_EQ(panel->step_num_spin->value(), 3);
    EXPECT_EQ(panel->text_entry->toPlainText(), "3") << "the marker's number is its text";
    state.select_object(nullptr);
    EXPECT_EQ(panel->step_num_spin->value(), 4);

    // Beyond the spin box's upper bound of 9999. Showing the bound must not pull the counter down,
    // or the following markers would get numbers already used.
    state.next_step_number = 12000;
    state.notify_listeners();
    EXPECT_EQ(panel->step_num_spin->value(), 9999);
    EXPECT_EQ(state.next_step_number, 12000) << "the bound is shown, not written";
}

TEST_F(PanelTest, CropButtonAsksTheWindowToCrop)
{
    build_panel();
    click_tool(8);
    ASSERT_TRUE(shown(panel->crop_group, panel.get()));
    EXPECT_EQ(panel->btn_apply_crop->text(), "✓ Zuschneiden anwenden");
    // The panel does not crop anything itself; it only sends the signal, so one click has to give
    // exactly one.
    QSignalSpy crop(panel.get(), &SidebarWidget::apply_crop_requested);
    QTest::mouseClick(panel->btn_apply_crop, Qt::LeftButton);
    EXPECT_EQ(crop.count(), 1);

    // The window returns to the text tool by checking the "Text" entry.
    for (QAbstractButton *b : panel->tool_button_group->buttons())
        if (b->text() == "Text") {
            // Checking the entry runs a full tool change, which is what hides the crop group
            // again.
            b->setChecked(true);
            break;
        }
    EXPECT_EQ(state.current_tool, "text");
    EXPECT_FALSE(shown(panel->crop_group, panel.get()));
}

// The window styles the controls through its own style sheet; the panel's style sheets must
// keep to their own widgets, and its lists must open without a frame of the platform's white.
TEST(PanelLook, ComboListsOpenInTheWindowsDarkLook)
{
    // Declared before the window, so it is destroyed after it. The window deletes the panel as its
    // child, and the panel must not outlive the state it works on.
    ProjectState state;
    test::ProgramDir program(nullptr, {});
    QFile sheet(QStringLiteral(ORVANE_TEST_RESOURCES "/style.qss"));
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    QWidget window;
    window.setStyleSheet(QString::fromUtf8(sheet.readAll()));
    // Made a child of the styled window, because the window's style sheet reaches only its
    // descendants; a panel on its own would show the platform's look.
    auto *panel = new SidebarWidget(state, &window, program.path());
    window.resize(300, 900);
    panel->resize(280, 900);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (QComboBox *combo : { panel->bg_combo, panel->font_combo, panel->line_style_combo }) {
        // Rows may be hidden for the current tool, and a hidden or disabled list cannot be opened
        // in the usual way, so each is switched on first.
        combo->setEnabled(true);
        combo->setVisible(true);
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
        // Takes only the rows, without the frame around them. The sample point lies 4 pixels from
        // the left and 3 from the bottom, inside the last row and at its edge, where it should
        // miss the text.
        const QImage rows = list->viewport()->grab().toImage();
        // The last row is not highlighted: it shows the list's own background.
        EXPECT_EQ(rows.pixelColor(4, rows.height() - 3).name(QColor::HexArgb), "#ff2b2b36");
        // Takes the whole popup window, frame included. The two points lie in the middle of its
        // width, close to the top and bottom edges, where a frame the style sheet does not reach
        // would show up as opaque white.
        const QImage popup = list->window()->grab().toImage();
        for (const QPoint p :
             { QPoint(popup.width() / 2, 1), QPoint(popup.width() / 2, popup.height() - 2) })
            EXPECT_NE(popup.pixelColor(p).name(QColor::HexArgb), "#ffffffff") << p.y();
        // Closed before the next round, so that only one popup is open at a time.
        combo->hidePopup();
    }
}
