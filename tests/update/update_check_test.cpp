/*
 * Runs the version check and the HTTPS fetch beneath it against a live local server. A test sets a
 * route, calls run_check or https_get_all with a TLS configuration, and then judges the outcome
 * and, in some tests, the log of requests the server received. The check tests read available
 * versions, "no update" answers and errors from the outcome of run_check, while the deadline and
 * redirect-chain tests call https_get_all directly and catch UpdateError. Version comparison and
 * address building need no server and are tested as plain functions.
 */
#include "https_test_server.h"
#include "update_test_support.h"

#include "update/https_get.h"
#include "update/updates.h"

#include <QElapsedTimer>

#include <cctype>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvane {
namespace {

using test::HttpsTestServer;
using test::Route;
using test::run_check;

// One row of the version table; newer is the expected result of is_newer(new_version,
// current_version), in that argument order.
struct IsNewerCase
{
    const char *new_version;
    const char *current_version;
    bool newer;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of IsNewerCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const IsNewerCase &c, std::ostream *os)
{
    *os << '"' << c.new_version << "\" vs \"" << c.current_version << '"';
}

class UpdateIsNewerTest : public ::testing::TestWithParam<IsNewerCase>
{
};

TEST_P(UpdateIsNewerTest, ComparesPartsAsNumbersOrTextsWhenNotNumeric)
{
    const IsNewerCase &c = GetParam();
    EXPECT_EQ(UpdateCheckThread::is_newer(QString::fromUtf8(c.new_version),
                                          QString::fromUtf8(c.current_version)),
              c.newer)
      << c.new_version << " vs " << c.current_version;
}

INSTANTIATE_TEST_SUITE_P(
  VersionTable,
  UpdateIsNewerTest,
  ::testing::Values(IsNewerCase{ "1.8.1", "1.8.0", true },
                    IsNewerCase{ "1.8", "1.8.0", false },
                    IsNewerCase{ "1.10.0", "1.9.9", true },
                    IsNewerCase{ "1.7.9", "1.8.0", false },
                    IsNewerCase{ "2.0-beta", "1.8.0", true },
                    IsNewerCase{ "1.8.0", "1.8.0", false },
                    IsNewerCase{ "1.8.0.1", "1.8", true },
                    IsNewerCase{ "01.08.000", "1.8.0", false },
                    IsNewerCase{ " 1 . 9 ", "1.8.0", true },
                    IsNewerCase{ "1.8.0", "1.8.1", false },
                    // Longer than any machine integer: still compared exactly.
                    IsNewerCase{ "1.99999999999999999999999", "1.99999999999999999999998", true },
                    IsNewerCase{ "1..9", "1.8.0", true },
                    IsNewerCase{ "1..9", "1..9", false }),
  [](const ::testing::TestParamInfo<IsNewerCase> &info) {
      // GoogleTest accepts only letters, digits and underscores in a parameter name, so dots,
      // blanks and hyphens are replaced below. The first row becomes "0_1_8_1_vs_1_8_0".
      std::string name = std::string(info.param.new_version) + "_vs_" + info.param.current_version;
      for (char &c : name)
          if (!std::isalnum(static_cast<unsigned char>(c)))
              c = '_';
      // The index keeps names unique even if two rows become the same text after the replacement.
      return std::to_string(info.index) + "_" + name;
  });

// GoogleTest builds a new fixture for each test, so each one starts with its own server, no routes
// and an empty request log.
class UpdateCheckThreadTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so a server that could not be set
    // up shows its own reason instead of misleading connection errors.
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error().toStdString(); }

    // Replaces the version file for the requests that follow. The path has to match the one
    // version_file_url() builds, or the check would get a 404.
    void serve_version(const QByteArray &body)
    {
        Route route;
        route.body = body;
        server.set_route(QStringLiteral("/downloads/version.txt"), route);
    }
    QUrl version_url() const { return version_file_url(server.base_url()); }

    HttpsTestServer server;
};

