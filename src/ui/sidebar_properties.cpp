// The property grid of the panel: building it, its handlers and filling it from the state.
#include "ui/sidebar.h"

#include "model/field_rules.h"

#include "model/project_state.h"
#include "ui/color_swatches.h"
#include "ui/fonts.h"
#include "ui/panel_combo_box.h"
#include "ui/panel_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTextCursor>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace orvane {

namespace {

// Hands edited values of a row to the selected object, if any: the values belong to the
// row's fields from `first_field` on. The state records and notifies only when a value really
// changes.
void change_selected_in(ProjectState &state,
                        ControlWidget widget,
                        const QVariantList &values,
                        qsizetype first_field = 0)
{
    if (!state.selected_object)
        return;
    const QStringList &fields = panel_control(widget).fields;
    PropertyChanges changes;
    for (qsizetype i = 0; i < values.size() && first_field + i < fields.size(); ++i)
        changes.push_back({ fields[first_field + i], values[i] });
    state.update_selected_properties(changes);
}

bool is_checked(int state)
{
    return state == Qt::Checked;
}

// The next-object settings are kept per family: a symbol's size is not the next stroke
// width, a dimension's label not the next text. Kinds not listed use the general ones.
struct FamilySetting
{
    const char *kind;
    int ProjectState::*width;
    QString ProjectState::*text;
};
constexpr FamilySetting FAMILY_SETTINGS[] = {
    { SymbolObject::TYPE, &ProjectState::current_symbol_size, &ProjectState::current_text },
    { DimensionObject::TYPE, &ProjectState::current_width, &ProjectState::current_dimension_text },
};

const FamilySetting &family_of(const QString &kind)
{
    static constexpr FamilySetting general = { "",
                                               &ProjectState::current_width,
                                               &ProjectState::current_text };
    for (const FamilySetting &f : FAMILY_SETTINGS)
        if (kind == QLatin1String(f.kind))
            return f;
    return general;
}

// The kind a control edits the settings of: the selected object's, else the current tool's.
QString kind_at_hand(const ProjectState &state)
{
    return state.selected_object ? state.selected_object->type() : state.current_tool;
}

// A click into the editor starts editing with the whole text selected, as a double-click
// on the canvas does; the selection is made after the press has placed the cursor.
class SelectAllOnClickFocus : public QObject
{
public:
    explicit SelectAllOnClickFocus(QPlainTextEdit *editor)
      : QObject(editor)
      , editor_(editor)
    {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == editor_ && event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason) {
            QTimer::singleShot(0, editor_, [editor = editor_] { editor->selectAll(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPlainTextEdit *editor_;
};

} // namespace

PanelComboBox *SidebarWidget::list_box(QWidget *group)
{
    auto *combo = new PanelComboBox(group);
    // A choice made in the list ends the visit: tool keys work again at once. Arrow keys on
    // the closed box keep it, for going through the entries.
    connect(combo, &QComboBox::activated, this, [this, combo] {
        if (combo->choosing_from_focused_list())
            emit canvas_focus_requested();
    });
    return combo;
}

QWidget *SidebarWidget::build_control(ControlWidget widget, QWidget *group)
{
    switch (widget) {
        case ControlWidget::TextEditor:
            text_entry = new QPlainTextEdit(group);
            text_entry->setFixedHeight(65);
            // Its own undo would be a second history beside the document's; Ctrl+Z goes there.
            text_entry->setUndoRedoEnabled(false);
            text_entry->installEventFilter(new SelectAllOnClickFocus(text_entry));
            text_entry->setPlainText(state.current_text);
            return text_entry;
        case ControlWidget::SizeSpin:
            size_spin = new QSpinBox(group);
            size_spin->setRange(8, 1000);
            size_spin->setValue(state.current_size);
            return size_spin;
        case ControlWidget::WidthSpin:
            width_spin = new QSpinBox(group);
            width_spin->setRange(MIN_WIDTH, 2000);
            width_spin->setValue(state.current_width);
            return width_spin;
        case ControlWidget::ColorButton: {
            auto *colors = new QWidget(group);
            auto *column = new QVBoxLayout(colors);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(4);
            btn_color = new QPushButton(colors);
            btn_color->setFixedSize(40, 22);
            btn_color->setCursor(Qt::PointingHandCursor);
            btn_color->setToolTip(
              QCoreApplication::translate("orvane::SidebarWidget", "Farbe wählen"));
            btn_color->setAccessibleName(
              QCoreApplication::translate("orvane::SidebarWidget", "Farbe"));
            update_color_preview(state.current_color);
            column->addWidget(btn_color);
            color_swatches = new ColorSwatches(colors);
            column->addWidget(color_swatches);
            connect(color_swatches, &ColorSwatches::chosen, this, &SidebarWidget::apply_color);
            return colors;
        }
        case ControlWidget::BackgroundChoice:
            bg_combo = list_box(group);
            for (const BackgroundChoice &choice : background_choices())
                bg_combo->addItem(
                  QCoreApplication::translate("orvane::SidebarWidget", choice.label));
            update_bg_combo_from_state();
            return bg_combo;
        case ControlWidget::FontChoice:
            font_combo = list_box(group);
            font_combo->addItems(panel_font_families());
            return font_combo;
        case ControlWidget::StyleChecks: {
            auto *style_row = new QWidget(group);
            auto *style_layout = new QHBoxLayout(style_row);
            style_layout->setContentsMargins(0, 0, 0, 0);
            bold_check = new QCheckBox(QCoreApplication::translate("orvane::SidebarWidget", "Fett"),
                                       style_row);
            underline_check = new QCheckBox(
              QCoreApplication::translate("orvane::SidebarWidget", "Unterstrichen"), style_row);
            style_layout->addWidget(bold_check);
            style_layout->addWidget(underline_check);
            style_layout->addStretch();
            return style_row;
        }
        case ControlWidget::ShadowCheck:
            shadow_check = new QCheckBox(
              QCoreApplication::translate("orvane::SidebarWidget", "Schatten"), group);
            return shadow_check;
        case ControlWidget::LineStyleChoice:
            line_style_combo = list_box(group);
            for (const LineStyle &style : line_styles())
                line_style_combo->addItem(
                  QCoreApplication::translate("orvane::SidebarWidget", style.label),
                  QString::fromLatin1(style.value));
            return line_style_combo;
        case ControlWidget::FieldChoice:
            break; // build_choice makes these rows
        case ControlWidget::RotationDial: {
            rotation_container = new QWidget(group);
            auto *rotation_layout = new QHBoxLayout(rotation_container);
            rotation_layout->setContentsMargins(0, 0, 0, 0);
            rotation_layout->setSpacing(5);
            rotation_spin = new QSpinBox(rotation_container);
            rotation_spin->setRange(0, 359);
            rotation_spin->setSuffix(QStringLiteral("°"));
            rotation_slider = new QSlider(Qt::Horizontal, rotation_container);
            rotation_slider->setRange(0, 359);
            rotation_layout->addWidget(rotation_spin);
            rotation_layout->addWidget(rotation_slider, 1);
            return rotation_container;
        }
    }
    throw std::logic_error("unknown panel widget");
}

std::vector<ObjectPtr> SidebarWidget::records_at_hand() const
{
    // The selection, a group's members each; else what the current tool makes next.
    if (state.selected_object)
        return state.selected_objects();
    if (ObjectPtr next = create_object(state.current_tool, state.current_choices))
        return { next };
    return {};
}

void SidebarWidget::apply_controls_for(const std::vector<ObjectPtr> &records)
{
    // Only what applies to one of the records is shown, so the panel fits without scrolling
    // for every tool. Only the rows whose state changes are touched: each row shown in a
    // visible group lays the whole group out again at once; with the layout off they are
    // laid out together.
    QLayout *grid =
      panel_rows.empty() ? nullptr : panel_rows.front().label->parentWidget()->layout();
    bool relayout = false;
    bool any = false;
    for (const PanelRow &row : panel_rows) {
        const bool applies = std::any_of(records.cbegin(), records.cend(), [&](const ObjectPtr &r) {
            return row.control->applies_to(*r);
        });
        any = any || applies;
        // A widget not yet shown or hidden counts as hidden but follows its parent.
        if (row.widget->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
            row.widget->isHidden() != applies)
            continue;
        if (grid && !relayout)
            grid->setEnabled(false);
        relayout = true;
        row.label->setVisible(applies);
        row.widget->setVisible(applies);
    }
    if (grid && relayout) {
        grid->setEnabled(true);
        grid->activate();
    }
    if (properties_group->isHidden() == any)
        properties_group->setVisible(any);
}

QWidget *SidebarWidget::build_properties_group()
{
    auto *group =
      new QGroupBox(QCoreApplication::translate("orvane::SidebarWidget", "Eigenschaften"));
    properties_group = group;
    // "Fett" and "Unterstrichen" have to fit side by side in the narrow control column. The
    // lists drop down below their box, as on the desktop the panel was made for; the other
    // popup form keeps a frame that no style sheet colours, white on the dark theme.
    group->setStyleSheet(
      QStringLiteral("QCheckBox { spacing: 4px; } QComboBox { combobox-popup: 0; }"));
    auto *grid = new QGridLayout(group);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setSpacing(8);
    panel_rows.clear();
    choice_combos.clear();
    for (const PanelControl &control : panel_controls()) {
        const int row = int(panel_rows.size());
        auto *label =
          new QLabel(QCoreApplication::translate("orvane::SidebarWidget", control.label), group);
        QWidget *widget = control.widget == ControlWidget::FieldChoice
                            ? build_choice(control, group)
                            : build_control(control.widget, group);
        // Alt+letter and screen readers reach the field through its label.
        label->setBuddy(widget);
        if (widget->accessibleName().isEmpty())
            widget->setAccessibleName(label->text().chopped(1));
        grid->addWidget(label, row, 0);
        grid->addWidget(widget, row, 1);
        panel_rows.push_back({ &control, label, widget });
        if (control.widget == ControlWidget::LineStyleChoice)
            line_style_label = label;
        else if (control.widget == ControlWidget::RotationDial)
            rotation_label = label;
    }

    connect(text_entry, &QPlainTextEdit::textChanged, this, &SidebarWidget::on_text_changed);
    connect(size_spin, &QSpinBox::valueChanged, this, &SidebarWidget::on_size_changed);
    connect(width_spin, &QSpinBox::valueChanged, this, &SidebarWidget::on_width_changed);
    connect(btn_color, &QPushButton::clicked, this, [this] { choose_color(); });
    connect(bg_combo, &QComboBox::currentIndexChanged, this, &SidebarWidget::on_bg_changed);
    connect(font_combo, &QComboBox::currentIndexChanged, this, &SidebarWidget::on_font_changed);
    connect(bold_check, &QCheckBox::stateChanged, this, &SidebarWidget::on_bold_changed);
    connect(underline_check, &QCheckBox::stateChanged, this, &SidebarWidget::on_underline_changed);
    connect(shadow_check, &QCheckBox::stateChanged, this, &SidebarWidget::on_shadow_changed);
    connect(line_style_combo,
            &QComboBox::currentIndexChanged,
            this,
            &SidebarWidget::on_line_style_changed);
    connect(rotation_spin, &QSpinBox::valueChanged, this, &SidebarWidget::on_rotation_changed);
    connect(
      rotation_slider, &QSlider::valueChanged, this, &SidebarWidget::on_rotation_slider_changed);
    return group;
}

void SidebarWidget::update_color_preview(const QString &color)
{
    // A style sheet is parsed and the button polished again on every set.
    if (btn_color->property("preview_color").toString() == color)
        return;
    btn_color->setProperty("preview_color", color);
    btn_color->setStyleSheet(
      QStringLiteral("background-color: %1; border: 1px solid #3d3d4a; border-radius: 4px;")
        .arg(color));
}

void SidebarWidget::update_bg_combo_from_state()
{
    const int index = background_choice_index(state.current_bg_color, state.current_bg_border);
    if (index < 0)
        return;
    const QSignalBlocker blocker(bg_combo);
    bg_combo->setCurrentIndex(index);
}

void SidebarWidget::on_text_changed()
{
    QString text = text_entry->toPlainText();
    if (text.size() > MAX_TEXT_LENGTH) {
        // Typing or pasting past the limit keeps its first part, as a record would refuse it.
        text.truncate(MAX_TEXT_LENGTH);
        const QSignalBlocker blocker(text_entry);
        text_entry->setPlainText(text);
        text_entry->moveCursor(QTextCursor::End);
    }
    // A selected object's text is its own: it is not the next text, so a deleted or undone
    // text never comes back in the next one.
    if (!state.selected_object)
        state.*family_of(kind_at_hand(state)).text = text;
    change_selected_in(state, ControlWidget::TextEditor, { text });
}

void SidebarWidget::on_size_changed(int value)
{
    state.current_size = value;
    change_selected_in(state, ControlWidget::SizeSpin, { value });
}

void SidebarWidget::on_width_changed(int value)
{
    const QString kind = kind_at_hand(state);
    const FamilySetting &family = family_of(kind);
    // The general width may be kept apart per kind (the highlighter's).
    if (family.width == &ProjectState::current_width)
        state.set_current_width_for(kind, value);
    else
        state.*family.width = value;
    change_selected_in(state, ControlWidget::WidthSpin, { value });
}

void SidebarWidget::choose_color()
{
    const QColor chosen =
      color_picker(QColor(state.current_color_for(kind_at_hand(state))),
                   window(),
                   QCoreApplication::translate("orvane::SidebarWidget", "Farbe wählen"));
    if (!chosen.isValid())
        return;
    apply_color(chosen.name(QColor::HexRgb));
}

void SidebarWidget::apply_color(const QString &name)
{
    color_swatches->remember(name);
    state.set_current_color_for(kind_at_hand(state), name);
    update_color_preview(name);
    change_selected_in(state, ControlWidget::ColorButton, { name });
}

void SidebarWidget::on_bg_changed(int index)
{
    if (index < 0 || index >= int(background_choices().size()))
        return;
    const BackgroundChoice &choice = background_choices()[size_t(index)];
    state.current_bg_color = QString::fromLatin1(choice.bg_color);
    state.current_bg_border = choice.bg_border;
    change_selected_in(
      state, ControlWidget::BackgroundChoice, { state.current_bg_color, choice.bg_border });
}

void SidebarWidget::on_font_changed(int index)
{
    if (index < 0)
        return;
    state.current_font_family = font_combo->itemText(index);
    change_selected_in(state, ControlWidget::FontChoice, { state.current_font_family });
}

void SidebarWidget::on_bold_changed(int check_state)
{
    state.current_bold = is_checked(check_state);
    change_selected_in(state, ControlWidget::StyleChecks, { state.current_bold }, 0);
}

void SidebarWidget::on_underline_changed(int check_state)
{
    state.current_underline = is_checked(check_state);
    change_selected_in(state, ControlWidget::StyleChecks, { state.current_underline }, 1);
}

void SidebarWidget::on_shadow_changed(int check_state)
{
    state.current_shadow = is_checked(check_state);
    change_selected_in(state, ControlWidget::ShadowCheck, { state.current_shadow });
}

void SidebarWidget::on_line_style_changed(int index)
{
    if (index < 0)
        return;
    const QVariant value = line_style_combo->itemData(index);
    if (!value.isValid())
        return;
    state.current_line_style = value.toString();
    change_selected_in(state, ControlWidget::LineStyleChoice, { state.current_line_style });
}

void SidebarWidget::on_rotation_changed(int value)
{
    change_selected_in(state, ControlWidget::RotationDial, { value });
    const QSignalBlocker blocker(rotation_slider);
    rotation_slider->setValue(value);
}

void SidebarWidget::on_rotation_slider_changed(int value)
{
    change_selected_in(state, ControlWidget::RotationDial, { value });
    const QSignalBlocker blocker(rotation_spin);
    rotation_spin->setValue(value);
}

void SidebarWidget::edit_selected_text()
{
    if (!state.selected_object || !state.selected_object->has_field(QStringLiteral("text")))
        return;
    text_entry->setFocus(Qt::OtherFocusReason);
    text_entry->selectAll();
}

void SidebarWidget::fill_from_object(const BaseObject &object)
{
    const QSignalBlocker b1(text_entry), b2(size_spin), b3(width_spin), b4(line_style_combo),
      b5(rotation_spin), b6(rotation_slider), b7(font_combo), b8(bold_check), b9(underline_check),
      b10(shadow_check);

    if (object.has_field(QStringLiteral("text"))) {
        const QString text = object.get(QStringLiteral("text")).toString();
        if (text_entry->toPlainText() != text)
            text_entry->setPlainText(text);
        // Selecting leaves the focus where it is (on the canvas Delete deletes the object);
        // editing starts by placing a text, a double-click or a click into the editor.
    }
    if (object.has_field(QStringLiteral("size")))
        size_spin->setValue(object.get(QStringLiteral("size")).toInt());
    if (object.has_field(QStringLiteral("width")))
        width_spin->setValue(object.get(QStringLiteral("width")).toInt());
    if (object.has_field(QStringLiteral("line_style"))) {
        const int index = line_style_combo->findData(object.get(QStringLiteral("line_style")));
        if (index >= 0)
            line_style_combo->setCurrentIndex(index);
    }
    if (object.has_field(QStringLiteral("rotation"))) {
        const int rotation = object.get(QStringLiteral("rotation")).toInt();
        rotation_spin->setValue(rotation);
        rotation_slider->setValue(rotation);
    }
    if (object.has_field(QStringLiteral("font_family"))) {
        const int index =
          font_combo->findText(object.get(QStringLiteral("font_family")).toString());
        if (index >= 0)
            font_combo->setCurrentIndex(index);
    }
    if (object.has_field(QStringLiteral("bold")))
        bold_check->setChecked(object.get(QStringLiteral("bold")).toBool());
    if (object.has_field(QStringLiteral("underline")))
        underline_check->setChecked(object.get(QStringLiteral("underline")).toBool());
    if (object.has_field(QStringLiteral("shadow")))
        shadow_check->setChecked(object.get(QStringLiteral("shadow")).toBool());
    fill_choices_from_object(object);
    update_color_preview(object.color);
}

void SidebarWidget::fill_from_settings()
{
    const QSignalBlocker b1(text_entry), b2(size_spin), b3(width_spin), b4(line_style_combo),
      b7(font_combo), b8(bold_check), b9(underline_check), b10(shadow_check);

    const FamilySetting &family = family_of(state.current_tool);
    if (text_entry->toPlainText() != state.*family.text)
        text_entry->setPlainText(state.*family.text);
    size_spin->setValue(state.current_size);
    width_spin->setValue(family.width == &ProjectState::current_width
                           ? state.current_width_for(state.current_tool)
                           : state.*family.width);
    const int style_index = line_style_combo->findData(state.current_line_style);
    if (style_index >= 0)
        line_style_combo->setCurrentIndex(style_index);
    const int font_index = font_combo->findText(state.current_font_family);
    if (font_index >= 0)
        font_combo->setCurrentIndex(font_index);
    bold_check->setChecked(state.current_bold);
    underline_check->setChecked(state.current_underline);
    shadow_check->setChecked(state.current_shadow);
    fill_choices_from_settings();
    update_color_preview(state.current_color_for(state.current_tool));
}

} // namespace orvane
