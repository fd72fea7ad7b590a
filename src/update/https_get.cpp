/*
 * Runs one GET at a time to completion inside the calling thread. https_get() checks the address
 * and hands it to an HttpsGet object, which spins a local event loop while Qt's reply signals and
 * three timers call its members. Those members never throw: they record a failure or a
 * cancellation, abort the reply and so end the loop. Body data goes from on_ready_read() through
 * consume() to the block handler, and finish() hands over what is left after the loop. Only then
 * is the recorded outcome turned into an exception.
 */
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

// what() carries the text as UTF-8, while description_ keeps the QString, so call_handler() can
// pass the message on without converting it back.
UpdateError::UpdateError(const QString &description)
  : std::runtime_error(description.toStdString())
  , description_(description)
{}

namespace {

// How often a waiting request looks whether its thread was asked to end.
constexpr int INTERRUPTION_POLL_MS = 25;
// Counts redirects, not requests: with 5, up to six requests are sent, and the sixth redirect
// fails.
constexpr int MAX_REDIRECTS = 5;

// Only marked for translation here. The lookup in follow_redirects() happens at run time and must
// use the same context string, or the translation is not found.
const char *const TOO_MANY_REDIRECTS =
  QT_TRANSLATE_NOOP("orvane::UpdateService",
                    "Der Server leitet die Anfrage immer weiter (zu viele Weiterleitungen).");

QString http_status_description(int status, const QString &reason)
{
    // HTTP/2 answers carry no reason phrase, so an empty one is normal and gets the shorter text.
    if (reason.isEmpty())
        return QCoreApplication::translate("orvane::UpdateService",
                                           "Der Server meldet HTTP-Fehler %1.")
          .arg(status);
    // The server's text is inserted last: a "%1" inside it would otherwise be replaced by a later
    // arg().
    return QCoreApplication::translate("orvane::UpdateService",
                                       "Der Server meldet HTTP-Fehler %1 (%2).")
      .arg(status)
      .arg(reason);
}

// Parses "Content-Length": digits only, as HTTP defines it.
std::optional<qint64> parse_content_length(const QByteArray &raw, bool *valid)
{
    // At most 18 digits are accepted. The largest such number, 999,999,999,999,999,999, is below
    // the qint64 maximum of about 9.2e18, so toLongLong() cannot overflow.
    const QByteArray text = raw.trimmed();
    *valid = !text.isEmpty() && text.size() <= 18;
    // Signs and lists fail here too, for example "-1", "+5" or "12, 12".
    for (char c : text)
        if (c < '0' || c > '9')
            *valid = false;
    if (!*valid)
        return std::nullopt;
    return text.toLongLong();
}

} // namespace

