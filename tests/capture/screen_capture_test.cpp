// The capture sequence: windows out of the way, countdown, portal with its fall-back, the
// X11 modes, and what comes back.
#include "capture/countdown.h"
#include "capture/region_overlay.h"
#include "capture/screen_capture.h"
#include "capture_support.h"
#include "fake_portal.h"
#include "spawned_service.h"

#include <QDir>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace orvane {
namespace {

using Status = CaptureOutcome::Status;

// The callbacks below hold a reference to this, so each test declares it before the ScreenCapture
// and it outlives the capture.
struct Recorder
{
    int grabs = 0;
    int hides = 0;
    int restores = 0;
};

// Options that reach neither a bus nor an X server: the grab, the active window and the window
// list are all replaced by lambdas. A test changes single fields before it builds its capture from
// them.
ScreenCapture::Options x11_options(Recorder &r, const QSize &size = QSize(640, 480))
{
    ScreenCapture::Options o;
    o.use_portal = false;
    o.use_x11 = true;
    o.settle_ms = 0;
    o.grab = [&r, size] {
        ++r.grabs;
        return test::position_shot(size);
    };
    // Lies inside the default 640 x 480 shot; Window mode has to cut out exactly this rectangle.
    o.active_window = [] { return std::optional<QRect>(QRect(40, 30, 200, 100)); };
    // With no windows listed, a region can only come from dragging.
    o.windows = [] { return std::vector<QRect>{}; };
    return o;
}

// Runs one capture to its end and returns the outcome, checking that `finished` comes exactly
// once. The spy is connected before start(), so that no signal can be missed. `meanwhile` plays
// the user: it runs once start() has returned and acts on the countdown or the overlay.
CaptureOutcome run(ScreenCapture &capture,
                   CaptureMode mode,
                   int delay = 0,
                   const std::function<void()> &meanwhile = {})
{
    QSignalSpy spy(&capture, &ScreenCapture::finished);
    EXPECT_TRUE(capture.start(mode, delay));
    // This also requires that start() returns with the capture still in progress: had it finished
    // already, a second start could be accepted.
    EXPECT_FALSE(capture.start(mode, delay)); // one at a time
    if (meanwhile)
        meanwhile();
    // `meanwhile` may have ended the capture already, as key and mouse events from QTest are
    // delivered at once; wait() would then sit out its time for a second signal. The limit grows
    // with the countdown: a delay of 5 gives 10000 ms.
    if (spy.isEmpty()) {
        EXPECT_TRUE(spy.wait(delay * 1000 + 5000));
    }
    EXPECT_EQ(spy.count(), 1);
    // Without a signal a default outcome is returned, because first() on an empty spy is not
    // allowed.
    return spy.isEmpty() ? CaptureOutcome{} : spy.first().first().value<CaptureOutcome>();
}

// Counts how often the program's windows are hidden and brought back. Tests that don't check this
// leave the hooks unset, so a capture has to work without them too.
void hook(ScreenCapture &capture, Recorder &r)
{
    capture.hide_windows = [&r] {
        ++r.hides;
        return true;
    };
    capture.restore_windows = [&r] { ++r.restores; };
}

TEST(ScreenCaptureTest, ScreenAndWindowComeAsDevicePixels)
{
    Recorder r;
    ScreenCapture capture(x11_options(r));
    hook(capture, r);
    CaptureOutcome o = run(capture, CaptureMode::Screen);
    EXPECT_EQ(o.status, Status::Taken);
    EXPECT_TRUE(test::shows_rect(o.image, QRect(0, 0, 640, 480)));
    o = run(capture, CaptureMode::Window);
    EXPECT_EQ(o.status, Status::Taken);
    EXPECT_TRUE(test::shows_rect(o.image, QRect(40, 30, 200, 100)));
    // Both runs used the same capture object, so it has to be ready for another start after
    // finishing, with one hide and one restore per run.
    EXPECT_EQ(r.hides, 2);
    EXPECT_EQ(r.restores, 2);
}

TEST(ScreenCaptureTest, WithoutActiveWindowSaysWhatToDo)
{
    Recorder r;
    ScreenCapture::Options options = x11_options(r);
    options.active_window = [] { return std::optional<QRect>(); };
    ScreenCapture capture(options);
    const CaptureOutcome o = run(capture, CaptureMode::Window);
    EXPECT_EQ(o.status, Status::Failed);
    // Only the telling part of the message is compared; the words around it may change.
    EXPECT_TRUE(o.error.contains(QStringLiteral("kein aktives Fenster"))) << qPrintable(o.error);
}

TEST(ScreenCaptureTest, RegionIsPickedOnTheFrozenShot)
{
    Recorder r;
    ScreenCapture capture(x11_options(r));
    hook(capture, r);
    const CaptureOutcome o = run(capture, CaptureMode::Region, 0, [&] {
        // The overlay appears only after the shot, so the pointer may still be null here. A failed
        // ASSERT leaves just this lambda; run() then goes on to wait for the outcome.
        ASSERT_TRUE(
          QTest::qWaitFor([&] { return capture.overlay() && capture.overlay()->isVisible(); }));
        // The windows stay hidden while the user picks.
        EXPECT_EQ(r.restores, 0);
        RegionOverlay *overlay = capture.overlay();
        // The drag goes from bottom left to top right, so the corners have to be put in order: x
        // from 120 to 260 and y from 130 to 240 give QRect(120, 130, 140, 110).
        QTest::mousePress(overlay, Qt::LeftButton, {}, QPoint(120, 240));
        QTest::mouseMove(overlay, QPoint(200, 200));
        QTest::mouseMove(overlay, QPoint(260, 130));
        QTest::mouseRelease(overlay, Qt::LeftButton, {}, QPoint(260, 130));
        // Releasing the button does not end the pick; the dragged region stays open until Enter
        // confirms it.
        QTest::keyClick(overlay, Qt::Key_Enter);
    });
    EXPECT_EQ(o.status, Status::Taken);
    EXPECT_TRUE(test::shows_rect(o.image, QRect(120, 130, 140, 110)));
    EXPECT_EQ(r.restores, 1);

    // Escape with nothing dragged yet. A cancelled pick has to restore the windows as well, which
    // brings the count to 2.
    const CaptureOutcome esc = run(capture, CaptureMode::Region, 0, [&] {
        ASSERT_TRUE(
          QTest::qWaitFor([&] { return capture.overlay() && capture.overlay()->isVisible(); }));
        QTest::keyClick(capture.overlay(), Qt::Key_Escape);
    });
    EXPECT_EQ(esc.status, Status::Cancelled);
    EXPECT_EQ(r.restores, 2);
}

TEST(ScreenCaptureTest, EscDuringCountdownCancelsBeforeAnyShot)
{
    Recorder r;
    ScreenCapture capture(x11_options(r));
    hook(capture, r);
    const CaptureOutcome o = run(capture, CaptureMode::Screen, 5, [&] {
        // With a delay the countdown has to exist as soon as start() returns; the button click
        // further down relies on this without waiting.
        ASSERT_TRUE(capture.countdown());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(capture.countdown()));
        // Read right after the window is exposed, before the first second has run down.
        EXPECT_EQ(capture.countdown()->remaining(), 5);
        QTest::keyClick(capture.countdown(), Qt::Key_Escape);
    });
    EXPECT_EQ(o.status, Status::Cancelled);
    EXPECT_EQ(r.grabs, 0);
    // The windows come back even though no shot was taken.
    EXPECT_EQ(r.restores, 1);
    // The widget is still used after the capture has ended, so it has to be hidden then and not
    // deleted.
    EXPECT_TRUE(capture.countdown()->isHidden());

