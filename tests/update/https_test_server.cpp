/*
 * Runs an HTTPS server for the tests as a python3 child process. The constructor makes the
 * certificates with openssl, writes the script and an empty route table, starts the script and
 * reads its port from standard output. After that the two processes share only files: set_route
 * rewrites routes.json, which the script loads for each request, and the script appends to
 * requests.log, which requests() parses. A failed step in the constructor leaves its reason in
 * error_ and ends the setup, so callers check for an error before they use the server.
 */
#include "https_test_server.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QSslCertificate>

namespace orvane::test {

namespace {

// Binds 127.0.0.1 on a free port (printed on the first line), serves each connection in its
// own thread, and exits when standard input closes or after LIFETIME seconds.
constexpr char SERVER_SCRIPT[] = R"PY(
import http.server, json, os, ssl, sys, threading, time

cert, key, routes_path, log_path = sys.argv[1:5]
LIFETIME = 120

context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
log_lock = threading.Lock()

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    timeout = 30

    def log_message(self, *args):
        pass

    def do_GET(self):
        with log_lock, open(log_path, "a") as log:
            log.write(json.dumps({"path": self.path,
                                  "user_agent": self.headers.get("User-Agent", ""),
                                  "accept_encoding": self.headers.get("Accept-Encoding", "")}) + "\n")
        with open(routes_path) as f:
            route = json.load(f).get(self.path)
        if route is None:
            self.send_error(404)
            return
        if route.get("stall_before_headers"):
            time.sleep(LIFETIME)
            return
        body = b""
        if route.get("body_file"):
            with open(route["body_file"], "rb") as f:
                body = f.read()
        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if route.get("send_content_length", True):
            self.send_header("Content-Length", route.get("content_length_text", str(len(body))))
        self.end_headers()
        stall_after = route.get("stall_after_bytes")
        if stall_after is not None:
            self.wfile.write(body[:stall_after])
            self.wfile.flush()
            time.sleep(LIFETIME)
            return
        chunk = route.get("chunk_size", 0)
        if chunk:
            for start in range(0, len(body), chunk):
                self.wfile.write(body[start:start + chunk])
                self.wfile.flush()
                time.sleep(route.get("chunk_delay_seconds", 0))
        else:
            self.wfile.write(body)

class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def finish_request(self, request, client_address):
        request.settimeout(30)
        try:
            tls = context.wrap_socket(request, server_side=True)
        except OSError:
            return
        try:
            super().finish_request(tls, client_address)
        except OSError:
            pass
        finally:
            try:
                tls.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        pass

def watch_stdin():
    while sys.stdin.buffer.read(1024):
        pass
    os._exit(0)

server = Server(("127.0.0.1", 0), Handler)
threading.Thread(target=watch_stdin, daemon=True).start()
threading.Timer(LIFETIME, lambda: os._exit(0)).start()
print(server.server_address[1], flush=True)
server.serve_forever()
)PY";

// Adds the authority to a copy of the default configuration, so the global default and other
// connections of the test program are unaffected.
QSslConfiguration configuration_trusting(const QString &ca_file)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(QSslCertificate::fromPath(ca_file));
    return configuration;
}

} // namespace

