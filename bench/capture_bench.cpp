// Screen capture: from the capture command (as `orvane --capture screen` gives it) to the
// first painted picture in the window, on an Xvfb screen of 1920 x 1080 and one of
// 3840 x 2160 that the program starts for itself: the X11 path against QScreen::grabWindow
// alone, the portal path (a fake portal on a private bus answering with a PNG of the screen)
// against decoding that file alone. Without a --screen argument the program runs itself once
// per size.
#include "app/main_window.h"
#include "bench_support.h"
#include "canvas/graphics_view.h"
#include "fake_portal.h"
#include "model/image_load.h"
#include "spawned_service.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ROUNDS = 15;

// Waits for the first paint of the viewport once the state holds a new picture (the window
// may come back before it, still showing the last one), then for the event loop to come
// round (the paint has been drawn and flushed by then).
class FirstPaint : public QObject
{
public:
    FirstPaint(orvane::MainWindow &window)
      : m_window(window)
    {
        window.view->viewport()->installEventFilter(this);
    }
    void arm()
    {
        m_armed = true, m_done = false;
        m_last = m_window.state.original_image.cacheKey();
    }
    void wait()
    {
        while (!m_done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (m_armed && event->type() == QEvent::Paint && m_window.state.has_image() &&
            m_window.state.original_image.cacheKey() != m_last) {
            m_armed = false;
            QTimer::singleShot(0, this, [this] { m_done = true; });
        }
        return false;
    }

private:
    orvane::MainWindow &m_window;
    bool m_armed = false;
    bool m_done = true;
    qint64 m_last = 0;
};

// What the screen shows under the program's window: one of two pictures, swapped between
// the rounds, so that every capture brings a picture other than the one on the canvas (the
// canvas keeps its tiles for a picture with the same pixels).
class Desktop : public QWidget
{
public:
    explicit Desktop(QSize size)
    {
        const QImage screenshot = orvane::bench::photo(orvane::bench::Content::Screenshot, 0)
                                    .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                    .convertToFormat(QImage::Format_RGB32);
        m_pictures = { screenshot, screenshot.mirrored(true, false) };
        setWindowFlags(Qt::FramelessWindowHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        setGeometry(QRect(QPoint(0, 0), size));
        // Shown first, so its window lies below the program's (no window manager runs).
        show();
        swap();
    }
    const QImage &shown() const { return m_pictures[m_turn]; }
    // Shows the other picture and waits until the server has drawn it.
    void swap()
    {
        m_turn = 1 - m_turn;
        repaint();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(screen()->grabWindow(0, 0, 0, 1, 1));
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, shown()); }

private:
    std::vector<QImage> m_pictures;
    int m_turn = 1;
};

void BM_CaptureToFirstPaint(benchmark::State &bs)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size() * screen->devicePixelRatio();
    Desktop desktop(size);
    orvane::ProjectState state;
    orvane::MainWindow::Options options;
    options.start_update_timer = false;
    orvane::MainWindow window(state, std::move(options));
    window.resize(1200, 800);
    FirstPaint painted(window);
    const auto reset = [&] {
        window.hide();
        state.is_dirty = false; // no question between the rounds
        QCoreApplication::processEvents();
        desktop.swap();
    };
    orvane::bench::Alternation ab;
    bool exact = true;
    for (auto _ : bs) {
        reset();
        ab = orvane::bench::alternate(
          ROUNDS,
          [&] {
              painted.arm();
              window.capture_at_start(orvane::CaptureMode::Screen, 0);
              painted.wait();
          },
          [&] { benchmark::DoNotOptimize(screen->grabWindow(0).toImage()); },
          [&] {
              // The shot is the desktop alone, without the program's window.
              exact = exact && state.original_image ==
                                 desktop.shown().convertToFormat(QImage::Format_RGB888);
              reset();
          });
        bs.SetIterationTime(ab.median_a());
    }
    if (state.original_image.size() != size)
        bs.SkipWithError("the capture did not give the whole screen");
    else if (!exact)
        bs.SkipWithError("a shot differs from what the screen showed");
    bs.counters["capture_ms"] = ab.median_a() * 1e3;
    bs.counters["grab_ms"] = ab.median_b() * 1e3;
    const std::string what =
      "to first paint, " + std::to_string(size.width()) + " x " + std::to_string(size.height());
    orvane::bench::report_goal(
      "capture", what, ab.ratio_median(), ab.ratio_min(), 1.5, "x grabWindow");
}

