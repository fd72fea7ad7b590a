#pragma once
// All canvas items, and the canvas's table of kinds: for each record TYPE its item class and
// what its tool does with the mouse.

#include "canvas/items/arrow_line_item.h"
#include "canvas/items/base_item.h"
#include "canvas/items/callout_item.h"
#include "canvas/items/circle_step_item.h"
#include "canvas/items/crop_item.h"
#include "canvas/items/dimension_item.h"
#include "canvas/items/emphasis_items.h"
#include "canvas/items/freehand_items.h"
#include "canvas/items/rectangle_item.h"
#include "canvas/items/redaction_item.h"
#include "canvas/items/symbol_item.h"
#include "canvas/items/text_item.h"

#include <functional>

namespace orvane {

using ItemFactory = std::function<BaseGraphicsItem *(const ObjectPtr &, ProjectState &)>;

// A drag tool: the press starts a provisional record, each move grows it, and on release it
// is added to the state when `keep` says so.
struct DragRules
{
    std::function<ObjectPtr(const ProjectState &, int x, int y)> start;
    std::function<void(const ProjectState &, BaseObject &, int x, int y)> grow;
    std::function<bool(const BaseObject &)> keep;
};

// Both points at the press, grown by the second point; kept once the points are more than
// 8 pixels apart.
DragRules two_point_drag(std::function<ObjectPtr(const ProjectState &, int x, int y)> start);

struct CanvasKind
{
    ItemFactory make_item;
    // A click tool: adds the record made at the press to the state. Empty for drag tools.
    std::function<void(ProjectState &, int x, int y)> place;
    // Empty (no `start`) for click tools.
    DragRules drag;
};

// The canvas's table, keyed by the records' TYPE (graphics_items.cpp).
const QHash<QString, CanvasKind> &canvas_kinds();

// The kind's entry, or nullptr for a kind (or tool) the canvas has no entry for.
const CanvasKind *find_canvas_kind(const QString &type);

// A new item (owned by the caller until added to a scene) for the object, or nullptr for an
// object of a kind without item.
BaseGraphicsItem *make_item_for_object(const ObjectPtr &object, ProjectState &state);

} // namespace orvane
