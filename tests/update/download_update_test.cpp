/*
 * Runs DownloadUpdateThread against a local HTTPS server and checks what it signals, how long it
 * takes and what it leaves on disk. A test publishes an installer and its digest as routes, then
 * download() configures a thread, runs it to its end and returns the recorded outcome. publish()
 * resets the digest route to the correct one, so a test that wants another digest sets it after
 * publish(). The last tests check the texts for durations and the digest parser without a server.
 */
#include "https_test_server.h"
#include "update_test_support.h"

#include "update/https_get.h"
#include "update/updates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace orvane {
namespace {

using test::DownloadOutcome;
using test::HttpsTestServer;
using test::Route;

const QString INSTALLER_PATH = QStringLiteral("/downloads/Orvane_Setup.exe");
const QString DIGEST_PATH = QStringLiteral("/downloads/Orvane_Setup.exe.sha256");

// A file that cannot be opened yields a marker text, so a missing file never compares equal to an
// empty one.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class DownloadUpdateThreadTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a server
    // that did not start.
    void SetUp() override
    {
        ASSERT_TRUE(server.ok()) << server.error().toStdString();
        ASSERT_TRUE(target_dir.isValid());
    }

    // Publishes an installer and, unless told otherwise, its correct digest.
    void publish(const QByteArray &data, Route route = {})
    {
        // The route comes by value so that the caller's delays, lengths and stalls are kept while
        // the body is filled in. They affect the installer only; the digest goes out through a
        // plain route.
        route.body = data;
        server.set_route(INSTALLER_PATH, route);
        Route digest;
        digest.body = test::sha256_line(data);
        server.set_route(DIGEST_PATH, digest);
    }

    // Runs one whole download and returns only after the thread has ended, so the caller can
    // inspect the outcome and the target file without a race.
    DownloadOutcome download(std::chrono::milliseconds timeout = 15000ms,
                             qint64 max_size = DEFAULT_MAX_DOWNLOAD_SIZE)
    {
        DownloadUpdateThread thread(installer_url(server.base_url()));
        configure(thread, timeout, max_size);
        DownloadOutcome outcome;
        QObject receiver;
        test::record(thread, receiver, outcome);
        thread.start();
        test::wait_for_end(thread);
        // A failed download has no verified file to compare. After a success the hash the thread
        // reports must match the bytes on disk, not just the bytes that were sent.
        if (!outcome.finished.isEmpty()) {
            EXPECT_EQ(
              thread.verified_sha256(),
              QCryptographicHash::hash(read_file(target()), QCryptographicHash::Sha256).toHex());
        }
        return outcome;
    }

    void configure(DownloadUpdateThread &thread,
                   std::chrono::milliseconds timeout,
                   qint64 max_size = DEFAULT_MAX_DOWNLOAD_SIZE)
    {
        // The server's certificate is signed by an authority made for this run, which the default
        // configuration does not know.
        thread.set_ssl_configuration(server.trusting_configuration());
        thread.set_target_directory(target_dir.path());
        thread.set_timeout(timeout);
        thread.set_max_size(max_size);
    }

    QString target() const
    {
        return QDir(target_dir.path()).filePath(QStringLiteral("Orvane_Setup_Update.exe"));
    }

    // The 50000 bytes are more than the installer's 20480, so overwriting without truncation would
    // leave a visible tail. A different fill also shows whether a rejected download touched the
    // file.
    void plant_old_file()
    {
        QFile old(target());
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(50000, 'x'));
    }

    // GoogleTest builds a new fixture for each test, so routes, request log and target directory
    // are not shared between tests. Within one test they persist across several downloads.
    HttpsTestServer server;
    QTemporaryDir target_dir;
    // This is 20480 bytes, two and a half blocks of 8192, so the last block is a partial one.
    const QByteArray installer = test::make_payload(8192 * 5 / 2);
};

