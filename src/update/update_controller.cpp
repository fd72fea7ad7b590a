/*
 * Takes the user from the version check to the started installer. A check thread reports whether a
 * newer version exists, the user is asked, a download thread fetches the installer behind a
 * progress dialog, and the file is hashed again before it is launched and the application quits.
 * Thread results arrive as queued calls in the controller's thread, where a generation number
 * drops those of replaced threads. Message boxes, launching and quitting go through exchangeable
 * functions.
 */
#include "update/update_controller.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QWidget>

namespace orvane {

namespace {
const char *const CHECK_AT_START_KEY = "updates/check_at_start";
} // namespace

bool update_check_at_start()
{
    // Without a stored value the check is on. QSettings() finds its storage through the
    // application's organization and name, so both must be set before this is called.
    return QSettings().value(QLatin1String(CHECK_AT_START_KEY), true).toBool();
}

void set_update_check_at_start(bool on)
{
    QSettings().setValue(QLatin1String(CHECK_AT_START_KEY), on);
}

namespace {

QByteArray sha256_of_file(const QString &path)
{
    // Returns 64 lowercase hex characters, or an empty array if the file cannot be opened or read.
    // Callers must treat empty as a failure and not as a hash.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads the device to its end piece by piece, so a large installer is not loaded into memory
    // as a whole.
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

} // namespace

// The parameter hides the member of the same name and is moved from in the initializer list.
// before_launch_ gets no default, and on_download_finished() skips it while it is empty.
UpdateController::UpdateController(QWidget *dialog_parent,
                                   QString current_version,
                                   UpdateSettings settings,
                                   QObject *parent)
  : QObject(parent)
  , current_version(std::move(current_version))
  , dialog_parent_(dialog_parent)
  , settings_(std::move(settings))
  , message_box_(&UpdateController::show_message_box)
  , launch_(&UpdateController::launch_with_default_action)
  , quit_([] { QCoreApplication::quit(); })
{}

UpdateController::~UpdateController()
{
    // The dialog's parent is dialog_parent_, so it would not be deleted along with the
    // controller's children.
    delete progress_dialog.data();
    // Includes retired threads that still run, since retire() leaves them children of the
    // controller.
    const auto threads = findChildren<QThread *>(Qt::FindDirectChildrenOnly);
    for (QThread *thread : threads) {
        if (auto *download = qobject_cast<DownloadUpdateThread *>(thread))
            download->cancel();
        thread->requestInterruption();
    }
    // All threads are asked to stop before the first wait, so they wind down at the same time. The
    // wait has no limit but is needed: destroying a QThread that still runs ends the program.
    for (QThread *thread : threads)
        thread->wait();
}

// The function must be callable, as it is used without a test. Its result matters only for
// Question, where true means that the user agreed.
void UpdateController::set_message_box_function(MessageBoxFunction function)
{
    message_box_ = std::move(function);
}

// The function returns true once the file is started. Otherwise it returns false and puts the
// reason into the error string, which is shown to the user.
void UpdateController::set_launch_function(LaunchFunction function)
{
    launch_ = std::move(function);
}

// Optional. Returning false stops the launch, while the downloaded file stays where it is.
void UpdateController::set_before_launch_function(BeforeLaunchFunction function)
{
    before_launch_ = std::move(function);
}

void UpdateController::set_quit_function(QuitFunction function)
{
    quit_ = std::move(function);
}

bool UpdateController::show_message_box(QWidget *parent,
                                        UpdateMessageKind kind,
                                        const QString &title,
                                        const QString &text)
{
    QMessageBox box(parent);
    box.setWindowTitle(title);
    // The texts carry what the server sent (version, reason phrases): never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (kind) {
        case UpdateMessageKind::Question: {
            box.setIcon(QMessageBox::Question);
            QPushButton *yes = box.addButton(
              QCoreApplication::translate("orvane::UpdateController", "Ja"), QMessageBox::YesRole);
            QPushButton *no = box.addButton(
              QCoreApplication::translate("orvane::UpdateController", "Nein"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            // Escape and closing the window count as "Nein", so an update never starts without a
            // clear yes.
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes;
        }
        case UpdateMessageKind::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case UpdateMessageKind::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case UpdateMessageKind::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    // Reached by every kind except Question, which has returned above. These boxes have nothing to
    // decide, so the result is false.
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return false;
}

bool UpdateController::launch_with_default_action(const QString &path, QString *error)
{
    // Tested separately to give a missing file its own message, since openUrl() reports only
    // success or failure.
    if (!QFileInfo::exists(path)) {
        *error = QCoreApplication::translate("orvane::UpdateController",
                                             "Die Datei wurde nicht gefunden.");
        return false;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
        *error = QCoreApplication::translate("orvane::UpdateController",
                                             "Das System konnte die Datei nicht öffnen.");
        return false;
    }
    return true;
}

void UpdateController::start_update_check(bool manual)
{
    if (update_thread && update_thread->isRunning()) {
        // One check at a time: the running one answers, and a manual request makes that
        // answer a reported one.
        if (manual)
            is_manual_update_check = true;
        return;
    }
    is_manual_update_check = manual;
    // The previous thread has ended but its object still exists, as the controller is its parent.
    // Without this, one object would remain for each check.
    if (update_thread)
        retire(update_thread);

    auto *thread =
      new UpdateCheckThread(current_version, version_file_url(settings_.base_url), this);
    if (settings_.ssl_configuration)
        thread->set_ssl_configuration(*settings_.ssl_configuration);
    thread->set_timeout(settings_.check_timeout);
    update_thread = thread;

    // Outcomes of a thread that is no longer the current one are dropped.
    const auto current = [this, generation = ++check_generation_] {
        // Needed although retire() disconnects the old thread, because calls already queued are
        // still delivered. Example: the lambdas of check 2 hold 2, and once check 3 has raised the
        // counter to 3, they do nothing.
        return generation == check_generation_;
    };
    // The explicit queued connection runs the lambda from the event loop of the controller's
    // thread, where dialogs may be opened, whichever thread emits the signal.
    connect(
      thread,
      &UpdateCheckThread::update_available,
      this,
      [this, current](const QString &version) {
          if (current())
              on_update_available(version);
      },
      Qt::QueuedConnection);
    connect(
      thread,
      &UpdateCheckThread::no_update_available,
      this,
      [this, current] {
          if (current())
              on_no_update_available();
      },
      Qt::QueuedConnection);
    connect(
      thread,
      &UpdateCheckThread::error_occurred,
      this,
      [this, current](const QString &description) {
          if (current())
              on_update_check_error(description);
      },
      Qt::QueuedConnection);
    // Started last, so that no signal can be emitted before its connection exists.
    thread->start();
}

void UpdateController::check_updates_manually()
{
    start_update_check(true);
}

void UpdateController::on_update_available(const QString &version)
{
    // Cleared before the box opens, not after: the default box runs a nested event loop, and a
    // manual request made during it would be lost. Unlike the other two outcomes, this one is
    // shown for automatic checks too.
    is_manual_update_check = false;
    const bool accepted =
      message_box_(dialog_parent_,
                   UpdateMessageKind::Question,
                   QCoreApplication::translate("orvane::UpdateController", "Update verfügbar"),
                   QCoreApplication::translate(
                     "orvane::UpdateController",
                     "Eine neue Version von Orvane (v%1) ist verfügbar!\n\n"
                     "Möchtest du das Update jetzt automatisch herunterladen und installieren?")
                     .arg(version));
    if (accepted)
        start_update_download();
}

void UpdateController::on_no_update_available()
{
    // An automatic check ends silently here. Only a check that the user requested, or joined while
    // it ran, gets an answer.
    if (!is_manual_update_check)
        return;
    is_manual_update_check = false;
    message_box_(
      dialog_parent_,
      UpdateMessageKind::Information,
      QCoreApplication::translate("orvane::UpdateController", "Auf Updates prüfen"),
      QCoreApplication::translate("orvane::UpdateController",
                                  "Du verwendest bereits die aktuellste Version von Orvane (v%1).")
        .arg(current_version));
}

void UpdateController::on_update_check_error(const QString &description)
{
    if (!is_manual_update_check)
        return;
    is_manual_update_check = false;
    message_box_(
      dialog_parent_,
      UpdateMessageKind::Warning,
      QCoreApplication::translate("orvane::UpdateController", "Verbindungsfehler"),
      QCoreApplication::translate("orvane::UpdateController",
                                  "Die Update-Prüfung konnte nicht durchgeführt werden.\n\n"
                                  "Fehler: %1")
        .arg(description));
}

void UpdateController::start_update_download()
{
    if (download_active_)
        return; // the running download's dialog is still up

    // close_progress_dialog() only hides the previous dialog, so this is where it is disposed of.
    // It is disconnected first so that nothing it still emits can cancel the new download.
    if (progress_dialog) {
        progress_dialog->disconnect(this);
        progress_dialog->deleteLater();
    }
    auto *dialog = new QProgressDialog(
      QCoreApplication::translate("orvane::UpdateController", "Lade Update herunter..."),
      QCoreApplication::translate("orvane::UpdateController", "Abbrechen"),
      0,
      100,
      dialog_parent_);
    dialog->setWindowTitle(
      QCoreApplication::translate("orvane::UpdateController", "Orvane Update"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoClose(true);
    // Shows the dialog at once; by default QProgressDialog waits four seconds.
    dialog->setMinimumDuration(0);
    dialog->setValue(0);
    progress_dialog = dialog;

    if (download_thread)
        retire(download_thread);
    auto *thread = new DownloadUpdateThread(
      installer_url(settings_.base_url), installer_digest_url(settings_.base_url), this);
    if (settings_.ssl_configuration)
        thread->set_ssl_configuration(*settings_.ssl_configuration);
    thread->set_timeout(settings_.download_timeout);
    thread->set_max_size(settings_.max_download_size);
    // An empty setting leaves the thread's own choice of directory in place.
    if (!settings_.download_directory.isEmpty())
        thread->set_target_directory(settings_.download_directory);
    download_thread = thread;

    // Cancelling ends download_active_, so nothing of a cancelled download gets through.
    const auto current = [this, generation = ++download_generation_] {
        return generation == download_generation_ && download_active_;
    };
    connect(
      thread,
      &DownloadUpdateThread::progress,
      this,
      [this, current](int percent) {
          // For a modal dialog setValue() may process pending events, including a click on the
          // cancel button. No code may follow here that relies on the download still being active.
          if (current() && progress_dialog)
              progress_dialog->setValue(percent);
      },
      Qt::QueuedConnection);
    // This signal carries the path and belongs to the download class. It is not QThread::finished,
    // which retire() uses to learn that a thread has ended.
    connect(
      thread,
      &DownloadUpdateThread::finished,
      this,
      [this, current](const QString &path) {
          if (current())
              on_download_finished(path);
      },
      Qt::QueuedConnection);
    connect(
      thread,
      &DownloadUpdateThread::error,
      this,
      [this, current](const QString &description) {
          if (current())
              on_download_error(description);
      },
      Qt::QueuedConnection);
    // Emitted for the "Abbrechen" button, the close button and Escape, never for closing at
    // 100 percent or for the dialog being hidden by the controller.
    connect(dialog, &QProgressDialog::canceled, this, &UpdateController::cancel_download);

    // Must be true before results are delivered, or current() would drop them.
    download_active_ = true;
    dialog->show();
    thread->start();
}

void UpdateController::cancel_download()
{
    if (!download_thread || !download_active_)
        return;
    // Cleared before the message box opens, because its event loop may deliver results the thread
    // has already queued. The thread is not waited for: the next download retires it, or the
    // destructor waits for it.
    download_active_ = false;
    download_thread->cancel();
    close_progress_dialog();
    message_box_(
      dialog_parent_,
      UpdateMessageKind::Information,
      QCoreApplication::translate("orvane::UpdateController", "Update"),
      QCoreApplication::translate("orvane::UpdateController", "Download wurde abgebrochen."));
}

void UpdateController::on_download_finished(const QString &path)
{
    download_active_ = false;
    close_progress_dialog();

    // The thread verified the download; make sure the file about to be started is still it.
    const QByteArray verified = download_thread ? download_thread->verified_sha256() : QByteArray();
    // The empty test is essential: sha256_of_file() also returns an empty array for an unreadable
    // file, and two empty values would compare as equal.
    if (verified.isEmpty() || sha256_of_file(path) != verified) {
        on_download_error(
          QCoreApplication::translate("orvane::UpdateController",
                                      "Die Datei \"%1\" entspricht nicht dem geprüften Update "
                                      "und wird nicht gestartet.")
            .arg(QDir::toNativeSeparators(path)));
        return;
    }

    if (before_launch_ && !before_launch_()) {
        message_box_(
          dialog_parent_,
          UpdateMessageKind::Information,
          QCoreApplication::translate("orvane::UpdateController", "Update"),
          QCoreApplication::translate("orvane::UpdateController",
                                      "Das Update wurde nicht gestartet. Die geprüfte Datei liegt "
                                      "weiterhin unter:\n%1\n\nDu kannst sie später selbst "
                                      "starten.")
            .arg(QDir::toNativeSeparators(path)));
        return;
    }

    QString error;
    // The application quits only after a successful start. Otherwise it keeps running and shows
    // the path, so the user can start the file by hand.
    if (launch_(path, &error)) {
        quit_();
        return;
    }
    // Both values go into a single arg() call, so a "%2" within the path is not taken for the
    // place of the error text.
    message_box_(
      dialog_parent_,
      UpdateMessageKind::Critical,
      QCoreApplication::translate("orvane::UpdateController", "Fehler beim Starten des Setups"),
      QCoreApplication::translate("orvane::UpdateController",
                                  "Das Setup konnte nicht automatisch gestartet werden.\n\n"
                                  "Bitte starte die Datei manuell unter:\n%1\n\nFehler: %2")
        .arg(QDir::toNativeSeparators(path), error));
}

void UpdateController::on_download_error(const QString &description)
{
    // on_download_finished() also comes here when the hash does not match. Clearing the flag and
    // hiding the dialog a second time changes nothing.
    download_active_ = false;
    close_progress_dialog();
    message_box_(
      dialog_parent_,
      UpdateMessageKind::Warning,
      QCoreApplication::translate("orvane::UpdateController", "Download-Fehler"),
      QCoreApplication::translate("orvane::UpdateController",
                                  "Das Update konnte nicht heruntergeladen werden.\n\nFehler: %1")
        .arg(description));
}

void UpdateController::close_progress_dialog()
{
    if (!progress_dialog)
        return;
    // Disconnected first: closing it here is not the user's cancel.
    progress_dialog->disconnect(this);
    // Hidden, not deleted: cancel_download() runs inside the dialog's own canceled signal, and
    // deleting the sender there would pull it away while it is still emitting.
    progress_dialog->hide();
}

void UpdateController::retire(QThread *thread)
{
    // The caller must point its member at the new thread afterwards, as this object deletes itself
    // later.
    thread->disconnect(this);
    // Connected before the running test, so a thread that ends in between is caught by one or the
    // other. If both apply, the second deleteLater() has no further effect.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (!thread->isRunning())
        thread->deleteLater();
}

} // namespace orvane
