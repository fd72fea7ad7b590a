/*
 * Builds the side panel's groups and keeps them in step with the shared ProjectState. The tool
 * table drives the palette: a radio button's id leads to its entry, whose tool value goes into the
 * state and whose group decides which extra group is visible. Handlers write to the state, and
 * on_state_changed carries the state back into the controls. Construction follows a fixed order:
 * scroll area and content, then the groups, then the palette's layout, which measures finished
 * buttons, and last the first re-read, which needs the widgets of the groups to exist.
 */
#include "ui/sidebar.h"

#include "model/emphasis_models.h"
#include "model/freehand_models.h"
#include "model/project_state.h"
#include "ui/panel_combo_box.h"
#include "ui/symbol_catalog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace orvane {

// The table is built on the first call and lives until the program ends, so pointers to its
// entries stay valid. Its order sets the order of the palette, independent of the ids: 16 follows
// 4. QT_TRANSLATE_NOOP only marks the texts; build_tool_group translates them when it creates the
// buttons and must use the same context string, or no translation is found.
const std::vector<ToolEntry> &tool_entries()
{
    // Ids stay with their tools; the select tool, added later, comes first in the list.
    static const std::vector<ToolEntry> entries = {
        { SELECT_TOOL_ID,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Auswählen"),
          SELECT_TOOL,
          Qt::Key_A,
          ToolGroup::None,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget",
                            "Wählt Objekte aus: Klick, Rahmen aufziehen, Umschalt+Klick fügt "
                            "hinzu oder nimmt heraus, Strg+A wählt alle.") },
        { 0, QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Text"), TextObject::TYPE, Qt::Key_T },
        { 1, QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Pfeil"), ArrowObject::TYPE, Qt::Key_P },
        { 2, QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Linie"), LineObject::TYPE, Qt::Key_L },
        { 3,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Rechteck"),
          RectangleObject::TYPE,
          Qt::Key_R },
        { 4, QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Kreis"), CircleObject::TYPE, Qt::Key_K },
        { 16,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Ellipse"),
          EllipseObject::TYPE,
          Qt::Key_E,
          ToolGroup::None,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget",
                            "Von Ecke zu Ecke; mit gedrückter Umschalttaste ein Kreis.") },
        { 5,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Maßpfeil"),
          DimensionObject::TYPE,
          Qt::Key_M },
        { 6,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Symbole"),
          SymbolObject::TYPE,
          Qt::Key_S,
          ToolGroup::Symbols },
        { 7,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Schritt-Nummerierung"),
          StepObject::TYPE,
          Qt::Key_N,
          ToolGroup::Steps },
        { 8,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Zuschneiden"),
          CROP_TOOL,
          Qt::Key_C,
          ToolGroup::Crop },
        // Callouts and blur regions, which none of the tools above makes.
        { 9,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Legende"),
          CalloutObject::TYPE,
          Qt::Key_G },
        { 10,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Verpixeln"),
          BlurObject::TYPE,
          Qt::Key_V,
          ToolGroup::None,
          QT_TRANSLATE_NOOP(
            "orvane::SidebarWidget",
            "Verpixelt einen Bereich. Bei kleiner Schrift lässt sich das Verpixeln oft "
            "umkehren; für Geheimnisse ist „Schwärzen“ die sichere Wahl.") },
        { 11, QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Stift"), PenObject::TYPE, Qt::Key_B },
        { 12,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Textmarker"),
          HighlighterObject::TYPE,
          Qt::Key_H,
          ToolGroup::None,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget",
                            "Markiert wie ein Leuchtstift; mit gedrückter Umschalttaste gerade.") },
        { 13,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Schwärzen"),
          RedactionObject::TYPE,
          Qt::Key_X,
          ToolGroup::None,
          QT_TRANSLATE_NOOP(
            "orvane::SidebarWidget",
            "Deckt einen Bereich vollständig ab und entfernt seine Pixel aus jeder Ausgabe: "
            "die sichere Wahl für Geheimnisse. „Verpixeln“ lässt sich bei kleiner Schrift "
            "oft umkehren.") },
        { 14,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Lupe"),
          MagnifierObject::TYPE,
          Qt::Key_U,
          ToolGroup::None,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget",
                            "Zeigt einen Bereich vergrößert: auf den Bereich drücken und die "
                            "Lupe an ihren Platz ziehen.") },
        { 15,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Hervorheben"),
          SpotlightObject::TYPE,
          Qt::Key_D,
          ToolGroup::None,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget",
                            "Lässt einen Bereich, wie er ist, und dunkelt den Rest des Bildes "
                            "ab.") },
        { 17,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget", "Bild einfügen"),
          PictureObject::TYPE,
          Qt::Key_I,
          ToolGroup::None,
          QT_TRANSLATE_NOOP("orvane::SidebarWidget",
                            "Setzt das zuletzt eingefügte Bild an die angeklickte Stelle. Ein "
                            "Bild kommt mit Strg+V oder durch Hineinziehen in das Dokument.") },
    };
    return entries;
}

