/*
 * Saves the open document as numbered folders in a session directory, and finds, restores or
 * deletes sessions left by other runs. The controller reacts to state changes, waits on a timer,
 * takes a snapshot and hands it to a one-thread pool, where the session writes it; the result
 * returns as a queued call. The worker touches none of the controller's flags. The session has no
 * mutex, so the controller clears or finishes it only while no save is being written. The free
 * functions use the lock file to tell abandoned sessions from running ones and read only the
 * newest complete generation.
 */
#include "io/recovery.h"

#include "codec/png_encoder.h"
#include "io/project_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <tuple>

#include <sys/resource.h>
#include <unistd.h>

namespace orvane {

namespace {

const QString LOCK_NAME = QStringLiteral("lock");
const QString INFO_NAME = QStringLiteral("recovery.json");
const QString DOCUMENT_NAME = QString::fromLatin1(DOCUMENT_MEMBER);
// A complete save is "g" and its counter; it is written as "n" and the counter and renamed.
// "d" marks a generation on its way out (renamed first, so a cut-off removal leaves none).
const QString GENERATION_PREFIX = QStringLiteral("g");
const QString PARTIAL_PREFIX = QStringLiteral("n");
const QString DISCARDED_PREFIX = QStringLiteral("d");
constexpr qint64 MAX_INFO_BYTES = 64 * 1024;
// Level 1: the member is written once per picture, off the GUI thread but still competing
// with the user's work for a core.
constexpr int RECOVERY_PNG_LEVEL = 1;

// Leaves write() by exception at whatever point it has reached. A half-written partial folder
// stays behind and is removed at the start of the next write().
[[noreturn]] void fail_file(const QString &path, const QString &reason)
{
    throw DocumentError(QCoreApplication::translate("orvane::Recovery",
                                                    "Die Wiederherstellungsdatei „%1“ konnte "
                                                    "nicht geschrieben werden: %2")
                          .arg(path, reason));
}

// Writes a file of a new generation (not yet visible under its final name) and puts it on
// the disk before the generation is switched to. `fill` writes the content.
void write_file(const QString &path, const std::function<bool(QFile &)> &fill)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail_file(path, file.errorString());
    if (!fill(file))
        fail_file(path, file.errorString());
    // The flush hands Qt's own buffer to the system and must come first, because fsync only covers
    // bytes the system already has.
    if (!file.flush() || ::fsync(file.handle()) != 0)
        fail_file(path, QString::fromLocal8Bit(std::strerror(errno)));
}

void write_file(const QString &path, const QByteArray &bytes)
{
    write_file(path, [&](QFile &file) {
        qint64 done = 0;
        while (done < bytes.size()) {
            const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
            // Zero counts as a failure too; otherwise a device that accepts nothing would keep
            // this loop running forever.
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    });
}

// Encoded band by band straight into the file: a PNG of a large picture held in memory
// first would cost its size again and slow every other thread's allocations while it grows.
void write_png_file(const QString &path, const QImage &image)
{
    write_file(path, [&](QFile &file) {
        PngOptions options;
        options.level = RECOVERY_PNG_LEVEL;
        return write_png(image, file, options);
    });
}

// The saves run beside the user's work: at a lower priority (which the encoder's threads
// inherit), so a large picture's first save never keeps the GUI thread from a core.
void lower_this_threads_priority()
{
    // On Linux the nice value belongs to the calling thread, so this leaves the GUI thread alone.
    // A thread already at 10 or above is not changed, which also makes repeated calls on a reused
    // pool thread harmless.
    constexpr int RECOVERY_NICE = 10;
    const int now = ::getpriority(PRIO_PROCESS, 0);
    if (now < RECOVERY_NICE)
        ::setpriority(PRIO_PROCESS, 0, RECOVERY_NICE);
}

// The project's file name wins over the image's. A path without a file name part, such as one
// ending in a slash, is shown whole, and two empty paths give an empty title.
QString display_title(const QString &image_path, const QString &project_path)
{
    const QString path = project_path.isEmpty() ? image_path : project_path;
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

// A file that is missing, larger than 64 KiB or not valid JSON gives an empty object. Callers then
// read empty strings from it and use their fallbacks instead of failing.
QJsonObject read_info(const QString &dir)
{
    QFile file(QDir(dir).filePath(INFO_NAME));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_INFO_BYTES)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The counter of a folder name with this prefix, or -1.
qint64 counter_of(const QString &name, const QString &prefix)
{
    // With the prefix "g", "g00000012" gives 12, while "n00000012" and "gx" give -1, so folders in
    // another stage or with foreign names are ignored.
    if (!name.startsWith(prefix))
        return -1;
    bool ok = false;
    const qint64 n = name.mid(prefix.size()).toLongLong(&ok);
    return ok && n >= 0 ? n : -1;
}

// Pads to eight digits: "g" and 7 give "g00000007". A larger counter simply gets longer, which
// does no harm because generations() sorts by number and not by name.
QString generation_name(const QString &prefix, qint64 counter)
{
    return prefix + QStringLiteral("%1").arg(counter, 8, 10, QLatin1Char('0'));
}

// The counters of the complete generations in `dir`, oldest first.
std::vector<qint64> generations(const QDir &dir)
{
    std::vector<qint64> found;
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (const qint64 n = counter_of(name, GENERATION_PREFIX); n >= 0)
            found.push_back(n);
    std::sort(found.begin(), found.end());
    return found;
}

// What identifies the image member's content within one process: the picture's pixels and
// whether the member is its file's bytes or a PNG of it.
QString image_key(const RecoverySnapshot &snapshot)
{
    // The cache key changes when the pixels are modified or replaced, so an equal key means the
    // member can be reused. It has no meaning in another process, which is enough here because a
    // session is written only by the process that created it.
    return QStringLiteral("%1-%2")
      .arg(snapshot.source_image.cacheKey())
      .arg(snapshot.source_file.is_empty() ? QStringLiteral("png") : QStringLiteral("file"));
}

} // namespace

// Takes everything the worker needs, so that write() never reads the live state while the user
// goes on editing. Null records are dropped, and the others are cloned because they can still
// change.
RecoverySnapshot capture_recovery(const ProjectState &state)
{
    RecoverySnapshot s;
    s.objects.reserve(state.objects.size());
    for (const ObjectPtr &o : state.objects)
        if (o)
            s.objects.push_back(o->clone());
    s.next_step_number = state.next_step_number;
    s.frame = state.frame;
    s.image = state.original_image; // shares the pixels
    std::tie(s.source_image, s.geometry) = state.image_source();
    // The loaded file may stand in for the source image only while that image is still the loaded
    // one. After the pixels were replaced the keys differ, source_file stays empty and write()
    // encodes a PNG.
    if (s.source_image.cacheKey() == state.loaded_image().cacheKey())
        s.source_file = state.loaded_file();
    // A file whose first bytes give no member name cannot be stored as it is, so it is dropped
    // here and the picture is saved as a PNG.
    if (image_member_name(s.source_file.head()).isEmpty())
        s.source_file = ImageFileSource();
    s.image_path = state.image_path.value_or(QString());
    s.project_path = state.project_path.value_or(QString());
    return s;
}

QString default_recovery_root()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("recovery"));
}