TEST_F(DownloadUpdateThreadTest, ReportsPercentAfterEachBlockWhenLengthIsKnown)
{
    publish(installer);
    const DownloadOutcome outcome = download();
    // 8192 of 20480 bytes are 40 percent, 16384 are 80, and the final half block brings it to 100.
    EXPECT_EQ(outcome.progress, (QList<int>{ 40, 80, 100 }));
    EXPECT_TRUE(outcome.errors.isEmpty()) << outcome.errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(outcome.finished, QStringList{ target() });
    EXPECT_EQ(read_file(target()), installer);

    const auto requests = server.requests();
    // The count must be fatal because both entries are indexed below. The order matters too: the
    // installer is fetched first, then its digest.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0][QStringLiteral("path")].toString(), INSTALLER_PATH);
    EXPECT_EQ(requests[1][QStringLiteral("path")].toString(), DIGEST_PATH);
    for (const QJsonObject &request : requests)
        EXPECT_EQ(request[QStringLiteral("user_agent")].toString(),
                  QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64)"));
}

TEST_F(DownloadUpdateThreadTest, WithoutContentLengthReportsNoProgressButWritesTheFile)
{
    Route route;
    // Without an announced length there is no total to take a percentage of, yet the end of the
    // connection still completes the file.
    route.send_content_length = false;
    publish(installer, route);
    const DownloadOutcome outcome = download();
    EXPECT_TRUE(outcome.progress.isEmpty());
    EXPECT_EQ(outcome.finished, QStringList{ target() });
    EXPECT_EQ(read_file(target()), installer);
}

TEST_F(DownloadUpdateThreadTest, ExistingFileIsReplaced)
{
    plant_old_file();
    publish(installer);
    const DownloadOutcome outcome = download();
    ASSERT_EQ(outcome.finished, QStringList{ target() });
    EXPECT_EQ(read_file(target()), installer);
}

TEST_F(DownloadUpdateThreadTest, DigestThatIsMissingMalformedOrDifferentRejectsTheFile)
{
    struct Case
    {
        const char *name;
        std::optional<QByteArray> digest; // absent: no digest published (404)
        const char *error_start;
    };
    // A well-formed digest of other data: it gets past the format check and fails only in the
    // comparison with the installer.
    const QByteArray other = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();
    const Case cases[] = {
        { "different",
          other + "  Orvane_Setup.exe\n",
          "Die heruntergeladene Datei stimmt nicht mit der veröffentlichten Prüfsumme überein." },
        { "missing", std::nullopt, "Die Prüfsumme des Updates konnte nicht geladen werden." },
        { "malformed",
          QByteArray("not a digest\n"),
          "Die vom Server veröffentlichte Prüfsumme des Updates ist ungültig." },
        { "truncated", other.left(63), "Die vom Server veröffentlichte Prüfsumme" },
        { "two lines",
          other + "  a.exe\n" + other + "  b.exe\n",
          "Die vom Server veröffentlichte Prüfsumme" },
    };
    // All cases share one target directory, so the old file is planted anew each time and must
    // survive each rejection.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        plant_old_file();
        publish(installer);
        // This must follow publish(), which has just stored the correct digest under the same
        // path.
        if (c.digest) {
            Route digest;
            digest.body = *c.digest;
            server.set_route(DIGEST_PATH, digest);
        } else {
            Route missing;
            missing.status = 404;
            server.set_route(DIGEST_PATH, missing);
        }
        const DownloadOutcome outcome = download();
        EXPECT_TRUE(outcome.finished.isEmpty());
        // Fatal, because errors[0] is read next and would be out of range in an empty list.
        ASSERT_EQ(outcome.errors.size(), 1);
        EXPECT_TRUE(outcome.errors[0].startsWith(QString::fromUtf8(c.error_start)))
          << outcome.errors[0].toStdString();
        // An unverified download never takes the installer's place.
        EXPECT_EQ(read_file(target()), QByteArray(50000, 'x'));
    }
}

TEST_F(DownloadUpdateThreadTest, AcceptsDigestInEveryFormSha256sumWrites)
{
    // The forms are the bare digest, one with a newline, one in upper case with two spaces before
    // the name, and one with the asterisk that marks binary mode.
    const QByteArray hex = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
    for (const QByteArray &published :
         { hex, hex + "\n", hex.toUpper() + "  Orvane_Setup.exe\n", hex + " *Orvane_Setup.exe" }) {
        SCOPED_TRACE(published.toStdString());
        publish(installer);
        Route digest;
        digest.body = published;
        server.set_route(DIGEST_PATH, digest);
        EXPECT_EQ(download().finished, QStringList{ target() });
    }
}

