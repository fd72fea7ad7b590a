// Editing a text or callout where it stands: the view routes keys, presses and input-method
// text to its CanvasTextEditor, hands each change to the state as a panel edit would (so a run
// of typing is one history step) and paints the caret and the selected range over the scene.

#include "canvas/graphics_view.h"
#include "canvas/text_editor.h"
#include "render/text_layout.h"

#include <QApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace orvane {

namespace {

const QColor CARET_COLOR(QStringLiteral("#007acc"));
const QColor RANGE_COLOR(0, 122, 204, 90);
// Width of the caret in viewport pixels.
constexpr double CARET_PIXELS = 2.0;

} // namespace

bool PhotoGraphicsView::is_editing_text() const
{
    return bool(m_text_editor);
}

QString PhotoGraphicsView::text_edit_id() const
{
    return m_text_editor ? m_text_editor->object_id() : QString();
}

std::optional<TextFace> PhotoGraphicsView::edited_face() const
{
    if (!m_text_editor)
        return std::nullopt;
    const BaseGraphicsItem *item = m_item_map.value(m_text_editor->object_id(), nullptr);
    return item ? item->text_face() : std::nullopt;
}

bool PhotoGraphicsView::begin_text_edit(TextEditStart start, QPointF scene_pos)
{
    BaseGraphicsItem *item = item_for(state.selected_object);
    const std::optional<TextFace> face = item ? item->text_face() : std::nullopt;
    if (!face)
        return false;
    m_text_editor = std::make_unique<CanvasTextEditor>(
      state.selected_object->id, face->text, start == TextEditStart::SelectAll);
    if (start == TextEditStart::WordAt)
        m_text_editor->select_word_at(
          text_index_at(face->font, face->text, face->anchor, item->mapFromScene(scene_pos)));
    setAttribute(Qt::WA_InputMethodEnabled, true);
    setFocus(Qt::OtherFocusReason);
    if (!m_caret_timer) {
        m_caret_timer = new QTimer(this);
        connect(m_caret_timer, &QTimer::timeout, this, [this] {
            m_caret_shown = !m_caret_shown;
            update_text_edit_area();
        });
    }
    show_caret();
    return true;
}

