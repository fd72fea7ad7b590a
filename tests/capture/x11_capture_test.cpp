// Capture on a real X11 server (the Xvfb the suite's main starts): a window of known colours
// comes back pixel for pixel, the active window without its shadow margins, the region
// picker driven by the server's own pointer and keyboard events, and the program's
// `--capture --export`.
#include "capture/region_overlay.h"
#include "capture/screen_capture.h"
#include "capture/x11_windows.h"
#include "spawned_service.h"

#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace orvane::test {
// True in the run at device pixel ratio 2. SetUp compares it with what a fixture wants, so each
// test here runs at one scale and is skipped at the other.
extern bool scale_2;
// Not empty when there is no server to test on; SetUp then skips with this text.
extern QString xvfb_skip_reason;
} // namespace orvane::test

namespace orvane {
namespace {

// Four quarters in four colours and a one-pixel white frame, at a fixed place (no window
// manager runs, so the place is exactly the one asked for).
class Target : public QWidget
{
public:
    Target(const QRect &geometry)
    {
        setWindowFlags(Qt::FramelessWindowHint);
        setGeometry(geometry);
    }
    // The colour paintEvent should leave at one pixel, worked out without drawing. The two have to
    // be changed together. The frame is tested first because it is drawn over the quarters.
    static QColor expected(const QSize &size, int x, int y)
    {
        if (x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1)
            return Qt::white;
        // Halves round down as in paintEvent: at a width of 201, columns 1 to 99 are left, 100 to
        // 199 right, and 0 and 200 belong to the frame.
        const bool right = x >= size.width() / 2, lower = y >= size.height() / 2;
        return lower ? (right ? QColor(250, 200, 0) : QColor(0, 0, 255))
                     : (right ? QColor(0, 255, 0) : QColor(255, 0, 0));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int w = width(), h = height();
        p.fillRect(0, 0, w / 2, h / 2, QColor(255, 0, 0));
        // The right and lower parts take the rest instead of another half, so an odd size leaves
        // no gap: 201 splits into 100 and 101.
        p.fillRect(w / 2, 0, w - w / 2, h / 2, QColor(0, 255, 0));
        p.fillRect(0, h / 2, w / 2, h - h / 2, QColor(0, 0, 255));
        p.fillRect(w / 2, h / 2, w - w / 2, h - h / 2, QColor(250, 200, 0));
        p.setPen(Qt::white);
        // A one-pixel outline covers one pixel more than the size given, hence the - 1; otherwise
        // the right and bottom lines would fall outside the widget.
        p.drawRect(0, 0, w - 1, h - 1);
    }
};

// Counts the pixels of `image` at `origin` that differ from the target's pattern.
int wrong_pixels(const QImage &image, const QPoint &origin, const QSize &size)
{
    // The rectangle must lie inside the image. QColor made from a QRgb is opaque, so alpha plays
    // no part in this comparison.
    int wrong = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (QColor(image.pixel(origin.x() + x, origin.y() + y)) != Target::expected(size, x, y))
                ++wrong;
    return wrong;
}

// Checks that the server is usable before each test and offers the helpers for drawing a target
// and for setting the properties a window manager would set.
class X11CaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!test::xvfb_skip_reason.isEmpty())
            GTEST_SKIP() << qPrintable(test::xvfb_skip_reason);
        // Checked only after the skip above: without a server, another platform plugin is no
        // failure.
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        ASSERT_TRUE(x11_available());
        if (test::scale_2 != wants_scale_2())
            GTEST_SKIP() << "runs in the other scale's run";
    }
    // Overridden by the fixture for the doubled scale.
    virtual bool wants_scale_2() const { return false; }

    // Shows the target and waits until the server has its pixels.
    void show(Target &target)
    {
        target.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
        // An exposed window may not have its contents on the server yet, so the desktop is grabbed
        // until the red quarter shows, 5 px in and so clear of the white frame. Window coordinates
        // are used directly as image pixels, which holds only at ratio 1.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            const QImage shot = grab_desktop().image;
            const QPoint at = target.geometry().topLeft() + QPoint(5, 5);
            return !shot.isNull() && QColor(shot.pixel(at)) == QColor(255, 0, 0);
        }));
    }

    // Replaces a property made of 32-bit values on any window, the root included. The type matters
    // to readers: _NET_ACTIVE_WINDOW is a WINDOW, not a CARDINAL.
    static void set_cardinals(xcb_window_t window,
                              const char *name,
                              std::vector<uint32_t> values,
                              xcb_atom_t type = XCB_ATOM_CARDINAL)
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t *c = x11->connection();
        // The 0 (only_if_exists) creates the atom if no client has used the name yet.
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
          c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        ASSERT_TRUE(atom);
        xcb_change_property(c,
                            XCB_PROP_MODE_REPLACE,
                            window,
                            atom->atom,
                            type,
                            32,
                            uint32_t(values.size()),
                            values.data());
        // The caller owns an xcb reply and releases it with free().
        std::free(atom);
        // xcb buffers requests; without the flush the property might not reach the server before
        // it is read.
        xcb_flush(c);
    }
    static xcb_window_t root()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        return xcb_setup_roots_iterator(xcb_get_setup(x11->connection())).data->root;
    }
};

