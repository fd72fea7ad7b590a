#pragma once
// A screenshot portal for the tests, on its own connection to a private bus: logs the options
// it is sent and answers as told (a file URI, cancel, error, late, never, on another path).

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace orvane::test {

class FakePortal
  : public QObject
  , protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    enum class Answer
    {
        Success,    // response 0 with `uri`
        Cancel,     // response 1
        Error,      // response 2
        Never,      // no Response at all
        OtherHandle // returns and answers on a path of its own choosing
    };
    explicit FakePortal(QDBusConnection bus);

    Answer answer = Answer::Success;
    QString uri;
    int delay_ms = 0;
    QList<QVariantMap> received;
    // The path each request's answer belongs on, by the caller's name and token.
    QList<QString> expected_paths;

    // Sends a Response signal from `bus` (also from a connection that is not the portal).
    static void send_response(QDBusConnection bus,
                              const QString &path,
                              uint code,
                              const QString &uri);

public slots:
    QDBusObjectPath Screenshot(const QString &parent_window, const QVariantMap &options);

private:
    QDBusConnection m_bus;
};

// Exports an object at the portal's path that has no screenshot interface.
class NotAPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public slots:
    QString Read() { return {}; }
};

} // namespace orvane::test
