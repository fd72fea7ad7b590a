#pragma once
// The panel's table of controls: each row of the property grid with its label, the record
// fields it edits, its widget and the kinds it is offered for. The panel builds its grid from
// this table and shows, hides or disables each row by the kind at hand.

#include <QString>
#include <QStringList>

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
    FillChoice,
    RotationDial,
};

// What a row does for a kind outside its list.
enum class OtherKinds
{
    Disabled,
    Hidden,
};

struct PanelControl
{
    const char *label;
    // The record fields the row edits, in the order they are handed to the selection.
    QStringList fields;
    ControlWidget widget;
    // The kinds (record TYPEs) that are offered the row; empty: every kind and tool.
    QStringList kinds;
    OtherKinds others = OtherKinds::Disabled;
    // Kinds whose selection puts the keyboard focus into the row's widget.
    QStringList focus_kinds = {};

    bool offered_for(const QString &kind) const { return kinds.isEmpty() || kinds.contains(kind); }
};

// The property grid's rows, top to bottom.
const std::vector<PanelControl> &panel_controls();

// The row of the given widget (every widget is used by exactly one row).
const PanelControl &panel_control(ControlWidget widget);

} // namespace orvane
