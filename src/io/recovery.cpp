#include "io/recovery.h"

#include "io/project_file.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <exception>

namespace orvane {

namespace {

const QString LOCK_NAME = QStringLiteral("lock");
const QString INFO_NAME = QStringLiteral("recovery.json");
const QString DOCUMENT_NAME = QString::fromLatin1(DOCUMENT_MEMBER);
constexpr qint64 MAX_INFO_BYTES = 64 * 1024;
// Level 1: the member is rewritten after every crop or turn, off the GUI thread but still
// competing with the user's work for a core.
constexpr int RECOVERY_PNG_QUALITY = 90;

void write_atomically(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw DocumentError(
          QCoreApplication::translate("orvane::Recovery",
                                      "Die Wiederherstellungsdatei „%1“ konnte nicht "
                                      "geschrieben werden: %2")
            .arg(path, file.errorString()));
}

QByteArray encode_png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(RECOVERY_PNG_QUALITY);
    if (!writer.write(image))
        throw DocumentError(
          QCoreApplication::translate("orvane::Recovery",
                                      "Das Bild konnte nicht als PNG kodiert werden: %1")
            .arg(writer.errorString()));
    return bytes;
}

QString display_title(const QString &image_path, const QString &project_path)
{
    const QString path = project_path.isEmpty() ? image_path : project_path;
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

QJsonObject read_info(const QString &dir)
{
    QFile file(QDir(dir).filePath(INFO_NAME));
    if (!file.open(QIODevice::ReadOnly) || file.size() > MAX_INFO_BYTES)
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

RecoverySnapshot capture_recovery(const ProjectState &state)
{
    RecoverySnapshot s;
    s.objects.reserve(state.objects.size());
    for (const ObjectPtr &o : state.objects)
        if (o)
            s.objects.push_back(o->clone());
    s.next_step_number = state.next_step_number;
    s.image = state.original_image; // shares the pixels
    s.image_file_bytes = state.image_file_bytes;
    s.image_is_cropped = state.image_is_cropped;
    s.image_path = state.image_path.value_or(QString());
    s.project_path = state.project_path.value_or(QString());
    return s;
}

QString default_recovery_root()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
      .filePath(QStringLiteral("recovery"));
}

RecoverySession::RecoverySession(const QString &root)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces);
    dir_ = QDir(root).filePath(name);
    if (!QDir().mkpath(dir_))
        return;
    auto lock = std::make_unique<QLockFile>(QDir(dir_).filePath(LOCK_NAME));
    if (lock->tryLock(0))
        lock_ = std::move(lock);
}

RecoverySession::~RecoverySession() = default;

