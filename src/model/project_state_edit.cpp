// Order, copies and nudges of the selected objects.

#include "model/project_state.h"
#include "model/stacking.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Moves the object at `from` by one order step within its band; objects of other bands never
// lie above or below it, so they are passed over and each step changes what the user sees.
// A selected neighbour is not passed: a group moves as a block and keeps its inner order.
void move_in_band(std::vector<ObjectPtr> &list,
                  int from,
                  OrderStep step,
                  const QSet<QString> &selected)
{
    const int n = int(list.size());
    const int band = stacking_band(list[size_t(from)]->type());
    const auto in_band = [&](int i) { return stacking_band(list[size_t(i)]->type()) == band; };
    const bool up = step == OrderStep::Forward || step == OrderStep::ToFront;
    const bool to_end = step == OrderStep::ToFront || step == OrderStep::ToBack;
    int to = from;
    for (int i = from + (up ? 1 : -1); i >= 0 && i < n; i += up ? 1 : -1) {
        if (!in_band(i))
            continue;
        if (selected.contains(list[size_t(i)]->id) && !to_end)
            break;
        if (!selected.contains(list[size_t(i)]->id))
            to = i;
        if (!to_end)
            break;
    }
    if (to == from)
        return;
    if (!to_end) {
        // One step trades places with the neighbour in the band.
        std::swap(list[size_t(from)], list[size_t(to)]);
        return;
    }
    const ObjectPtr moving = list[size_t(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, moving);
}

} // namespace

std::vector<ObjectPtr> ProjectState::reordered(OrderStep step) const
{
    std::vector<ObjectPtr> list = objects;
    QSet<QString> selected;
    for (const ObjectPtr &o : selected_objects())
        selected.insert(o->id);
    // The member nearest to where the step goes moves first; the others stop below it (or
    // above it), so the group keeps its inner order.
    std::vector<QString> order;
    for (const ObjectPtr &o : objects)
        if (selected.contains(o->id))
            order.push_back(o->id);
    if (step == OrderStep::Forward || step == OrderStep::ToFront)
        std::reverse(order.begin(), order.end());
    for (const QString &id : order) {
        const auto at =
          std::find_if(list.begin(), list.end(), [&](const ObjectPtr &o) { return o->id == id; });
        move_in_band(list, int(at - list.begin()), step, selected);
    }
    return list;
}

bool ProjectState::can_reorder_selected(OrderStep step) const
{
    return reordered(step) != objects;
}

bool ProjectState::reorder_selected(OrderStep step)
{
    std::vector<ObjectPtr> list = reordered(step);
    if (list == objects)
        return false;
    save_to_undo();
    objects = std::move(list);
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
    std::vector<ObjectPtr> copies;
    ObjectPtr primary;
    const int offset = duplicate_offset();
    for (const ObjectPtr &selected : selected_objects()) {
        const ObjectPtr original = find_object(selected->id);
        if (!original)
            continue;
        const ObjectPtr copy = original->clone();
        copy->id = new_object_id();
        copy->geometry().translate(offset, offset);
        if (same_object(original, selected_object))
            primary = copy;
        copies.push_back(copy);
    }
    if (copies.empty())
        return false;
    if (copies.size() == 1) {
        add_object(copies.front());
        return true;
    }
    save_to_undo();
    objects.insert(objects.end(), copies.begin(), copies.end());
    set_group(primary ? primary : copies.back(), copies);
    notify_listeners();
    return true;
}

bool ProjectState::nudge_selected(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return false;
    std::vector<ObjectPtr> targets;
    QString key;
    for (const ObjectPtr &selected : selected_objects())
        if (const ObjectPtr target = find_object(selected->id)) {
            targets.push_back(target);
            key += target->id + QLatin1Char(' ');
        }
    if (targets.empty())
        return false;
    const bool same_run =
      m_nudge_serial == m_history_serial && m_nudge_id == key && !undo_stack.empty();
    if (!same_run) {
        save_to_undo();
        m_nudge_serial = m_history_serial;
        m_nudge_id = key;
    }
    // Within a run each nudge is a revision of its own: a save in between stays told apart.
    if (same_run)
        new_revision();
    for (const ObjectPtr &target : targets)
        target->geometry().translate(dx, dy);
    notify_listeners();
    return true;
}

} // namespace orvane