void BM_PortalToFirstPaint(benchmark::State &bs)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen->size() * screen->devicePixelRatio();
    orvane::test::PrivateBus bus;
    if (bus.address().isEmpty()) {
        bs.SkipWithError("dbus-daemon did not start");
        return;
    }
    QDBusConnection served = QDBusConnection::connectToBus(bus.address(), "bench-portal");
    orvane::test::FakePortal portal(served);
    served.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    served.registerObject(
      QStringLiteral("/org/freedesktop/portal/desktop"), &portal, QDBusConnection::ExportAllSlots);
    // What a desktop hands over: a PNG of the screen as it is. Two of them, taken in turn,
    // so that every round brings a picture other than the one on the canvas (the canvas
    // keeps its tiles for a picture with the same pixels).
    QTemporaryDir dir;
    QImage grabbed = screen->grabWindow(0).toImage();
    std::vector<QString> files;
    for (const char *name : { "Bildschirmfoto 1.png", "Bildschirmfoto 2.png" }) {
        files.push_back(dir.filePath(QString::fromLatin1(name)));
        grabbed.save(files.back(), "PNG");
        grabbed.invertPixels();
    }
    size_t turn = 0;

    orvane::ProjectState state;
    orvane::MainWindow::Options options;
    options.start_update_timer = false;
    orvane::ScreenCapture::Options capture;
    capture.use_portal = true;
    capture.use_x11 = false;
    capture.bus = QDBusConnection::connectToBus(bus.address(), "bench-client");
    options.capture = capture;
    orvane::MainWindow window(state, std::move(options));
    window.resize(1200, 800);
    FirstPaint painted(window);
    const auto reset = [&] {
        window.hide();
        state.is_dirty = false;
        QCoreApplication::processEvents();
    };
    orvane::bench::Alternation ab;
    for (auto _ : bs) {
        reset();
        ab = orvane::bench::alternate(
          ROUNDS,
          [&] {
              portal.uri = QUrl::fromLocalFile(files[++turn % 2]).toString(QUrl::FullyEncoded);
              painted.arm();
              window.capture_at_start(orvane::CaptureMode::Screen, 0);
              painted.wait();
          },
          [&] { benchmark::DoNotOptimize(orvane::decode_image_file(files[turn % 2])); },
          reset);
        bs.SetIterationTime(ab.median_a());
    }
    if (state.original_image.size() != size)
        bs.SkipWithError("the portal's picture did not arrive");
    bs.counters["capture_ms"] = ab.median_a() * 1e3;
    bs.counters["decode_ms"] = ab.median_b() * 1e3;
    orvane::bench::report_goal("capture",
                               "portal to first paint, " + std::to_string(size.width()) + " x " +
                                 std::to_string(size.height()),
                               ab.ratio_median(),
                               ab.ratio_min(),
                               1.5,
                               "x decoding");
}

// Runs this program once per screen size, each with its own Xvfb.
int run_each_size(int argc, char **argv)
{
    int worst = 0;
    for (const char *size : { "1920x1080", "3840x2160" }) {
        const std::string flag = std::string("--screen=") + size;
        std::vector<char *> args(argv, argv + argc);
        args.insert(args.begin() + 1, const_cast<char *>(flag.c_str()));
        args.push_back(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            execv("/proc/self/exe", args.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        worst = std::max(worst, WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    return worst;
}

} // namespace

int main(int argc, char **argv)
{
    const char *screen = nullptr;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--screen=", 9) == 0)
            screen = argv[i] + 9;
    if (!screen)
        return run_each_size(argc, argv);
    // Only the size argument is ours.
    std::vector<char *> args;
    for (int i = 0; i < argc; ++i)
        if (std::strncmp(argv[i], "--screen=", 9) != 0)
            args.push_back(argv[i]);
    int count = int(args.size());

    orvane::test::XvfbServer xvfb(
      { QStringLiteral("-screen"), QStringLiteral("0"), QString::fromLatin1(screen) + "x24" });
    if (xvfb.display().isEmpty()) {
        std::fprintf(stderr, "capture_bench: Xvfb: %s\n", qPrintable(xvfb.error()));
        return 1;
    }
    qputenv("DISPLAY", xvfb.display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    int code = 0;
    {
        QApplication app(count, args.data());
        benchmark::RegisterBenchmark((std::string("BM_CaptureToFirstPaint/") + screen).c_str(),
                                     BM_CaptureToFirstPaint)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
        benchmark::RegisterBenchmark((std::string("BM_PortalToFirstPaint/") + screen).c_str(),
                                     BM_PortalToFirstPaint)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(1);
        benchmark::Initialize(&count, args.data());
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        orvane::bench::print_goal_summary();
    }
    return code;
}
