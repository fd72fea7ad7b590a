// Mouse and key handling of the canvas: click tools place an object, drag tools build a
// provisional object while the button is held, everything else goes to the scene.

#include "canvas/graphics_view.h"
#include "canvas/group_box_item.h"
#include "canvas/object_commands.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

namespace orvane {

void PhotoGraphicsView::mousePressEvent(QMouseEvent *event)
{
    // A second button pressed during a drag changes nothing; the drag ends on its release.
    if (m_drawing || m_banding) {
        event->accept();
        return;
    }
    if (m_text_editor && text_edit_press(event))
        return;
    if (dragMode() == ScrollHandDrag) {
        // Panning: the press must not reach the item under the pointer, which would move it.
        m_hand_press = true;
        const bool interactive = isInteractive();
        setInteractive(false);
        QGraphicsView::mousePressEvent(event);
        setInteractive(interactive);
        return;
    }
    if (event->button() == Qt::MiddleButton || !state.has_image() ||
        state.current_tool == QLatin1String(CROP_TOOL)) {
        QGraphicsView::mousePressEvent(event);
        return;
    }

    const QPoint vp = event->position().toPoint();
    const QPointF sp = mapToScene(vp);
    // A right press on an object only picks it for the object menu: it never drags or
    // records a history step. On empty canvas it draws like the left button.
    m_menu_pick = false;
    if (event->button() == Qt::RightButton && pick_for_menu(vp)) {
        m_menu_pick = true;
        event->accept();
        return;
    }

    // Shift or Ctrl adds an object to the selection or takes it out.
    const bool adding = event->button() == Qt::LeftButton &&
                        (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));

    // A handle of the selected object wins over everything under the pick square; a group
    // has no handles.
    if (BaseGraphicsItem *selected = item_for(state.selected_object);
        selected && !adding && !state.has_group_selection()) {
        if (selected->get_handle_at(selected->mapFromScene(sp))) {
            QGraphicsView::mousePressEvent(event);
            return;
        }
    }

    const QRect pick(
      vp.x() - PICK_HALF_SIZE, vp.y() - PICK_HALF_SIZE, 2 * PICK_HALF_SIZE, 2 * PICK_HALF_SIZE);
    for (QGraphicsItem *candidate : items(pick)) {
        BaseGraphicsItem *item = as_annotation_item(candidate);
        if (!is_regular_item(item))
            continue;
        if (item->picks_by_area() && !item->shape().contains(item->mapFromScene(sp)))
            continue;
        if (adding) {
            state.toggle_selected(item->obj);
            event->accept();
            return;
        }
        // A press on a member of the selection keeps the group: a drag moves all of it.
        if (!state.is_selected(item->obj))
            state.select_object(item->obj);
        // The scene may miss the item's exact shape and clear the selection; keep the pick.
        m_pick_press = true;
        QGraphicsView::mousePressEvent(event);
        m_pick_press = false;
        sync_item_selection();
        // The pick used the press even when no item took it; passed on, the window would
        // clear the selection again.
        event->accept();
        return;
    }