HttpsTestServer::HttpsTestServer()
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    const QDir dir(dir_.path());
    const auto path = [&dir](const char *name) { return dir.filePath(QString::fromLatin1(name)); };

    {
        // The inner block closes the file, and so flushes it, before openssl reads it.
        QFile ext(path("server.ext"));
        if (!ext.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("cannot write server.ext");
            return;
        }
        // Clients reach the server by its IP address, so the certificate must name that address as
        // an IP entry for the host check to succeed.
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n");
    }
    // The -nodes option leaves the private keys unencrypted; otherwise openssl would ask for a
    // passphrase that no one is there to type.
    const QStringList ec = { QStringLiteral("-newkey"),
                             QStringLiteral("ec"),
                             QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"),
                             QStringLiteral("-nodes") };
    // Makes a self-signed authority, key and certificate in one call. The certificate lasts two
    // days, which is ample because each server object makes its own.
    const auto make_ca = [&](const char *key, const char *cert, const char *name) {
        return run_openssl(QStringList{ QStringLiteral("req"), QStringLiteral("-x509") } + ec +
                           QStringList{ QStringLiteral("-keyout"),
                                        path(key),
                                        QStringLiteral("-out"),
                                        path(cert),
                                        QStringLiteral("-days"),
                                        QStringLiteral("2"),
                                        QStringLiteral("-subj"),
                                        QString::fromLatin1(name),
                                        QStringLiteral("-addext"),
                                        QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                        QStringLiteral("-addext"),
                                        QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") });
    };
    // The chain stops at the first failure, and run_openssl has already stored the reason in
    // error_. The order is fixed: signing the server's request needs ca.pem and ca.key from the
    // first step. The second authority signs nothing here; it exists so that a client can trust an
    // authority other than the server's.
    if (!make_ca("ca.key", "ca.pem", "/CN=Orvane Test CA") ||
        !make_ca("other_ca.key", "other_ca.pem", "/CN=Orvane Other CA") ||
        !run_openssl(QStringList{ QStringLiteral("req") } + ec +
                     QStringList{ QStringLiteral("-keyout"),
                                  path("server.key"),
                                  QStringLiteral("-out"),
                                  path("server.csr"),
                                  QStringLiteral("-subj"),
                                  QStringLiteral("/CN=127.0.0.1") }) ||
        !run_openssl({ QStringLiteral("x509"),
                       QStringLiteral("-req"),
                       QStringLiteral("-in"),
                       path("server.csr"),
                       QStringLiteral("-CA"),
                       path("ca.pem"),
                       QStringLiteral("-CAkey"),
                       path("ca.key"),
                       QStringLiteral("-set_serial"),
                       QStringLiteral("2"),
                       QStringLiteral("-days"),
                       QStringLiteral("2"),
                       QStringLiteral("-extfile"),
                       path("server.ext"),
                       QStringLiteral("-out"),
                       path("server.pem") }))
        return;
    trusting_ = configuration_trusting(path("ca.pem"));
    untrusting_ = configuration_trusting(path("other_ca.pem"));

    {
        // The block closes the script before python3 is started on it.
        QFile script(path("server.py"));
        if (!script.open(QIODevice::WriteOnly)) {
            error_ = QStringLiteral("cannot write server.py");
            return;
        }
        script.write(SERVER_SCRIPT);
    }
    // The table must exist before the script runs, because the handler opens it for each request.
    // While it is empty, each path answers 404.
    write_routes();

    // Errors of the script go straight to the test's own error output, which keeps them visible
    // and out of the channel that carries the port.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The order of the paths must match the script's unpacking of sys.argv: certificate, key,
    // routes, log.
    process_.start(QStringLiteral("python3"),
                   { path("server.py"),
                     path("server.pem"),
                     path("server.key"),
                     path("routes.json"),
                     path("requests.log") });
    if (!process_.waitForStarted(10000)) {
        error_ = QStringLiteral("python3 did not start: ") + process_.errorString();
        return;
    }
    // The port may arrive in pieces, so this waits for a full line. waitForReadyRead returns false
    // after 10 seconds without data or when the process ends, which leaves the loop without a
    // line.
    while (!process_.canReadLine() && process_.waitForReadyRead(10000)) {
    }
    bool parsed = false;
    // An empty or incomplete line does not parse as a number, so a script that died early ends in
    // the error below instead of a wrong port.
    port_ = quint16(process_.readLine().trimmed().toUInt(&parsed));
    if (!parsed || port_ == 0)
        error_ = QStringLiteral("the test server did not report its port");
}

HttpsTestServer::~HttpsTestServer()
{
    // Covers a setup that failed before the start as well as a script that has already ended by
    // itself.
    if (process_.state() == QProcess::NotRunning)
        return;
    // Closing standard input ends the read loop in watch_stdin, which then exits the whole
    // process, stalled requests included. The same happens if the test program dies, so no server
    // outlives it for long. kill() is the fallback after 3 seconds.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool HttpsTestServer::run_openssl(const QStringList &arguments)
{
    QProcess openssl;
    // openssl writes its diagnostics to standard error; merging the channels lets readAll() below
    // put them into the message.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished is false both when openssl could not be started and when it takes longer
    // than 30 seconds. A crash and a non-zero exit code are told apart from success separately.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
        // Both texts go into a single arg() call, so a percent sign followed by a digit in the
        // arguments is not taken for a placeholder. errorString() matters when openssl never ran
        // and there is no output.
        error_ = QStringLiteral("openssl %1 failed: %2")
                   .arg(arguments.join(QLatin1Char(' ')),
                        QString::fromLocal8Bit(openssl.readAll()) + openssl.errorString());
        return false;
    }
    return true;
}

QUrl HttpsTestServer::base_url() const
{
    // The address has to be the one in the certificate; "localhost" would fail the host check.
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(port_));
}

