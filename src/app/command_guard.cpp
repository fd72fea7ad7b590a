// What keeps the window's commands safe: errors become boxes, the document's undo and redo
// keys work from every widget of the window, and a click that cannot place says why.
#include "app/main_window.h"
#include "codec/document_error.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWidget>

#include <exception>
#include <new>

namespace orvane {

namespace {

bool is_history_key(const QKeyEvent *event)
{
    const QKeyCombination combination = event->keyCombination();
    const QKeySequence pressed(combination);
    for (const char *keys : { "Ctrl+Z", "Ctrl+Y", "Ctrl+Shift+Z" }) {
        if (pressed.matches(QKeySequence(QString::fromLatin1(keys))) == QKeySequence::ExactMatch)
            return true;
    }
    return false;
}

} // namespace

bool MainWindow::run_command(const QString &title, const std::function<void()> &command)
{
    QString error;
    try {
        command();
        return true;
    } catch (const DocumentError &e) {
        error = e.message();
    } catch (const std::bad_alloc &) {
        error = tr("Nicht genug Arbeitsspeicher.");
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = tr("Unbekannter Fehler.");
    }
    show_critical(title,
                  tr("Der Befehl konnte nicht ausgeführt werden. Das Dokument ist "
                     "unverändert.\n\nDetails: %1")
                    .arg(error));
    return false;
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A text field claims Ctrl+Z for its own undo through the shortcut override; left
    // unclaimed, the window's shortcut acts on the document's history instead.
    if (event->type() == QEvent::ShortcutOverride) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && widget->window() == this && is_history_key(static_cast<QKeyEvent *>(event)))
            return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == view->viewport())
        hint_missing_picture(*static_cast<QMouseEvent *>(event));
    return QMainWindow::eventFilter(watched, event);
}

} // namespace orvane