    // Its button does the same.
    const CaptureOutcome clicked = run(capture, CaptureMode::Screen, 3, [&] {
        QTest::mouseClick(capture.countdown()->cancel_button(), Qt::LeftButton);
    });
    EXPECT_EQ(clicked.status, Status::Cancelled);
    EXPECT_EQ(r.grabs, 0);
}

TEST(ScreenCaptureTest, CountdownRunsOutThenShoots)
{
    Recorder r;
    ScreenCapture capture(x11_options(r));
    const CaptureOutcome o = run(capture, CaptureMode::Screen, 1, [&] {
        EXPECT_EQ(r.grabs, 0);
        EXPECT_TRUE(capture.countdown()->isVisible());
    });
    EXPECT_EQ(o.status, Status::Taken);
    EXPECT_EQ(r.grabs, 1);
    EXPECT_TRUE(capture.countdown()->isHidden());
}

TEST(ScreenCaptureTest, WithoutPortalFallsBackToX11OrSaysWhy)
{
    if (!test::have_program(QStringLiteral("dbus-daemon")))
        GTEST_SKIP() << "dbus-daemon is not installed";
    test::PrivateBus bus; // no portal on it
    ASSERT_FALSE(bus.address().isEmpty()) << qPrintable(bus.error());
    // Qt keeps connections by name for the whole process, so the name must be unique among those
    // open, and it is given back at the end of the test.
    const QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), "fallback");
    {
        // X11 is allowed here, so the missing portal leads to exactly one grab and no error.
        Recorder r;
        ScreenCapture::Options options = x11_options(r);
        options.use_portal = true;
        options.bus = connection;
        ScreenCapture capture(options);
        const CaptureOutcome o = run(capture, CaptureMode::Screen);
        EXPECT_EQ(o.status, Status::Taken);
        EXPECT_EQ(r.grabs, 1);
    }
    {
        Recorder r;
        ScreenCapture::Options options = x11_options(r);
        options.use_portal = true;
        // Now neither way is left: the capture has to fail without calling grab, although one is
        // set.
        options.use_x11 = false;
        options.bus = connection;
        ScreenCapture capture(options);
        const CaptureOutcome o = run(capture, CaptureMode::Region);
        EXPECT_EQ(o.status, Status::Failed);
        EXPECT_EQ(r.grabs, 0);
        // Only the opening sentence is fixed; the reason may follow it.
        EXPECT_TRUE(o.error.startsWith(QStringLiteral("Es konnte kein Bildschirmfoto aufgenommen "
                                                      "werden.")))
          << qPrintable(o.error);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("fallback"));
}