QUrl HttpsTestServer::url(const QString &path) const
{
    // The path is appended as text, so it must begin with a slash; otherwise it would run into the
    // port number.
    return QUrl(base_url().toString() + path);
}

QSslConfiguration HttpsTestServer::trusting_configuration() const
{
    return trusting_;
}

// With this configuration the server's certificate has no known issuer, so a client that verifies
// it must refuse the connection.
QSslConfiguration HttpsTestServer::untrusting_configuration() const
{
    return untrusting_;
}

// Replaces an earlier route of the same path. The change holds from the next request on, without a
// restart, because the script keeps no copy of the table.
void HttpsTestServer::set_route(const QString &path, const Route &route)
{
    routes_[path] = route;
    write_routes();
}

void HttpsTestServer::write_routes()
{
    const QDir dir(dir_.path());
    QJsonObject table;
    for (auto it = routes_.cbegin(); it != routes_.cend(); ++it) {
        const Route &route = it.value();
        QJsonObject entry;
        entry[QStringLiteral("status")] = route.status;
        // The number keeps rising over all calls, so a table of two routes takes two new files at
        // each write. A request still working from the previous table finds its body file
        // unchanged.
        const QString body_file = dir.filePath(QStringLiteral("body_%1.bin").arg(body_files_++));
        QFile file(body_file);
        if (file.open(QIODevice::WriteOnly))
            file.write(route.body);
        entry[QStringLiteral("body_file")] = body_file;
        entry[QStringLiteral("send_content_length")] = route.send_content_length;
        // Without a text the key is left out, and the script falls back to the real length of the
        // body. A text is sent as it is, even when it is wrong or not a number.
        if (route.content_length_text)
            entry[QStringLiteral("content_length_text")] = *route.content_length_text;
        QJsonObject headers;
        for (auto h = route.headers.cbegin(); h != route.headers.cend(); ++h)
            headers[h.key()] = h.value();
        entry[QStringLiteral("headers")] = headers;
        // With a chunk size of 0 the script sends the body in one piece and ignores the delay.
        entry[QStringLiteral("chunk_size")] = route.chunk_size;
        entry[QStringLiteral("chunk_delay_seconds")] = route.chunk_delay_seconds;
        entry[QStringLiteral("stall_before_headers")] = route.stall_before_headers;
        // Leaving the key out means no stall. A value of 0 is different: the script then sends the
        // headers, no body, and goes silent.
        if (route.stall_after_bytes)
            entry[QStringLiteral("stall_after_bytes")] =
              QJsonValue(qint64(*route.stall_after_bytes));
        table[it.key()] = entry;
    }
    // Replaced in one step so that a request never reads half a table.
    QSaveFile routes(dir.filePath(QStringLiteral("routes.json")));
    if (routes.open(QIODevice::WriteOnly)) {
        routes.write(QJsonDocument(table).toJson(QJsonDocument::Compact));
        // Only commit() puts the new file in place of the old one; without it QSaveFile would
        // discard what was written. The body files are closed by now, so the table never names one
        // that is still being written.
        routes.commit();
    }
}

// Returns the requests in the order in which they were logged. The script logs before it looks up
// the route, so paths answered with 404 are listed too, and a request is on file before its client
// gets an answer.
QList<QJsonObject> HttpsTestServer::requests() const
{
    QList<QJsonObject> result;
    QFile log(QDir(dir_.path()).filePath(QStringLiteral("requests.log")));
    // The script creates the log at the first request, so a file that cannot be opened normally
    // means that none has come in yet.
    if (!log.open(QIODevice::ReadOnly))
        return result;
    // Each entry ends with a newline, so the split leaves an empty last piece, which must not
    // become an empty object in the result.
    for (const QByteArray &line : log.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            result << QJsonDocument::fromJson(line).object();
    return result;
}

} // namespace orvane::test