// Picks the highest counter, so an older generation that could not be removed never hides a newer
// one. Folders with the "n" or "d" prefix do not count as saves.
QString recovery_generation(const QString &session_dir)
{
    const QDir dir(session_dir);
    const std::vector<qint64> found = generations(dir);
    if (!found.empty())
        return dir.filePath(generation_name(GENERATION_PREFIX, found.back()));
    // Sessions of earlier versions kept one save in the session folder itself.
    if (QFileInfo(dir.filePath(DOCUMENT_NAME)).isFile())
        return session_dir;
    return {};
}

RecoverySession::RecoverySession(const QString &root)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    dir_ = QDir(root).filePath(name);
    // On failure here or at the lock, lock_ stays null. The object still exists but is_active() is
    // false, write() throws and finish() does nothing.
    if (!QDir().mkpath(dir_))
        return;
    auto lock = std::make_unique<QLockFile>(QDir(dir_).filePath(LOCK_NAME));
    if (lock->tryLock(0))
        lock_ = std::move(lock);
}

RecoverySession::~RecoverySession() = default;

void RecoverySession::step() const
{
    if (before_file_operation)
        before_file_operation();
}

// Builds a complete folder under an "n" name, renames it to "g" and only then removes the older
// ones. With g00000004 on disk, the new save is written as n00000005, becomes g00000005, and
// g00000004 turns into d00000004 before its files go. An exception before the switch leaves
// g00000004 as the valid save.
void RecoverySession::write(const RecoverySnapshot &snapshot)
{
    if (!is_active())
        throw DocumentError(
          QCoreApplication::translate("orvane::Recovery",
                                      "Der Ordner für die Wiederherstellung ist nicht "
                                      "beschreibbar."));
    // Without a picture there is nothing to save; the existing generation stays as it is and the
    // call counts as a success.
    if (snapshot.image.isNull())
        return;
    const QDir dir(dir_);
    // Leftovers of a save that failed half-way are no generation; they go first.
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (counter_of(name, PARTIAL_PREFIX) >= 0 || counter_of(name, DISCARDED_PREFIX) >= 0) {
            step();
            QDir(dir.filePath(name)).removeRecursively();
        }
    const std::vector<qint64> old = generations(dir);
    // One above the highest counter, so the new name is free and sorts last, even if several old
    // generations were left over.
    const qint64 counter = old.empty() ? 1 : old.back() + 1;
    const QString previous =
      old.empty() ? QString() : dir.filePath(generation_name(GENERATION_PREFIX, old.back()));
    const QString partial = dir.filePath(generation_name(PARTIAL_PREFIX, counter));
    step();
    if (!dir.mkdir(generation_name(PARTIAL_PREFIX, counter)))
        fail_file(partial,
                  QCoreApplication::translate("orvane::Recovery",
                                              "Der Ordner kann nicht angelegt werden."));
    const QDir part(partial);

    // The image member: the previous generation's file when it holds the same picture.
    const QString key = image_key(snapshot);
    const QJsonObject previous_info = previous.isEmpty() ? QJsonObject() : read_info(previous);
    const QString previous_member = previous_info.value(QStringLiteral("image_member")).toString();
    QString member_name;
    bool linked = false;
    // The member name comes from a file on disk and becomes part of a path, so only these two
    // exact names are accepted. Anything else means the image is written afresh.
    if (previous_info.value(QStringLiteral("image_key")).toString() == key &&
        (previous_member == QLatin1String("image.jpg") ||
         previous_member == QLatin1String("image.png"))) {
        member_name = previous_member;
        step();
        // A hard link gives the same file a second name: no pixels are written, and the data
        // survives when the previous generation is deleted below. If linking fails, for example on
        // a file system without hard links, the member is copied or encoded instead.
        linked = ::link(QFile::encodeName(QDir(previous).filePath(member_name)).constData(),
                        QFile::encodeName(part.filePath(member_name)).constData()) == 0;
    }
    if (!linked) {
        bool copied = false;
        if (!snapshot.source_file.is_empty()) {
            member_name = image_member_name(snapshot.source_file.head());
            step();
            write_file(part.filePath(member_name), [&](QFile &file) {
                const ImageFileSource::Copy result = snapshot.source_file.copy_to(file);
                copied = result == ImageFileSource::Copy::Done;
                // Only a failed write ends the save with an error. If the source could not be
                // copied for another reason, the callback still returns true and `copied` stays
                // false, which leads to the PNG below.
                return result != ImageFileSource::Copy::WriteFailed;
            });
            if (!copied) {
                // The file changed after it was opened; its picture is in memory.
                step();
                // The incomplete copy must go, because its name may differ from image.png and it
                // would then remain in the finished generation as a stray file.
                QFile::remove(part.filePath(member_name));
            }
        }
        if (!copied) {
            member_name = QStringLiteral("image.png");
            step();
            write_png_file(part.filePath(member_name), snapshot.source_image);
        }
    }

    step();
    // Written after the image, since member_name is only settled once linking, copying or encoding
    // has succeeded.
    write_file(part.filePath(DOCUMENT_NAME),
               document_json(snapshot.objects,
                             snapshot.next_step_number,
                             member_name,
                             snapshot.geometry,
                             snapshot.frame));
    QJsonObject info;
    info.insert(QStringLiteral("image_path"), snapshot.image_path);
    info.insert(QStringLiteral("project_path"), snapshot.project_path);
    info.insert(QStringLiteral("image_member"), member_name);
    // The next write() compares this key with its own snapshot to decide whether it can link the
    // member.
    info.insert(QStringLiteral("image_key"), key);
    info.insert(QStringLiteral("saved"),
                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    step();
    write_file(part.filePath(INFO_NAME), QJsonDocument(info).toJson());

    // The switch: from here on this generation is the session's save.
    const QString complete = dir.filePath(generation_name(GENERATION_PREFIX, counter));
    step();
    // Every file is complete by now, so the folder never carries a "g" name with a part missing.
    // On failure the old generations are still untouched.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(complete).constData()) != 0)
        fail_file(complete, QString::fromLocal8Bit(std::strerror(errno)));
    for (const qint64 n : old) {
        const QString name = generation_name(GENERATION_PREFIX, n);
        const QString gone = dir.filePath(generation_name(DISCARDED_PREFIX, n));
        step();
        // An old generation that cannot be renamed is left for the next save. That is no error,
        // since the new one has the higher counter and is the one that gets read.
        if (std::rename(QFile::encodeName(dir.filePath(name)).constData(),
                        QFile::encodeName(gone).constData()) != 0)
            continue;
        for (const QString &file : QDir(gone).entryList(QDir::Files)) {
            step();
            QFile::remove(QDir(gone).filePath(file));
        }
        step();
        // Removes the folder only if it is empty. Whatever remains keeps its "d" name and is
        // cleaned up by the next write().
        dir.rmdir(generation_name(DISCARDED_PREFIX, n));
    }
}

void RecoverySession::clear()
{
    QDir dir(dir_);
    // Oldest first, so a run that is cut off between two generations still leaves the newest. The
    // lock file stays, and the session can be written to again.
    for (const qint64 n : generations(dir)) {
        const QString gone = generation_name(DISCARDED_PREFIX, n);
        step();
        if (dir.rename(generation_name(GENERATION_PREFIX, n), gone)) {
            step();
            QDir(dir.filePath(gone)).removeRecursively();
        }
    }
    // A save of an earlier version, in the session folder itself.
    QFile::remove(dir.filePath(DOCUMENT_NAME));
    QFile::remove(dir.filePath(INFO_NAME));
}

void RecoverySession::finish()
{
    if (!is_active())
        return;
    // The saves go before the lock is released: another process that gets the lock in between then
    // finds no generation to offer. Resetting lock_ makes a second call return early.
    clear();
    lock_->unlock();
    lock_.reset();
    QDir(dir_).removeRecursively();
}

// Takes the lock of each session it returns and keeps it in the result, so a second program
// started meanwhile skips that session. The lock is held until the result is destroyed or
// discarded.
std::vector<OrphanedRecovery> find_orphaned_recoveries(const QString &root)
{
    std::vector<OrphanedRecovery> found;
    const QDir base(root);
    for (const QString &name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString dir = base.filePath(name);
        auto lock = std::make_unique<QLockFile>(QDir(dir).filePath(LOCK_NAME));
        // A live owner keeps its lock; the lock of a killed process counts as stale.
        if (!lock->tryLock(0))
            continue;
        const QString generation = recovery_generation(dir);
        if (generation.isEmpty()) {
            // Nothing in this folder can be restored. The lock is released first so that its file
            // is closed before the folder is deleted.
            lock->unlock();
            QDir(dir).removeRecursively();
            continue;
        }
        const QJsonObject info = read_info(generation);
        OrphanedRecovery r;
        r.directory = dir;
        r.title = display_title(info.value(QStringLiteral("image_path")).toString(),
                                info.value(QStringLiteral("project_path")).toString());
        r.saved =
          QDateTime::fromString(info.value(QStringLiteral("saved")).toString(), Qt::ISODateWithMs);
        // Without a readable time in recovery.json, the document file's modification time is used,
        // so the entry still finds its place in the sorting.
        if (!r.saved.isValid())
            r.saved = QFileInfo(QDir(generation).filePath(DOCUMENT_NAME)).lastModified();
        r.lock = std::move(lock);
        found.push_back(std::move(r));
    }
    std::sort(found.begin(), found.end(), [](const OrphanedRecovery &a, const OrphanedRecovery &b) {
        return a.saved > b.saved;
    });
    return found;
}

// Everything that can fail in finding and reading the save comes before load_document(), so an
// error there leaves the open document unchanged. The session's files and lock are not touched;
// deleting them is a separate step.
void restore_recovery(ProjectState &state, const OrphanedRecovery &recovery)
{
    const QString generation = recovery_generation(recovery.directory);
    if (generation.isEmpty())
        throw ProjectError(QCoreApplication::translate(
          "orvane::Recovery", "Die Sitzung enthält keine vollständige Sicherung."));
    ProjectContent content = read_project_directory(generation);
    const QJsonObject info = read_info(generation);
    const QString image_path = info.value(QStringLiteral("image_path")).toString();
    const QString project_path = info.value(QStringLiteral("project_path")).toString();
    // If no image path was recorded, the title takes its place.
    state.load_document(std::move(content), image_path.isEmpty() ? recovery.title : image_path);
    // Recovered work has not been saved anywhere yet.
    state.is_dirty = true;
    if (project_path.isEmpty())
        state.project_path.reset();
    else
        state.project_path = project_path;
    // Comes last, so that listeners see the dirty flag and the project path already set.
    state.notify_listeners();
}

// Accepts an entry without a lock. The lock is let go before the folder that contains its file is
// removed.
void discard_recovery(OrphanedRecovery &recovery)
{
    if (recovery.lock)
        recovery.lock->unlock();
    recovery.lock.reset();
    QDir(recovery.directory).removeRecursively();
}

RecoveryController::RecoveryController(ProjectState &state, const QString &root, QObject *parent)
  : QObject(parent)
  , state_(state)
  , session_(std::make_unique<RecoverySession>(root))
{
    // A single thread keeps saves strictly one after another, as write() relies on being alone in
    // its session directory.
    pool_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RecoveryController::start_save);
}