TEST_F(X11CaptureTest, WindowOfKnownColoursComesBackPixelForPixel)
{
    // The odd size makes the halves unequal (100 and 101 columns, 61 and 62 rows), so swapped
    // halves or a shift by one pixel show up as wrong pixels.
    const QRect place(137, 91, 201, 123);
    Target target(place);
    show(target);
    const DesktopShot shot = grab_desktop();
    ASSERT_EQ(shot.image.size(), QSize(1280, 800));
    EXPECT_EQ(wrong_pixels(shot.image, place.topLeft(), place.size()), 0);
    // Just outside is the root window, not the target.
    EXPECT_NE(QColor(shot.image.pixel(place.left() - 1, place.top())), QColor(Qt::white));
}

TEST_F(X11CaptureTest, DirectReadMatchesQtsGrab)
{
    const QRect place(401, 303, 97, 61);
    Target target(place);
    show(target);
    const QImage direct = grab_desktop().image;
    // Window 0 stands for the whole screen. Both pictures are brought to one format below, so only
    // the colours have to agree.
    const QImage qt = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_EQ(direct.size(), qt.size());
    EXPECT_TRUE(direct.convertToFormat(QImage::Format_RGB32) ==
                qt.convertToFormat(QImage::Format_RGB32));
    // Format_RGB32 means 0xffRRGGBB: a zero padding byte would be read as transparent
    // wherever the shot is drawn scaled (the region picker's magnifier).
    int see_through = 0;
    for (int y = 0; y < direct.height(); ++y) {
        // The raw rows are read because QImage::pixel() reports Format_RGB32 as opaque whatever
        // the padding byte holds. The cast needs an image with 32 bits per pixel.
        const auto *row = reinterpret_cast<const QRgb *>(direct.constScanLine(y));
        for (int x = 0; x < direct.width(); ++x)
            see_through += qAlpha(row[x]) != 255;
    }
    EXPECT_EQ(see_through, 0);
}

