// The two worker threads of the update service: the version check and the installer download.
// Each runs its network work alone and reports only through its signals, which the window's
// controller receives queued on the GUI thread.
#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QThread>
#include <QUrl>

#include <atomic>
#include <chrono>

namespace orvane {

// Base address of the update server, fixed at build time.
QUrl update_base_url();
// The addresses of the published files under a base address.
QUrl version_file_url(const QUrl &base);
QUrl installer_url(const QUrl &base);
QUrl installer_digest_url(const QUrl &base);

// Name of the downloaded installer in the temporary folder.
inline constexpr char DOWNLOAD_FILE_NAME[] = "Orvane_Setup_Update.exe";
inline constexpr qint64 DOWNLOAD_BLOCK_SIZE = 8192;
// The largest installer taken: some 50 times the size of the real one, so a server that
// announces or sends more is refused at once.
inline constexpr qint64 DEFAULT_MAX_DOWNLOAD_SIZE = qint64(256) << 20;
// Overall limits per request: the version text and the digest are tiny; the installer gets a
// floor plus one second per INSTALLER_DEADLINE_RATE bytes of its size.
inline constexpr std::chrono::milliseconds SMALL_FILE_DEADLINE{ 60'000 };
inline constexpr std::chrono::milliseconds INSTALLER_DEADLINE_FLOOR{ 120'000 };
inline constexpr qint64 INSTALLER_DEADLINE_RATE = 32 * 1024;
// And after its first INSTALLER_RATE_GRACE it must have come at INSTALLER_MIN_RATE on
// average: a server that drips a huge announced file is stopped within a minute, while a
// slow but steady line (the whole cap takes 68 minutes at this rate) goes on.
inline constexpr std::chrono::milliseconds INSTALLER_RATE_GRACE{ 30'000 };
inline constexpr qint64 INSTALLER_MIN_RATE = 64 * 1024;

// A version text as the server must publish it: whole numbers joined by dots ("1.9.0").
bool is_dotted_version(const QString &text);

// Asks the server for the newest version number and compares it with the running one.
class UpdateCheckThread : public QThread
{
    Q_OBJECT
public:
    UpdateCheckThread(QString current_version, QUrl url, QObject *parent = nullptr);
    // Ends a still running check first: a running thread object is never destroyed.
    ~UpdateCheckThread() override;

    // True when `new_version` is a higher dotted number than `current_version`; when either is
    // not made of whole numbers, true when the two texts differ.
    static bool is_newer(const QString &new_version, const QString &current_version);

    // Settings for the request; change them only before start().
    void set_ssl_configuration(const QSslConfiguration &configuration);
    void set_timeout(std::chrono::milliseconds timeout);

    const QString current_version;
    const QUrl url;

signals:
    void update_available(const QString &version);
    void no_update_available();
    void error_occurred(const QString &description);

protected:
    void run() override;

private:
    QSslConfiguration ssl_configuration_ = QSslConfiguration::defaultConfiguration();
    std::chrono::milliseconds timeout_{ 5000 };
};

// Downloads the installer into the temporary folder and verifies it against the SHA-256 digest
// that the server publishes beside it; `finished` is emitted only for a verified file.
class DownloadUpdateThread : public QThread
{
    Q_OBJECT
public:
    // `digest_url` defaults to the download address with ".sha256" appended.
    explicit DownloadUpdateThread(QUrl download_url,
                                  QUrl digest_url = {},
                                  QObject *parent = nullptr);
    ~DownloadUpdateThread() override;

    // Settings for the download; change them only before start().
    void set_ssl_configuration(const QSslConfiguration &configuration);
    void set_timeout(std::chrono::milliseconds timeout);
    void set_max_size(qint64 bytes);
    // The minimum average rate and the time before it counts (tests shorten both).
    void set_rate_rule(std::chrono::milliseconds grace, qint64 bytes_per_second);
    void set_target_directory(const QString &directory);

    QString target_path() const;
    // Lower-case hex SHA-256 of the written file; set before `finished` is emitted.
    QByteArray verified_sha256() const;

    // Stops the download promptly; afterwards the thread emits nothing. Safe from any thread.
    void cancel();

    const QUrl download_url;
    const QUrl digest_url;

signals:
    void progress(int percent);
    // The verified installer has been written and closed. Not QThread's own end notification.
    void finished(const QString &path);
    void error(const QString &description);

protected:
    void run() override;

private:
    void download();

    QSslConfiguration ssl_configuration_ = QSslConfiguration::defaultConfiguration();
    std::chrono::milliseconds timeout_{ 15000 };
    qint64 max_size_ = DEFAULT_MAX_DOWNLOAD_SIZE;
    std::chrono::milliseconds rate_grace_ = INSTALLER_RATE_GRACE;
    qint64 min_rate_ = INSTALLER_MIN_RATE;
    QString target_directory_;
    QByteArray verified_sha256_;
    std::atomic<bool> cancelled_{ false };
};

// Reads a published digest in the form sha256sum writes: 64 hex digits, optionally followed by
// white space and a file name. Answers the lower-case digest, or an empty array when malformed.
QByteArray parse_sha256_digest(const QByteArray &text);

} // namespace orvane
