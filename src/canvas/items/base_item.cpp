#include "canvas/items/base_item.h"
#include "canvas/items/emphasis_items.h"
#include "model/field_rules.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>

namespace orvane {

double view_scale_of(const QGraphicsItem *item, const QPainter *painter)
{
    double s = 1.0;
    if (painter) {
        s = painter->worldTransform().m11();
    } else if (item && item->scene() && !item->scene()->views().isEmpty()) {
        s = item->scene()->views().first()->transform().m11();
    }
    // A degenerate transform would turn every screen-sized tolerance into infinity.
    if (!std::isfinite(s) || std::abs(s) < 1e-9)
        return 1.0;
    return s;
}

void paint_handle_mark(QPainter *painter, const QPointF &center, double scale, double radius)
{
    QPen pen(QColor(QStringLiteral("#007acc")));
    pen.setWidthF(1.5 / scale);
    pen.setStyle(Qt::SolidLine);
    painter->setPen(pen);
    painter->setBrush(QColor(Qt::white));
    painter->drawEllipse(center, radius / scale, radius / scale);
}

Qt::PenStyle pen_style_for(const QString &line_style)
{
    const LineStyle *style = find_line_style(line_style);
    return style ? style->pen_style : Qt::SolidLine;
}

BaseGraphicsItem::BaseGraphicsItem(ObjectPtr object, ProjectState &state)
  : obj(std::move(object))
  , state(state)
{
    setFlag(ItemIsSelectable, true);
    setFlag(ItemIsMovable, true);
}

Qt::PenStyle BaseGraphicsItem::get_pen_style() const
{
    return pen_style_for(obj ? obj->line_style : QString());
}

void BaseGraphicsItem::update_from_model()
{
    // Every notification reaches every item; repainting them all made each click on a large
    // photo redraw the whole canvas.
    if (m_shown.matches(obj.get()))
        return;
    m_shown.take(obj.get());
    prepareGeometryChange();
    update();
}

BaseGraphicsItem::Geometry &BaseGraphicsItem::current_geometry() const
{
    const double scale = get_view_scale_factor();
    if (scale != m_geometry_scale || handle_radius != m_geometry_radius ||
        !m_geometry_record.matches(obj.get())) {
        m_geometry_record.take(obj.get());
        m_geometry_scale = scale;
        m_geometry_radius = handle_radius;
        m_geometry[0] = {};
        m_geometry[1] = {};
    }
    return m_geometry[shows_selection() ? 1 : 0];
}

QRectF BaseGraphicsItem::boundingRect() const
{
    Geometry &g = current_geometry();
    if (!g.bounds) {
        ++m_cache_counts.geometry;
        g.bounds = compute_bounding_rect();
    }
    return *g.bounds;
}

QPainterPath BaseGraphicsItem::shape() const
{
    Geometry &g = current_geometry();
    if (!g.shape) {
        ++m_cache_counts.geometry;
        g.shape = compute_shape();
    }
    return *g.shape;
}

void BaseGraphicsItem::paint(QPainter *painter,
                             const QStyleOptionGraphicsItem *option,
                             QWidget *widget)
{
    // In item coordinates: a body drag moves the item, not the picture. Items that stay on
    // the picture, nearly all of them, paint without a clip.
    const QRectF picture =
      QRectF(QPointF(0, 0), QSizeF(state.original_image.size())).translated(-pos());
    const bool clip = state.has_image() && !picture.contains(boundingRect());
    if (clip) {
        painter->save();
        painter->setClipRect(picture, Qt::IntersectClip);
    }
    paint_object(painter, option, widget);
    if (clip)
        painter->restore();
}

QPainterPath BaseGraphicsItem::compute_shape() const
{
    QPainterPath path;
    path.addRect(boundingRect());
    return path;
}

QVariant BaseGraphicsItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSelectedChange && value.toBool() != isSelected() && !m_in_group)
        prepareGeometryChange();
    return QGraphicsItem::itemChange(change, value);
}

void BaseGraphicsItem::set_in_group(bool in_group)
{
    if (in_group == m_in_group)
        return;
    const bool showed = shows_selection();
    if (isSelected())
        prepareGeometryChange();
    m_in_group = in_group;
    if (showed != shows_selection())
        update();
}

double BaseGraphicsItem::get_view_scale_factor(const QPainter *painter) const
{
    return view_scale_of(this, painter);
}

double BaseGraphicsItem::get_handle_padding() const
{
    if (!shows_selection())
        return 10.0;
    return std::max(15.0, (handle_radius + 5.0) / get_view_scale_factor());
}

HandleId BaseGraphicsItem::get_handle_at(const QPointF &) const
{
    return std::nullopt;
}