// The program's own window is hidden for the shot and comes back while the pixels are on
// their way: the server must have read them before it maps the window again. The stand-in
// has a server-drawn background, so a window mapped too early would be in the shot at once.
TEST_F(X11CaptureTest, OwnWindowIsNeverInTheShot)
{
    const QRect place(200, 150, 300, 200);
    Target target(place);
    show(target);
    // No window manager runs, so the test names the active window itself; Window mode depends on
    // it.
    set_cardinals(root(), "_NET_ACTIVE_WINDOW", { uint32_t(target.winId()) }, XCB_ATOM_WINDOW);
    QWidget own;
    own.setWindowFlags(Qt::FramelessWindowHint);
    // Covers the middle of the target, 220 x 140 at (240, 180). If it were still in the shot, up
    // to 30800 pixels would be wrong.
    own.setGeometry(place.adjusted(40, 30, -40, -30));
    own.setStyleSheet(QStringLiteral("background: magenta"));
    own.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&own));
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const uint32_t magenta = 0xff00ff;
    xcb_change_window_attributes(
      x11->connection(), xcb_window_t(own.winId()), XCB_CW_BACK_PIXEL, &magenta);
    xcb_flush(x11->connection());

    for (const CaptureMode mode : { CaptureMode::Screen, CaptureMode::Window }) {
        SCOPED_TRACE(int(mode));
        ScreenCapture::Options options;
        options.use_portal = false;
        options.settle_ms = 150; // time for the window below to draw what it uncovered
        ScreenCapture capture(options);
        int hidden = 0, restored = 0;
        capture.hide_windows = [&] {
            own.hide();
            // Counts the call and returns true in one step.
            return ++hidden > 0;
        };
        capture.restore_windows = [&] {
            ++restored;
            own.show();
        };
        QSignalSpy spy(&capture, &ScreenCapture::finished);
        capture.start(mode, 0);
        ASSERT_TRUE(spy.wait(5000));
        const CaptureOutcome o = spy.first().first().value<CaptureOutcome>();
        ASSERT_EQ(o.status, CaptureOutcome::Status::Taken) << qPrintable(o.error);
        // The screen shot holds the target at its place on the desktop, while the window shot is
        // cropped to it and starts at its corner.
        const QPoint at = mode == CaptureMode::Screen ? place.topLeft() : QPoint(0, 0);
        EXPECT_EQ(wrong_pixels(o.image, at, place.size()), 0);
        // The counters are new in each pass, so each mode has to hide once and restore once.
        EXPECT_EQ(hidden, 1);
        EXPECT_EQ(restored, 1);
        EXPECT_TRUE(own.isVisible());
    }
    // The property sits on the root window and would outlast the test, naming a window that no
    // longer exists.
    set_cardinals(root(), "_NET_ACTIVE_WINDOW", { 0 }, XCB_ATOM_WINDOW);
}

