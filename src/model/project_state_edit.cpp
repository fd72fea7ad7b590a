// Order, copies and nudges of the selected object.

#include "model/project_state.h"
#include "model/stacking.h"

#include <algorithm>
#include <cmath>

namespace orvane {

std::pair<int, int> ProjectState::reorder_target(OrderStep step) const
{
    if (!selected_object)
        return { -1, -1 };
    const int n = int(objects.size());
    int from = -1;
    for (int i = 0; i < n; ++i)
        if (same_object(objects[size_t(i)], selected_object))
            from = i;
    if (from < 0)
        return { -1, -1 };
    // Objects of other bands never lie above or below this one, so they are skipped: each
    // step changes what the user sees.
    const int band = stacking_band(objects[size_t(from)]->type());
    const auto in_band = [&](int i) { return stacking_band(objects[size_t(i)]->type()) == band; };
    int to = from;
    switch (step) {
        case OrderStep::Forward:
            for (int i = from + 1; i < n; ++i)
                if (in_band(i)) {
                    to = i;
                    break;
                }
            break;
        case OrderStep::Backward:
            for (int i = from - 1; i >= 0; --i)
                if (in_band(i)) {
                    to = i;
                    break;
                }
            break;
        case OrderStep::ToFront:
            for (int i = from + 1; i < n; ++i)
                if (in_band(i))
                    to = i;
            break;
        case OrderStep::ToBack:
            for (int i = from - 1; i >= 0; --i)
                if (in_band(i))
                    to = i;
            break;
    }
    return { from, to };
}

bool ProjectState::can_reorder_selected(OrderStep step) const
{
    const auto [from, to] = reorder_target(step);
    return from >= 0 && from != to;
}

bool ProjectState::reorder_selected(OrderStep step)
{
    const auto [from, to] = reorder_target(step);
    if (from < 0 || from == to)
        return false;
    save_to_undo();
    if (step == OrderStep::Forward || step == OrderStep::Backward) {
        // One step trades places with the neighbour in the band.
        std::swap(objects[size_t(from)], objects[size_t(to)]);
    } else {
        const ObjectPtr moving = objects[size_t(from)];
        objects.erase(objects.begin() + from);
        objects.insert(objects.begin() + to, moving);
    }
    notify_listeners();
    return true;
}

int ProjectState::duplicate_offset() const
{
    if (!has_image())
        return 1;
    const int short_side = std::min(original_image.width(), original_image.height());
    return std::max(1, int(std::nearbyint(short_side * 0.02)));
}

bool ProjectState::duplicate_selected()
{
    if (!selected_object || !find_object(selected_object->id))
        return false;
    const ObjectPtr copy = find_object(selected_object->id)->clone();
    copy->id = new_object_id();
    const int offset = duplicate_offset();
    copy->geometry().translate(offset, offset);
    add_object(copy);
    return true;
}

bool ProjectState::nudge_selected(int dx, int dy)
{
    if ((dx == 0 && dy == 0) || !selected_object)
        return false;
    const ObjectPtr target = find_object(selected_object->id);
    if (!target)
        return false;
    const bool same_run =
      m_nudge_serial == m_history_serial && m_nudge_id == target->id && !undo_stack.empty();
    if (!same_run) {
        save_to_undo();
        m_nudge_serial = m_history_serial;
        m_nudge_id = target->id;
    }
    // Within a run each nudge is a revision of its own: a save in between stays told apart.
    if (same_run)
        new_revision();
    target->geometry().translate(dx, dy);
    notify_listeners();
    return true;
}

} // namespace orvane
