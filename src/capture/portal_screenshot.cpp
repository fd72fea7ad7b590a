/*
 * Runs one screenshot request at a time on the event loop. request() subscribes to the answer,
 * sends the call and arms a timer; after that the call's reply, the Response signal, the timer or
 * the reader thread may bring the result. Whichever ends the request goes through finish(), which
 * clears m_busy and raises m_serial, so that replies and reads still under way are recognised as
 * stale. A successful Response hands the file to a worker thread, and its result comes back as a
 * queued call.
 */
#include "capture/portal_screenshot.h"

#include "model/image_load.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QUrl>

#include <atomic>
#include <exception>

namespace orvane {

namespace {

PortalResult unavailable(const QString &error)
{
    return { PortalResult::Kind::Unavailable, {}, error };
}

} // namespace

PortalScreenshot::PortalScreenshot(QDBusConnection bus, QObject *parent)
  : QObject(parent)
  , m_bus(std::move(bus))
{
    qRegisterMetaType<PortalResult>();
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // Tell the portal we stopped waiting, so it does not show a dialog nobody watches.
        if (!m_listening_path.isEmpty())
            m_bus.call(QDBusMessage::createMethodCall(
                         SERVICE, m_listening_path, REQUEST_INTERFACE, QStringLiteral("Close")),
                       QDBus::NoBlock);
        // Comes after the Close call, because finish() clears m_listening_path, which that call
        // needs as its object path.
        finish(unavailable(
          QCoreApplication::translate("orvane::PortalScreenshot",
                                      "Der Bildschirmfoto-Dienst des Desktops hat nicht "
                                      "rechtzeitig geantwortet.")));
    });
}

PortalScreenshot::~PortalScreenshot()
{
    stop_listening();
    // The worker posts its result to this object, so the object must outlive it, and destroying a
    // joinable std::thread would end the program. The destructor can therefore block until a
    // running decode is done.
    if (m_reader.joinable())
        m_reader.join();
}

QString PortalScreenshot::request_path(const QString &unique_name, const QString &token)
{
    QString sender = unique_name;
    if (sender.startsWith(QLatin1Char(':')))
        sender.remove(0, 1);
    // An element of a D-Bus object path may hold only letters, digits and underscores, so the dots
    // of the bus name cannot stay.
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
}

void PortalScreenshot::listen_on(const QString &path)
{
    // The portal usually returns the very path that was predicted. Subscribing again would open a
    // gap in which a Response could be lost.
    if (path == m_listening_path)
        return;
    // At most one path is subscribed at a time. If the connect below fails, m_listening_path stays
    // empty.
    stop_listening();
    // Only the portal's own name may answer: QtDBus matches the signal's sender against the
    // name's current owner.
    if (m_bus.connect(SERVICE,
                      path,
                      REQUEST_INTERFACE,
                      QStringLiteral("Response"),
                      this,
                      SLOT(on_response(uint, QVariantMap))))
        m_listening_path = path;
}

void PortalScreenshot::stop_listening()
{
    if (m_listening_path.isEmpty())
        return;
    m_bus.disconnect(SERVICE,
                     m_listening_path,
                     REQUEST_INTERFACE,
                     QStringLiteral("Response"),
                     this,
                     SLOT(on_response(uint, QVariantMap)));
    m_listening_path.clear();
}

void PortalScreenshot::request(bool interactive, int timeout_ms)
{
    // A request made while another runs is dropped: it gets no finished of its own and leaves the
    // running timeout alone.
    if (m_busy)
        return;
    // Set before the bus check, since the queued finish() below does nothing unless m_busy is set.
    m_busy = true;
    if (!m_bus.isConnected()) {
        // Queued, so `finished` never arrives inside the call that started the request.
        QMetaObject::invokeMethod(
          this,
          [this] {
              finish(unavailable(QCoreApplication::translate("orvane::PortalScreenshot",
                                                             "Es läuft kein D-Bus-Sitzungsbus.")));
          },
          Qt::QueuedConnection);
        return;
    }
    // Unique across all clients of this process: a late answer to an abandoned request must
    // never land on a later one's path.
    static std::atomic<quint64> tokens{ 0 };
    // Marks this request. The first one runs with serial 1, finish() makes it 2 and the next one
    // runs with 3, so a call reply or a read that still holds 1 is dropped.
    ++m_serial;
    const QString token =
      QStringLiteral("orvane%1_%2").arg(QCoreApplication::applicationPid()).arg(++tokens);
    listen_on(request_path(m_bus.baseService(), token));

    QDBusMessage call =
      QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, QStringLiteral("Screenshot"));
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("interactive"), interactive);
    options.insert(QStringLiteral("modal"), true);
    call << QString() << options;
    // Needed besides the call's own timeout: the call is answered as soon as the portal returns
    // the request path, while the Response may wait for the user long after that.
    m_timeout.start(timeout_ms);
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, timeout_ms), this);
    const quint64 serial = m_serial;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, serial] {
        watcher->deleteLater();
        if (m_busy && serial == m_serial)
            on_call_answered(watcher->reply());
    });
}

