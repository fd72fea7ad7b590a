#pragma once
// Crash recovery: while the document has unsaved changes it is written in the background to
// a session directory under the user's data folder, as the unpacked members of a project
// (document.json and the image member) plus recovery.json with what the window shows. Each
// running window holds a QLockFile in its own session, so two windows or two copies never
// write over each other; a session whose owner died is offered again at the next start.

#include "model/project_state.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// What a recovery save needs, taken on the GUI thread: clones of the records and copies of
// the image and its bytes, which share their data. Cheap even for a 100-megapixel photo.
struct RecoverySnapshot
{
    std::vector<ObjectPtr> objects;
    int next_step_number = 1;
    QImage image;
    QByteArray image_file_bytes;
    bool image_is_cropped = false;
    QString image_path;
    QString project_path;
};

RecoverySnapshot capture_recovery(const ProjectState &state);

// The user's recovery folder: AppDataLocation/recovery.
QString default_recovery_root();

// One window's session directory, locked for the lifetime of the object.
class RecoverySession
{
public:
    // Creates and locks a new session directory under `root`; is_active() tells success.
    explicit RecoverySession(const QString &root);
    ~RecoverySession();
    RecoverySession(const RecoverySession &) = delete;
    RecoverySession &operator=(const RecoverySession &) = delete;

    bool is_active() const { return lock_ != nullptr; }
    QString directory() const { return dir_; }

    // Writes the snapshot; the image member only when the picture differs from the one
    // written last. Raises DocumentError. Safe to call from a worker thread.
    void write(const RecoverySnapshot &snapshot);
    // The document is saved: nothing is left to recover.
    void clear();
    // A clean exit: the directory and its lock go away.
    void finish();

private:
    QString dir_;
    std::unique_ptr<QLockFile> lock_;
    std::optional<qint64> written_image_key_;
    QString written_image_name_;
};

// A session left behind by a run that did not end cleanly; held locked while it exists.
struct OrphanedRecovery
{
    QString directory;
    QString title;
    QDateTime saved;
    std::unique_ptr<QLockFile> lock;
};

// Sessions under `root` whose owner is gone and that hold a document; newest first. Empty
// leftovers are removed on the way.
std::vector<OrphanedRecovery> find_orphaned_recoveries(const QString &root);
// Opens the recovered document into the state as a dirty document. Raises ProjectError.
void restore_recovery(ProjectState &state, const OrphanedRecovery &recovery);
// Deletes the session's files.
void discard_recovery(OrphanedRecovery &recovery);

// Schedules the background saves of one window's document: soon after a change, then at
// most once per `interval_ms` while changes keep coming.
class RecoveryController : public QObject
{
    Q_OBJECT
public:
    RecoveryController(ProjectState &state, const QString &root, QObject *parent = nullptr);
    ~RecoveryController() override;

    // Called after every state notification.
    void on_state_changed();
    // Clean exit: waits for a running save, then removes the session.
    void finish();
    // Waits until no save is running or scheduled (tests).
    void wait_for_idle();

    RecoverySession &session() { return *session_; }

    int interval_ms = 30'000;
    // Changes that come in a burst (a drag) are written together.
    int settle_ms = 500;

signals:
    // A save finished; `error` is empty on success.
    void saved(const QString &error);

private:
    void schedule();
    void start_save();
    void on_save_done(const QString &error);

    ProjectState &state_;
    std::unique_ptr<RecoverySession> session_;
    QThreadPool pool_;
    QTimer timer_;
    QElapsedTimer since_last_save_;
    bool running_ = false;
    bool pending_ = false;
    bool has_document_ = false;
    bool finished_ = false;
};

} // namespace orvane