void RecoverySession::write(const RecoverySnapshot &snapshot)
{
    if (!is_active())
        throw DocumentError(
          QCoreApplication::translate("orvane::Recovery",
                                      "Der Ordner für die Wiederherstellung ist nicht "
                                      "beschreibbar."));
    if (snapshot.image.isNull())
        return;
    const QDir dir(dir_);
    const bool file_bytes =
      !snapshot.image_is_cropped && !image_member_name(snapshot.image_file_bytes).isEmpty();
    const qint64 key = snapshot.image.cacheKey() * 2 + (file_bytes ? 1 : 0);
    QString image_name = written_image_name_;
    QString replaced;
    if (!written_image_key_ || *written_image_key_ != key) {
        const QByteArray bytes =
          file_bytes ? snapshot.image_file_bytes : encode_png(snapshot.image);
        image_name = image_member_name(bytes);
        write_atomically(dir.filePath(image_name), bytes);
        if (!written_image_name_.isEmpty() && written_image_name_ != image_name)
            replaced = written_image_name_;
        written_image_key_ = key;
        written_image_name_ = image_name;
    }
    write_atomically(
      dir.filePath(DOCUMENT_NAME),
      document_json(
        snapshot.objects, snapshot.next_step_number, image_name, snapshot.image.size()));
    QJsonObject info;
    info.insert(QStringLiteral("image_path"), snapshot.image_path);
    info.insert(QStringLiteral("project_path"), snapshot.project_path);
    info.insert(QStringLiteral("cropped"), snapshot.image_is_cropped);
    info.insert(QStringLiteral("saved"),
                QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    write_atomically(dir.filePath(INFO_NAME), QJsonDocument(info).toJson());
    // The old member goes only once the document no longer names it.
    if (!replaced.isEmpty())
        QFile::remove(dir.filePath(replaced));
}

void RecoverySession::clear()
{
    const QDir dir(dir_);
    QFile::remove(dir.filePath(DOCUMENT_NAME));
    QFile::remove(dir.filePath(INFO_NAME));
    for (const char *name : { "image.jpg", "image.png" })
        QFile::remove(dir.filePath(QString::fromLatin1(name)));
    written_image_key_.reset();
    written_image_name_.clear();
}

void RecoverySession::finish()
{
    if (!is_active())
        return;
    clear();
    lock_->unlock();
    lock_.reset();
    QDir(dir_).removeRecursively();
}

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
        if (!QFileInfo(QDir(dir).filePath(DOCUMENT_NAME)).isFile()) {
            lock->unlock();
            QDir(dir).removeRecursively();
            continue;
        }
        const QJsonObject info = read_info(dir);
        OrphanedRecovery r;
        r.directory = dir;
        r.title = display_title(info.value(QStringLiteral("image_path")).toString(),
                                info.value(QStringLiteral("project_path")).toString());
        r.saved =
          QDateTime::fromString(info.value(QStringLiteral("saved")).toString(), Qt::ISODateWithMs);
        if (!r.saved.isValid())
            r.saved = QFileInfo(QDir(dir).filePath(DOCUMENT_NAME)).lastModified();
        r.lock = std::move(lock);
        found.push_back(std::move(r));
    }
    std::sort(found.begin(), found.end(), [](const OrphanedRecovery &a, const OrphanedRecovery &b) {
        return a.saved > b.saved;
    });
    return found;
}

void restore_recovery(ProjectState &state, const OrphanedRecovery &recovery)
{
    ProjectContent content = read_project_directory(recovery.directory);
    const QJsonObject info = read_info(recovery.directory);
    const QString image_path = info.value(QStringLiteral("image_path")).toString();
    const QString project_path = info.value(QStringLiteral("project_path")).toString();
    state.load_document(content.image,
                        content.image_bytes,
                        image_path.isEmpty() ? recovery.title : image_path,
                        std::move(content.objects),
                        content.next_step_number);
    // Recovered work has not been saved anywhere yet.
    state.is_dirty = true;
    if (project_path.isEmpty())
        state.project_path.reset();
    else
        state.project_path = project_path;
    state.image_is_cropped = info.value(QStringLiteral("cropped")).toBool();
    state.notify_listeners();
}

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
    pool_.setMaxThreadCount(1);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RecoveryController::start_save);
}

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
        if (has_document_ && !running_) {
            session_->clear();
            has_document_ = false;
        }
        return;
    }
    pending_ = true;
    if (!running_)
        schedule();
}

void RecoveryController::schedule()
{
    if (timer_.isActive())
        return;
    qint64 wait = settle_ms;
    if (since_last_save_.isValid())
        wait = std::max<qint64>(wait, interval_ms - since_last_save_.elapsed());
    timer_.start(int(std::max<qint64>(wait, 0)));
}

void RecoveryController::start_save()
{
    if (!pending_ || running_ || finished_)
        return;
    if (!state_.is_dirty || !state_.has_image()) {
        pending_ = false;
        return;
    }
    pending_ = false;
    running_ = true;
    since_last_save_.start();
    auto snapshot = std::make_shared<RecoverySnapshot>(capture_recovery(state_));
    RecoverySession *session = session_.get();
    pool_.start([this, snapshot, session] {
        QString error;
        try {
            session->write(*snapshot);
        } catch (const DocumentError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        snapshot->objects.clear();
        QMetaObject::invokeMethod(
          this, [this, error] { on_save_done(error); }, Qt::QueuedConnection);
    });
}

void RecoveryController::on_save_done(const QString &error)
{
    running_ = false;
    if (error.isEmpty())
        has_document_ = true;
    else
        std::fprintf(stderr, "Wiederherstellungsdatei: %s\n", qPrintable(error));
    emit saved(error);
    if (finished_)
        return;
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
