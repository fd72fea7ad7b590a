// Screen capture through the desktop's real portal frontend (xdg-desktop-portal) on a private
// bus, with a fake desktop backend behind it: what the frontend forwards, what it answers,
// and the permission it keeps for shots taken without asking the user to pick.
#include "capture/screen_capture.h"
#include "capture_support.h"
#include "fake_portal_backend.h"
#include "spawned_service.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>

namespace orvane {
namespace {

using Status = CaptureOutcome::Status;

const QString FRONTEND = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PERMISSION_STORE = QStringLiteral("org.freedesktop.impl.portal.PermissionStore");

// Where Debian and other distributions put the frontend and its permission store.
QString libexec_program(const QString &name)
{
    // The first executable match wins. An empty result means that no folder has the program, and
    // SetUp() skips the test on it.
    for (const char *dir : { "/usr/libexec", "/usr/lib/xdg-desktop-portal", "/usr/lib" }) {
        const QString path = QDir(QString::fromLatin1(dir)).filePath(name);
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

// A desktop of its own: private bus, fake backend, the permission store and the frontend,
// all with temporary data, configuration and runtime folders.
class PortalDesktop
{
public:
    // The steps build on each other: bus, folders, portal description, backend, client connection,
    // then the two services. A failing step leaves its reason in m_error and ends the sequence, so
    // a caller must look at error() before using the desktop.
    PortalDesktop()
    {
        if (m_bus.address().isEmpty()) {
            m_error = QStringLiteral("no private bus: ") + m_bus.error();
            return;
        }
        const QDir home(m_home.path());
        for (const char *dir : { "data", "config", "runtime", "portals" })
            home.mkpath(QString::fromLatin1(dir));
        // The XDG base directory rules ask for a runtime folder that only its owner can enter.
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ExeOwner);
        // This description tells the frontend which bus name serves which interfaces. Its UseIn
        // value must equal XDG_CURRENT_DESKTOP in the environment below, and its file name without
        // the suffix is what portals.conf refers to.
        QFile portal(home.filePath(QStringLiteral("portals/orvanetest.portal")));
        portal.open(QIODevice::WriteOnly);
        portal.write("[portal]\n"
                     "DBusName=" +
                     test::FakePortalBackend::SERVICE.toLatin1() +
                     "\n"
                     "Interfaces=org.freedesktop.impl.portal.Screenshot;"
                     "org.freedesktop.impl.portal.Access;\n"
                     "UseIn=orvanetest\n");
        // Closing writes the buffered text out, so the file is complete before the frontend is
        // started to read it.
        portal.close();
        // Newer frontends choose their backend by a portals.conf; 1.16 reads UseIn.
        home.mkpath(QStringLiteral("config/xdg-desktop-portal"));
        QFile choice(home.filePath(QStringLiteral("config/xdg-desktop-portal/portals.conf")));
        choice.open(QIODevice::WriteOnly);
        choice.write("[preferred]\ndefault=orvanetest\n");
        choice.close();

        // The backend is there before the frontend starts: it reads the backend's version once.
        m_backend_bus = QDBusConnection::connectToBus(m_bus.address(), backend_name());
        if (!m_backend_bus.registerService(test::FakePortalBackend::SERVICE) ||
            !m_backend_bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                          &backend,
                                          QDBusConnection::ExportAdaptors)) {
            m_error = QStringLiteral("the backend could not be served");
            return;
        }
        // start() polls for the bus names through this connection, so it has to be open before the
        // first service is launched.
        client = QDBusConnection::connectToBus(m_bus.address(), client_name());

        const QStringList environment{
            QStringLiteral("DBUS_SESSION_BUS_ADDRESS=") + m_bus.address(),
            // Nothing of this machine's system bus either.
            QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS=unix:path=") +
              home.filePath(QStringLiteral("no-system-bus")),
            QStringLiteral("XDG_DESKTOP_PORTAL_DIR=") + home.filePath(QStringLiteral("portals")),
            QStringLiteral("XDG_CURRENT_DESKTOP=orvanetest"),
            QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")),
            QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
            QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath(QStringLiteral("runtime")),
            QStringLiteral("GIO_USE_VFS=local"),
        };
        // The bus starts nothing by itself, so the permission store is started here.
        if (!start(m_store, QStringLiteral("xdg-permission-store"), PERMISSION_STORE, environment))
            return;
        // The result needs no check as nothing follows: a failure is already in m_error.
        start(m_frontend, QStringLiteral("xdg-desktop-portal"), FRONTEND, environment);
    }

    // The frontend stops first because it talks to the other two. The named connections are
    // dropped last, so that the next desktop in this process gets fresh ones under the same names.
    ~PortalDesktop()
    {
        m_frontend.stop();
        m_store.stop();
        m_backend_bus.unregisterService(test::FakePortalBackend::SERVICE);
        QDBusConnection::disconnectFromBus(backend_name());
        QDBusConnection::disconnectFromBus(client_name());
    }

    // Empty when the whole desktop runs.
    QString error() const { return m_error; }

    // The file the permission store keeps the screenshot permission in.
    QString permission_file() const
    {
        // This lies below the XDG_DATA_HOME given to the store. With a new temporary folder for
        // each PortalDesktop, no answer carries over from one desktop to the next.
        return QDir(m_home.path()).filePath(QStringLiteral("data/flatpak/db/screenshot"));
    }

    // It lives in the test's own thread, so its slots run only while that thread processes events,
    // as in the waits of start() and capture(). Tests set its answers directly between captures.
    test::FakePortalBackend backend;
    QDBusConnection client{ QString() };

private:
    // QtDBus keeps connection names for the whole process, and connectToBus() with a name in use
    // returns the existing connection. Two PortalDesktop objects must therefore not live at the
    // same time.
    static QString backend_name() { return QStringLiteral("frontend-test-backend"); }
    static QString client_name() { return QStringLiteral("frontend-test-client"); }

    // Launches a service and returns once its name is on the bus, which is the sign that it can be
    // called. On failure m_error names the program and the reason.
    bool start(test::SpawnedService &service,
               const QString &program,
               const QString &name,
               const QStringList &environment)
    {
        if (!service.launch(libexec_program(program), {}, environment)) {
            m_error = program + QStringLiteral(": ") + service.error();
            return false;
        }
        // The wait must keep processing events: the fake backend lives in this thread and could
        // not answer a starting frontend if the thread were blocked.
        if (!QTest::qWaitFor([&] { return client.interface()->isServiceRegistered(name); },
                             10000)) {
            m_error = program + QStringLiteral(" did not come onto the bus");
            return false;
        }
        return true;
    }

    // Members are destroyed in reverse order, so the folders and the bus outlast the service
    // objects that use them.
    QTemporaryDir m_home;
    test::PrivateBus m_bus;
    QDBusConnection m_backend_bus{ QString() };
    test::SpawnedService m_store, m_frontend;
    QString m_error;
};

// Each test starts its own desktop. The portal's picture is 64x48 and the direct grab 32x24, so
// the size of a result shows which way it came.
class PortalFrontendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (libexec_program(QStringLiteral("xdg-desktop-portal")).isEmpty() ||
            libexec_program(QStringLiteral("xdg-permission-store")).isEmpty())
            GTEST_SKIP() << "xdg-desktop-portal is not installed (no xdg-desktop-portal or "
                            "xdg-permission-store in /usr/libexec): the frontend is not tested";
        if (!test::have_program(QStringLiteral("dbus-daemon")))
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(files_.isValid());
        // The spaces and the # make the URI matter: unencoded, the # would begin a fragment and
        // cut the path short.
        shot_ = files_.filePath(QStringLiteral("Bildschirmfoto 1 #2.png"));
        ASSERT_TRUE(test::position_image(QSize(64, 48)).save(shot_, "PNG"));
    }

