#pragma once
// The one dashed box around a group of several selected objects, with a faint outline of each
// member so the user tells members from objects that merely lie inside the box. It takes no
// mouse button and has no shape, so presses and picks pass through it; an exported scene
// never shows it, since the export ends the selection first.

#include "canvas/items/base_item.h"

#include <QGraphicsItem>
#include <QHash>
#include <QStringList>

namespace orvane {

class GroupBoxItem : public QGraphicsItem
{
public:
    // `items` is the view's id -> item map; members are looked up in it on every use, so a
    // removed item is never touched.
    explicit GroupBoxItem(const QHash<QString, BaseGraphicsItem *> &items);

    // The members by object id; fewer than two hide the box.
    void set_members(const QStringList &ids);
    // Members moved (a drag under way) or changed: the box follows them.
    void refresh();
    // The members' extent in scene coordinates, without the box's margin.
    QRectF members_rect() const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    // A member's outline on the canvas: what its shape covers, where it is now.
    static QRectF outline_of(const BaseGraphicsItem *item);
    double margin() const;

    const QHash<QString, BaseGraphicsItem *> &m_items;
    QStringList m_ids;
    QRectF m_bounds;
};

// Z-value of the group box: over every markup and provisional item, below the frame's corners
// and the crop frame.
inline constexpr double GROUP_BOX_Z = 60.0;

} // namespace orvane
