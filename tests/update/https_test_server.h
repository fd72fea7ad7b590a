// A real HTTPS server on 127.0.0.1 for the update tests: a small Python script with a CA and a
// server certificate made with openssl in a temporary folder. It answers from a route table
// that the test may change between requests, logs every request, and ends by itself when the
// test process goes away (its standard input closes) or after a fixed lifetime.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <optional>

namespace orvane::test {

struct Route
{
    int status = 200;
    QByteArray body;
    bool send_content_length = true;
    // Announced instead of the true body length.
    std::optional<QString> content_length_text;
    QMap<QString, QString> headers;
    // Send the body in pieces of this size with a pause after each.
    int chunk_size = 0;
    double chunk_delay_seconds = 0;
    // Accept the request and never answer.
    bool stall_before_headers = false;
    // Send the headers and this many body bytes, then go silent.
    std::optional<qint64> stall_after_bytes;
};

class HttpsTestServer
{
public:
    HttpsTestServer();
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer &) = delete;
    HttpsTestServer &operator=(const HttpsTestServer &) = delete;

    // False (with a reason) when the server could not be set up.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    QUrl base_url() const;
    QUrl url(const QString &path) const;
    // Trusts the test CA that signed the server's certificate.
    QSslConfiguration trusting_configuration() const;
    // Trusts only another CA, which did not sign the server's certificate.
    QSslConfiguration untrusting_configuration() const;

    void set_route(const QString &path, const Route &route);
    // One object per request received: "path", "user_agent", "accept_encoding".
    QList<QJsonObject> requests() const;
    QString directory() const { return dir_.path(); }

private:
    bool run_openssl(const QStringList &arguments);
    void write_routes();

    QTemporaryDir dir_;
    QProcess process_;
    QString error_;
    quint16 port_ = 0;
    QMap<QString, Route> routes_;
    int body_files_ = 0;
    QSslConfiguration trusting_;
    QSslConfiguration untrusting_;
};

} // namespace orvane::test
