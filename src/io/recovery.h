#pragma once
// Crash recovery: while the document has unsaved changes it is written in the background to
// a session directory under the user's data folder. Each save is a generation folder
// ("g" and a counter) holding the unpacked members of a project (document.json and the image
// member, with the turns and crop of the current image) plus recovery.json with what the
// window shows. A generation is written under a temporary name and switched to with one
// rename, so a save cut off at any instant leaves the previous generation or the new one,
// never a mix; an unchanged image member is hard-linked from the previous generation. Each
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

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvane {

// What a recovery save needs, taken on the GUI thread: clones of the records and copies of
// the pictures and bytes, which share their data. Cheap even for a 100-megapixel photo.
struct RecoverySnapshot
{
    std::vector<ObjectPtr> objects;
    int next_step_number = 1;
    QImage image;                // the current image
    QImage source_image;         // the picture it is made of (ProjectState::image_source)
    ImageGeometry geometry;      // how
    ImageFileSource source_file; // the loaded file of `source_image`; empty: none
    FrameStyle frame;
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

    // Writes the snapshot as a new generation; the image member is encoded or copied only
    // when its picture differs from the previous generation's. Raises DocumentError. Safe to
    // call from a worker thread.
    void write(const RecoverySnapshot &snapshot);
    // The document is saved: nothing is left to recover.
    void clear();
    // A clean exit: the directory and its lock go away.
    void finish();

    // Called before every file operation of write() and clear(). Only the tests set it: it is
    // how they stop the program between two operations, which no outside probe can do at
    // exactly these points.
    std::function<void()> before_file_operation;

private:
    void step() const;
    QString dir_;
    std::unique_ptr<QLockFile> lock_;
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
// Opens the recovered document into the state as a dirty document. Raises ProjectError and
// leaves the session's files as they are.
void restore_recovery(ProjectState &state, const OrphanedRecovery &recovery);
// Deletes the session's files.
void discard_recovery(OrphanedRecovery &recovery);
// The folder of a session that holds its newest complete save; empty when it holds none.
QString recovery_generation(const QString &session_dir);

// Schedules the background saves of one window's document: `settle_ms` after the last change,
// and no later than `max_delay_ms` after the first unsaved one while changes keep coming.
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

    // Changes that come in a burst (a drag) are written together.
    int settle_ms = 1000;
    // At most this much work is lost to a crash during a long run of changes.
    int max_delay_ms = 2000;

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
    // Runs from the first change not yet in a save.
    QElapsedTimer since_first_change_;
    bool running_ = false;
    bool pending_ = false;
    bool has_document_ = false;
    bool finished_ = false;
};

} // namespace orvane
