/*
 * Answers a screenshot call in two steps: the call returns a request path at once, and the outcome
 * follows as a Response signal on that path.
 */
#include "fake_portal.h"

#include <QDBusMessage>
#include <QTimer>

namespace orvane::test {

FakePortal::FakePortal(QDBusConnection bus)
  : m_bus(std::move(bus))
{}

QDBusObjectPath FakePortal::Screenshot(const QString &, const QVariantMap &options)
{
    received.append(options);
    // ":1.17" answers on .../request/1_17/TOKEN.
    QString name = message().service().mid(1);
    name.replace(QLatin1Char('.'), QLatin1Char('_'));
    QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + name +
                   QLatin1Char('/') + options.value(QStringLiteral("handle_token")).toString();
    // Recorded before OtherHandle swaps the path, so the list keeps the one built from the
    // caller's name and token.
    expected_paths.append(path);
    if (answer == Answer::OtherHandle)
        path = QStringLiteral("/org/freedesktop/portal/desktop/request/legacy/r42");
    const uint code = answer == Answer::Cancel ? 1 : answer == Answer::Error ? 2 : 0;
    // Even with a delay of 0 the timer fires from the event loop, after this call has returned;
    // `uri` is read then, path and code now.
    if (answer != Answer::Never)
        QTimer::singleShot(
          delay_ms, this, [this, path, code] { send_response(m_bus, path, code, uri); });
    return QDBusObjectPath(path);
}

void FakePortal::send_response(QDBusConnection bus,
                               const QString &path,
                               uint code,
                               const QString &uri)
{
    QDBusMessage signal = QDBusMessage::createSignal(
      path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
    QVariantMap results;
    // Codes 1 and 2 go out with an empty map.
    if (code == 0)
        results.insert(QStringLiteral("uri"), uri);
    signal << code << results;
    bus.send(signal);
}

} // namespace orvane::test
