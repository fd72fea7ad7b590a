// The window's side of document files: opening by path (command line, recent files,
// drops), the window title, the recent-files menu and the crash-recovery session.
#include "app/main_window.h"

#include "app/translations.h"
#include "canvas/graphics_view.h"
#include "canvas/photo_item.h"
#include "io/background_task.h"
#include "io/document_manager.h"
#include "io/document_work.h"
#include "io/project_file.h"
#include "io/recovery.h"
#include "ui/recent_files.h"
#include "ui/toolbar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

namespace orvane {

namespace {

// Returns true only for "Wiederherstellen". Neither button has a reject role, so Qt finds no
// escape button and the box cannot be dismissed without a choice. That matters because
// offer_recovery deletes the saved session on a false answer.
bool ask_with_message_box(QWidget *parent, const QString &title, const QDateTime &saved)
{
    QString text =
      QCoreApplication::translate("orvane::MainWindow",
                                  "Orvane wurde beim letzten Mal nicht ordnungsgemäß beendet. "
                                  "Ungespeicherte Änderungen an „%1“ können wiederhergestellt "
                                  "werden.")
        .arg(title);
    // Without a valid time the line is left out rather than shown with an empty date.
    if (saved.isValid())
        text += QCoreApplication::translate("orvane::MainWindow", "\n\nZuletzt gesichert: %1")
                  .arg(local_time_text(saved));
    QMessageBox box(QMessageBox::Question,
                    QCoreApplication::translate("orvane::MainWindow", "Wiederherstellen?"),
                    text,
                    QMessageBox::NoButton,
                    parent);
    QPushButton *restore =
      box.addButton(QCoreApplication::translate("orvane::MainWindow", "Wiederherstellen"),
                    QMessageBox::AcceptRole);
    box.addButton(QCoreApplication::translate("orvane::MainWindow", "Verwerfen"),
                  QMessageBox::DestructiveRole);
    box.setDefaultButton(restore);
    box.exec();
    return box.clickedButton() == restore;
}

} // namespace

// Connects the window to the document manager, the recent files and the recovery. Recent files and
// recovery are each created only when their option is set, so code that uses them has to test the
// pointer first.
void MainWindow::set_up_document_files(const Options &options)
{
    ask_recovery_question = [this](const QString &title, const QDateTime &saved) {
        return ask_with_message_box(this, title, saved);
    };
    show_information = [this](const QString &title, const QString &text) {
        QMessageBox::information(this, title, text);
    };
    view->set_file_opener([this](const QString &path) { open_dropped_file(path); });

    if (!options.recent_files_settings.isEmpty()) {
        // USER_SETTINGS is only a marker and is replaced by an empty string here; any other value
        // is handed on as it stands.
        recent_files = new RecentFiles(options.recent_files_settings == USER_SETTINGS
                                         ? QString()
                                         : options.recent_files_settings,
                                       this);
        QMenu *menu = top_toolbar->menu;
        // Both inserts below go before this same action, which puts the submenu at the top and the
        // separator under it. In an empty menu it is null, and Qt then appends them in the same
        // order.
        QAction *first = menu->actions().isEmpty() ? nullptr : menu->actions().constFirst();
        // The submenu has no parent widget to take the dark menu style from.
        recent_files->menu()->setStyleSheet(menu->styleSheet());
        menu->insertMenu(first, recent_files->menu());
        menu->insertSeparator(first);
        connect(recent_files, &RecentFiles::open_requested, this, [this](const QString &path) {
            open_path(path);
        });
        connect(recent_files, &RecentFiles::missing_file_chosen, this, [this](const QString &path) {
            show_information(
              QCoreApplication::translate("orvane::MainWindow", "Zuletzt geöffnet"),
              QCoreApplication::translate("orvane::MainWindow",
                                          "Die Datei „%1“ gibt es nicht mehr. Sie wurde aus der "
                                          "Liste entfernt.")
                .arg(QDir::toNativeSeparators(path)));
        });
    }
    // The pointers are tested when the callback runs, not when it is set, so the recovery created
    // further down is still notified.
    document_manager->on_document_file = [this](const QString &path) {
        if (recent_files)
            recent_files->add(path);
        // Saving a project changes the dirty flag without a notification.
        update_window_title();
        if (recovery)
            recovery->on_state_changed();
    };

    // With no root there is no recovery at all: offer_recovery then returns false and end_session
    // does nothing.
    if (!options.recovery_root.isEmpty())
        recovery = new RecoveryController(state, options.recovery_root, this);
}

// Asks nothing about unsaved changes; may_replace_by_drop has that question. If loading throws,
// the path is not added to the recent files.
void MainWindow::open_dropped_file(const QString &path)
{
    load_document_file_in_background(state, this, path);
    if (recent_files)
        recent_files->add(path);
}

// While background work runs the drop is refused without a question, so the user is not asked to
// save for a drop that cannot happen.
bool MainWindow::may_replace_by_drop()
{
    if (background_work_running())
        return false;
    return document_manager->ask_to_save_changes();
}

// An empty result means the user chose a new document and the picture has not been handled yet, so
// the caller has to go on with opening it. Kept means that nothing was changed, either because
// work was running or because the user cancelled.
std::optional<DropResult> MainWindow::drop_picture(const QString &path)
{
    if (background_work_running())
        return DropResult::Kept;
    switch (document_manager->ask_picture_question()) {
        case PictureAnswer::Insert:
            return document_manager->insert_picture_file(path) ? DropResult::Loaded
                                                               : DropResult::Failed;
        case PictureAnswer::Cancel:
            return DropResult::Kept;
        case PictureAnswer::NewDocument:
            break;
    }
    return std::nullopt;
}

// Returns false when the user backs out of the save question, with the current document still
// open. The plan for the first picture has to be made before the manager opens the path.
bool MainWindow::open_path(const QString &path)
{
    if (!document_manager->ask_to_save_changes())
        return false;
    // A photo read ahead at start has the tiles of its first picture made while it decodes.
    plan_first_picture(path, [viewport = view->viewport()->size()](QSize size) {
        // The level follows from the zoom that fits the picture into the viewport. The viewport's
        // size was copied into the lambda, so the widget is not touched when this runs.
        return PhotoItem::level_for_scale(PhotoGraphicsView::fit_zoom(viewport, size));
    });
    return document_manager->open_path(path);
}

// A project's name wins over the picture's when both paths are set: "/a/plan.orvane" with
// "/a/foto.jpg" gives "plan.orvane[*] – Orvane".
void MainWindow::update_window_title()
{
    QString name;
    if (state.project_path)
        name = QFileInfo(*state.project_path).fileName();
    else if (state.image_path)
        name = QFileInfo(*state.image_path).fileName();
    // "[*]" is where Qt shows the modified marker.
    setWindowTitle(
      name.isEmpty()
        ? QStringLiteral("Orvane")
        : QCoreApplication::translate("orvane::MainWindow", "%1[*] – Orvane").arg(name));
    setWindowModified(state.is_dirty);
}

// Goes through the sessions left behind and restores at most one. If the first of three is refused
// and the second accepted, the first is discarded, the second restored and the third kept unasked.
// Returns whether a document was restored.
bool MainWindow::offer_recovery()
{
    if (!recovery)
        return false;
    // This window's own session lies among those searched and must be skipped, or it would be
    // offered as a leftover.
    const QFileInfo own(recovery->session().directory());
    bool restored = false;
    for (OrphanedRecovery &found : find_orphaned_recoveries(own.absolutePath())) {
        if (QFileInfo(found.directory) == own)
            continue;
        // The order of the test matters: once a document is restored, the question is no longer
        // asked.
        if (restored || !ask_recovery_question(found.title, found.saved)) {
            // A second orphan is kept for the next start rather than lost unasked.
            if (!restored)
                discard_recovery(found);
            continue;
        }
        // `restored` is set only after the restore has succeeded, so when it throws, the next
        // session is still offered.
        try {
            restore_recovery(state, found);
            restored = true;
            // The old session goes once this window's own session holds the document.
            auto old = std::make_shared<OrphanedRecovery>(std::move(found));
            // The handler must disconnect itself, but connect() returns the connection only after
            // the lambda has been built. The shared holder is captured empty and filled by the
            // assignment. A save that reports an error leaves the handler connected, so the old
            // session stays until a later save succeeds.
            auto connection = std::make_shared<QMetaObject::Connection>();
            *connection = connect(
              recovery, &RecoveryController::saved, this, [old, connection](const QString &error) {
                  if (!error.isEmpty())
                      return;
                  discard_recovery(*old);
                  QObject::disconnect(*connection);
              });
        } catch (const std::exception &e) {
            // The files stay: only the user's "Verwerfen" at a later start removes them.
            show_critical(
              QCoreApplication::translate("orvane::MainWindow", "Fehler beim Wiederherstellen"),
              QCoreApplication::translate("orvane::MainWindow",
                                          "Das Dokument konnte nicht wiederhergestellt werden. "
                                          "Die Sicherung bleibt erhalten und wird beim nächsten "
                                          "Start wieder angeboten.\n\n"
                                          "Details: %1")
                .arg(QString::fromUtf8(e.what())));
        }
    }
    return restored;
}

void MainWindow::end_session()
{
    if (recovery)
        recovery->finish();
}

} // namespace orvane
