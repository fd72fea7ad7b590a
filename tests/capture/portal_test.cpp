// The portal client against a fake portal on a private session bus.
#include "capture/portal_screenshot.h"
#include "capture_support.h"
#include "fake_portal.h"
#include "spawned_service.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using Answer = test::FakePortal::Answer;
using Kind = PortalResult::Kind;

// The tests share one bus daemon, but each gets its own connections, fake portal and folder. A
// test calls serve() to put an object on the bus, sets the answer on portal_ and calls run(),
// which returns the result and leaves the order of signals in events_.
class PortalTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { bus_ = std::make_unique<test::PrivateBus>(); }
    static void TearDownTestSuite() { bus_.reset(); }

    void SetUp() override
    {
        // The suite's setup has already tried to start the bus by now. This check comes first so
        // that a missing program skips the test instead of failing it.
        if (!test::have_program(QStringLiteral("dbus-daemon")))
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_FALSE(bus_->address().isEmpty()) << qPrintable(bus_->error());
        // Connection names are process-wide in QtDBus. Counting them up gives the first test
        // client1 and portal1, the second client2 and portal2, so no test picks up a connection of
        // an earlier one.
        static int serial = 0;
        ++serial;
        client_name_ = QStringLiteral("client%1").arg(serial);
        portal_name_ = QStringLiteral("portal%1").arg(serial);
        client_ = std::make_unique<QDBusConnection>(
          QDBusConnection::connectToBus(bus_->address(), client_name_));
        // A second connection gives the portal a unique bus name of its own, so requests and
        // answers really cross the bus between two peers.
        portal_bus_ = std::make_unique<QDBusConnection>(
          QDBusConnection::connectToBus(bus_->address(), portal_name_));
        ASSERT_TRUE(client_->isConnected());
        ASSERT_TRUE(portal_bus_->isConnected());
        portal_ = std::make_unique<test::FakePortal>(*portal_bus_);
        ASSERT_TRUE(dir_.isValid());
    }

    void TearDown() override
    {
        // TearDown() also runs after a skipped SetUp(), when there is no connection yet.
        if (portal_bus_) {
            portal_bus_->unregisterObject(PortalScreenshot::PATH);
            // The bus outlives the test, so the name is given back:
            // NoPortalOrNoScreenshotInterfaceIsUnavailable needs it to have no owner.
            portal_bus_->unregisterService(PortalScreenshot::SERVICE);
        }
        portal_.reset();
        // A connection closes only when its last QDBusConnection object is gone, so the members
        // are released before the names are dropped.
        client_.reset();
        portal_bus_.reset();
        QDBusConnection::disconnectFromBus(client_name_);
        QDBusConnection::disconnectFromBus(portal_name_);
    }

    // Call it once per test, since a second object on an occupied path is refused. A failing
    // ASSERT leaves only this function, not the test that called it.
    void serve(QObject *object)
    {
        ASSERT_TRUE(portal_bus_->registerService(PortalScreenshot::SERVICE));
        ASSERT_TRUE(portal_bus_->registerObject(
          PortalScreenshot::PATH, object, QDBusConnection::ExportAllSlots));
    }

    // Writes the bytes as they are, so a test can give a file contents that do not fit its suffix.
    // Returns the encoded file URI, as a portal would send it.
    QString write_file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }

    QString write_png(const QString &name, const QSize &size = QSize(40, 30))
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(test::position_image(size).save(path, "PNG"));
        return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    }

    // Makes one request with a fresh client and waits for its end. The wait is 5 s longer than the
    // client's timeout, so a request without an answer ends by the client's own decision. Exactly
    // one finished signal must come, and the client must be idle after it.
    PortalResult run(bool interactive, int timeout_ms = 5000)
    {
        PortalScreenshot client(*client_);
        events_.clear();
        // Both signals write to one list because the tests check their order, which two separate
        // spies would not show.
        QObject::connect(&client, &PortalScreenshot::answered, [this] { events_ << "answered"; });
        QObject::connect(&client, &PortalScreenshot::finished, [this] { events_ << "finished"; });
        QSignalSpy spy(&client, &PortalScreenshot::finished);
        client.request(interactive, timeout_ms);
        EXPECT_TRUE(spy.wait(timeout_ms + 5000));
        EXPECT_EQ(spy.count(), 1);
        EXPECT_FALSE(client.busy());
        return spy.isEmpty() ? PortalResult{} : spy.first().first().value<PortalResult>();
    }

    static std::unique_ptr<test::PrivateBus> bus_;
    QStringList events_; // the client's signals of the last run, in order
    QString client_name_, portal_name_;
    std::unique_ptr<QDBusConnection> client_, portal_bus_;
    std::unique_ptr<test::FakePortal> portal_;
    QTemporaryDir dir_;
};

