// The selection of several objects at once: a group with the selected object as its primary.

#include "model/project_state.h"

#include <QSet>

#include <algorithm>

namespace orvane {

std::vector<QString> ProjectState::selection_ids() const
{
    if (!selected_object)
        return {};
    // A direct assignment to selected_object leaves the old m_group_ids in place, but they are
    // ignored while the ids differ; selecting that same primary again would make them count once
    // more.
    if (selected_object->id != m_group_primary)
        return { selected_object->id };
    return m_group_ids;
}

std::vector<ObjectPtr> ProjectState::selected_objects() const
{
    const std::vector<QString> ids = selection_ids();
    if (ids.size() <= 1)
        return selected_object ? std::vector<ObjectPtr>{ selected_object }
                               : std::vector<ObjectPtr>{};
    const QSet<QString> wanted(ids.begin(), ids.end());
    std::vector<ObjectPtr> group;
    // Walking the list instead of the ids gives the group its list order, bottom first, and leaves
    // out ids whose object is no longer there.
    for (const ObjectPtr &o : objects)
        if (wanted.contains(o->id))
            group.push_back(o);
    return group;
}

bool ProjectState::is_selected(const ObjectPtr &object) const
{
    if (!object)
        return false;
    const std::vector<QString> ids = selection_ids();
    // Matching goes by id, so another instance carrying the same id counts as selected too.
    return std::find(ids.begin(), ids.end(), object->id) != ids.end();
}

bool ProjectState::has_group_selection() const
{
    return selection_ids().size() > 1;
}

void ProjectState::clear_selection()
{
    set_single_selection(nullptr);
}

void ProjectState::set_single_selection(const ObjectPtr &object)
{
    selected_object = object;
    m_group_ids.clear();
    m_group_primary.clear();
}

// The lead must not be null, since its id is read at once. The order of the members has no effect
// on selected_objects().
void ProjectState::set_group(const ObjectPtr &lead, const std::vector<ObjectPtr> &members)
{
    selected_object = lead;
    m_group_primary = lead->id;
    m_group_ids.clear();
    for (const ObjectPtr &o : members)
        m_group_ids.push_back(o->id);
}

void ProjectState::select_objects(const std::vector<ObjectPtr> &group, const ObjectPtr &primary)
{
    std::vector<ObjectPtr> members;
    QSet<QString> seen;
    // Each entry is looked up again by id, so the selection holds the list's own objects; nulls,
    // duplicates and objects that have left the list drop out.
    for (const ObjectPtr &o : group) {
        const ObjectPtr current = o ? find_object(o->id) : nullptr;
        if (current && !seen.contains(current->id)) {
            seen.insert(current->id);
            members.push_back(current);
        }
    }
    if (members.size() <= 1) {
        select_object(members.empty() ? nullptr : members.front());
        return;
    }
    ObjectPtr lead;
    for (const ObjectPtr &candidate : { primary, selected_object })
        if (candidate && seen.contains(candidate->id)) {
            lead = find_object(candidate->id);
            break;
        }
    if (!lead)
        for (const ObjectPtr &o : objects)
            if (seen.contains(o->id))
                lead = o; // the last in the list lies on top
    const std::vector<QString> before = selection_ids();
    // Choosing the same set with the same primary returns here, before the run of edits is ended
    // or a listener is called.
    if (same_object(lead, selected_object) && QSet<QString>(before.begin(), before.end()) == seen)
        return;
    // This call can remove an object from the list. The group may be that very list, as in
    // select_all, so from here on only the members copied above are used.
    drop_emptied_selection();
    // A text emptied by the edits just made has left the list.
    if (!find_object(lead->id) || std::any_of(members.begin(), members.end(), [&](const auto &o) {
            return !find_object(o->id);
        })) {
        // Starting again with the survivors picks a new lead if needed and falls back to
        // select_object when one or none is left.
        std::erase_if(members, [&](const ObjectPtr &o) { return !find_object(o->id); });
        select_objects(members, primary);
        return;
    }
    // A new selection ends any run of edits.
    ++m_history_serial;
    set_group(lead, members);
    notify_listeners();
}

void ProjectState::toggle_selected(const ObjectPtr &object)
{
    if (!object)
        return;
    std::vector<ObjectPtr> group = selected_objects();
    const auto found = std::find_if(
      group.begin(), group.end(), [&](const ObjectPtr &o) { return same_object(o, object); });
    // With A, B, C in list order and C the primary, toggling C leaves A and B without a preferred
    // primary, so select_objects takes B, the topmost.
    if (found != group.end()) {
        group.erase(found);
        // The one chosen last before stays the primary when it can.
        select_objects(group, same_object(object, selected_object) ? ObjectPtr() : selected_object);
        return;
    }
    group.push_back(object);
    select_objects(group, object);
}

void ProjectState::select_all()
{
    select_objects(objects, selected_object);
}

} // namespace orvane
