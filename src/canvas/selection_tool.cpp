// The selection on the canvas: items follow the state's selection, the scene's selection goes
// back whole, a group of several shows one box, and the select tool draws a rubber band.

#include "canvas/graphics_view.h"
#include "canvas/group_box_item.h"

#include <QGraphicsScene>
#include <QRubberBand>
#include <QScopedValueRollback>
#include <QSet>

namespace orvane {

void PhotoGraphicsView::sync_item_selection()
{
    // Our own selection changes must not come back to the state as user selections.
    const QScopedValueRollback syncing(m_syncing_selection, true);
    QSet<QString> selected_ids;
    for (const ObjectPtr &o : state.selected_objects())
        selected_ids.insert(o->id);
    const bool group = selected_ids.size() > 1;
    for (BaseGraphicsItem *item : std::as_const(m_item_map)) {
        const bool selected = item->obj && selected_ids.contains(item->obj->id);
        // Group first when joining, last when leaving: a member's geometry is that of an
        // unselected item, so neither change moves its bounds twice.
        if (selected) {
            item->set_in_group(group);
            if (!item->isSelected())
                item->setSelected(true);
        } else {
            if (item->isSelected())
                item->setSelected(false);
            item->set_in_group(false);
        }
    }
    sync_group_box();
}

void PhotoGraphicsView::sync_group_box()
{
    QStringList members;
    if (state.has_group_selection())
        for (const ObjectPtr &o : state.selected_objects())
            if (m_item_map.contains(o->id))
                members << o->id;
    if (!m_group_box) {
        if (members.size() < 2)
            return;
        m_group_box = new GroupBoxItem(m_item_map);
        m_scene->addItem(m_group_box);
    }
    m_group_box->set_members(members);
}

void PhotoGraphicsView::on_scene_selection_changed()
{
    if (m_syncing_selection)
        return;
    const QList<QGraphicsItem *> selected = m_scene->selectedItems();
    std::vector<ObjectPtr> group;
    for (QGraphicsItem *item : selected)
        if (BaseGraphicsItem *annotation = as_annotation_item(item); is_regular_item(annotation))
            group.push_back(annotation->obj);
    if (selected.isEmpty()) {
        // A press that picked an object by the tolerance square may miss the item's shape;
        // the scene then drops the selection that the press just made.
        if (m_pick_press)
            return;
        state.select_object(nullptr);
        return;
    }
    if (!group.empty())
        state.select_objects(group);
}

QRubberBand *PhotoGraphicsView::rubber_band() const
{
    return m_banding ? m_band : nullptr;
}

void PhotoGraphicsView::start_rubber_band(const QPoint &viewport_pos, bool adding)
{
    m_banding = true;
    m_band_origin = viewport_pos;
    m_band_base = adding ? state.selected_objects() : std::vector<ObjectPtr>{};
    if (!m_band)
        m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    m_band->setGeometry(QRect(viewport_pos, QSize()));
    m_band->show();
}

std::vector<ObjectPtr> PhotoGraphicsView::objects_touching(const QRect &viewport_rect) const
{
    // Touching is enough: a sweep over part of an arrow takes the arrow.
    std::vector<ObjectPtr> touched;
    for (QGraphicsItem *candidate : items(viewport_rect, Qt::IntersectsItemShape))
        if (BaseGraphicsItem *item = as_annotation_item(candidate); is_regular_item(item))
            touched.push_back(item->obj);
    return touched;
}

void PhotoGraphicsView::drag_rubber_band(const QPoint &viewport_pos)
{
    const QRect band = QRect(m_band_origin, viewport_pos).normalized();
    m_band->setGeometry(band);
    std::vector<ObjectPtr> group = m_band_base;
    for (const ObjectPtr &o : objects_touching(band))
        group.push_back(o);
    // The state tells when nothing changed, so a band moved over empty canvas notifies no one.
    state.select_objects(group, state.selected_object);
}

void PhotoGraphicsView::finish_rubber_band()
{
    m_banding = false;
    m_band_base.clear();
    if (m_band)
        m_band->hide();
}

} // namespace orvane