TEST_F(DownloadUpdateThreadTest, LengthOrSizeOutsideTheRulesIsAnError)
{
    struct Case
    {
        const char *name;
        std::optional<QString> announced;
        bool send_length;
        qint64 max_size;
    };
    // The body is always 20480 bytes. Announcing 30000 leaves the transfer 9520 bytes short. With
    // no announced text the server sends the true length, which already exceeds the cap of 10000;
    // with no length at all, the cap can only be noticed while the bytes arrive.
    const Case cases[] = {
        { "announced longer than sent", QStringLiteral("30000"), true, DEFAULT_MAX_DOWNLOAD_SIZE },
        { "not a number", QStringLiteral("zwanzig"), true, DEFAULT_MAX_DOWNLOAD_SIZE },
        { "announced above the cap", std::nullopt, true, 10000 },
        { "streamed above the cap", std::nullopt, false, 10000 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Route route;
        route.content_length_text = c.announced;
        route.send_content_length = c.send_length;
        publish(installer, route);
        const DownloadOutcome outcome = download(15000ms, c.max_size);
        EXPECT_TRUE(outcome.finished.isEmpty());
        EXPECT_EQ(outcome.errors.size(), 1);
        // No old file is planted here, so anything found at the target was left by a failed
        // download, from this case or an earlier one.
        EXPECT_FALSE(QFile::exists(target()));
    }
}

TEST_F(DownloadUpdateThreadTest, TimeOutAppliesToEachReadNotToTheWholeTransfer)
{
    // Ten pieces 200 ms apart take longer than the time-out, but no single wait does.
    Route steady;
    // 20480 bytes in pieces of 2048 make ten sends, about 2 seconds in all against a time-out of
    // 1.2 seconds.
    steady.chunk_size = 2048;
    steady.chunk_delay_seconds = 0.2;
    publish(installer, steady);
    DownloadOutcome outcome = download(1200ms);
    EXPECT_EQ(outcome.finished, QStringList{ target() })
      << outcome.errors.join(QLatin1Char('\n')).toStdString();

    Route stalled;
    // Exactly one block arrives, which gives the single 40 percent report; the next read then
    // waits until the 500 ms are over. The target still holds the file of the steady download, so
    // this half is judged by the signals alone.
    stalled.stall_after_bytes = 8192;
    publish(installer, stalled);
    outcome = download(500ms);
    EXPECT_EQ(outcome.progress, QList<int>{ 40 });
    EXPECT_TRUE(outcome.finished.isEmpty());
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors[0].startsWith(QStringLiteral("Zeitüberschreitung")));
}

TEST_F(DownloadUpdateThreadTest, AHugeAnnouncedDripEndsSoonWhileASteadyLineGoesOn)
{
    // Announced above the cap: refused before any byte is taken.
    Route huge;
    huge.content_length_text = QString::number(qint64(1) << 30);
    publish(installer, huge);
    DownloadOutcome outcome = download();
    ASSERT_EQ(outcome.errors.size(), 1);
    EXPECT_TRUE(outcome.errors[0].contains(QStringLiteral("zu groß")))
      << outcome.errors[0].toStdString();

    // Announced within the cap and dripped: every read comes in time, the average does not.
    // The rule's grace and rate are shortened; the real ones are 30 s and 64 KiB/s.
    const auto run = [&](const Route &route) {
        // Repeats the steps of download() because the rate rule has to be set on the thread before
        // it starts, and because the elapsed time is needed as well.
        publish(installer, route);
        DownloadUpdateThread thread(installer_url(server.base_url()));
        configure(thread, 5000ms);
        thread.set_rate_rule(400ms, 16 * 1024);
        DownloadOutcome result;
        QObject receiver;
        test::record(thread, receiver, result);
        QElapsedTimer clock;
        clock.start();
        thread.start();
        test::wait_for_end(thread);
        return std::make_pair(result, clock.elapsed());
    };
    Route drip;
    // 200 MiB are announced, but 4 bytes every 0.25 seconds are only 16 bytes per second against
    // the required 16384. Each wait stays far below the 5-second time-out, so that time-out cannot
    // be what ends the transfer.
    drip.content_length_text = QString::number(qint64(200) << 20);
    drip.chunk_size = 4;
    drip.chunk_delay_seconds = 0.25;
    const auto [dripped, drip_ms] = run(drip);
    EXPECT_TRUE(dripped.finished.isEmpty());
    ASSERT_EQ(dripped.errors.size(), 1);
    EXPECT_TRUE(dripped.errors[0].startsWith(QStringLiteral("Die Übertragung ist zu langsam")))
      << dripped.errors[0].toStdString();
    EXPECT_LT(drip_ms, 3000) << "ended by the rate rule, not by the overall deadline";
    EXPECT_FALSE(QFile::exists(target()));

    // A slow but steady line (some 100 KB/s) is well above the rate and finishes.
    Route steady;
    steady.chunk_size = 2048;
    steady.chunk_delay_seconds = 0.02;
    const auto [done, done_ms] = run(steady);
    EXPECT_EQ(done.finished, QStringList{ target() }) << done.errors.join('\n').toStdString();
    EXPECT_GT(done_ms, 150) << "the line was slow enough to meet the rule";
}