void BaseGraphicsItem::move_handle(const QString &, double, double) {}

void BaseGraphicsItem::apply_translation(double dx, double dy)
{
    if (obj)
        obj->geometry().drag_body(round_half_even(dx), round_half_even(dy));
}

void BaseGraphicsItem::draw_handles(QPainter *painter, const QList<QPointF> &points) const
{
    if (!shows_selection())
        return;
    painter->save();
    // Handles of a markup that reaches past the picture stay grabbable, so they stay seen.
    painter->setClipping(false);
    const double s = get_view_scale_factor(painter);
    for (const QPointF &p : points)
        paint_handle_mark(painter, p, s, handle_radius);
    painter->restore();
}

double BaseGraphicsItem::handle_tolerance() const
{
    return (handle_radius + 5.0) / get_view_scale_factor();
}

double BaseGraphicsItem::pick_band_width(double object_width) const
{
    return std::max(18.0 / get_view_scale_factor(), object_width + 8.0);
}

void BaseGraphicsItem::add_handle_discs(QPainterPath &path, const QList<QPointF> &points) const
{
    const double r = 14.0 / get_view_scale_factor();
    for (const QPointF &p : points)
        path.addEllipse(p, r, r);
}

void BaseGraphicsItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // A group has no handles: a press anywhere on a member drags the whole group.
    const HandleId handle = m_in_group ? std::nullopt : get_handle_at(event->pos());
    if (handle) {
        state.select_object(obj);
        // The step is recorded by the first move: a click on a handle only selects.
        m_handle_moved = false;
        drag_handle = handle;
        event->accept();
        return;
    }
    drag_handle = QStringLiteral("body");
    if (!state.is_selected(obj))
        state.select_object(obj);
    QGraphicsItem::mousePressEvent(event);
}

namespace {

// Where the covering items a move changes lie: this one for a handle, every selected one
// for a body drag.
QRectF covering_area(BaseGraphicsItem *item, bool handle)
{
    QRectF area;
    QList<QGraphicsItem *> moved{ item };
    if (!handle && item->scene())
        moved += item->scene()->selectedItems();
    for (QGraphicsItem *i : moved)
        if (const BaseGraphicsItem *a = as_annotation_item(i); a && a->covers_picture())
            area |= a->sceneBoundingRect();
    return area;
}

} // namespace

void BaseGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    const bool handle = drag_handle && *drag_handle != QLatin1String("body");
    // Lenses and a blurring spotlight layer show a redaction box or blur region where it is
    // dragged, not only once it is dropped.
    const QRectF before = covering_area(this, handle);
    if (handle) {
        if (!m_handle_moved) {
            state.save_to_undo();
            m_handle_moved = true;
        }
        move_handle(*drag_handle, event->scenePos().x(), event->scenePos().y());
        event->accept();
    } else {
        QGraphicsItem::mouseMoveEvent(event);
    }
    if (!before.isNull())
        follow_covering(scene(), before | covering_area(this, handle));
}

namespace {

// This item and every other annotation item the drag moved with it.
std::vector<BaseGraphicsItem *> dragged_with(BaseGraphicsItem *item)
{
    std::vector<BaseGraphicsItem *> moved{ item };
    if (QGraphicsScene *scene = item->scene())
        for (QGraphicsItem *other : scene->selectedItems())
            if (BaseGraphicsItem *annotation = as_annotation_item(other);
                annotation && annotation != item && !annotation->pos().isNull())
                moved.push_back(annotation);
    return moved;
}

} // namespace

void BaseGraphicsItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    const HandleId handle = drag_handle;
    drag_handle.reset();
    if (handle && *handle == QLatin1String("body")) {
        QGraphicsItem::mouseReleaseEvent(event);
        const QPointF offset = pos();
        const std::vector<BaseGraphicsItem *> moved = dragged_with(this);
        // Less than half a pixel moves nothing once rounded: no step for it.
        const bool moves = round_half_even(offset.x()) != 0 || round_half_even(offset.y()) != 0;
        if (moves)
            state.save_to_undo();
        // One step for the whole group: each item folds in its own offset.
        for (BaseGraphicsItem *item : moved) {
            if (moves)
                item->apply_translation(item->pos().x(), item->pos().y());
            if (!item->pos().isNull())
                item->setPos(0, 0);
        }
        if (moves)
            state.notify_listeners();
        return;
    }
    if (handle) {
        if (m_handle_moved)
            state.notify_listeners();
        m_handle_moved = false;
        return;
    }
    QGraphicsItem::mouseReleaseEvent(event);
}

BaseGraphicsItem *as_annotation_item(QGraphicsItem *item)
{
    return dynamic_cast<BaseGraphicsItem *>(item);
}

} // namespace orvane