    // A function returning a value cannot use ASSERT, so a desktop that failed to start is
    // returned all the same. Callers repeat the check with ASSERT before they capture.
    std::unique_ptr<PortalDesktop> start_desktop()
    {
        auto desktop = std::make_unique<PortalDesktop>();
        EXPECT_TRUE(desktop->error().isEmpty()) << qPrintable(desktop->error());
        desktop->backend.uri = QUrl::fromLocalFile(shot_).toString(QUrl::FullyEncoded);
        return desktop;
    }

    // One capture through the portal; `grabs` counts the reads of the screen itself.
    CaptureOutcome capture(PortalDesktop &desktop, CaptureMode mode, bool use_x11 = false)
    {
        ScreenCapture::Options options;
        options.use_portal = true;
        options.use_x11 = use_x11;
        options.bus = desktop.client;
        // This is shorter than the 15 s wait below, so an unanswered request ends by the capture's
        // own timeout and still delivers an outcome.
        options.portal_timeout_ms = 10000;
        options.settle_ms = 0;
        options.grab = [this] {
            ++grabs_;
            return test::position_shot(QSize(32, 24));
        };
        ScreenCapture capture(options);
        QSignalSpy spy(&capture, &ScreenCapture::finished);
        EXPECT_TRUE(capture.start(mode, 0));
        EXPECT_TRUE(spy.wait(15000));
        // Without a signal there is no first entry to read. A default outcome is returned then,
        // and the failed wait above has already been recorded.
        return spy.isEmpty() ? CaptureOutcome{} : spy.first().first().value<CaptureOutcome>();
    }

