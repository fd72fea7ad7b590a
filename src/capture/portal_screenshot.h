#pragma once
// Client of the desktop's screenshot portal (org.freedesktop.portal.Screenshot) over D-Bus.
// The answer comes as a Response signal on a request object whose path follows from our
// bus name and a handle token; we listen there before calling, so an early answer is not
// missed, and move to the path the portal returns should it differ.

#include "capture/capture_types.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <thread>

namespace orvane {

struct PortalResult
{
    enum class Kind
    {
        Taken,
        Cancelled,   // response 1: the user closed the desktop's dialog
        Unavailable, // no portal, no screenshot interface, an error answer or no answer
        Failed       // the portal answered with a file we cannot use
    };
    Kind kind = Kind::Unavailable;
    QImage image;
    QString error; // German, for Unavailable and Failed
};

class PortalScreenshot : public QObject
{
    Q_OBJECT
public:
    static inline const QString SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString PATH = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString INTERFACE = QStringLiteral("org.freedesktop.portal.Screenshot");
    static inline const QString REQUEST_INTERFACE =
      QStringLiteral("org.freedesktop.portal.Request");

    explicit PortalScreenshot(QDBusConnection bus, QObject *parent = nullptr);
    ~PortalScreenshot() override;

    // Asks for one screenshot; `finished` follows exactly once, also on failure. With
    // `interactive` the desktop lets the user pick what to take. No answer within
    // `timeout_ms` counts as no portal.
    void request(bool interactive, int timeout_ms);
    bool busy() const { return m_busy; }

    // The request path for a bus name (":1.42") and a token: .../request/1_42/TOKEN.
    static QString request_path(const QString &unique_name, const QString &token);

signals:
    // The desktop has taken the shot; its file is being read (off the GUI thread), and
    // `finished` follows. Orvane's windows may come back now.
    void answered();
    void finished(const orvane::PortalResult &result);

private slots:
    void on_response(uint code, const QVariantMap &results);

private:
    void listen_on(const QString &path);
    void stop_listening();
    void finish(PortalResult result);
    void on_call_answered(const QDBusMessage &reply);

    QDBusConnection m_bus;
    std::thread m_reader; // reads the answered file
    QString m_listening_path;
    QTimer m_timeout;
    bool m_busy = false;
    quint64 m_serial = 0;
};

// Turns the portal's answer URI into an image through the strict JPEG/PNG loader.
PortalResult load_portal_uri(const QString &uri);

} // namespace orvane

Q_DECLARE_METATYPE(orvane::PortalResult)