// Handles the reply to the method call, not the screenshot itself. An error ends the request as
// Unavailable; a good reply only names the request object, and the request stays open until its
// Response.
void PortalScreenshot::on_call_answered(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QDBusError::ErrorType type = QDBusError(reply).type();
        if (type == QDBusError::ServiceUnknown)
            finish(unavailable(QCoreApplication::translate(
              "orvane::PortalScreenshot", "Der Desktop bietet keinen Bildschirmfoto-Dienst an.")));
        else if (type == QDBusError::UnknownMethod || type == QDBusError::UnknownInterface ||
                 type == QDBusError::UnknownObject)
            finish(unavailable(QCoreApplication::translate(
              "orvane::PortalScreenshot",
              "Der Desktop-Dienst kennt keine Bildschirmfotos (Screenshot-Schnittstelle "
              "fehlt).")));
        else
            finish(unavailable(
              QCoreApplication::translate("orvane::PortalScreenshot",
                                          "Der Bildschirmfoto-Dienst des Desktops meldet einen "
                                          "Fehler: %1")
                .arg(reply.errorMessage())));
        return;
    }
    // A reply without arguments gives an empty handle, and the subscription to the predicted path
    // stays in place.
    const QList<QVariant> args = reply.arguments();
    const QString handle =
      args.isEmpty() ? QString() : qvariant_cast<QDBusObjectPath>(args.first()).path();
    // Older portals ignore the token and make up their own path: listen there instead.
    if (!handle.isEmpty())
        listen_on(handle);
}

void PortalScreenshot::on_response(uint code, const QVariantMap &results)
{
    if (!m_busy)
        return;
    // 1 means the user cancelled, 0 means success, and every other code is reported as
    // Unavailable.
    if (code == 1) {
        finish({ PortalResult::Kind::Cancelled, {}, {} });
        return;
    }
    if (code != 0) {
        finish(unavailable(
          QCoreApplication::translate("orvane::PortalScreenshot",
                                      "Der Bildschirmfoto-Dienst des Desktops konnte kein Bild "
                                      "aufnehmen.")));
        return;
    }
    // Decoding a large shot takes as long as the shot itself: it runs on a worker while the
    // window comes back and paints.
    m_timeout.stop();
    // With the timer off, a slow decode cannot run into the timeout. m_busy stays true, so
    // request() still refuses a second request while the file is read.
    stop_listening();
    // A thread that has run to its end stays joinable until it is joined, and assigning over a
    // joinable std::thread ends the program.
    if (m_reader.joinable())
        m_reader.join();
    const QString uri = results.value(QStringLiteral("uri")).toString();
    const quint64 serial = m_serial;
    // The worker reads no member: it works on copies, and the comparison with m_serial happens in
    // the queued call, on this object's own thread.
    m_reader = std::thread([this, uri, serial] {
        PortalResult result = load_portal_uri(uri);
        QMetaObject::invokeMethod(
          this,
          [this, serial, result = std::move(result)] {
              if (serial == m_serial)
                  finish(result);
          },
          Qt::QueuedConnection);
    });
    // The worker's result waits in the event queue, so this signal goes out before finished even
    // if the file has already been read.
    emit answered();
}

void PortalScreenshot::finish(PortalResult result)
{
    if (!m_busy)
        return;
    m_busy = false;
    ++m_serial; // a late reply of this request is ignored
    m_timeout.stop();
    stop_listening();
    // Emitted last, when the state is already reset, so a slot can call request() again straight
    // from here.
    emit finished(result);
}

PortalResult load_portal_uri(const QString &uri)
{
    // Strict parsing refuses a malformed address instead of repairing it. An empty one is invalid
    // too and is reported as "keine Adresse".
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return { PortalResult::Kind::Failed,
                 {},
                 QCoreApplication::translate(
                   "orvane::PortalScreenshot",
                   "Der Desktop hat kein lesbares Bildschirmfoto geliefert (%1).")
                   .arg(uri.isEmpty()
                          ? QCoreApplication::translate("orvane::PortalScreenshot", "keine Adresse")
                          : uri) };
    // Percent-encoded names (spaces, umlauts, "#") decode only this way.
    const QString path = url.toLocalFile();
    // This runs on the reader thread, where an exception that escapes would end the program; a
    // decoding error becomes a Failed result instead.
    try {
        return { PortalResult::Kind::Taken, decode_image_file(path), {} };
    } catch (const std::exception &e) {
        return { PortalResult::Kind::Failed,
                 {},
                 QCoreApplication::translate(
                   "orvane::PortalScreenshot",
                   "Das Bildschirmfoto „%1“ konnte nicht geladen werden. Details: %2")
                   .arg(QFileInfo(path).fileName(), QString::fromUtf8(e.what())) };
    }
}

} // namespace orvane