// Each row expects exactly one of three results: an available version, one "no update" or one
// error text. Whitespace around the version is dropped, so "1.9.0\n" is reported as "1.9.0", but
// an answer of whitespace alone is an error. "2.0-beta" is refused here although is_newer() can
// compare it. The byte 0xff never occurs in valid UTF-8, which gives that row its own message.
TEST_F(UpdateCheckThreadTest, VersionFileContentDecidesTheOutcome)
{
    struct Case
    {
        QByteArray body;
        QStringList available;
        int no_update;
        QString error;
    };
    const Case cases[] = {
        { "1.9.0", { QStringLiteral("1.9.0") }, 0, {} },
        { "1.8.0", {}, 1, {} },
        { "1.7.3", {}, 1, {} },
        // Only a dotted number is a version; anything else is a broken answer.
        { "2.0-beta", {}, 0, QStringLiteral("Ungültige Antwort vom Server.") },
        { "<html>Wartung</html>", {}, 0, QStringLiteral("Ungültige Antwort vom Server.") },
        { "1.9.0 final", {}, 0, QStringLiteral("Ungültige Antwort vom Server.") },
        { "1.9.0\n", { QStringLiteral("1.9.0") }, 0, {} },
        { " \r\n1.8.0\r\n\r\n", {}, 1, {} },
        { "", {}, 0, QStringLiteral("Ungültige Antwort vom Server.") },
        { " \n\t\n", {}, 0, QStringLiteral("Ungültige Antwort vom Server.") },
        { "1.9\xff.0",
          {},
          0,
          QStringLiteral("Die Antwort des Servers ist kein gültiger UTF-8-Text.") },
    };
    for (const Case &c : cases) {
        serve_version(c.body);
        const auto outcome = run_check(version_url(), server.trusting_configuration());
        SCOPED_TRACE(c.body.toStdString());
        EXPECT_EQ(outcome.count(), 1);
        EXPECT_EQ(outcome.available, c.available);
        EXPECT_EQ(outcome.no_update, c.no_update);
        // An empty error in the table means no errors at all; QStringList{ c.error } would
        // otherwise expect a list holding one empty string.
        EXPECT_EQ(outcome.errors, c.error.isEmpty() ? QStringList() : QStringList{ c.error });
    }
}

// The outcome is ignored here; only the server's log counts. Its size is asserted first, both to
// show that one check sends one request and to keep the index below in range.
TEST_F(UpdateCheckThreadTest, SendsTheUserAgentOverHttps)
{
    serve_version("1.8.0");
    run_check(version_url(), server.trusting_configuration());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0][QStringLiteral("path")].toString(),
              QStringLiteral("/downloads/version.txt"));
    EXPECT_EQ(requests[0][QStringLiteral("user_agent")].toString(),
              QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
}

// The message must carry both the status number and its reason phrase, once for a route that
// answers 500 and once for a path that has no route.
TEST_F(UpdateCheckThreadTest, HttpErrorStatusIsReportedWithItsDescription)
{
    Route failing;
    failing.status = 500;
    server.set_route(QStringLiteral("/downloads/version.txt"), failing);
    auto outcome = run_check(version_url(), server.trusting_configuration());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.count(), 1);
    EXPECT_EQ(outcome.errors[0],
              QStringLiteral("Der Server meldet HTTP-Fehler 500 (Internal Server Error)."));

    // No route at all: the server answers 404.
    outcome = run_check(server.url(QStringLiteral("/downloads/missing.txt")),
                        server.trusting_configuration());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.errors[0], QStringLiteral("Der Server meldet HTTP-Fehler 404 (Not Found)."));
}

