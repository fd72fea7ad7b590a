#include "update/https_get.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace orvane {

UpdateError::UpdateError(const QString &description)
  : std::runtime_error(description.toStdString())
  , description_(description)
{}

namespace {

// How often a waiting request looks whether its thread was asked to end.
constexpr int INTERRUPTION_POLL_MS = 25;
constexpr int MAX_REDIRECTS = 5;

const char *const TOO_MANY_REDIRECTS =
  QT_TRANSLATE_NOOP("orvane::UpdateService",
                    "Der Server leitet die Anfrage immer weiter (zu viele Weiterleitungen).");

QString duration_text(std::chrono::milliseconds timeout)
{
    const int ms = int(timeout.count());
    const int seconds = ms / 1000;
    if (ms % 1000 == 0)
        return QCoreApplication::translate(
          "orvane::UpdateService", "%n Sekunden", nullptr, seconds);
    return QCoreApplication::translate("orvane::UpdateService", "%n Millisekunden", nullptr, ms);
}

QString http_status_description(int status, const QString &reason)
{
    if (reason.isEmpty())
        return QCoreApplication::translate("orvane::UpdateService",
                                           "Der Server meldet HTTP-Fehler %1.")
          .arg(status);
    return QCoreApplication::translate("orvane::UpdateService",
                                       "Der Server meldet HTTP-Fehler %1 (%2).")
      .arg(status)
      .arg(reason);
}

// Parses "Content-Length": digits only, as HTTP defines it.
std::optional<qint64> parse_content_length(const QByteArray &raw, bool *valid)
{
    const QByteArray text = raw.trimmed();
    *valid = !text.isEmpty() && text.size() <= 18;
    for (char c : text)
        if (c < '0' || c > '9')
            *valid = false;
    if (!*valid)
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

void https_get(const QUrl &url, const HttpsGetOptions &options, const HttpsGetHandlers &handlers)
{
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw UpdateError(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Die Adresse \"%1\" ist keine sichere HTTPS-Adresse.")
            .arg(url.toDisplayString()));
    if (QThread::currentThread()->isInterruptionRequested())
        throw UpdateCancelled();

    QSslConfiguration ssl = options.ssl_configuration;
    // Verification stays on whatever configuration is handed in; callers may only add trust.
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UPDATE_USER_AGENT));
    // No compression: the received length must be comparable with "Content-Length".
    request.setRawHeader("Accept-Encoding", "identity");
    request.setSslConfiguration(ssl);
    // Redirects are followed below, one request per hop: Qt's own following, with the caller
    // verifying each redirect, sends later hops several times over and leaves those requests
    // running in its network thread when the manager goes.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply;

    QEventLoop loop;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer deadline;
    deadline.setSingleShot(true);
    QTimer idle;
    idle.setSingleShot(true);
    QTimer interruption_poll;

    std::optional<QString> failure;
    bool cancelled = false;
    bool headers_seen = false;
    std::optional<qint64> content_length;
    qint64 received = 0;
    QStringList ssl_errors;

    const auto fail = [&](const QString &description) {
        if (!failure && !cancelled)
            failure = description;
        reply->abort();
    };
    const auto stopped = [&] { return failure.has_value() || cancelled; };

    const auto check_headers = [&] {
        if (headers_seen || stopped())
            return;
        const QVariant status_value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status_value.isValid())
            return;
        const int status = status_value.toInt();
        if (status < 200 || (status >= 300 && status < 400))
            return; // interim answers, and redirects: handled by the redirect signal
        if (status < 200 || status >= 300) {
            fail(http_status_description(
              status, reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
            return;
        }
        headers_seen = true;
        if (reply->hasRawHeader("Content-Length")) {
            bool valid = false;
            content_length = parse_content_length(reply->rawHeader("Content-Length"), &valid);
            if (!valid) {
                fail(
                  QCoreApplication::translate("orvane::UpdateService",
                                              "Der Server hat eine ungültige Dateigröße gemeldet "
                                              "(Content-Length: \"%1\").")
                    .arg(QString::fromLatin1(reply->rawHeader("Content-Length"))));
                return;
            }
            if (*content_length > options.max_size) {
                fail(QCoreApplication::translate(
                       "orvane::UpdateService",
                       "Die Antwort des Servers ist zu groß (%1 Bytes, erlaubt sind "
                       "höchstens %2 Bytes).")
                       .arg(*content_length)
                       .arg(options.max_size));
                return;
            }
        }
        if (handlers.on_headers) {
            try {
                handlers.on_headers(content_length);
            } catch (const UpdateError &e) {
                fail(e.description());
            } catch (const std::exception &e) {
                fail(QString::fromLocal8Bit(e.what()));
            }
        }
    };

    const auto consume = [&](const QByteArray &block) {
        received += block.size();
        if (received > options.max_size) {
            fail(QCoreApplication::translate(
                   "orvane::UpdateService",
                   "Die Antwort des Servers ist zu groß (erlaubt sind höchstens "
                   "%1 Bytes).")
                   .arg(options.max_size));
            return;
        }
        if (content_length && received > *content_length) {
            fail(QCoreApplication::translate(
                   "orvane::UpdateService",
                   "Der Server hat mehr Daten gesendet als angekündigt (%1 Bytes).")
                   .arg(*content_length));
            return;
        }
        if (handlers.on_block) {
            try {
                handlers.on_block(block);
            } catch (const UpdateError &e) {
                fail(e.description());
            } catch (const std::exception &e) {
                fail(QString::fromLocal8Bit(e.what()));
            }
        }
    };

    const auto restart_idle = [&] { idle.start(options.timeout); };

    // The time the request may take so far, from what is known of its size.
    const auto allowed = [&] {
        std::chrono::milliseconds limit = options.deadline;
        if (options.deadline_bytes_per_second > 0) {
            const qint64 size = std::max(content_length.value_or(0), received);
            limit += std::chrono::milliseconds(size * 1000 / options.deadline_bytes_per_second);
        }
        return limit;
    };
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        const std::chrono::milliseconds left =
          allowed() - std::chrono::milliseconds(elapsed.elapsed());
        if (left.count() > 0) {
            deadline.start(left);
            return;
        }
        fail(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Zeitüberschreitung: Die Anfrage hat länger als %1 gedauert.")
            .arg(duration_text(allowed())));
    });

    QObject::connect(&idle, &QTimer::timeout, &loop, [&] {
        fail(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Zeitüberschreitung: Der Server hat nicht innerhalb von %1 "
                                      "geantwortet.")
            .arg(duration_text(options.timeout)));
    });
    QObject::connect(&interruption_poll, &QTimer::timeout, &loop, [&] {
        if (QThread::currentThread()->isInterruptionRequested() && !stopped()) {
            cancelled = true;
            reply->abort();
        }
    });
    const auto send = [&](const QUrl &target) {
        request.setUrl(target);
        reply.reset(manager.get(request));
        reply->setReadBufferSize(std::max<qint64>(options.block_size * 32, 256 * 1024));
        QObject::connect(
          reply.get(), &QNetworkReply::sslErrors, &loop, [&](const QList<QSslError> &errors) {
              // Recorded for the description only; the connection is never kept.
              for (const QSslError &error : errors)
                  ssl_errors << error.errorString();
          });
        QObject::connect(reply.get(), &QNetworkReply::encrypted, &loop, restart_idle);
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
            restart_idle();
            check_headers();
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
            restart_idle();
            check_headers();
            if (stopped())
                return;
            if (!headers_seen) {
                reply->readAll(); // body of a redirect answer
                return;
            }
            while (!stopped() && reply->bytesAvailable() >= options.block_size)
                consume(reply->read(options.block_size));
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        restart_idle();
    };

    send(url);
    if (options.deadline.count() > 0)
        deadline.start(options.deadline);
    interruption_poll.start(INTERRUPTION_POLL_MS);
    int redirects = 0;
    for (;;) {
        if (!reply->isFinished())
            loop.exec();
        if (stopped() || QThread::currentThread()->isInterruptionRequested() ||
            reply->error() != QNetworkReply::NoError)
            break;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        if (status < 300 || status >= 400 || !location.isValid())
            break;
        const QUrl target = reply->url().resolved(location.toUrl());
        if (++redirects > MAX_REDIRECTS) {
            fail(QCoreApplication::translate("orvane::UpdateService", TOO_MANY_REDIRECTS));
            break;
        }
        if (target.scheme() != QLatin1String("https")) {
            fail(QCoreApplication::translate(
                   "orvane::UpdateService",
                   "Der Server hat auf eine unsichere Adresse weitergeleitet (%1).")
                   .arg(target.toDisplayString()));
            break;
        }
        send(target);
    }
    idle.stop();
    deadline.stop();
    interruption_poll.stop();

    if (cancelled || QThread::currentThread()->isInterruptionRequested())
        throw UpdateCancelled();
    if (failure)
        throw UpdateError(*failure);

    const QVariant status_value = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status_value.isValid() && status_value.toInt() >= 400) {
        throw UpdateError(http_status_description(
          status_value.toInt(),
          reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
    }
    if (reply->error() != QNetworkReply::NoError) {
        if (reply->error() == QNetworkReply::SslHandshakeFailedError) {
            const QString details =
              ssl_errors.isEmpty() ? reply->errorString() : ssl_errors.join(QStringLiteral("; "));
            throw UpdateError(
              QCoreApplication::translate(
                "orvane::UpdateService", "Die sichere Verbindung zum Server ist fehlgeschlagen: %1")
                .arg(details));
        }
        throw UpdateError(QCoreApplication::translate("orvane::UpdateService", "Netzwerkfehler: %1")
                            .arg(reply->errorString()));
    }

    check_headers();
    if (failure)
        throw UpdateError(*failure);
    if (!headers_seen) {
        throw UpdateError(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Unerwartete Antwort des Servers (HTTP-Status %1).")
            .arg(status_value.toInt()));
    }
    while (!stopped() && reply->bytesAvailable() > 0)
        consume(reply->read(options.block_size));
    if (failure)
        throw UpdateError(*failure);
    if (content_length && received != *content_length) {
        throw UpdateError(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Die Übertragung war unvollständig (%1 von %2 Bytes).")
            .arg(received)
            .arg(*content_length));
    }
}

QByteArray https_get_all(const QUrl &url, const HttpsGetOptions &options)
{
    QByteArray body;
    HttpsGetHandlers handlers;
    handlers.on_block = [&body](const QByteArray &block) { body += block; };
    https_get(url, options, handlers);
    return body;
}

} // namespace orvane