    const QString tool = state.current_tool;
    if (tool == QLatin1String(SELECT_TOOL)) {
        if (!adding)
            state.select_object(nullptr);
        if (event->button() == Qt::LeftButton)
            start_rubber_band(vp, adding);
        event->accept();
        return;
    }
    state.select_object(nullptr);
    // New objects start on the picture only: outside it nothing of them would be seen in
    // any output.
    if (!QRectF(QPointF(0, 0), QSizeF(state.original_image.size())).contains(sp)) {
        event->accept();
        return;
    }
    const int x = round_half_even(sp.x());
    const int y = round_half_even(sp.y());
    const CanvasKind *kind = find_canvas_kind(tool);
    if (kind && (kind->place || kind->drag.start)) {
        if (kind->place) {
            place_click_object(tool, x, y);
            // A new text shows its caret at once: typing replaces its placeholder.
            begin_text_edit(TextEditStart::SelectAll);
        } else if (kind->drag.start)
            start_drag_object(tool, x, y);
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void PhotoGraphicsView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The press of the double-click has picked the object under the pointer already.
    BaseGraphicsItem *selected = item_for(state.selected_object);
    const QPointF sp = mapToScene(event->position().toPoint());
    if (event->button() == Qt::LeftButton && selected &&
        state.selected_object->has_field(QStringLiteral("text")) &&
        selected->shape().contains(selected->mapFromScene(sp))) {
        // Texts and callouts are edited where they stand, the others in the panel's field.
        if (m_text_editor) {
            m_text_editor->select_word_at(m_text_editor->caret());
            show_caret();
        } else if (!begin_text_edit(TextEditStart::WordAt, sp))
            emit text_edit_requested();
        event->accept();
        return;
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

void PhotoGraphicsView::place_click_object(const QString &tool, int x, int y)
{
    if (const CanvasKind *kind = find_canvas_kind(tool); kind && kind->place)
        kind->place(state, x, y);
}

void PhotoGraphicsView::start_drag_object(const QString &tool, int x, int y)
{
    const CanvasKind *kind = find_canvas_kind(tool);
    const ObjectPtr o = kind && kind->drag.start ? kind->drag.start(state, x, y) : nullptr;
    if (!o)
        return;
    m_drawing = true;
    m_temp_obj = o;
    m_temp_item = make_item_for_object(o, state);
    if (m_temp_item) {
        m_temp_item->setZValue(PROVISIONAL_Z);
        scene()->addItem(m_temp_item);
    }
}

void PhotoGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (text_edit_drag(event))
        return;
    if (m_banding) {
        drag_rubber_band(event->position().toPoint());
        event->accept();
        return;
    }
    if (!m_drawing) {
        QGraphicsView::mouseMoveEvent(event);
        // A group dragged by one of its members: the box goes with it.
        if (m_group_box && m_group_box->isVisible())
            m_group_box->refresh();
        return;
    }
    const QPointF sp = mapToScene(event->position().toPoint());
    const int x = round_half_even(sp.x());
    const int y = round_half_even(sp.y());
    set_drag_modifiers(event->modifiers());
    if (m_temp_item)
        m_temp_item->announce_geometry_change();
    if (m_temp_obj)
        if (const CanvasKind *kind = find_canvas_kind(m_temp_obj->type()); kind && kind->drag.grow)
            kind->drag.grow(state, *m_temp_obj, x, y);
    if (m_temp_item)
        m_temp_item->update();
    event->accept();
}

void PhotoGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_text_drag) {
        m_text_drag = false;
        event->accept();
        return;
    }
    if (m_hand_press) {
        // A short pan would otherwise count as a click on empty canvas and drop the selection.
        m_hand_press = false;
        const bool interactive = isInteractive();
        setInteractive(false);
        QGraphicsView::mouseReleaseEvent(event);
        setInteractive(interactive);
        return;
    }
    if (m_banding) {
        if (event->button() == Qt::LeftButton)
            finish_rubber_band();
        event->accept();
        return;
    }
    if (!m_drawing) {
        QGraphicsView::mouseReleaseEvent(event);
        return;
    }
    finish_drag();
    event->accept();
}

void PhotoGraphicsView::finish_drag()
{
    m_drawing = false;
    // The provisional item never becomes the object's item; it leaves on the next turn.
    if (m_temp_item) {
        m_pending_removals.push_back(m_temp_item);
        schedule_pending_removals();
    }
    const ObjectPtr o = m_temp_obj;
    m_temp_obj.reset();
    m_temp_item = nullptr;
    if (!o)
        return;

    const CanvasKind *kind = find_canvas_kind(o->type());
    const bool accepted = kind && kind->drag.keep && kind->drag.keep(*o);
    if (accepted) {
        state.add_object(o);
        // A new callout is typed into at once, as a new text is.
        begin_text_edit(TextEditStart::SelectAll);
    }
}

void PhotoGraphicsView::keyPressEvent(QKeyEvent *event)
{
    if (m_text_editor && text_edit_key(event))
        return;
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        setDragMode(ScrollHandDrag);
        event->accept();
        return;
    }
    if (nudge_by_key(event))
        return;
    QGraphicsView::keyPressEvent(event);
}

void PhotoGraphicsView::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        setDragMode(NoDrag);
        event->accept();
        return;
    }
    QGraphicsView::keyReleaseEvent(event);
}

} // namespace orvane
