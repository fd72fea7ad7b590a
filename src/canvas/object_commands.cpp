/*
 * Turns list order into item z-values, arrow keys into moves, and a right click or menu key into a
 * menu for the selection. The menu takes two steps: pick_for_menu settles what is selected under
 * the pointer, and contextMenuEvent builds the menu from that selection, with m_menu_pick telling
 * it whether a mouse press earned one. Menu entries and arrow keys do not edit objects themselves
 * but call ProjectState, which holds the selection. Menu and nudge are both refused while
 * m_drawing is set.
 */
#include "canvas/object_commands.h"

#include "canvas/graphics_view.h"
#include "model/stacking.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace orvane {

void apply_stacking(const std::vector<ObjectPtr> &objects,
                    const QHash<QString, BaseGraphicsItem *> &items)
{
    // Bands take whole numbers, list positions the fraction: z stays in [0, STACKING_BANDS).
    const double n = double(objects.size()) + 1.0;
    for (size_t i = 0; i < objects.size(); ++i) {
        // An object without an item is skipped but still takes up its list position.
        BaseGraphicsItem *item = items.value(objects[i]->id, nullptr);
        if (!item)
            continue;
        // With three objects n is 4 and the fractions are 0.25, 0.5 and 0.75. They never reach 0
        // or 1, so an object stays inside its band, above earlier objects of the same band.
        const double z = stacking_band(objects[i]->type()) + double(i + 1) / n;
        if (item->zValue() != z)
            item->setZValue(z);
    }
}

std::optional<QPoint> nudge_delta(const QKeyEvent *event)
{
    // The keypad modifier is not in this mask, so arrows of the numeric keypad nudge too.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    const int step = (event->modifiers() & Qt::ShiftModifier) ? 10 : 1;
    switch (event->key()) {
        case Qt::Key_Left:
            return QPoint(-step, 0);
        case Qt::Key_Right:
            return QPoint(step, 0);
        case Qt::Key_Up:
            return QPoint(0, -step);
        case Qt::Key_Down:
            return QPoint(0, step);
        default:
            return std::nullopt;
    }
}

// Entries are enabled from the state at the time of the call and not updated later, so the menu
// has to be built anew for each opening. The handlers hold `state` by reference, so it must
// outlive the menu.
QMenu *make_object_menu(ProjectState &state, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    const struct
    {
        const char *label;
        const char *keys;
        OrderStep step;
    } order[] = {
        { QT_TRANSLATE_NOOP("QObject", "Nach vorne"), "Ctrl+PgUp", OrderStep::Forward },
        { QT_TRANSLATE_NOOP("QObject", "Nach hinten"), "Ctrl+PgDown", OrderStep::Backward },
        { QT_TRANSLATE_NOOP("QObject", "Ganz nach vorne"), "Ctrl+Shift+PgUp", OrderStep::ToFront },
        { QT_TRANSLATE_NOOP("QObject", "Ganz nach hinten"),
          "Ctrl+Shift+PgDown",
          OrderStep::ToBack },
    };
    for (const auto &entry : order) {
        QAction *action = menu->addAction(QObject::tr(entry.label));
        action->setShortcut(QKeySequence(QString::fromLatin1(entry.keys)));
        action->setEnabled(state.can_reorder_selected(entry.step));
        // The handler runs after this loop and its table are gone, so it needs its own copy of the
        // step.
        const OrderStep step = entry.step;
        QObject::connect(
          action, &QAction::triggered, menu, [&state, step] { state.reorder_selected(step); });
    }
    menu->addSeparator();
    QAction *copy = menu->addAction(QObject::tr("Duplizieren"));
    copy->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    copy->setEnabled(bool(state.selected_object));
    QObject::connect(copy, &QAction::triggered, menu, [&state] { state.duplicate_selected(); });
    QAction *remove = menu->addAction(QObject::tr("Löschen"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    remove->setEnabled(bool(state.selected_object));
    QObject::connect(remove, &QAction::triggered, menu, [&state] { state.delete_selected(); });
    return menu;
}

bool PhotoGraphicsView::pick_for_menu(const QPoint &vp)
{
    const QRect pick(
      vp.x() - PICK_HALF_SIZE, vp.y() - PICK_HALF_SIZE, 2 * PICK_HALF_SIZE, 2 * PICK_HALF_SIZE);
    const QList<QGraphicsItem *> under = items(pick);
    // On a member of the selection the menu is the whole selection's.
    for (QGraphicsItem *candidate : under)
        if (BaseGraphicsItem *item = as_annotation_item(candidate);
            is_regular_item(item) && state.is_selected(item->obj))
            return true;
    // Nothing selected lies here, so the topmost regular item becomes the selection; items() lists
    // the topmost first. Without one the selection stays as it was.
    for (QGraphicsItem *candidate : under) {
        BaseGraphicsItem *item = as_annotation_item(candidate);
        if (is_regular_item(item)) {
            state.select_object(item->obj);
            return true;
        }
    }
    return false;
}

void PhotoGraphicsView::contextMenuEvent(QContextMenuEvent *event)
{
    // By mouse only after a right press that picked an object (not after one that drew);
    // by keyboard for the selection.
    const bool picked = event->reason() != QContextMenuEvent::Mouse || m_menu_pick;
    // Used up before the checks below, so that a refused request does not leave it set for a later
    // one.
    m_menu_pick = false;
    if (!picked || !state.has_image() || !state.selected_object || m_drawing) {
        event->ignore();
        return;
    }
    QMenu *menu = make_object_menu(state, this);
    // popup() returns at once, so the menu must delete itself on closing, or closed menus would
    // pile up as children of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_open_menu = menu;
    menu->popup(event->globalPos());
    event->accept();
}

bool PhotoGraphicsView::nudge_by_key(QKeyEvent *event)
{
    const std::optional<QPoint> delta = nudge_delta(event);
    if (!delta || !state.selected_object || m_drawing)
        return false;
    state.nudge_selected(delta->x(), delta->y());
    event->accept();
    return true;
}

} // namespace orvane