TEST_F(UpdateCheckThreadTest, StalledServerEndsInTimeOutWithinTheLimit)
{
    Route stall;
    stall.stall_before_headers = true;
    server.set_route(QStringLiteral("/downloads/version.txt"), stall);
    QElapsedTimer clock;
    clock.start();
    // The third argument shortens the time-out to 400 ms, so the stalled request ends quickly; the
    // 10 s bound below leaves ample slack for a slow machine.
    const auto outcome = run_check(version_url(), server.trusting_configuration(), 400ms);
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_EQ(outcome.count(), 1);
    EXPECT_TRUE(outcome.errors[0].startsWith(QStringLiteral("Zeitüberschreitung")))
      << outcome.errors[0].toStdString();
    // Well below the server's own lifetime: the client gave up, not the server.
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(UpdateCheckThreadTest, CertificateFromUntrustedCaIsNeverAccepted)
{
    // 9.9.9 would be reported as available if any of the connections below got through, so the
    // empty list of available versions is meaningful.
    serve_version("9.9.9");
    // Two configurations, each tried as it is and with VerifyNone, make four checks. The default
    // configuration does not know the test CA, which exists only in the server's temporary folder.
    for (const QSslConfiguration &ssl :
         { server.untrusting_configuration(), QSslConfiguration::defaultConfiguration() }) {
        // A configuration that asks for no verification must not switch it off either.
        QSslConfiguration lax = ssl;
        lax.setPeerVerifyMode(QSslSocket::VerifyNone);
        for (const QSslConfiguration &candidate : { ssl, lax }) {
            const auto outcome = run_check(version_url(), candidate);
            EXPECT_TRUE(outcome.available.isEmpty());
            ASSERT_EQ(outcome.errors.size(), 1);
            EXPECT_TRUE(outcome.errors[0].startsWith(
              QStringLiteral("Die sichere Verbindung zum Server ist fehlgeschlagen")))
              << outcome.errors[0].toStdString();
        }
    }
    // The handshake failed before any request was sent.
    EXPECT_TRUE(server.requests().isEmpty());
}

// Three cases: a redirect to HTTPS is followed to the version file, a redirect to plain HTTP is
// refused, and a plain HTTP start address is refused with a different message.
TEST_F(UpdateCheckThreadTest, RedirectsAreFollowedOnlyToHttps)
{
    serve_version("1.9.0");
    Route secure;
    secure.status = 302;
    secure.headers[QStringLiteral("Location")] = version_url().toString();
    server.set_route(QStringLiteral("/secure"), secure);
    auto outcome =
      run_check(server.url(QStringLiteral("/secure")), server.trusting_configuration());
    EXPECT_EQ(outcome.available, QStringList{ QStringLiteral("1.9.0") });

    // Host, port and path are those of the real version file and only the scheme differs, so the
    // refusal can come only from the scheme.
    Route insecure;
    insecure.status = 302;
    insecure.headers[QStringLiteral("Location")] =
      QStringLiteral("http://127.0.0.1:%1/downloads/version.txt").arg(server.base_url().port());
    server.set_route(QStringLiteral("/insecure"), insecure);
    outcome = run_check(server.url(QStringLiteral("/insecure")), server.trusting_configuration());
    EXPECT_TRUE(outcome.available.isEmpty());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors[0].contains(QStringLiteral("unsichere Adresse")))
      << outcome.errors[0].toStdString();

    // No redirect is involved here: the address handed to the check is itself plain HTTP.
    outcome = run_check(
      QUrl(
        QStringLiteral("http://127.0.0.1:%1/downloads/version.txt").arg(server.base_url().port())),
      server.trusting_configuration());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors[0].contains(QStringLiteral("keine sichere HTTPS-Adresse")));
}

// The base ends in a slash and has a port; the results must keep the port and must not contain a
// double slash. Of the built-in base address only the scheme is checked.
TEST(UpdateAddressesTest, PathsLieUnderTheBaseAddress)
{
    const QUrl base(QStringLiteral("https://updates.example:8443/"));
    EXPECT_EQ(version_file_url(base).toString(),
              QStringLiteral("https://updates.example:8443/downloads/version.txt"));
    EXPECT_EQ(installer_url(base).toString(),
              QStringLiteral("https://updates.example:8443/downloads/Orvane_Setup.exe"));
    EXPECT_EQ(installer_digest_url(base).toString(),
              QStringLiteral("https://updates.example:8443/downloads/Orvane_Setup.exe.sha256"));
    EXPECT_EQ(update_base_url().scheme(), QStringLiteral("https"));
}

} // namespace
} // namespace orvane

namespace orvane {
namespace {

// Uses the same kind of server as the fixture above, but its tests call https_get_all() without
// the check thread.
class HttpsDeadlineTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(server.ok()) << server.error().toStdString(); }
    HttpsTestServer server;
};

