#pragma once
// The panel's drop-down lists and the rule that panel controls leave the keyboard with the
// canvas, whose single-letter tool keys must keep working after a click or a choice.

#include <QComboBox>

namespace orvane {

// A list that drops down as wide as its widest entry, and tells whether the choice being
// handed over comes from its opened list while the box had the keyboard (rather than from
// arrow keys on the closed box, or from a click that left the keyboard elsewhere).
class PanelComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    void showPopup() override;
    void hidePopup() override;
    // True from the list's closing until the events of that closing are handled.
    bool choosing_from_focused_list() const { return list_closing_ && focused_at_open_; }

private:
    bool list_closing_ = false;
    bool focused_at_open_ = false;
};

// Buttons, lists and sliders under `root` are used by the mouse without taking the keyboard:
// it stays where it was (the canvas, or a text field being typed into). Tab still reaches
// them.
void leave_keyboard_on_click(QWidget *root);

} // namespace orvane
