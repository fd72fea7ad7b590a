#pragma once
// All canvas items, and the table that picks the item class for an object kind.

#include "canvas/items/arrow_line_item.h"
#include "canvas/items/base_item.h"
#include "canvas/items/callout_item.h"
#include "canvas/items/circle_step_item.h"
#include "canvas/items/crop_item.h"
#include "canvas/items/dimension_item.h"
#include "canvas/items/rectangle_item.h"
#include "canvas/items/symbol_item.h"
#include "canvas/items/text_item.h"

#include <functional>

namespace orvane {

using ItemFactory = std::function<BaseGraphicsItem *(const ObjectPtr &, ProjectState &)>;

// Kind -> constructor of its item class; kinds not in the table get no item.
const QHash<QString, ItemFactory> &item_factories();

// A new item (owned by the caller until added to a scene) for the object, or nullptr for an
// object of a kind without item.
BaseGraphicsItem *make_item_for_object(const ObjectPtr &object, ProjectState &state);

} // namespace orvane
