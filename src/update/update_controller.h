// The window's side of the update service: starts the check and the download threads, keeps
// them alive until they have ended, and shows every box and the progress dialog. The main window
// owns one and forwards its update operations to it.
#pragma once

#include "update/updates.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace orvane {

struct UpdateSettings
{
    QUrl base_url = update_base_url();
    // Certificates trusted for the requests; verification itself is always on. Unset: the
    // system's, read when a request starts (reading them costs the program's start-up).
    std::optional<QSslConfiguration> ssl_configuration;
    std::chrono::milliseconds check_timeout{ 5000 };
    std::chrono::milliseconds download_timeout{ 15000 };
    qint64 max_download_size = DEFAULT_MAX_DOWNLOAD_SIZE;
    // Folder for the downloaded installer; empty means the system's temporary folder.
    QString download_directory;
};

// The user's choice, kept between runs, whether the silent check runs shortly after start.
bool update_check_at_start();
void set_update_check_at_start(bool on);

enum class UpdateMessageKind
{
    Question,
    Information,
    Warning,
    Critical
};

class UpdateController : public QObject
{
    Q_OBJECT
public:
    // Shows a modal box; for a question answers whether "Ja" was chosen.
    using MessageBoxFunction = std::function<
      bool(QWidget *parent, UpdateMessageKind kind, const QString &title, const QString &text)>;
    // Opens the file with the system's default action; on failure answers false and a reason.
    using LaunchFunction = std::function<bool(const QString &path, QString *error)>;
    using QuitFunction = std::function<void()>;
    // Asked right before the verified installer is started; false keeps the program running
    // and the installer unstarted.
    using BeforeLaunchFunction = std::function<bool()>;

    explicit UpdateController(QWidget *dialog_parent,
                              QString current_version = QStringLiteral(ORVANE_VERSION),
                              UpdateSettings settings = {},
                              QObject *parent = nullptr);
    // Waits for threads still running (they are told to end first).
    ~UpdateController() override;

    void set_message_box_function(MessageBoxFunction function);
    void set_launch_function(LaunchFunction function);
    void set_quit_function(QuitFunction function);
    void set_before_launch_function(BeforeLaunchFunction function);

    static bool show_message_box(QWidget *parent,
                                 UpdateMessageKind kind,
                                 const QString &title,
                                 const QString &text);
    static bool launch_with_default_action(const QString &path, QString *error);

    const QString current_version;

    // The window's update fields; written only by the controller.
    bool is_manual_update_check = false;
    UpdateCheckThread *update_thread = nullptr;
    DownloadUpdateThread *download_thread = nullptr;
    QPointer<QProgressDialog> progress_dialog;

public slots:
    void start_update_check(bool manual = false);
    void check_updates_manually();
    void on_update_available(const QString &version);
    void on_no_update_available();
    void on_update_check_error(const QString &description);
    void start_update_download();
    void cancel_download();
    void on_download_finished(const QString &path);
    void on_download_error(const QString &description);

private:
    void close_progress_dialog();
    // Hands a thread over to be deleted once it has ended; never deletes a running one.
    void retire(QThread *thread);

    QWidget *dialog_parent_;
    UpdateSettings settings_;
    MessageBoxFunction message_box_;
    LaunchFunction launch_;
    QuitFunction quit_;
    BeforeLaunchFunction before_launch_;
    // A download was started and neither its result nor a cancel has been handled yet.
    bool download_active_ = false;
    // Numbers of the current check and download; results of earlier ones are dropped.
    quint64 check_generation_ = 0;
    quint64 download_generation_ = 0;
};

} // namespace orvane
