// Blocking HTTPS GET for the update worker threads. It runs its own event loop in the calling
// thread, keeps certificate verification on, follows redirects only to HTTPS addresses and
// aborts when the server stays silent for longer than the time-out (connecting and every read).
#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

namespace orvane {

// A failed update request, with a description ready for the user.
class UpdateError : public std::runtime_error
{
public:
    explicit UpdateError(const QString &description);
    QString description() const { return description_; }

private:
    QString description_;
};

// The request was stopped because its thread was asked to end; nothing is to be reported.
class UpdateCancelled : public std::exception
{
public:
    const char *what() const noexcept override { return "update request cancelled"; }
};

inline constexpr char UPDATE_USER_AGENT[] = "Mozilla/5.0 (Windows NT 10.0; Win64; x64)";

struct HttpsGetOptions
{
    QSslConfiguration ssl_configuration = QSslConfiguration::defaultConfiguration();
    std::chrono::milliseconds timeout{ 5000 };
    // Largest body accepted, checked against "Content-Length" and against what arrives.
    qint64 max_size = 1 << 20;
    qint64 block_size = 8192;
    // Limit for the whole request on top of the per-read time-out, since a server that sends
    // a byte now and then never trips the latter. Zero: no limit.
    std::chrono::milliseconds deadline{ 0 };
    // When positive, the limit grows by one second per this many bytes announced (or, without
    // "Content-Length", received), so large downloads get proportionally longer.
    qint64 deadline_bytes_per_second = 0;
    // When positive, the body must arrive at least this fast on average (bytes per second,
    // counted from the request's start) once `min_rate_grace` has passed: a server that
    // announces a huge file and drips it is stopped within minutes, while a slow but steady
    // line goes on.
    qint64 min_average_rate = 0;
    std::chrono::milliseconds min_rate_grace{ 30'000 };
};

// A duration for a message: milliseconds below ten seconds unless whole, seconds below two
// minutes, else whole minutes ("2 Minuten").
QString duration_text(std::chrono::milliseconds duration);

struct HttpsGetHandlers
{
    // Called once the response headers of the final (non-redirect) answer are in, with the
    // parsed "Content-Length" (absent when the header is missing).
    std::function<void(std::optional<qint64> content_length)> on_headers;
    // Called with each block of the body: full blocks of `block_size`, the last one shorter.
    std::function<void(const QByteArray &block)> on_block;
};

// Sends the GET request and feeds the body to the handlers. Throws UpdateError on any failure
// (also when a handler throws it) and UpdateCancelled when the current QThread is interrupted.
void https_get(const QUrl &url, const HttpsGetOptions &options, const HttpsGetHandlers &handlers);

// Convenience form: the whole body, at most options.max_size bytes.
QByteArray https_get_all(const QUrl &url, const HttpsGetOptions &options);

} // namespace orvane