// Compares the text, not the pointer, so any string with the same content matches. The result
// points into the static table and must not be deleted.
const ToolEntry *find_tool_entry(const QString &tool)
{
    for (const ToolEntry &entry : tool_entries())
        if (tool == QLatin1String(entry.tool))
            return &entry;
    return nullptr;
}

namespace {

// The panel's content column and its side margins.
constexpr int CONTENT_WIDTH = 254;
constexpr int CONTENT_MARGIN = 6;
constexpr int TOOL_COLUMN_SPACING = 6;

// A tool value without an entry counts as None, so an unknown tool just hides the extra groups.
ToolGroup group_of_tool(const QString &tool)
{
    const ToolEntry *entry = find_tool_entry(tool);
    return entry ? entry->group : ToolGroup::None;
}

} // namespace

// Only a reference to the state is kept, so the state must outlive the panel. The symbol names are
// the starting list from which on_tool_changed takes its replacement.
SidebarWidget::SidebarWidget(ProjectState &state, QWidget *parent, const QString &program_dir)
  : QWidget(parent)
  , state(state)
  , program_dir(program_dir.isEmpty() ? default_program_dir() : program_dir)
  , recent_symbols({ QStringLiteral("check"),
                     QStringLiteral("cross"),
                     QStringLiteral("exclamation"),
                     QStringLiteral("first_aid"),
                     QStringLiteral("assembly_point"),
                     QStringLiteral("construction") })
  , color_picker([](const QColor &initial, QWidget *parent, const QString &title) {
      return QColorDialog::getColor(initial, parent, title);
  })
{
    // 26 pixels wider than the content column, which leaves space beside it for the vertical
    // scroll bar; the horizontal one is turned off.
    setFixedWidth(280);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    // A click on a control that leaves the keyboard alone would else hand it to the scroller.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { border: none; background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    // A rule without a selector would also reach every control below, combo lists included.
    scroll->viewport()->setStyleSheet(
      QStringLiteral("#qt_scrollarea_viewport { background: transparent; }"));
    outer->addWidget(scroll);

    auto *content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("SidebarContent"));
    content->setMaximumWidth(CONTENT_WIDTH);
    content->setAutoFillBackground(false);
    content->setStyleSheet(QStringLiteral("#SidebarContent { background: transparent; }"));
    auto *layout = new QVBoxLayout(content);
    // Kept because add_group inserts into this layout later.
    groups_layout_ = layout;
    layout->setContentsMargins(CONTENT_MARGIN, 0, CONTENT_MARGIN, 0);
    layout->setSpacing(15);
    // In place before the groups: each group is then styled once as it is added, not again
    // with the whole content when that moves into the scroll area.
    scroll->setWidget(content);
    layout->addWidget(build_tool_group());
    layout->addWidget(build_symbol_group());
    layout->addWidget(build_step_group());
    layout->addWidget(build_crop_group());
    layout->addWidget(build_properties_group());
    // Takes up spare height so the groups stay at the top. add_group counts on this stretch being
    // the last item, right after the property group.
    layout->addStretch();
    arrange_tool_palette();
    leave_keyboard_on_click(this);

    // No notification has arrived yet, so the controls are filled from the state here for the
    // first time.
    on_state_changed();
}

QWidget *SidebarWidget::build_tool_group()
{
    tool_group = new QGroupBox(QCoreApplication::translate("orvane::SidebarWidget", "Werkzeug"));
    auto *layout = new QGridLayout(tool_group);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setHorizontalSpacing(TOOL_COLUMN_SPACING);
    layout->setVerticalSpacing(2);
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    tool_button_group = new QButtonGroup(this);
    // Turning one entry on turns the previous one off, so checkedId names a single tool. If the
    // state's tool matches no entry, nothing is checked and checkedId is -1.
    tool_button_group->setExclusive(true);
    for (const ToolEntry &entry : tool_entries()) {
        auto *radio = new QRadioButton(
          QCoreApplication::translate("orvane::SidebarWidget", entry.label), tool_group);
        if (entry.tooltip)
            radio->setToolTip(QCoreApplication::translate("orvane::SidebarWidget", entry.tooltip));
        // The explicit id is what on_tool_changed and arrange_tool_palette use to get from button
        // to entry and back.
        tool_button_group->addButton(radio, entry.id);
        // Checked before the handler is connected, so building runs no tool change.
        if (state.current_tool == QLatin1String(entry.tool))
            radio->setChecked(true);
        // The entry left toggles too, after the new one is already checked; reacting only
        // to the entry turned on makes one switch one deselect and one notification.
        connect(radio, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                on_tool_changed();
        });
    }
    return tool_group;
}

