// Window shortcuts of the order and copy commands, and the arrow keys that nudge the
// selection while no input control wants them.

#include "app/main_window.h"
#include "canvas/object_commands.h"
#include "io/document_manager.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QShortcut>

namespace orvane {

void MainWindow::install_object_shortcuts()
{
    // Page up and down work on every layout (German keyboards need AltGr for the brackets);
    // with Shift held, US layouts report the brace instead of the bracket, so both count.
    const struct
    {
        const char *keys;
        OrderStep step;
    } order[] = {
        { "Ctrl+PgUp", OrderStep::Forward },       { "Ctrl+PgDown", OrderStep::Backward },
        { "Ctrl+Shift+PgUp", OrderStep::ToFront }, { "Ctrl+Shift+PgDown", OrderStep::ToBack },
        { "Ctrl+]", OrderStep::Forward },          { "Ctrl+[", OrderStep::Backward },
        { "Ctrl+Shift+]", OrderStep::ToFront },    { "Ctrl+}", OrderStep::ToFront },
        { "Ctrl+Shift+}", OrderStep::ToFront },    { "Ctrl+Shift+[", OrderStep::ToBack },
        { "Ctrl+{", OrderStep::ToBack },           { "Ctrl+Shift+{", OrderStep::ToBack },
    };
    for (const auto &entry : order) {
        auto *shortcut = new QShortcut(QKeySequence(QString::fromLatin1(entry.keys)), this);
        shortcut->setContext(Qt::WindowShortcut);
        const OrderStep step = entry.step;
        connect(
          shortcut, &QShortcut::activated, this, [this, step] { state.reorder_selected(step); });
    }
    auto *copy = new QShortcut(QKeySequence(QStringLiteral("Ctrl+D")), this);
    copy->setContext(Qt::WindowShortcut);
    connect(copy, &QShortcut::activated, this, [this] { state.duplicate_selected(); });
}

bool MainWindow::nudge_by_key(QKeyEvent *event)
{
    // Spin boxes, lists, sliders and text fields use the arrows themselves; they only get
    // here when they passed the key on.
    const QWidget *focus = QApplication::focusWidget();
    if (is_text_entry_widget(focus) || qobject_cast<const QAbstractSpinBox *>(focus) ||
        qobject_cast<const QComboBox *>(focus) || qobject_cast<const QAbstractSlider *>(focus))
        return false;
    const std::optional<QPoint> delta = nudge_delta(event);
    if (!delta || !state.selected_object)
        return false;
    state.nudge_selected(delta->x(), delta->y());
    event->accept();
    return true;
}

} // namespace orvane