// The worker uses this object and a plain pointer to the session, so both must outlive it. Without
// a prior finish(), the session's files stay on disk and can be offered later.
RecoveryController::~RecoveryController()
{
    pool_.waitForDone();
}

void RecoveryController::on_state_changed()
{
    if (finished_)
        return;
    if (!state_.is_dirty || !state_.has_image()) {
        // Saved or empty: nothing to recover.
        timer_.stop();
        pending_ = false;
        // While a save is running its folder must not be touched; on_save_done() looks at the
        // state again and clears it then.
        if (has_document_ && !running_) {
            session_->clear();
            has_document_ = false;
        }
        return;
    }
    // Only the first change of a series starts the clock; restarting it each time would keep
    // moving the deadline away.
    if (!pending_)
        since_first_change_.start();
    pending_ = true;
    // During a save the change is only noted, and on_save_done() schedules the next one.
    if (!running_)
        schedule();
}

void RecoveryController::schedule()
{
    // Each change moves the save back by `settle_ms`, but never past the deadline.
    const qint64 left = max_delay_ms - since_first_change_.elapsed();
    // With the defaults of 1000 and 2000 ms, a change at 0 sets the timer to 1000. Another at 800
    // moves the save to 1800, and one at 1500 has only 500 left, so it runs at 2000. A deadline
    // that passed during a long save gives 0. settle_ms must not be negative.
    timer_.start(int(std::clamp<qint64>(left, 0, settle_ms)));
}

