// Mouse and key handling of the canvas: click tools place an object, drag tools build a
// provisional object while the button is held, everything else goes to the scene.

#include "canvas/graphics_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <cmath>

namespace orvane {

namespace {

QString trimmed_or(const QString &text, const QString &fallback)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? fallback : t;
}

bool is_two_point_kind(const QString &kind)
{
    return kind == QLatin1String("arrow") || kind == QLatin1String("line") ||
           kind == QLatin1String("rectangle") || kind == QLatin1String("dimension") ||
           kind == QLatin1String("blur");
}

} // namespace

void PhotoGraphicsView::mousePressEvent(QMouseEvent *event)
{
    // A second button pressed during a drag changes nothing; the drag ends on its release.
    if (m_drawing) {
        event->accept();
        return;
    }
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
        state.current_tool == QLatin1String("crop")) {
        QGraphicsView::mousePressEvent(event);
        return;
    }

    const QPoint vp = event->position().toPoint();
    const QPointF sp = mapToScene(vp);

    // A handle of the selected object wins over everything under the pick square.
    if (BaseGraphicsItem *selected = item_for(state.selected_object)) {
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

    state.select_object(nullptr);
    const int x = round_half_even(sp.x());
    const int y = round_half_even(sp.y());
    const QString tool = state.current_tool;
    if (tool == QLatin1String("text") || tool == QLatin1String("symbol") ||
        tool == QLatin1String("step")) {
        place_click_object(tool, x, y);
        event->accept();
        return;
    }
    if (is_two_point_kind(tool) || tool == QLatin1String("circle") ||
        tool == QLatin1String("callout")) {
        start_drag_object(tool, x, y);
        event->accept();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void PhotoGraphicsView::place_click_object(const QString &tool, int x, int y)
{
    if (tool == QLatin1String("text")) {
        auto t = std::make_shared<TextObject>();
        t->x = x;
        t->y = y;
        t->text = trimmed_or(state.current_text, QStringLiteral("Text"));
        t->size = state.current_size;
        t->color = state.current_color;
        t->bg_color = state.current_bg_color;
        t->bg_border = state.current_bg_border;
        t->font_family = state.current_font_family;
        t->bold = state.current_bold;
        t->underline = state.current_underline;
        t->shadow = state.current_shadow;
        state.add_object(t);
    } else if (tool == QLatin1String("symbol")) {
        auto s = std::make_shared<SymbolObject>();
        s->x = x;
        s->y = y;
        s->symbol_name = state.current_symbol_name;
        s->width = state.current_symbol_size;
        s->height = state.current_symbol_size;
        s->color = state.current_color;
        state.add_object(s);
    } else if (tool == QLatin1String("step")) {
        const int number = state.next_step_number;
        auto s = std::make_shared<StepObject>();
        s->cx = x;
        s->cy = y;
        s->r = state.current_step_size;
        s->size = state.current_step_size;
        s->text = QString::number(number);
        s->color = state.current_color;
        state.add_object(s);
        // Advanced after the listeners ran: they still see the number just used.
        state.next_step_number = number + 1;
    }
}

void PhotoGraphicsView::start_drag_object(const QString &tool, int x, int y)
{
    ObjectPtr o;
    if (tool == QLatin1String("circle")) {
        auto c = std::make_shared<CircleObject>();
        c->cx = x;
        c->cy = y;
        c->r = 0;
        c->color = state.current_color;
        c->width = state.current_width;
        c->line_style = state.current_line_style;
        o = c;
    } else if (tool == QLatin1String("callout")) {
        // The press names the target; the drag carries the box.
        o = make_callout_at(state, x, y);
    } else if (tool == QLatin1String("blur")) {
        auto b = std::make_shared<BlurObject>();
        b->x1 = b->x2 = x;
        b->y1 = b->y2 = y;
        o = b;
    } else {
        QVariantMap fields{ { QStringLiteral("x1"), x },
                            { QStringLiteral("y1"), y },
                            { QStringLiteral("x2"), x },
                            { QStringLiteral("y2"), y },
                            { QStringLiteral("color"), state.current_color },
                            { QStringLiteral("width"), state.current_width },
                            { QStringLiteral("line_style"), state.current_line_style } };
        if (tool == QLatin1String("dimension")) {
            fields.insert(QStringLiteral("text"),
                          trimmed_or(state.current_text, QStringLiteral("0 mm")));
            fields.insert(QStringLiteral("size"), state.current_size);
        }
        o = create_object(tool, fields);
    }
    if (!o)
        return;
    m_drawing = true;
    m_temp_obj = o;
    m_temp_item = make_item_for_object(o, state);
    if (m_temp_item)
        scene()->addItem(m_temp_item);
}

void PhotoGraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_drawing) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    const QPointF sp = mapToScene(event->position().toPoint());
    const int x = round_half_even(sp.x());
    const int y = round_half_even(sp.y());
    if (m_temp_item)
        m_temp_item->announce_geometry_change();
    if (auto c = object_cast<CircleObject>(m_temp_obj)) {
        c->r = round_half_even(std::hypot(x - c->cx, y - c->cy));
    } else if (auto callout = object_cast<CalloutObject>(m_temp_obj)) {
        place_callout_box(*callout, x, y);
    } else if (m_temp_obj) {
        m_temp_obj->set(QStringLiteral("x2"), x);
        m_temp_obj->set(QStringLiteral("y2"), y);
    }
    if (m_temp_item)
        m_temp_item->update();
    event->accept();
}

void PhotoGraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_hand_press) {
        // A short pan would otherwise count as a click on empty canvas and drop the selection.
        m_hand_press = false;
        const bool interactive = isInteractive();
        setInteractive(false);
        QGraphicsView::mouseReleaseEvent(event);
        setInteractive(interactive);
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

    bool accepted = false;
    if (auto c = object_cast<CircleObject>(o)) {
        accepted = c->r > 4;
    } else if (object_cast<CalloutObject>(o)) {
        // A plain click places the box beside the target, so every callout is kept.
        accepted = true;
    } else if (is_two_point_kind(o->type())) {
        const double dx =
          o->get(QStringLiteral("x2")).toInt() - o->get(QStringLiteral("x1")).toInt();
        const double dy =
          o->get(QStringLiteral("y2")).toInt() - o->get(QStringLiteral("y1")).toInt();
        accepted = std::hypot(dx, dy) > 8.0;
    }
    if (accepted)
        state.add_object(o);
}

void PhotoGraphicsView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        setDragMode(ScrollHandDrag);
        event->accept();
        return;
    }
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