QString duration_text(std::chrono::milliseconds duration)
{
    // Examples: 1500 gives 1500 milliseconds, 5000 gives 5 seconds, 10,500 gives 11 seconds and
    // 150,000 gives 3 minutes.
    const qint64 ms = duration.count();
    if (ms < 10'000 && ms % 1000 != 0)
        return QCoreApplication::translate(
          "orvane::UpdateService", "%n Millisekunden", nullptr, int(ms));
    // The unrounded value decides the unit, so 119,999 ms reads as 120 seconds and not as 2
    // minutes.
    if (ms < 120'000)
        return QCoreApplication::translate(
          "orvane::UpdateService", "%n Sekunden", nullptr, int((ms + 500) / 1000));
    return QCoreApplication::translate(
      "orvane::UpdateService", "%n Minuten", nullptr, int((ms + 30'000) / 60'000));
}

namespace {

// One GET request with its redirects, run on a local event loop in the calling thread. Each
// step is a member: sending a hop, the response headers, each block, the timers, following
// redirects and turning the outcome into a result or an exception.
class HttpsGet
{
public:
    HttpsGet(const HttpsGetOptions &options, const HttpsGetHandlers &handlers)
      : options_(options)
      , handlers_(handlers)
    {}

    void run(const QUrl &url)
    {
        // The order matters: start_timers() makes idle_ single-shot before send() starts it for
        // the first time. The timers stop before finish(), which works through the remaining data
        // without time limits.
        prepare_request(url);
        start_timers();
        send(url);
        follow_redirects();
        stop_timers();
        finish();
    }

private:
    void prepare_request(const QUrl &url)
    {
        QSslConfiguration ssl = options_.ssl_configuration;
        // Verification stays on whatever configuration is handed in; callers may only add
        // trust.
        ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);
        request_.setUrl(url);
        request_.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(UPDATE_USER_AGENT));
        // No compression: the received length must be comparable with "Content-Length".
        request_.setRawHeader("Accept-Encoding", "identity");
        request_.setSslConfiguration(ssl);
        // Redirects are followed here, one request per hop: Qt's own following, with the
        // caller verifying each redirect, sends later hops several times over and leaves those
        // requests running in its network thread when the manager goes.
        request_.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
        request_.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                              QNetworkRequest::AlwaysNetwork);
    }

    void start_timers()
    {
        // Started once for the whole request. Redirect hops do not reset it, so the deadline and
        // the average rate include the time they took.
        elapsed_.start();
        deadline_.setSingleShot(true);
        idle_.setSingleShot(true);
        // HttpsGet is no QObject, so loop_ serves as the context of the connections. It is
        // declared after reply_ and therefore destroyed first, which removes the connections
        // before the reply goes.
        QObject::connect(&deadline_, &QTimer::timeout, &loop_, [this] { on_deadline(); });
        QObject::connect(&idle_, &QTimer::timeout, &loop_, [this] { on_idle(); });
        QObject::connect(&poll_, &QTimer::timeout, &loop_, [this] { on_poll(); });
        // With a zero deadline the timer never starts, and deadline_bytes_per_second then has no
        // effect either.
        if (options_.deadline.count() > 0)
            deadline_.start(options_.deadline);
        poll_.start(INTERRUPTION_POLL_MS);
    }

    void stop_timers()
    {
        idle_.stop();
        deadline_.stop();
        poll_.stop();
    }

    bool stopped() const { return failure_.has_value() || cancelled_; }

    void fail(const QString &description)
    {
        // The first cause wins. abort() gives the reply an error of its own, but finish() looks at
        // failure_ before the reply's error, so the user reads the real reason. abort() also emits
        // finished, which ends the loop.
        if (!failure_ && !cancelled_)
            failure_ = description;
        reply_->abort();
    }

    void send(const QUrl &target)
    {
        request_.setUrl(target);
        // This deletes the previous hop's reply. For a redirect, send() is called after
        // loop_.exec() has returned, so a reply is not destroyed within one of its own signals.
        reply_.reset(manager_.get(request_));
        // Bounds the memory used when the handler is slower than the network. The buffer must hold
        // at least one block, since on_ready_read() waits for a full one. The default block of
        // 8192 gives 256 KiB, and 65,536 gives 2 MiB.
        reply_->setReadBufferSize(std::max<qint64>(options_.block_size * 32, 256 * 1024));
        QObject::connect(
          reply_.get(), &QNetworkReply::sslErrors, &loop_, [this](const QList<QSslError> &errors) {
              // Recorded for the description only; the connection is never kept.
              for (const QSslError &error : errors)
                  ssl_errors_ << error.errorString();
          });
        // A completed TLS handshake counts as a sign of life, so the wait for the response headers
        // gets a full time-out of its own.
        QObject::connect(
          reply_.get(), &QNetworkReply::encrypted, &loop_, [this] { restart_idle(); });
        QObject::connect(reply_.get(), &QNetworkReply::metaDataChanged, &loop_, [this] {
            restart_idle();
            check_headers();
        });
        QObject::connect(
          reply_.get(), &QNetworkReply::readyRead, &loop_, [this] { on_ready_read(); });
        QObject::connect(reply_.get(), &QNetworkReply::finished, &loop_, &QEventLoop::quit);
        restart_idle();
    }

    void restart_idle() { idle_.start(options_.timeout); }

    void on_ready_read()
    {
        restart_idle();
        check_headers();
        if (stopped())
            return;
        // The bytes are dropped without counting towards received_ or max_size. Left unread, they
        // could fill the limited read buffer and stall the reply.
        if (!headers_seen_) {
            reply_->readAll(); // body of a redirect answer
            return;
        }
        // Less than a full block stays in the reply until finish(). With blocks of 8192, a body of
        // 20,000 bytes gives two blocks here and 3,616 bytes there. block_size must be positive,
        // or the loop would not end. stopped() is tested each time because consume() can fail the
        // request.
        while (!stopped() && reply_->bytesAvailable() >= options_.block_size)
            consume(reply_->read(options_.block_size));
    }

    // Runs a handler; what it throws fails the request with its description.
    template<class Call>
    void call_handler(Call &&call)
    {
        // Qt does not support exceptions leaving a slot through its event loop, so they are stored
        // by fail() and thrown again as UpdateError by finish(). This includes an UpdateCancelled
        // thrown by a handler.
        try {
            call();
        } catch (const UpdateError &e) {
            // Must come before the std::exception branch, which would also match and would read
            // the UTF-8 from what() in the local encoding.
            fail(e.description());
        } catch (const std::exception &e) {
            fail(QString::fromLocal8Bit(e.what()));
        }
    }

    void check_headers()
    {
        // Called from several signals and from finish(). This test makes sure that on_headers runs
        // at most once.
        if (headers_seen_ || stopped())
            return;
        const QVariant status_value = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status_value.isValid())
            return;
        const int status = status_value.toInt();
        if (status < 200 || (status >= 300 && status < 400))
            return; // interim answers, and redirects: handled by follow_redirects
        // Redirects have already returned, so this means 400 and above. The request ends at once
        // instead of waiting for the body of the error page.
        if (status >= 300) {
            fail(http_status_description(
              status, reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
            return;
        }
        headers_seen_ = true;
        // An invalid or excessive length ends the request before on_headers is called, so that
        // handler never sees a size above max_size. Without the header, content_length_ stays
        // empty.
        if (reply_->hasRawHeader("Content-Length") && !check_content_length())
            return;
        if (handlers_.on_headers)
            call_handler([this] { handlers_.on_headers(content_length_); });
    }

    bool check_content_length()
    {
        bool valid = false;
        content_length_ = parse_content_length(reply_->rawHeader("Content-Length"), &valid);
        if (!valid) {
            fail(QCoreApplication::translate("orvane::UpdateService",
                                             "Der Server hat eine ungültige Dateigröße gemeldet "
                                             "(Content-Length: \"%1\").")
                   .arg(QString::fromLatin1(reply_->rawHeader("Content-Length"))));
            return false;
        }
        if (*content_length_ > options_.max_size) {
            fail(QCoreApplication::translate("orvane::UpdateService",
                                             "Die Antwort des Servers ist zu groß (%1 Bytes, "
                                             "erlaubt sind höchstens %2 Bytes).")
                   .arg(*content_length_)
                   .arg(options_.max_size));
            return false;
        }
        return true;
    }

    void consume(const QByteArray &block)
    {
        // Counted before the checks, so a block that crosses a limit never reaches the handler.
        // With the default 1 MiB limit and blocks of 8192, exactly 128 full blocks pass and one
        // more byte fails.
        received_ += block.size();
        if (received_ > options_.max_size) {
            fail(QCoreApplication::translate("orvane::UpdateService",
                                             "Die Antwort des Servers ist zu groß (erlaubt sind "
                                             "höchstens %1 Bytes).")
                   .arg(options_.max_size));
            return;
        }
        if (content_length_ && received_ > *content_length_) {
            fail(QCoreApplication::translate(
                   "orvane::UpdateService",
                   "Der Server hat mehr Daten gesendet als angekündigt (%1 Bytes).")
                   .arg(*content_length_));
            return;
        }
        if (handlers_.on_block)
            call_handler([&] { handlers_.on_block(block); });
    }

    // The time the request may take so far, from what is known of its size.
    std::chrono::milliseconds allowed() const
    {
        std::chrono::milliseconds limit = options_.deadline;
        if (options_.deadline_bytes_per_second > 0) {
            // Example: a 60 s deadline, 100,000 bytes per second and 50,000,000 announced bytes
            // allow 60 s + 500 s = 560 s. Without an announced size, the limit grows as data
            // arrives.
            const qint64 size = std::max(content_length_.value_or(0), received_);
            limit += std::chrono::milliseconds(size * 1000 / options_.deadline_bytes_per_second);
        }
        return limit;
    }

    void on_deadline()
    {
        // The timer was started with the bare deadline, before the size was known. When it fires,
        // the limit is worked out afresh and the timer runs again for the rest: 500 s in a case
        // where 60 s have grown to 560 s.
        const std::chrono::milliseconds left =
          allowed() - std::chrono::milliseconds(elapsed_.elapsed());
        if (left.count() > 0) {
            deadline_.start(left);
            return;
        }
        fail(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Zeitüberschreitung: Die Anfrage hat länger als %1 gedauert.")
            .arg(duration_text(allowed())));
    }

    void on_idle()
    {
        fail(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Zeitüberschreitung: Der Server hat nicht innerhalb von %1 "
                                      "geantwortet.")
            .arg(duration_text(options_.timeout)));
    }

    void on_poll()
    {
        if (QThread::currentThread()->isInterruptionRequested() && !stopped()) {
            // Set before abort(), and only if nothing has failed yet. Together with the test in
            // fail(), this keeps failure_ and cancelled_ from both being set.
            cancelled_ = true;
            reply_->abort();
            return;
        }
        check_rate();
    }

    // After the grace time, the body must have come at the minimum average rate.
    void check_rate()
    {
        if (options_.min_average_rate <= 0 || stopped())
            return;
        const qint64 ms = elapsed_.elapsed();
        if (ms < options_.min_rate_grace.count())
            return;
        // Multiplied out to avoid rounding: at 10,240 bytes per second, 40,000 ms require 409,600
        // bytes, and exactly that many pass. At zero ms the test holds as well, so the division by
        // ms below is never by zero.
        if (received_ * 1000 >= options_.min_average_rate * ms)
            return;
        fail(QCoreApplication::translate(
               "orvane::UpdateService",
               "Die Übertragung ist zu langsam: In %1 kamen nur %2 KiB an, im Mittel %3 KiB/s; "
               "nötig sind mindestens %4 KiB/s.")
               .arg(duration_text(std::chrono::milliseconds(ms)))
               .arg(received_ / 1024)
               .arg(double(received_) / 1024.0 * 1000.0 / double(ms), 0, 'f', 1)
               .arg(options_.min_average_rate / 1024));
    }

    void follow_redirects()
    {
        int redirects = 0;
        for (;;) {
            // The reply may already be finished. Its quit() would then have come before exec() and
            // been lost, leaving the loop waiting.
            if (!reply_->isFinished())
                loop_.exec();
            // Returns without a message: finish() works out the reason from the same state.
            if (stopped() || QThread::currentThread()->isInterruptionRequested() ||
                reply_->error() != QNetworkReply::NoError)
                return;
            const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QVariant location =
              reply_->attribute(QNetworkRequest::RedirectionTargetAttribute);
            if (status < 300 || status >= 400 || !location.isValid())
                return;
            // A relative target is resolved against the address of the current hop, so it inherits
            // https and passes the scheme check below.
            const QUrl target = reply_->url().resolved(location.toUrl());
            if (++redirects > MAX_REDIRECTS) {
                fail(QCoreApplication::translate("orvane::UpdateService", TOO_MANY_REDIRECTS));
                return;
            }
            if (target.scheme() != QLatin1String("https")) {
                fail(QCoreApplication::translate(
                       "orvane::UpdateService",
                       "Der Server hat auf eine unsichere Adresse weitergeleitet (%1).")
                       .arg(target.toDisplayString()));
                return;
            }
            send(target);
        }
    }

    // The outcome: an exception for every failure, else the rest of the body to the handler.
    void finish()
    {
        // Cancellation comes first, even if the request has failed or completed in the meantime.
        if (cancelled_ || QThread::currentThread()->isInterruptionRequested())
            throw UpdateCancelled();
        if (failure_)
            throw UpdateError(*failure_);
        // Tested before error(), because Qt reports HTTP errors there too and the general network
        // message would replace the status text.
        const QVariant status_value = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status_value.isValid() && status_value.toInt() >= 400)
            throw UpdateError(http_status_description(
              status_value.toInt(),
              reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString()));
        if (reply_->error() != QNetworkReply::NoError)
            throw UpdateError(network_failure());

        check_headers();
        if (failure_)
            throw UpdateError(*failure_);
        // Reached, for example, by a 3xx answer without a redirect target, which
        // follow_redirects() leaves alone.
        if (!headers_seen_)
            throw UpdateError(
              QCoreApplication::translate("orvane::UpdateService",
                                          "Unerwartete Antwort des Servers (HTTP-Status %1).")
                .arg(status_value.toInt()));
        // Passes on the tail that on_ready_read() kept back; the last block may be shorter. For an
        // empty body, on_block is not called at all.
        while (!stopped() && reply_->bytesAvailable() > 0)
            consume(reply_->read(options_.block_size));
        if (failure_)
            throw UpdateError(*failure_);
        // A short body can be detected only if the server announced a length.
        if (content_length_ && received_ != *content_length_)
            throw UpdateError(
              QCoreApplication::translate("orvane::UpdateService",
                                          "Die Übertragung war unvollständig (%1 von %2 Bytes).")
                .arg(received_)
                .arg(*content_length_));
    }

    QString network_failure() const
    {
        if (reply_->error() == QNetworkReply::SslHandshakeFailedError) {
            const QString details = ssl_errors_.isEmpty() ? reply_->errorString()
                                                          : ssl_errors_.join(QStringLiteral("; "));
            return QCoreApplication::translate(
                     "orvane::UpdateService",
                     "Die sichere Verbindung zum Server ist fehlgeschlagen: %1")
              .arg(details);
        }
        return QCoreApplication::translate("orvane::UpdateService", "Netzwerkfehler: %1")
          .arg(reply_->errorString());
    }

    // References, not copies: both objects must outlive run().
    const HttpsGetOptions &options_;
    const HttpsGetHandlers &handlers_;
    QNetworkRequest request_;
    // Must be declared before reply_. The manager is the reply's parent, and if it were destroyed
    // first, it would delete the reply that reply_ still owns.
    QNetworkAccessManager manager_;
    std::unique_ptr<QNetworkReply> reply_;
    QEventLoop loop_;
    QElapsedTimer elapsed_;
    QTimer deadline_;
    QTimer idle_;
    QTimer poll_;
    std::optional<QString> failure_;
    bool cancelled_ = false;
    bool headers_seen_ = false;
    std::optional<qint64> content_length_;
    qint64 received_ = 0;
    QStringList ssl_errors_;
};

} // namespace

void https_get(const QUrl &url, const HttpsGetOptions &options, const HttpsGetHandlers &handlers)
{
    if (url.scheme() != QLatin1String("https") || url.host().isEmpty())
        throw UpdateError(
          QCoreApplication::translate("orvane::UpdateService",
                                      "Die Adresse \"%1\" ist keine sichere HTTPS-Adresse.")
            .arg(url.toDisplayString()));
    // A thread already asked to end sends no request at all.
    if (QThread::currentThread()->isInterruptionRequested())
        throw UpdateCancelled();
    HttpsGet(options, handlers).run(url);
}

QByteArray https_get_all(const QUrl &url, const HttpsGetOptions &options)
{
    QByteArray body;
    HttpsGetHandlers handlers;
    // On failure https_get() throws, so a partial body is never returned.
    handlers.on_block = [&body](const QByteArray &block) { body += block; };
    https_get(url, options, handlers);
    return body;
}

} // namespace orvane