void RecoveryController::start_save()
{
    if (!pending_ || running_ || finished_)
        return;
    if (!state_.is_dirty || !state_.has_image()) {
        pending_ = false;
        return;
    }
    // Reset before the snapshot is taken, so any later change counts as new and leads to another
    // save.
    pending_ = false;
    running_ = true;
    auto snapshot = std::make_shared<RecoverySnapshot>(capture_recovery(state_));
    RecoverySession *session = session_.get();
    pool_.start([this, snapshot, session] {
        lower_this_threads_priority();
        QString error;
        // No error may leave the pool's thread as an exception; it is passed on as text, where an
        // empty string means success.
        try {
            session->write(*snapshot);
        } catch (const DocumentError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        snapshot->objects.clear();
        // Queued, so the flags are changed on the controller's thread. If the controller is gone
        // by then, Qt drops the call.
        QMetaObject::invokeMethod(
          this, [this, error] { on_save_done(error); }, Qt::QueuedConnection);
    });
}

void RecoveryController::on_save_done(const QString &error)
{
    running_ = false;
    // A failed save leaves has_document_ alone, since an earlier generation may still exist. It is
    // not repeated by itself; the next change triggers a new attempt.
    if (error.isEmpty())
        has_document_ = true;
    else
        std::fprintf(stderr, "Wiederherstellungsdatei: %s\n", qPrintable(error));
    emit saved(error);
    if (finished_)
        return;
    // The document was saved or closed while the worker was writing, so the generation it has just
    // finished is out of date.
    if (!state_.is_dirty || !state_.has_image()) {
        session_->clear();
        has_document_ = false;
        return;
    }
    if (pending_)
        schedule();
}

void RecoveryController::finish()
{
    // Set first, so that a result still queued or a later state change no longer reaches the
    // removed session. The wait must come before session_->finish(), or the worker would write
    // into a folder being deleted.
    finished_ = true;
    timer_.stop();
    pool_.waitForDone();
    session_->finish();
}

void RecoveryController::wait_for_idle()
{
    while (!finished_) {
        if (running_) {
            pool_.waitForDone();
            // waitForDone() only ends the worker. The queued on_save_done() is delivered here by
            // hand, as running_ would otherwise stay true and the loop would not end. If that call
            // schedules another save, the next round starts it without waiting for the timer.
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        } else if (pending_) {
            timer_.stop();
            start_save();
        } else {
            break;
        }
    }
}

} // namespace orvane
