/*
 * Builds the addresses of the published update files and does the network work of the update
 * service on two threads. The check fetches the version text, validates it and compares it part by
 * part with the running version, then reports the outcome by signal. The download streams the
 * installer into an uncommitted save file while hashing it, then fetches the published digest, and
 * commits the file only when both digests agree. Failures travel as exceptions up to run(), which
 * turns them into error signals, while a cancellation ends the thread silently.
 */
#include "update/updates.h"

#include "update/https_get.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringList>

#include <optional>
#include <vector>

#ifndef ORVANE_UPDATE_BASE_URL
// Takes effect only if the build has not defined the macro itself.
#define ORVANE_UPDATE_BASE_URL "https://updates.orvane.example"
#endif

namespace orvane {

namespace {

// The version file and the digest are a few bytes; anything much larger is not ours.
constexpr qint64 MAX_SMALL_FILE_SIZE = 4096;

// Puts path below whatever path the base already has. Slashes at the end of the base are dropped
// because path brings its own: a base path of "/a//" gives "/a/downloads/version.txt", and "/"
// gives "/downloads/version.txt".
QUrl with_path(const QUrl &base, const QString &path)
{
    QUrl url = base;
    QString prefix = base.path();
    while (prefix.endsWith(QLatin1Char('/')))
        prefix.chop(1);
    url.setPath(prefix + path);
    return url;
}

// Splits a version into its parts, each reduced to its digits without leading zeros, so
// that numbers of any length compare exactly. Answers nothing when a part is not a number.
std::optional<std::vector<QString>> numeric_parts(const QString &version)
{
    // The parts stay strings, so a long number cannot overflow an integer type.
    std::vector<QString> parts;
    for (const QString &raw : version.split(QLatin1Char('.'))) {
        const QString part = raw.trimmed();
        // Catches an empty version as well as "1..2" and "1.", since split() keeps empty parts.
        if (part.isEmpty())
            return std::nullopt;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        // Stops before the last digit so that zero keeps one: "007" becomes "7" and "000" becomes
        // "0".
        qsizetype first = 0;
        while (first < part.size() - 1 && part[first] == QLatin1Char('0'))
            ++first;
        parts.push_back(part.mid(first));
    }
    return parts;
}

// Expects digits without leading zeros, as numeric_parts() delivers them. The longer number is
// then the larger one, so "10" beats "9", which a plain text comparison would get wrong. At equal
// length, text order is numeric order.
int compare_numbers(const QString &a, const QString &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return QString::compare(a, b);
}

bool is_hex_digit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

QUrl update_base_url()
{
    return QUrl(QStringLiteral(ORVANE_UPDATE_BASE_URL));
}

QUrl version_file_url(const QUrl &base)
{
    return with_path(base, QStringLiteral("/downloads/version.txt"));
}

QUrl installer_url(const QUrl &base)
{
    return with_path(base, QStringLiteral("/downloads/Orvane_Setup.exe"));
}

QUrl installer_digest_url(const QUrl &base)
{
    return with_path(base, QStringLiteral("/downloads/Orvane_Setup.exe.sha256"));
}

// Takes the text up to the first white space as the digest, so a file name after it is ignored.
// Empty input fails the length test, and a line break at the end is trimmed away beforehand and
// does no harm.
QByteArray parse_sha256_digest(const QByteArray &text)
{
    const QByteArray trimmed = text.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !is_space(trimmed[end]))
        ++end;
    const QByteArray hex = trimmed.left(end);
    if (hex.size() != 64)
        return {};
    for (char c : hex)
        if (!is_hex_digit(c))
            return {};
    // One line only: the digest of exactly one file, with its name if any.
    if (trimmed.indexOf('\n', end) >= 0)
        return {};
    return hex.toLower();
}

// ---------------------------------------------------------------------------------------------

UpdateCheckThread::UpdateCheckThread(QString current_version, QUrl url, QObject *parent)
  : QThread(parent)
  , current_version(std::move(current_version))
  , url(std::move(url))
{}

// run() reads members of this object, so the destructor must wait for it before they are
// destroyed.
UpdateCheckThread::~UpdateCheckThread()
{
    requestInterruption();
    wait();
}

// The length is tested first, so an overlong text never reaches the pattern. [0-9] admits ASCII
// digits only, which is what numeric_parts() accepts too.
bool is_dotted_version(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    return text.size() <= 64 && pattern.match(text).hasMatch();
}

bool UpdateCheckThread::is_newer(const QString &new_version, const QString &current_version)
{
    const auto new_parts = numeric_parts(new_version);
    const auto current_parts = numeric_parts(current_version);
    // run() passes only a checked new version, so from there this branch is reached through a
    // current version that is not purely numeric, such as "2.0-beta". Any different version is
    // then offered.
    if (!new_parts || !current_parts)
        return new_version != current_version;
    const std::size_t length = std::max(new_parts->size(), current_parts->size());
    const QString zero = QStringLiteral("0");
    // The first differing part decides, and missing parts count as zero: "1.10" is newer than
    // "1.9", while "1.2" and "1.2.0" are equal and yield false.
    for (std::size_t i = 0; i < length; ++i) {
        const QString &a = i < new_parts->size() ? (*new_parts)[i] : zero;
        const QString &b = i < current_parts->size() ? (*current_parts)[i] : zero;
        const int order = compare_numbers(a, b);
        if (order != 0)
            return order > 0;
    }
    return false;
}

void UpdateCheckThread::set_ssl_configuration(const QSslConfiguration &configuration)
{
    ssl_configuration_ = configuration;
}

void UpdateCheckThread::set_timeout(std::chrono::milliseconds timeout)
{
    timeout_ = timeout;
}

// Ends in at most one signal. Exceptions are all caught here because one that left run() would
// terminate the program.
void UpdateCheckThread::run()
{
    try {
        HttpsGetOptions options;
        options.ssl_configuration = ssl_configuration_;
        options.timeout = timeout_;
        options.max_size = MAX_SMALL_FILE_SIZE;
        options.deadline = SMALL_FILE_DEADLINE;
        const QByteArray body = https_get_all(url, options);

        QStringDecoder decoder(QStringDecoder::Utf8);
        // The text must be stored as a QString before hasError() is asked: decode() converts only
        // on that assignment.
        QString text = decoder.decode(body);
        if (decoder.hasError())
            throw UpdateError(QCoreApplication::translate(
              "orvane::UpdateService", "Die Antwort des Servers ist kein gültiger UTF-8-Text."));
        text = text.trimmed();
        // Anything but a dotted number (an error page, "2.0-beta") is no version to offer.
        if (!is_dotted_version(text)) {
            emit error_occurred(QCoreApplication::translate("orvane::UpdateService",
                                                            "Ungültige Antwort vom Server."));
            return;
        }
        if (is_newer(text, current_version))
            emit update_available(text);
        else
            emit no_update_available();
    } catch (const UpdateCancelled &) {
        // Asked to end: nobody waits for an answer any more.
    } catch (const UpdateError &e) {
        emit error_occurred(e.description());
    } catch (const std::exception &e) {
        emit error_occurred(QString::fromLocal8Bit(e.what()));
    }
}

// ---------------------------------------------------------------------------------------------

DownloadUpdateThread::DownloadUpdateThread(QUrl download_url, QUrl digest_url, QObject *parent)
  : QThread(parent)
  , download_url(std::move(download_url))
  , digest_url(digest_url.isEmpty()
                 ? QUrl(this->download_url.toString() + QStringLiteral(".sha256"))
                 : std::move(digest_url))
  , target_directory_(QDir::tempPath())
{}

// Uses cancel() rather than a bare interruption request, so that a download ended this way reports
// no error either. The wait keeps the members alive until run() has returned.
DownloadUpdateThread::~DownloadUpdateThread()
{
    cancel();
    wait();
}

void DownloadUpdateThread::set_ssl_configuration(const QSslConfiguration &configuration)
{
    ssl_configuration_ = configuration;
}

void DownloadUpdateThread::set_timeout(std::chrono::milliseconds timeout)
{
    timeout_ = timeout;
}

void DownloadUpdateThread::set_max_size(qint64 bytes)
{
    max_size_ = bytes;
}

void DownloadUpdateThread::set_rate_rule(std::chrono::milliseconds grace, qint64 bytes_per_second)
{
    rate_grace_ = grace;
    min_rate_ = bytes_per_second;
}

void DownloadUpdateThread::set_target_directory(const QString &directory)
{
    target_directory_ = directory;
}

// Worked out from the directory on every call; download() asks once at its start and keeps that
// path to the end.
QString DownloadUpdateThread::target_path() const
{
    return QDir(target_directory_).filePath(QString::fromLatin1(DOWNLOAD_FILE_NAME));
}

// Empty until a download has been committed. The value is not guarded by a lock, so read it once
// `finished` has arrived.
QByteArray DownloadUpdateThread::verified_sha256() const
{
    return verified_sha256_;
}

// The two marks do different jobs: the atomic flag silences the signals, and the interruption
// request is what download() tests before it commits.
void DownloadUpdateThread::cancel()
{
    cancelled_ = true;
    requestInterruption();
}

void DownloadUpdateThread::run()
{
    try {
        download();
    } catch (const UpdateCancelled &) {
        // Cancelled by the user: no signal follows.
    } catch (const UpdateError &e) {
        // A cancel may surface as an ordinary failure, which must not be shown as an error.
        if (!cancelled_)
            emit error(e.description());
    } catch (const std::exception &e) {
        if (!cancelled_)
            emit error(QString::fromLocal8Bit(e.what()));
    }
}

// Every throw before commit() leaves through the destructor of the save file, which discards the
// partial data and leaves an earlier file at the target untouched.
void DownloadUpdateThread::download()
{
    const QString path = target_path();
    // The installer is written beside the target and renamed over it only once verified, so
    // an existing file is replaced and an unverified one never lies where it would be started.
    QSaveFile file(path);
    // Opened before any request, so an unwritable folder is reported without downloading anything.
    if (!file.open(QIODevice::WriteOnly)) {
        throw UpdateError(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Die Datei \"%1\" konnte nicht angelegt werden: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }

    QCryptographicHash hash(QCryptographicHash::Sha256);
    qint64 total = 0;
    qint64 written = 0;

    HttpsGetOptions options;
    options.ssl_configuration = ssl_configuration_;
    options.timeout = timeout_;
    options.max_size = max_size_;
    options.block_size = DOWNLOAD_BLOCK_SIZE;
    // The time allowed grows with the size: an installer of 64 MiB gets 120 s plus 67108864 /
    // 32768 = 2048 s, so 2168 s in all.
    options.deadline = INSTALLER_DEADLINE_FLOOR;
    options.deadline_bytes_per_second = INSTALLER_DEADLINE_RATE;
    options.min_average_rate = min_rate_;
    options.min_rate_grace = rate_grace_;

    HttpsGetHandlers handlers;
    handlers.on_headers = [&](std::optional<qint64> content_length) {
        // Zero stands for an unknown length; on_block then reports no progress and avoids dividing
        // by it.
        total = content_length.value_or(0);
    };
    // Runs for each received block. Hashing along the way saves reading the file again, and a
    // short write throws before the block is counted.
    handlers.on_block = [&](const QByteArray &block) {
        if (file.write(block) != block.size()) {
            throw UpdateError(
              QCoreApplication::translate("orvane::UpdateService",
                                          "Die Datei \"%1\" konnte nicht geschrieben werden: %2")
                .arg(QDir::toNativeSeparators(path), file.errorString()));
        }
        hash.addData(block);
        written += block.size();
        // Multiplying before dividing keeps the integer percentage: 8192 of 81920 bytes gives 10,
        // whereas the other order would give 0.
        if (total > 0 && !cancelled_)
            emit progress(int(written * 100 / total));
    };
    https_get(download_url, options, handlers);

    // The TLS configuration, timeout and rate rule carry over from the installer request; the size
    // and time limits are replaced by those for small files.
    HttpsGetOptions digest_options = options;
    digest_options.max_size = MAX_SMALL_FILE_SIZE;
    digest_options.deadline = SMALL_FILE_DEADLINE;
    digest_options.deadline_bytes_per_second = 0;
    QByteArray published;
    try {
        published = https_get_all(digest_url, digest_options);
    } catch (const UpdateError &e) {
        throw UpdateError(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Die Prüfsumme des Updates konnte nicht geladen werden. %1")
            .arg(e.description()));
    }
    const QByteArray expected = parse_sha256_digest(published);
    if (expected.isEmpty()) {
        throw UpdateError(QCoreApplication::translate(
          "orvane::UpdateService",
          "Die vom Server veröffentlichte Prüfsumme des Updates ist ungültig."));
    }
    // toHex() writes lower case and parse_sha256_digest() lowers its result, so a plain byte
    // comparison is enough even if the server publishes capitals.
    const QByteArray actual = hash.result().toHex();
    if (actual != expected) {
        throw UpdateError(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Die heruntergeladene Datei stimmt nicht mit der "
                                      "veröffentlichten Prüfsumme überein. Sie wurde verworfen."));
    }

    // Last chance to stop before the target is replaced; throwing here discards the downloaded
    // data.
    if (QThread::currentThread()->isInterruptionRequested())
        throw UpdateCancelled();
    if (!file.commit()) {
        throw UpdateError(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Die Datei \"%1\" konnte nicht gespeichert werden: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
    // Stored after the commit and before the signal, so a receiver of `finished` finds it set. A
    // cancel that arrives during the commit leaves the new file in place but still suppresses the
    // signal.
    verified_sha256_ = actual;
    if (!cancelled_)
        emit finished(path);
}

} // namespace orvane