void SidebarWidget::arrange_tool_palette()
{
    // Two entries a row, in the table's order, so the whole panel fits beside the canvas; an
    // entry too wide for half the row gets one of its own. One that would leave a hole at
    // the right of a row waits until the next entry has filled it, so only the last row may
    // be half empty. Measured once the window's style sheet reaches the entries.
    auto *layout = static_cast<QGridLayout *>(tool_group->layout());
    const QMargins m = layout->contentsMargins();
    // With the group's side margins of 8 this gives 254 - 12 - 8 - 8 - 2 = 224, and half is (224 -
    // 6) / 2 = 109. An entry 109 wide still shares a row; one of 110 does not.
    const int inner = CONTENT_WIDTH - CONTENT_MARGIN * 2 - m.left() - m.right() - 2;
    const int half = (inner - TOOL_COLUMN_SPACING) / 2;
    int row = 0;
    int column = 0;
    std::vector<QAbstractButton *> waiting;
    // Spans both columns and moves on to the next row. It may only run when the current row is
    // empty, otherwise it would cover an entry already placed there.
    const auto place_wide = [&](QAbstractButton *radio) {
        layout->addWidget(radio, row++, 0, 1, 2);
    };
    // Example: narrow A, wide W, narrow B. A goes to row 0 on the left, W has to wait, B fills row
    // 0 on the right, then W takes row 1 and the next entry starts in row 2.
    for (const ToolEntry &entry : tool_entries()) {
        QAbstractButton *radio = tool_button_group->button(entry.id);
        // Applies the style sheet now; without it the size hint could be measured with a different
        // font or padding than the one shown later.
        radio->ensurePolished();
        if (radio->sizeHint().width() > half) {
            if (column == 0)
                place_wide(radio);
            else
                waiting.push_back(radio);
            continue;
        }
        layout->addWidget(radio, row, column);
        // The row is full, so the waiting wide entries follow at once, in the order they came.
        if (++column == 2) {
            column = 0;
            ++row;
            for (QAbstractButton *wide : waiting)
                place_wide(wide);
            waiting.clear();
        }
    }
    // A single narrow entry is left in the last row. Stepping past it keeps the wide entries still
    // waiting from landing on top of it.
    if (column != 0)
        ++row;
    for (QAbstractButton *wide : waiting)
        place_wide(wide);
}

QWidget *SidebarWidget::build_step_group()
{
    step_group =
      new QGroupBox(QCoreApplication::translate("orvane::SidebarWidget", "Schritt-Nummerierung"));
    auto *layout = new QVBoxLayout(step_group);
    layout->setContentsMargins(8, 8, 8, 8);
    auto *row = new QHBoxLayout();
    auto *next_label =
      new QLabel(QCoreApplication::translate("orvane::SidebarWidget", "Nächste:"), step_group);
    row->addWidget(next_label);
    step_num_spin = new QSpinBox(step_group);
    next_label->setBuddy(step_num_spin);
    step_num_spin->setAccessibleName(
      QCoreApplication::translate("orvane::SidebarWidget", "Nächste Schrittnummer"));
    // Set before the value, because a spin box clamps to its current range, which by default ends
    // at 99.
    step_num_spin->setRange(1, 9999);
    step_num_spin->setValue(state.next_step_number);
    row->addWidget(step_num_spin, 1);
    layout->addLayout(row);
    btn_reset_step = new QPushButton(
      QCoreApplication::translate("orvane::SidebarWidget", "Auf 1 zurücksetzen"), step_group);
    layout->addWidget(btn_reset_step);
    // Connected after the initial value is set, so building the group writes nothing back to the
    // state.
    connect(step_num_spin, &QSpinBox::valueChanged, this, &SidebarWidget::on_next_step_num_changed);
    connect(btn_reset_step, &QPushButton::clicked, this, [this] { reset_step_number(); });
    return step_group;
}

