/*
 * Draws a dashed box round several selected items and a faint outline round each. set_members
 * stores the ids and calls refresh, which caches the enlarged extent in m_bounds; paint takes the
 * box from that cache but looks up the outlines afresh. So refresh must run after members move, or
 * the two drift apart.
 */
#include "canvas/group_box_item.h"

#include <QPainter>

namespace orvane {

GroupBoxItem::GroupBoxItem(const QHash<QString, BaseGraphicsItem *> &items)
  : m_items(items)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setZValue(GROUP_BOX_Z);
    setVisible(false);
}

void GroupBoxItem::set_members(const QStringList &ids)
{
    m_ids = ids.size() > 1 ? ids : QStringList();
    setVisible(!m_ids.isEmpty());
    refresh();
}

QRectF GroupBoxItem::outline_of(const BaseGraphicsItem *item)
{
    return item->mapRectToScene(item->shape().boundingRect());
}

QRectF GroupBoxItem::members_rect() const
{
    // A null rectangle adds nothing to a union, so the scene origin is not pulled into the extent.
    QRectF all;
    for (const QString &id : m_ids)
        if (const BaseGraphicsItem *item = m_items.value(id, nullptr))
            all = all.united(outline_of(item));
    return all;
}

double GroupBoxItem::margin() const
{
    // Four screen pixels outside the members, and room for the pen.
    return 6.0 / view_scale_of(this);
}

void GroupBoxItem::refresh()
{
    const QRectF rect = m_ids.isEmpty() ? QRectF() : members_rect();
    const double m = margin();
    const QRectF bounds = rect.isNull() ? QRectF() : rect.adjusted(-m, -m, m, m);
    if (bounds == m_bounds)
        return;
    // Must run before m_bounds changes, since the scene still needs the old bounds to repaint the
    // area being left.
    prepareGeometryChange();
    m_bounds = bounds;
}

QRectF GroupBoxItem::boundingRect() const
{
    return m_bounds;
}

QPainterPath GroupBoxItem::shape() const
{
    return {};
}

void GroupBoxItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (m_ids.isEmpty())
        return;
    const double s = view_scale_of(this, painter);
    const QColor accent(QStringLiteral("#007acc"));
    painter->save();
    painter->setBrush(Qt::NoBrush);
    QColor faint = accent;
    faint.setAlpha(150);
    QPen member_pen(faint, 1.0 / s, Qt::SolidLine);
    painter->setPen(member_pen);
    for (const QString &id : m_ids)
        if (const BaseGraphicsItem *item = m_items.value(id, nullptr))
            painter->drawRect(outline_of(item));
    QPen box_pen(accent, 1.5 / s, Qt::DashLine);
    painter->setPen(box_pen);
    // At scale 2 the margin is 3 scene units and the inset 1, so the box runs 2 units, or 4 screen
    // pixels, outside the members.
    const double inset = 2.0 / s;
    painter->drawRect(m_bounds.adjusted(inset, inset, -inset, -inset));
    painter->restore();
}

} // namespace orvane
