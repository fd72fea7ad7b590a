#pragma once
// The panel's table of controls: each row of the property grid with its label, the record
// fields it edits, its widget and the kinds it is offered for. The panel builds its grid from
// this table and shows only the rows that apply to the kind at hand.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace orvane {

// The widget a row is made of.
enum class ControlWidget
{
    TextEditor,
    SizeSpin,
    WidthSpin,
    ColorButton,
    BackgroundChoice,
    FontChoice,
    StyleChecks,
    ShadowCheck,
    LineStyleChoice,
    RotationDial,
    // A list of the choices of the row's one field (field_choices in model/field_rules.h);
    // several rows use it, one per field.
    FieldChoice,
};

class BaseObject;

// A row that matters only for some values of another field of the record: a spotlight that
// blurs the rest uses neither a colour nor an opacity, a picture without a border neither a
// width nor a colour. Records without that field are not concerned.
struct FieldValueRule
{
    const char *field = nullptr;
    QVariantList values;
};

struct PanelControl
{
    const char *label;
    // The record fields the row edits, in the order they are handed to the selection.
    QStringList fields;
    ControlWidget widget;
    // The kinds (record TYPEs) the row is limited to; empty: every kind with one of the
    // fields.
    QStringList kinds;
    // Kinds that have the fields but make no use of them (a pixelation has no colour).
    QStringList not_for = {};
    std::vector<FieldValueRule> only_while = {};

    // Whether the row edits something of the kind (or of what its tool makes): the kind's
    // record has one of the row's fields and the lists allow it. Tools that make no record
    // (cropping) have no row.
    bool applies_to(const QString &kind) const;
    // The same for one record, also by the values of its fields.
    bool applies_to(const BaseObject &record) const;
};

// The property grid's rows, top to bottom.
const std::vector<PanelControl> &panel_controls();

// The row of the given widget (every widget but FieldChoice is used by exactly one row).
const PanelControl &panel_control(ControlWidget widget);

} // namespace orvane