QWidget *SidebarWidget::build_crop_group()
{
    crop_group = new QGroupBox(QCoreApplication::translate("orvane::SidebarWidget", "Zuschneiden"));
    auto *layout = new QVBoxLayout(crop_group);
    layout->setContentsMargins(8, 8, 8, 8);
    btn_apply_crop = new QPushButton(
      QCoreApplication::translate("orvane::SidebarWidget", "✓ Zuschneiden anwenden"), crop_group);
    btn_apply_crop->setStyleSheet(
      QStringLiteral("QPushButton { background-color: #10b981; color: white; font-weight: bold;"
                     " padding: 8px; }"));
    layout->addWidget(btn_apply_crop);
    connect(btn_apply_crop, &QPushButton::clicked, this, [this] { apply_crop(); });
    return crop_group;
}

void SidebarWidget::on_tool_changed()
{
    // The id is -1 while no button is checked; the state then stays as it is.
    const int id = tool_button_group->checkedId();
    if (id < 0)
        return;
    for (const ToolEntry &entry : tool_entries()) {
        if (entry.id == id) {
            state.current_tool = QString::fromLatin1(entry.tool);
            break;
        }
    }
    // The symbol tool starts with a symbol from the recent list. If the current one is not in it,
    // the first recent symbol takes its place, which is "check" with the starting list; the same
    // name serves when the list is empty.
    if (group_of_tool(state.current_tool) == ToolGroup::Symbols &&
        !recent_symbols.contains(state.current_symbol_name)) {
        state.current_symbol_name =
          recent_symbols.isEmpty() ? QStringLiteral("check") : recent_symbols.first();
    }
    // Sent after the new tool is stored and before the listeners are told, so that the
    // notification comes with the selection of the previous tool already given up.
    emit deselect_all_requested();
    state.notify_listeners();
}

void SidebarWidget::apply_crop()
{
    emit apply_crop_requested();
}

void SidebarWidget::on_next_step_num_changed(int value)
{
    // No notification is needed for the panel's sake, as the spin box already shows the value.
    state.next_step_number = value;
}

void SidebarWidget::reset_step_number()
{
    state.next_step_number = 1;
    // The state already holds 1, so the spin box is only brought into line without running
    // on_next_step_num_changed.
    const QSignalBlocker blocker(step_num_spin);
    step_num_spin->setValue(1);
}

// Reads everything from the state on each call instead of tracking what changed, so it can be
// called at any time and more than once. Visibility comes first, then the values, and the
// comparison with the previous selection last.
void SidebarWidget::on_state_changed()
{
    const ToolGroup group = group_of_tool(state.current_tool);
    symbol_group->setVisible(group == ToolGroup::Symbols);
    update_symbol_buttons_ui();

    step_group->setVisible(group == ToolGroup::Steps);
    {
        // Without the blocker, showing the value would write it back. That matters outside the
        // range: a step number of 12000 is shown as 9999, while the state keeps 12000.
        const QSignalBlocker blocker(step_num_spin);
        step_num_spin->setValue(state.next_step_number);
    }
    crop_group->setVisible(group == ToolGroup::Crop);

    const ObjectPtr selected = state.selected_object;
    // Decides which rows of the property grid are visible before their values are filled in below.
    apply_controls_for(records_at_hand());
    update_bg_combo_from_state();

    // A selected object's own values take precedence; without a selection the controls show the
    // settings for the next object.
    if (selected)
        fill_from_object(*selected);
    else
        fill_from_settings();

    // The edit of the text just shown has ended (undo, Esc, Delete, another selection): the
    // keys go back to the canvas, so tool keys and shortcuts work again.
    if (_last_selected_object && !same_object(selected, _last_selected_object) &&
        text_entry->hasFocus())
        emit canvas_focus_requested();
    // Stored only after the comparison above, which needs the selection from the previous call.
    _last_selected_object = selected;
}

// At first the layout holds five groups and the stretch, so the count is 6 and the new group goes
// to index 4, between the crop and property groups. A second one finds 7 items and goes to index
// 5, below the first, so added groups keep the order of the calls. The layout also makes the
// content widget the group's parent.
void SidebarWidget::add_group(QWidget *group)
{
    // Above the property grid, which is the last group before the stretch.
    groups_layout_->insertWidget(groups_layout_->count() - 2, group);
    // The constructor's call ran before this group was in the panel, so its controls need one of
    // their own.
    leave_keyboard_on_click(group);
}

} // namespace orvane