void PhotoGraphicsView::end_text_edit()
{
    if (!m_text_editor)
        return;
    update_text_edit_area();
    m_text_editor.reset();
    m_text_drag = false;
    if (m_caret_timer)
        m_caret_timer->stop();
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

bool PhotoGraphicsView::resume_text_edit(const QString &id)
{
    const ObjectPtr object = state.find_object(id);
    if (!object || !item_for(object))
        return false;
    state.select_object(object);
    return begin_text_edit(TextEditStart::SelectAll);
}

void PhotoGraphicsView::show_caret()
{
    // Solid while the user types, blinking once the keys rest.
    m_caret_shown = true;
    const int flash = QApplication::cursorFlashTime();
    if (flash > 0)
        m_caret_timer->start(flash / 2);
    update_text_edit_area();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void PhotoGraphicsView::update_text_edit_area()
{
    if (!m_text_editor)
        return;
    const BaseGraphicsItem *item = m_item_map.value(m_text_editor->object_id(), nullptr);
    if (!item)
        return;
    // The item's area and a margin for a caret at the end of the longest line.
    const double margin = 4.0 / std::max(1e-6, zoom_factor());
    const QRectF scene_area = item->sceneBoundingRect().adjusted(-margin, -margin, margin, margin);
    viewport()->update(mapFromScene(scene_area).boundingRect().adjusted(-2, -2, 2, 2));
}

void PhotoGraphicsView::sync_text_edit()
{
    if (!m_text_editor)
        return;
    const std::optional<TextFace> face = edited_face();
    if (!face || !state.selected_object ||
        state.selected_object->id != m_text_editor->object_id()) {
        // The selection moved on (undo, Delete, another object, a tool change).
        end_text_edit();
        return;
    }
    // Typed in the panel's field, or our own change coming back.
    m_text_editor->follow(face->text);
    update_text_edit_area();
}

void PhotoGraphicsView::apply_edited_text()
{
    // The same change as the panel's field makes: a run of typing is one history step.
    state.update_selected_properties({ { QStringLiteral("text"), m_text_editor->text() } });
}

bool PhotoGraphicsView::text_edit_key(QKeyEvent *event)
{
    switch (m_text_editor->key(event)) {
        case CanvasTextEditor::KeyResult::Unused:
            return false;
        case CanvasTextEditor::KeyResult::Finished:
            // Esc ends editing and the selection, as it ends a selection everywhere; an
            // emptied text goes with it.
            end_text_edit();
            state.select_object(nullptr);
            break;
        case CanvasTextEditor::KeyResult::Changed:
            apply_edited_text();
            if (m_text_editor)
                show_caret();
            break;
        case CanvasTextEditor::KeyResult::Moved:
            show_caret();
            break;
    }
    event->accept();
    return true;
}

bool PhotoGraphicsView::text_edit_press(QMouseEvent *event)
{
    const std::optional<TextFace> face = edited_face();
    const BaseGraphicsItem *item = m_item_map.value(m_text_editor->object_id(), nullptr);
    const QPointF pos =
      item ? item->mapFromScene(mapToScene(event->position().toPoint())) : QPointF();
    if (!face || event->button() != Qt::LeftButton || !face->area.contains(pos) ||
        item->get_handle_at(pos)) {
        // A press anywhere else ends editing and then does what it always does; so does one
        // on a handle, which scales the text as ever.
        end_text_edit();
        return false;
    }
    m_text_editor->place_caret(text_index_at(face->font, face->text, face->anchor, pos),
                               event->modifiers() & Qt::ShiftModifier);
    m_text_drag = true;
    show_caret();
    event->accept();
    return true;
}

bool PhotoGraphicsView::text_edit_drag(QMouseEvent *event)
{
    if (!m_text_drag)
        return false;
    const std::optional<TextFace> face = edited_face();
    const BaseGraphicsItem *item =
      m_text_editor ? m_item_map.value(m_text_editor->object_id(), nullptr) : nullptr;
    if (face && item) {
        const QPointF pos = item->mapFromScene(mapToScene(event->position().toPoint()));
        m_text_editor->place_caret(text_index_at(face->font, face->text, face->anchor, pos), true);
        show_caret();
    }
    event->accept();
    return true;
}

bool PhotoGraphicsView::event(QEvent *event)
{
    // Keys that editing uses are the text's, not the window's shortcuts (Esc, Delete, Ctrl+C,
    // Ctrl+V, ...); the history keys stay the document's (the window takes them first).
    if (event->type() == QEvent::ShortcutOverride && m_text_editor &&
        CanvasTextEditor::uses_key(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QGraphicsView::event(event);
}

void PhotoGraphicsView::focusInEvent(QFocusEvent *event)
{
    // Only the caret of a text being edited shows focus. Qt repaints the whole view for it,
    // which, when the window comes back (after a capture), draws the canvas a second time
    // right after its first paint.
    const bool quiet = !m_text_editor && !testAttribute(Qt::WA_UpdatesDisabled);
    if (quiet)
        setAttribute(Qt::WA_UpdatesDisabled, true);
    QGraphicsView::focusInEvent(event);
    if (quiet)
        setAttribute(Qt::WA_UpdatesDisabled, false);
}

void PhotoGraphicsView::focusOutEvent(QFocusEvent *event)
{
    // The keys went to another control of the window: editing ends there. A dialog or menu
    // on top, or another window, only borrows them.
    if (m_text_editor && event->reason() != Qt::ActiveWindowFocusReason &&
        event->reason() != Qt::PopupFocusReason && event->reason() != Qt::MenuBarFocusReason)
        end_text_edit();
    QGraphicsView::focusOutEvent(event);
}

void PhotoGraphicsView::inputMethodEvent(QInputMethodEvent *event)
{
    if (!m_text_editor) {
        QGraphicsView::inputMethodEvent(event);
        return;
    }
    if (!event->commitString().isEmpty() && m_text_editor->insert(event->commitString())) {
        apply_edited_text();
        if (m_text_editor)
            show_caret();
    }
    event->accept();
}

QVariant PhotoGraphicsView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (!m_text_editor)
        return QGraphicsView::inputMethodQuery(query);
    const std::optional<TextFace> face = edited_face();
    const BaseGraphicsItem *item = m_item_map.value(m_text_editor->object_id(), nullptr);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle:
            if (face && item)
                return mapFromScene(
                         item->mapToScene(text_caret_rect(
                           face->font, face->text, face->anchor, m_text_editor->caret())))
                  .boundingRect();
            return QRect();
        default:
            return QGraphicsView::inputMethodQuery(query);
    }
}

void PhotoGraphicsView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QGraphicsView::drawForeground(painter, rect);
    const std::optional<TextFace> face = edited_face();
    const BaseGraphicsItem *item =
      m_text_editor ? m_item_map.value(m_text_editor->object_id(), nullptr) : nullptr;
    if (!face || !item)
        return;
    painter->save();
    painter->setTransform(item->sceneTransform(), true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(RANGE_COLOR);
    for (const QRectF &r : text_range_rects(
           face->font, face->text, face->anchor, m_text_editor->anchor(), m_text_editor->caret()))
        painter->drawRect(r);
    if (m_caret_shown && hasFocus()) {
        const QRectF caret =
          text_caret_rect(face->font, face->text, face->anchor, m_text_editor->caret());
        const double w = CARET_PIXELS / std::max(1e-6, zoom_factor());
        painter->setBrush(CARET_COLOR);
        painter->drawRect(QRectF(caret.x() - w / 2, caret.y(), w, caret.height()));
    }
    painter->restore();
}

} // namespace orvane