std::unique_ptr<test::PrivateBus> PortalTest::bus_;

// The delays are set against the client's timeout: 300 ms against 5000 still counts, 1500 against
// 300 does not. The answer due after 1500 ms comes when the "never" case has also given up, about
// 600 ms in, and so falls into the wait at the end.
TEST_F(PortalTest, AnswersAreTakenCancelledOrUnavailable)
{
    struct Case
    {
        const char *name;
        Answer answer;
        int delay_ms;
        int timeout_ms;
        Kind expected;
    };
    const Case cases[] = {
        { "success", Answer::Success, 0, 5000, Kind::Taken },
        { "late but in time", Answer::Success, 300, 5000, Kind::Taken },
        { "answer on a path the portal chose", Answer::OtherHandle, 200, 5000, Kind::Taken },
        { "cancel", Answer::Cancel, 0, 5000, Kind::Cancelled },
        { "error", Answer::Error, 0, 5000, Kind::Unavailable },
        { "too late", Answer::Success, 1500, 300, Kind::Unavailable },
        { "never", Answer::Never, 0, 300, Kind::Unavailable },
    };
    serve(portal_.get());
    portal_->uri = write_png(QStringLiteral("shot.png"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal_->answer = c.answer;
        portal_->delay_ms = c.delay_ms;
        const PortalResult result = run(false, c.timeout_ms);
        EXPECT_EQ(result.kind, c.expected) << qPrintable(result.error);
        if (c.expected == Kind::Taken) {
            EXPECT_TRUE(test::shows_rect(result.image, QRect(0, 0, 40, 30)));
            // The window may come back while the file is read.
            EXPECT_EQ(events_, QStringList({ "answered", "finished" }));
        } else {
            // Without a picture there is no "answered", not even for a cancel, which did get a
            // reply.
            EXPECT_EQ(events_, QStringList({ "finished" }));
        }
        if (c.expected == Kind::Unavailable) {
            EXPECT_FALSE(result.error.isEmpty());
        }
    }
    // A late answer of a request given up on must not reach the next one.
    QTest::qWait(1500);
}

TEST_F(PortalTest, SendsTokenOfItsOwnRequestPathAndInteractiveOnlyForPicking)
{
    serve(portal_.get());
    portal_->uri = write_png(QStringLiteral("shot.png"));
    run(false);
    run(true);
    // Checked before indexing; it also shows that each run sent exactly one request.
    ASSERT_EQ(portal_->received.size(), 2);
    EXPECT_FALSE(portal_->received[0].value(QStringLiteral("interactive")).toBool());
    EXPECT_TRUE(portal_->received[1].value(QStringLiteral("interactive")).toBool());
    const QString token = portal_->received[0].value(QStringLiteral("handle_token")).toString();
    EXPECT_FALSE(token.isEmpty());
    EXPECT_NE(token, portal_->received[1].value(QStringLiteral("handle_token")).toString());
    // The path is worked out from the client's unique bus name and the token, and must equal the
    // one the fake recorded. Tokens differ between requests, so two requests of one connection do
    // not share a path.
    EXPECT_EQ(PortalScreenshot::request_path(client_->baseService(), token),
              portal_->expected_paths[0]);
}

// Here the portal reports success each time and only the file behind the URI varies. A picture
// that cannot be used is therefore Failed, not Unavailable, which is kept for a portal that gives
// no usable answer.
TEST_F(PortalTest, FileNamesArriveDecodedAndOnlyJpegOrPngIsLoaded)
{
    struct Case
    {
        const char *name;
        QString uri;
        Kind expected;
    };
    serve(portal_.get());
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    const QByteArray gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01"
      "\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      43);
    const QByteArray mng = QByteArray("\x8aMNG\r\n\x1a\n", 8) + QByteArray(64, '\0');
    // Filling this table also writes the files, so they exist before the first run. The missing
    // file is the one that is only named.
    const Case cases[] = {
        { "spaces, umlauts and #",
          write_png(QStringLiteral("Bildschirmfoto Größe #2 100%.png")),
          Kind::Taken },
        { "missing file",
          QUrl::fromLocalFile(dir_.filePath(QStringLiteral("weg.png"))).toString(),
          Kind::Failed },
        { "GIF named .png", write_file(QStringLiteral("gif.png"), gif), Kind::Failed },
        { "MNG named .png", write_file(QStringLiteral("mng.png"), mng), Kind::Failed },
        { "not a file URI", QStringLiteral("https://example.org/shot.png"), Kind::Failed },
        { "no URI", QString(), Kind::Failed },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        portal_->uri = c.uri;
        const PortalResult result = run(true);
        EXPECT_EQ(result.kind, c.expected) << qPrintable(result.error);
        // The portal answered every time; the file is read after that.
        EXPECT_EQ(events_, QStringList({ "answered", "finished" }));
        if (c.expected == Kind::Taken) {
            EXPECT_TRUE(test::shows_rect(result.image, QRect(0, 0, 40, 30)));
        } else {
            EXPECT_FALSE(result.error.isEmpty());
        }
    }
}

TEST_F(PortalTest, NoPortalOrNoScreenshotInterfaceIsUnavailable)
{
    // Nobody owns the portal's name, and the bus cannot start one.
    const QDBusReply<QStringList> activatable = client_->interface()->activatableServiceNames();
    ASSERT_TRUE(activatable.isValid());
    // A precondition: if the bus could start a portal, the result would depend on what is
    // installed on the machine.
    ASSERT_FALSE(activatable.value().contains(PortalScreenshot::SERVICE));
    PortalResult result = run(false, 2000);
    EXPECT_EQ(result.kind, Kind::Unavailable);
    EXPECT_TRUE(result.error.contains(QStringLiteral("keinen Bildschirmfoto-Dienst")))
      << qPrintable(result.error);

    // Now the name has an owner, but its object lacks the interface, and the error text must tell
    // this from the case above. The object dies before TearDown() runs; QtDBus drops destroyed
    // objects by itself.
    test::NotAPortal other;
    serve(&other);
    result = run(false, 2000);
    EXPECT_EQ(result.kind, Kind::Unavailable);
    EXPECT_TRUE(result.error.contains(QStringLiteral("Screenshot-Schnittstelle")))
      << qPrintable(result.error);
}

// run() does not fit here, since the test has to act between the request and its result. The
// foreign answer has the right path, code 0 and a loadable picture, so only its sender can be the
// reason to ignore it.
TEST_F(PortalTest, AnswerFromAnotherSenderIsIgnored)
{
    serve(portal_.get());
    // The real portal stays silent, so any Taken result could only come from the stranger.
    portal_->answer = Answer::Never;
    const QString uri = write_png(QStringLiteral("fremd.png"));
    QDBusConnection stranger = QDBusConnection::connectToBus(bus_->address(), "stranger");
    PortalScreenshot client(*client_);
    QSignalSpy spy(&client, &PortalScreenshot::finished);
    client.request(false, 1000);
    // The path is known only once the request has arrived. The wait also runs the event loop that
    // delivers it to the fake portal.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal_->expected_paths.isEmpty(); }, 3000));
    test::FakePortal::send_response(stranger, portal_->expected_paths.first(), 0, uri);
    ASSERT_TRUE(spy.wait(5000));
    // Unavailable is the client's timeout after 1000 ms; an accepted foreign answer would have
    // given Taken.
    EXPECT_EQ(spy.first().first().value<PortalResult>().kind, Kind::Unavailable);
    QDBusConnection::disconnectFromBus(QStringLiteral("stranger"));
}

} // namespace
} // namespace orvane
