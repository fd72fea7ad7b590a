#pragma once
// The property panel right of the canvas: tool palette, the symbol, step and crop groups and
// the property grid. Every control writes the current settings of the state and, with an
// object selected, applies the same value to it; after each notification the window calls
// on_state_changed, which re-reads the state in full.

#include "model/models.h"
#include "ui/panel_controls.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace orvane {

class ProjectState;
class ColorSwatches;
class PanelComboBox;

// The group of the panel a tool brings up besides the property grid.
enum class ToolGroup
{
    None,
    Symbols,
    Steps,
    Crop,
};

// One entry of the tool palette: its id in tool_button_group, its label, its tool value (a
// record TYPE for the tools that make one) and its group.
struct ToolEntry
{
    int id;
    const char *label;
    const char *tool;
    // The single key that picks the tool while the canvas has the focus (ui/tool_keys.h).
    Qt::Key key;
    ToolGroup group = ToolGroup::None;
    const char *tooltip = nullptr;
};
// The id of the select tool's entry, which is first in the list; the other tools' ids are
// their places after it.
inline constexpr int SELECT_TOOL_ID = 99;
// The entry of a tool value, or nullptr.
const ToolEntry *find_tool_entry(const QString &tool);
const std::vector<ToolEntry> &tool_entries();

class SidebarWidget : public QWidget
{
    Q_OBJECT
public:
    // Opens a colour chooser starting at `initial`; returns an invalid colour on cancel.
    using ColorPicker =
      std::function<QColor(const QColor &initial, QWidget *parent, const QString &title)>;

    // `program_dir` holds icons/symbols.json and icons/symbols/; empty means the directory of
    // the running program.
    explicit SidebarWidget(ProjectState &state,
                           QWidget *parent = nullptr,
                           const QString &program_dir = QString());

    ProjectState &state;
    QString program_dir;
    QStringList recent_symbols;

    // Replaceable so that tests need no modal dialog; defaults to QColorDialog::getColor.
    ColorPicker color_picker;

    QGroupBox *tool_group = nullptr;
    QButtonGroup *tool_button_group = nullptr;

    QGroupBox *symbol_group = nullptr;
    QWidget *fav_grid_widget = nullptr;
    QGridLayout *fav_grid_layout = nullptr;
    QPushButton *btn_open_catalog = nullptr;

    QGroupBox *step_group = nullptr;
    QSpinBox *step_num_spin = nullptr;
    QPushButton *btn_reset_step = nullptr;

    QGroupBox *crop_group = nullptr;
    QPushButton *btn_apply_crop = nullptr;

    // "Eigenschaften": hidden when nothing of it applies (cropping, pixelation).
    QGroupBox *properties_group = nullptr;
    QPlainTextEdit *text_entry = nullptr;
    QSpinBox *size_spin = nullptr;
    QSpinBox *width_spin = nullptr;
    QPushButton *btn_color = nullptr;
    // Eight common colours and the last three chosen, under the colour button.
    ColorSwatches *color_swatches = nullptr;
    QComboBox *bg_combo = nullptr;
    QComboBox *font_combo = nullptr;
    QCheckBox *bold_check = nullptr;
    QCheckBox *underline_check = nullptr;
    QCheckBox *shadow_check = nullptr;
    QLabel *line_style_label = nullptr;
    QComboBox *line_style_combo = nullptr;
    QLabel *rotation_label = nullptr;
    QWidget *rotation_container = nullptr;
    // The rows of fields with a set of choices (zoom, lens, shape, …): field and list.
    std::vector<std::pair<QString, QComboBox *>> choice_combos;
    QSpinBox *rotation_spin = nullptr;
    QSlider *rotation_slider = nullptr;

    // The property grid as built from panel_controls(): each row's label and widget.
    struct PanelRow
    {
        const PanelControl *control;
        QLabel *label;
        QWidget *widget;
    };
    std::vector<PanelRow> panel_rows;

    // The re-read; called by the window's state listener after every notification.
    void on_state_changed();

    void select_symbol(const QString &id);
    void update_symbol_buttons_ui();
    void rebuild_sidebar_symbol_grid();
    void open_symbol_catalog();

    // Puts the keyboard focus into the text editor with the selected object's text selected.
    void edit_selected_text();

    // Adds a group of another part of the window below the tool groups.
    void add_group(QWidget *group);

    void on_tool_changed();
    void on_text_changed();
    void on_size_changed(int value);
    void on_width_changed(int value);
    void choose_color();
    // A colour from the dialog or a swatch: the setting, the swatch, the selection.
    void apply_color(const QString &color);
    void on_bg_changed(int index);
    void on_font_changed(int index);
    void on_bold_changed(int state);
    void on_underline_changed(int state);
    void on_shadow_changed(int state);
    void on_line_style_changed(int index);
    void on_rotation_changed(int value);
    void on_rotation_slider_changed(int value);
    void on_next_step_num_changed(int value);
    void reset_step_number();
    void apply_crop();

    void update_color_preview(const QString &color);
    void update_bg_combo_from_state();

signals:
    // The window clears the selection through the state (its deselect_all).
    void deselect_all_requested();
    // The window crops to the view's crop frame and returns to the text tool (its apply_crop).
    void apply_crop_requested();
    // An edit in the panel's text field has ended, or a choice in one of its lists was made;
    // the canvas takes the keyboard.
    void canvas_focus_requested();

private:
    QWidget *build_tool_group();
    void arrange_tool_palette();
    QWidget *build_symbol_group();
    QWidget *build_step_group();
    QWidget *build_crop_group();
    QWidget *build_properties_group();
    // A row's list of its field's choices (sidebar_choices.cpp), and filling the lists from
    // the object or from the next object's settings.
    QWidget *build_choice(const PanelControl &control, QWidget *group);
    void fill_choices_from_object(const BaseObject &object);
    void fill_choices_from_settings();
    void fill_from_object(const BaseObject &object);
    void fill_from_settings();

    QWidget *build_control(ControlWidget widget, QWidget *group);
    // A drop-down list of the panel (ui/panel_combo_box.h).
    PanelComboBox *list_box(QWidget *group);
    // The records the panel edits: the selected ones, else the current tool's next object.
    std::vector<ObjectPtr> records_at_hand() const;
    // Shows the rows of the grid that apply to one of the records, hides the others.
    void apply_controls_for(const std::vector<ObjectPtr> &records);

    ObjectPtr _last_selected_object;
    // The recent symbols, the current one and the program directory the grid was built for.
    QStringList shown_symbol_grid_;
    QVBoxLayout *groups_layout_ = nullptr;
};

} // namespace orvane