TEST(UpdateDurationText, SaysMinutesForLongDurations)
{
    // The cases pin where the unit changes: 1500 ms is no whole number of seconds and stays in
    // milliseconds, 60000 ms is still given in seconds, and 129155 ms, about 2.15 minutes, becomes
    // 2 minutes.
    const std::pair<std::chrono::milliseconds, const char *> cases[] = {
        { 500ms, "500 Millisekunden" }, { 1500ms, "1500 Millisekunden" },
        { 5000ms, "5 Sekunden" },       { 60000ms, "60 Sekunden" },
        { 129155ms, "2 Minuten" },      { 3600000ms, "60 Minuten" },
    };
    for (const auto &[duration, text] : cases)
        EXPECT_EQ(duration_text(duration), QString::fromUtf8(text)) << duration.count();
}

TEST_F(DownloadUpdateThreadTest, CancelStopsPromptlyAndNothingIsEmittedAfterwards)
{
    Route stalled;
    // After one block the server goes silent, so the thread has no more data to read when it is
    // cancelled.
    stalled.stall_after_bytes = 8192;
    publish(installer, stalled);

    DownloadUpdateThread thread(installer_url(server.base_url()));
    configure(thread, 15000ms);
    DownloadOutcome outcome;
    QObject receiver;
    test::record(thread, receiver, outcome);
    thread.start();
    // qWaitFor processes events while it waits, which lets queued progress signals arrive. Waiting
    // for the first one makes sure that cancel() meets a transfer already under way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcome.progress.isEmpty(); }, 10000));

    thread.cancel();
    // Far sooner than the 15-second time-out would end it.
    EXPECT_TRUE(thread.wait(3000));
    // Signals still queued for this thread are delivered first; otherwise the checks below could
    // pass only because a late signal had not arrived yet.
    test::deliver_queued_signals();
    EXPECT_EQ(outcome.progress, QList<int>{ 40 });
    EXPECT_TRUE(outcome.finished.isEmpty());
    EXPECT_TRUE(outcome.errors.isEmpty());
}

TEST(UpdateDigestTest, ParsesTheFormOfSha256sum)
{
    const QByteArray hex(64, 'a');
    EXPECT_EQ(parse_sha256_digest(hex), hex);
    // Leading spaces, a tab as separator, a name with spaces and a CRLF ending are all accepted,
    // and upper-case digits come back in lower case.
    EXPECT_EQ(parse_sha256_digest("  " + QByteArray(64, 'B') + "\tname with spaces.exe\r\n"),
              QByteArray(64, 'b'));
    // An empty result means invalid. Of 65 digits the first 64 are not simply taken, and a single
    // character outside the hex range spoils the whole digest.
    EXPECT_TRUE(parse_sha256_digest(QByteArray(65, 'a')).isEmpty());
    EXPECT_TRUE(parse_sha256_digest(QByteArray(63, 'a') + "g").isEmpty());
    EXPECT_TRUE(parse_sha256_digest("").isEmpty());
}

} // namespace
} // namespace orvane