    QTemporaryDir files_;
    QString shot_;
    int grabs_ = 0;
};

// The access answer stays at its default 0, so the Screen shot is let through. Images of 64x48 and
// no grabs together show that each picture came from the portal's file.
TEST_F(PortalFrontendTest, EachModeIsTakenWithInteractiveOnlyForPicking)
{
    const auto desktop = start_desktop();
    ASSERT_TRUE(desktop->error().isEmpty());
    const CaptureMode modes[] = { CaptureMode::Screen, CaptureMode::Window, CaptureMode::Region };
    for (const CaptureMode mode : modes) {
        SCOPED_TRACE(capture_mode_name(mode).toStdString());
        const CaptureOutcome o = capture(*desktop, mode);
        EXPECT_EQ(o.status, Status::Taken) << qPrintable(o.error);
        EXPECT_TRUE(test::shows_rect(o.image, QRect(0, 0, 64, 48)));
    }
    // The loop below indexes both lists by i, so the number of logged shots must match the modes
    // first.
    ASSERT_EQ(desktop->backend.shots.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QVariantMap &options = desktop->backend.shots[i];
        ASSERT_TRUE(options.contains(QStringLiteral("interactive"))) << i;
        EXPECT_EQ(options.value(QStringLiteral("interactive")).toBool(),
                  modes[i] != CaptureMode::Screen)
          << i;
    }
    EXPECT_EQ(grabs_, 0);
}

// The fallback to X11 is switched on in both cases, so only the backend's response decides.
// Response 1 is the user's decision and must not lead to a grab; response 2 leads to exactly one,
// and the outcome is Taken without an error text.
TEST_F(PortalFrontendTest, CancelEndsQuietlyAndAFailureFallsBackToTheScreen)
{
    struct Case
    {
        const char *name;
        CaptureMode mode;
        uint response;
        Status expected;
        int grabs;
    };
    const Case cases[] = {
        { "cancelled in the desktop's picker", CaptureMode::Region, 1, Status::Cancelled, 0 },
        { "the desktop failed", CaptureMode::Screen, 2, Status::Taken, 1 },
    };
    const auto desktop = start_desktop();
    ASSERT_TRUE(desktop->error().isEmpty());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        desktop->backend.response = c.response;
        // The counter belongs to the fixture and would otherwise add up over the cases.
        grabs_ = 0;
        const CaptureOutcome o = capture(*desktop, c.mode, true);
        EXPECT_EQ(o.status, c.expected) << qPrintable(o.error);
        EXPECT_EQ(grabs_, c.grabs);
        EXPECT_TRUE(o.error.isEmpty()) << qPrintable(o.error);
    }
    // Both requests reached the backend, so the fallback came after the portal's answer and not
    // instead of asking it.
    EXPECT_EQ(desktop->backend.shots.size(), 2);
}

// Each case takes two Screen shots and then one Region shot on the same desktop. X11 is left off,
// so a denied shot ends as Failed instead of being replaced by a grab.
TEST_F(PortalFrontendTest, TheAnswerToTheAccessQuestionIsKeptInThePermissionStore)
{
    struct Case
    {
        const char *name;
        uint access_response;
        Status expected;
        int shots; // that reached the backend
    };
    const Case cases[] = {
        { "allowed", 0, Status::Taken, 2 },
        { "denied", 2, Status::Failed, 0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new desktop per case starts with an empty permission store; the answer of the case
        // before would otherwise suppress the question.
        const auto desktop = start_desktop();
        ASSERT_TRUE(desktop->error().isEmpty());
        desktop->backend.access_response = c.access_response;
        for (int round = 0; round < 2; ++round) {
            const CaptureOutcome o = capture(*desktop, CaptureMode::Screen);
            EXPECT_EQ(o.status, c.expected) << round << qPrintable(o.error);
        }
        // Asked once; the second shot follows the stored answer.
        EXPECT_EQ(desktop->backend.access_titles.size(), 1);
        // Allowed, both rounds reach the backend; denied, the frontend stops both before it.
        EXPECT_EQ(desktop->backend.shots.size(), c.shots);
        EXPECT_TRUE(QFileInfo::exists(desktop->permission_file()));
        // Picking is the user's own choice each time: no question, also after a "no".
        const qsizetype shots = desktop->backend.shots.size();
        EXPECT_EQ(capture(*desktop, CaptureMode::Region).status, Status::Taken);
        // The log grows from 2 to 3 in the allowed case and from 0 to 1 in the denied one.
        EXPECT_EQ(desktop->backend.shots.size(), shots + 1);
        EXPECT_EQ(desktop->backend.access_titles.size(), 1);
    }
}

} // namespace
} // namespace orvane
