#pragma once
// Order, copy and nudge commands of the selection as the canvas offers them: the stacking
// of items by band and list order, the context menu and the arrow keys.

#include "canvas/items/base_item.h"
#include "model/project_state.h"

#include <QHash>
#include <QPoint>

#include <optional>

class QKeyEvent;
class QMenu;
class QWidget;

namespace orvane {

// Gives every item the z-value of its object's band and list position, so the canvas and
// the PDF stack the items as the image output does.
void apply_stacking(const std::vector<ObjectPtr> &objects,
                    const QHash<QString, BaseGraphicsItem *> &items);
// Z-value of provisional items: above every markup, below the crop frame.
inline constexpr double PROVISIONAL_Z = 50.0;

// The move of an arrow key in image pixels (Shift: 10), or nothing for other keys and for
// arrows held with Ctrl, Alt or Meta.
std::optional<QPoint> nudge_delta(const QKeyEvent *event);

// The menu of the selected object: "Nach vorne", "Nach hinten", "Ganz nach vorne",
// "Ganz nach hinten", "Duplizieren" and "Löschen", each enabled when it would change
// something.
QMenu *make_object_menu(ProjectState &state, QWidget *parent);

} // namespace orvane