TEST(ScreenCaptureTest, WholeScreenFromThePortalForARegionAsksForCropping)
{
    if (!test::have_program(QStringLiteral("dbus-daemon")))
        GTEST_SKIP() << "dbus-daemon is not installed";
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << qPrintable(bus.error());
    // The capture and the fake portal talk over two connections but share this thread. The
    // portal's slots run only while run() spins the event loop, so a blocking call to the portal
    // would wait for an answer that cannot come.
    QDBusConnection client = QDBusConnection::connectToBus(bus.address(), "crop-client");
    QDBusConnection served = QDBusConnection::connectToBus(bus.address(), "crop-portal");
    test::FakePortal portal(served);
    ASSERT_TRUE(served.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    ASSERT_TRUE(served.registerObject(
      QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots));
    QTemporaryDir dir;
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QString whole = dir.filePath(QStringLiteral("ganz.png"));
    // Exactly the screen's size in device pixels, which is what marks an answer as the whole
    // screen. The 120 x 80 picture below stands for one the portal has already cropped.
    ASSERT_TRUE(test::position_image(screen->size() * screen->devicePixelRatio()).save(whole));
    const QString part = dir.filePath(QStringLiteral("teil.png"));
    ASSERT_TRUE(test::position_image(QSize(120, 80)).save(part));

    Recorder r;
    ScreenCapture::Options options = x11_options(r);
    options.use_portal = true;
    options.bus = client;
    ScreenCapture capture(options);
    hook(capture, r);
    // Cropping is asked for only when both hold: the mode wants less than the screen, and the
    // picture is as large as the screen. Whole for Screen is what was wanted, and the small
    // picture for Region is already the part.
    struct Case
    {
        CaptureMode mode;
        QString file;
        bool needs_crop;
    };
    for (const Case &c : { Case{ CaptureMode::Region, whole, true },
                           Case{ CaptureMode::Window, whole, true },
                           Case{ CaptureMode::Screen, whole, false },
                           Case{ CaptureMode::Region, part, false } }) {
        portal.uri = QUrl::fromLocalFile(c.file).toString();
        const CaptureOutcome o = run(capture, c.mode);
        EXPECT_EQ(o.status, Status::Taken) << qPrintable(o.error);
        EXPECT_EQ(o.needs_crop, c.needs_crop) << capture_mode_name(c.mode).toStdString();
    }
    EXPECT_EQ(r.grabs, 0);    // the portal answered every time
    EXPECT_EQ(r.restores, 4); // once per shot, though asked on the answer and at the end
    served.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("crop-client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("crop-portal"));
}

} // namespace
} // namespace orvane