TEST_F(X11CaptureTest, ActiveWindowIsTakenWithoutItsShadowMargins)
{
    const QRect place(300, 200, 240, 160);
    Target target(place);
    show(target);
    // What a manager and a toolkit with client-side decorations would say: a 4 px frame
    // around the client, and a client that draws 10/12/6/20 px of shadow itself.
    set_cardinals(xcb_window_t(target.winId()), "_NET_FRAME_EXTENTS", { 0, 0, 0, 0 });
    // The order is left, right, top, bottom.
    set_cardinals(xcb_window_t(target.winId()), "_GTK_FRAME_EXTENTS", { 10, 12, 6, 20 });
    set_cardinals(root(), "_NET_ACTIVE_WINDOW", { uint32_t(target.winId()) }, XCB_ATOM_WINDOW);
    const std::optional<QRect> active = x11_active_window_rect();
    ASSERT_TRUE(active);
    // The left and top margins move the corner to 300 + 10 and 200 + 6; the size loses both sides,
    // 10 + 12 in width and 6 + 20 in height, which leaves 218 x 134.
    EXPECT_EQ(*active, QRect(310, 206, 240 - 22, 160 - 26));

    ScreenCapture::Options options;
    options.use_portal = false;
    ScreenCapture capture(options);
    QSignalSpy spy(&capture, &ScreenCapture::finished);
    capture.start(CaptureMode::Window, 0);
    ASSERT_TRUE(spy.wait(5000));
    const CaptureOutcome o = spy.first().first().value<CaptureOutcome>();
    ASSERT_EQ(o.status, CaptureOutcome::Status::Taken) << qPrintable(o.error);
    ASSERT_EQ(o.image.size(), QSize(218, 134));
    // Pixel (0, 0) is the target's (10, 6) and the last one its (227, 139). Both lie inside the
    // quarters, so the white frame was cut away with the margins.
    EXPECT_EQ(QColor(o.image.pixel(0, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(o.image.pixel(217, 133)), QColor(250, 200, 0));
    set_cardinals(root(), "_NET_ACTIVE_WINDOW", { 0 }, XCB_ATOM_WINDOW);
}

TEST_F(X11CaptureTest, PickerDrivenByTheServersPointerAndKeys)
{
    if (!test::have_program(QStringLiteral("xdotool")))
        GTEST_SKIP() << "xdotool is not installed";
    const QRect place(100, 100, 300, 200);
    Target target(place);
    show(target);
    // xdotool sends its input through the server, unlike QTest, which hands events straight to the
    // widget. execute() blocks this thread, so the picker handles that input only in the next
    // qWait() or spy.wait().
    const auto xdotool = [](const QStringList &args) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0)
          << qPrintable(args.join(' '));
    };
    struct Case
    {
        QPoint from, to;
        QStringList keys;
        // Empty when the pick is to be cancelled.
        QRect expected;
    };
    // The second case drags from bottom right to top left and gets the same 140 x 110 at (120,
    // 130); shift+Right then widens it to 141 and Left moves it to x = 119. The third has no keys,
    // because a plain click finishes the pick by itself.
    const Case cases[] = {
        { { 120, 130 }, { 260, 240 }, { "Return" }, QRect(120, 130, 140, 110) },
        { { 260, 240 },
          { 120, 130 },
          { "shift+Right", "Left", "KP_Enter" },
          QRect(119, 130, 141, 110) },
        // A click without dragging takes the window under the pointer.
        { { 150, 150 }, { 150, 150 }, {}, place },
        { { 120, 130 }, { 260, 240 }, { "Escape" }, QRect() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected.width());
        ScreenCapture::Options options;
        options.use_portal = false;
        ScreenCapture capture(options);
        QSignalSpy spy(&capture, &ScreenCapture::finished);
        // Taken before start(), as the overlay covers the desktop afterwards. Nothing else may
        // draw between the two shots, or the comparison at the end fails.
        const QImage before = grab_desktop().image;
        capture.start(CaptureMode::Region, 0);
        ASSERT_TRUE(
          QTest::qWaitFor([&] { return capture.overlay() && capture.overlay()->isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(capture.overlay()));
        QTest::qWait(100);
        const auto at = [](const QPoint &p) {
            return QStringList{ "mousemove", QString::number(p.x()), QString::number(p.y()) };
        };
        xdotool(at(c.from));
        xdotool({ "mousedown", "1" });
        // The stop halfway gives the picker movement while the button is down. For the click case
        // the midpoint is the same point, so the pointer stays put.
        xdotool(at((c.from + c.to) / 2));
        xdotool(at(c.to));
        xdotool({ "mouseup", "1" });
        for (const QString &key : c.keys) {
            // Lets the picker handle the release or the previous key before the next one is sent.
            QTest::qWait(50);
            xdotool({ "key", key });
        }
        ASSERT_TRUE(spy.wait(5000));
        const CaptureOutcome o = spy.first().first().value<CaptureOutcome>();
        if (c.expected.isEmpty()) {
            EXPECT_EQ(o.status, CaptureOutcome::Status::Cancelled);
            continue;
        }
        ASSERT_EQ(o.status, CaptureOutcome::Status::Taken);
        ASSERT_EQ(o.image.size(), c.expected.size());
        // The picture is the frozen desktop's pixels of that rectangle.
        EXPECT_TRUE(o.image.convertToFormat(QImage::Format_RGB32) ==
                    before.copy(c.expected).convertToFormat(QImage::Format_RGB32));
    }
}

TEST_F(X11CaptureTest, CommandLineWritesTheScreenWithoutTheEditor)
{
    const QRect place(40, 50, 160, 90);
    Target target(place);
    show(target);
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("Bildschirm.png"));
    QProcess orvane;
    // A copy of our environment, so DISPLAY is kept and the program photographs the same server
    // the target is on.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Leaves the choice of platform plugin to the program instead of passing on the one this suite
    // runs with.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")); // X11 only, never a desktop portal
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    orvane.setProcessEnvironment(env);
    orvane.start(
      QStringLiteral(ORVANE_BINARY),
      { QStringLiteral("--capture"), QStringLiteral("screen"), QStringLiteral("--export"), out });
    // The target cannot repaint while this waits, since our event loop does not run. Its pixels
    // must be on the server already, which show() has made sure of.
    ASSERT_TRUE(orvane.waitForFinished(60000));
    EXPECT_EQ(orvane.exitCode(), 0) << orvane.readAllStandardError().toStdString();
    const QImage written(out);
    // A file that is absent or unreadable gives a null image of size 0 x 0 and stops here, before
    // any pixel is read.
    ASSERT_EQ(written.size(), QSize(1280, 800));
    EXPECT_EQ(wrong_pixels(written, place.topLeft(), place.size()), 0);
}

// The same checks in SetUp, but for the run at ratio 2, where Qt's logical coordinates and the
// server's pixels differ.
class X11HighDensityTest : public X11CaptureTest
{
protected:
    bool wants_scale_2() const override { return true; }
};

TEST_F(X11HighDensityTest, ShotKeepsTheScreensDevicePixelsAndDragsMapExactly)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2);
    // Logical size: the server's 1280 x 800 divided by 2.
    ASSERT_EQ(screen->geometry().size(), QSize(640, 400));
    Target target(QRect(50, 40, 100, 60)); // logical: 100 x 60 device pixels each way doubled
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));
    // The fixture's show() can't be used here: it would look at (55, 45) in the image, but the
    // target starts at device pixel (100, 80). (110, 90) is 10 device pixels inside it.
    ASSERT_TRUE(QTest::qWaitFor([] {
        const QImage shot = grab_desktop().image;
        return !shot.isNull() && QColor(shot.pixel(110, 90)) == QColor(255, 0, 0);
    }));
    const DesktopShot shot = grab_desktop();
    ASSERT_EQ(shot.image.size(), QSize(1280, 800));
    // The quarters in device pixels: 200 x 120 at (100, 80).
    EXPECT_EQ(QColor(shot.image.pixel(104, 84)), QColor(255, 0, 0));
    // Each sample lies 4 or 5 pixels in from the target's edges, past the white frame, which is
    // two device pixels wide at this scale. The target spans columns 100 to 299 and rows 80 to
    // 199.
    EXPECT_EQ(QColor(shot.image.pixel(295, 84)), QColor(0, 255, 0));
    EXPECT_EQ(QColor(shot.image.pixel(104, 195)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(shot.image.pixel(295, 195)), QColor(250, 200, 0));
    // Column 300 is the first one right of the target and has to look like the bare root window at
    // (400, 300).
    EXPECT_EQ(QColor(shot.image.pixel(300, 84)), QColor(shot.image.pixel(400, 300)));

    // The pixel checks above need no xdotool; only the picker part does.
    if (!test::have_program(QStringLiteral("xdotool")))
        GTEST_SKIP() << "xdotool is not installed";
    ScreenCapture::Options options;
    options.use_portal = false;
    ScreenCapture capture(options);
    QSignalSpy spy(&capture, &ScreenCapture::finished);
    capture.start(CaptureMode::Region, 0);
    ASSERT_TRUE(
      QTest::qWaitFor([&] { return capture.overlay() && capture.overlay()->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(capture.overlay()));
    QTest::qWait(100);
    // The server's pointer moves in device pixels.
    for (const QStringList &args : { QStringList{ "mousemove", "120", "130" },
                                     QStringList{ "mousedown", "1" },
                                     QStringList{ "mousemove", "200", "200" },
                                     QStringList{ "mousemove", "260", "240" },
                                     QStringList{ "mouseup", "1" },
                                     QStringList{ "key", "Return" } })
        EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0);
    ASSERT_TRUE(spy.wait(5000));
    const CaptureOutcome o = spy.first().first().value<CaptureOutcome>();
    ASSERT_EQ(o.status, CaptureOutcome::Status::Taken);
    // The device points (120, 130) and (260, 240) are (60, 65) and (130, 120) in logical
    // coordinates. That region of 70 x 55 has to come back doubled to 140 x 110, neither left at
    // logical size nor off by a pixel.
    EXPECT_EQ(o.image.size(), QSize(140, 110));
    // The copy is cut at device coordinates from the shot taken before the overlay came up.
    EXPECT_TRUE(o.image.convertToFormat(QImage::Format_RGB32) ==
                shot.image.copy(120, 130, 140, 110).convertToFormat(QImage::Format_RGB32));
}

} // namespace
} // namespace orvane
