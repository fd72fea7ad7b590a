// The panel's rows of fields with a set of choices: a list per row, built from the model's
// value set, handing the choice to the selected object and to the next object's settings.
#include "ui/sidebar.h"

#include "model/field_rules.h"
#include "model/project_state.h"
#include "ui/panel_combo_box.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QSignalBlocker>

namespace orvane {

QWidget *SidebarWidget::build_choice(const PanelControl &control, QWidget *group)
{
    const QString field = control.fields.value(0);
    QComboBox *combo = list_box(group);
    for (const FieldChoice &choice : field_choices(field))
        combo->addItem(QCoreApplication::translate("orvane::SidebarWidget", choice.label),
                       choice.value);
    connect(combo, &QComboBox::currentIndexChanged, this, [this, combo, field](int index) {
        if (index < 0)
            return;
        const QVariant value = combo->itemData(index);
        state.current_choices.insert(field, value);
        if (state.selected_object)
            state.update_selected_properties({ { field, value } });
        else // a next-object setting notifies nobody, but other rows may depend on it
            apply_controls_for(records_at_hand());
    });
    choice_combos.emplace_back(field, combo);
    return combo;
}

namespace {

void show_value(QComboBox *combo, const QVariant &value)
{
    const int index = combo->findData(value);
    if (index >= 0) {
        const QSignalBlocker blocker(combo);
        combo->setCurrentIndex(index);
    }
}

} // namespace

void SidebarWidget::fill_choices_from_object(const BaseObject &object)
{
    for (const auto &[field, combo] : choice_combos)
        if (object.has_field(field))
            show_value(combo, object.get(field));
}

void SidebarWidget::fill_choices_from_settings()
{
    // The next object of the current tool: its kind's defaults under the current choices.
    const ObjectPtr next = create_object(state.current_tool, state.current_choices);
    for (const auto &[field, combo] : choice_combos)
        if (next && next->has_field(field))
            show_value(combo, next->get(field));
}

} // namespace orvane