// A server that sends a byte now and then never trips the per-read time-out; the overall
// deadline ends the request, and for large bodies it grows with the announced size.
TEST_F(HttpsDeadlineTest, SlowServerHitsTheOverallDeadlineWhichGrowsWithSize)
{
    // 20 bytes in pieces of 4 make 5 pieces, and 5 pauses of 0.3 s give the 1.5 s.
    Route drip;
    drip.body = QByteArray(20, 'x');
    drip.chunk_size = 4;
    drip.chunk_delay_seconds = 0.3; // about 1.5 s in all, each read well inside the time-out
    server.set_route(QStringLiteral("/drip"), drip);

    // With 0 the size adds nothing, so the 0.5 s deadline cuts off the 1.5 s transfer. With 10 the
    // limit grows to 2.5 s and the same transfer fits.
    const struct
    {
        qint64 bytes_per_second;
        bool succeeds;
    } cases[] = { { 0, false }, { 10, true } }; // 10 B/s: 0.5 s + 2 s for 20 bytes
    for (const auto &c : cases) {
        HttpsGetOptions options;
        options.ssl_configuration = server.trusting_configuration();
        // Longer than the whole transfer, so this time-out cannot be what ends the request; only
        // the deadline can.
        options.timeout = 5s;
        options.deadline = 500ms;
        options.deadline_bytes_per_second = c.bytes_per_second;
        QElapsedTimer clock;
        clock.start();
        // Stays empty when the fetch succeeds. A failure arrives as an UpdateError, which skips
        // the size check and fills this text instead.
        QString error;
        try {
            EXPECT_EQ(https_get_all(server.url(QStringLiteral("/drip")), options).size(), 20);
        } catch (const UpdateError &e) {
            error = e.description();
        }
        SCOPED_TRACE(c.bytes_per_second);
        if (c.succeeds) {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        } else {
            EXPECT_TRUE(error.startsWith(QStringLiteral("Zeitüberschreitung")))
              << error.toStdString();
            // 1400 ms lies between the 500 ms deadline and the 1.5 s the full body takes.
            EXPECT_LT(clock.elapsed(), 1400) << "stopped at the deadline, not at the end";
        }
    }
}

// Joins the logged paths into one string, so a single comparison checks the number of requests,
// their targets and their order.
QString request_paths(const HttpsTestServer &server)
{
    QStringList paths;
    for (const QJsonObject &request : server.requests())
        paths << request[QStringLiteral("path")].toString();
    return paths.join(u' ');
}

// Each hop is asked for once, also for an address given relative to the previous one.
TEST_F(HttpsDeadlineTest, RedirectChainIsFollowedWithOneRequestPerHop)
{
    Route first;
    first.status = 301;
    first.headers.insert(QStringLiteral("Location"), server.url(QStringLiteral("/b")).toString());
    server.set_route(QStringLiteral("/a"), first);
    // This hop has a body of its own as well as a relative Location. "moved" must not leak into
    // the result, which has to equal the final body alone.
    Route second;
    second.status = 302;
    second.body = "moved";
    second.headers.insert(QStringLiteral("Location"), QStringLiteral("/c"));
    server.set_route(QStringLiteral("/b"), second);
    Route target;
    target.body = QByteArray(3000, 'z');
    server.set_route(QStringLiteral("/c"), target);
    HttpsGetOptions options;
    options.ssl_configuration = server.trusting_configuration();
    EXPECT_EQ(https_get_all(server.url(QStringLiteral("/a")), options), target.body);
    EXPECT_EQ(request_paths(server), QStringLiteral("/a /b /c"));
}

// The loop has to end in its own message and not in a generic HTTP error for status 302.
TEST_F(HttpsDeadlineTest, RedirectLoopSaysTooManyRedirects)
{
    Route loop;
    loop.status = 302;
    loop.headers.insert(QStringLiteral("Location"), server.url(QStringLiteral("/loop")).toString());
    server.set_route(QStringLiteral("/loop"), loop);
    HttpsGetOptions options;
    options.ssl_configuration = server.trusting_configuration();
    try {
        https_get_all(server.url(QStringLiteral("/loop")), options);
        // Reached only if the call returns without throwing.
        ADD_FAILURE() << "a redirect loop must fail";
    } catch (const UpdateError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("zu viele Weiterleitungen")))
          << e.description().toStdString();
        EXPECT_FALSE(e.description().contains(QStringLiteral("HTTP-Fehler")));
    }
    // The first request and five redirects followed, each once; the sixth is not followed.
    EXPECT_EQ(request_paths(server), QStringList(6, QStringLiteral("/loop")).join(u' '));
}

} // namespace
} // namespace orvane
