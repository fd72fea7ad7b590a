// The whole shown window (offscreen platform: canvas, property panel, toolbar): what a user
// waits for with a 100-megapixel photo and 301 markups (20 of them blur regions). Each frame
// is timed from the event sent to the canvas to the end of every repaint it causes in the
// window (the panel's included). Goals: a press, a drag step, a release and a property edit
// each <= 16 ms at fit zoom and at 100 %. Opening a file is timed as a fresh process in
// process_bench.
#include "app/main_window.h"
#include "bench_support.h"
#include "canvas/graphics_view.h"
#include "render/strokes.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPainterPath>
#include <QScrollBar>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace orvane;
using bench::Content;

constexpr int ROUNDS = 7;

// Counts the viewport's paint events, so a frame is known to include its repaint.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Lets queued scene updates and the repaint they ask for run.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

struct Scene
{
    ProjectState state;
    std::unique_ptr<MainWindow> window;
    PhotoGraphicsView *view = nullptr;
    PaintCounter counter;

    explicit Scene(const QImage &image, int markups)
    {
        MainWindow::Options options;
        options.start_update_timer = false;
        window = std::make_unique<MainWindow>(state, std::move(options));
        window->resize(1600, 1000);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            std::fprintf(stderr, "window not exposed\n");
        view = window->view;
        view->viewport()->installEventFilter(&counter);
        state.load_image_from_memory(image, QStringLiteral("Foto"));
        for (const QVariantMap &m : bench::mixed_markups(image.size(), markups, 5))
            state.objects.push_back(create_object(m.value("type").toString(), m));
        state.notify_listeners();
        settle();
    }

    ObjectPtr rectangle(int nth) const
    {
        int seen = 0;
        for (const ObjectPtr &o : state.objects)
            if (std::dynamic_pointer_cast<RectangleObject>(o) && seen++ == nth)
                return o;
        return {};
    }
    // A rectangle's left edge, in scene coordinates.
    QPointF rectangle_edge(int nth) const
    {
        const auto r = std::dynamic_pointer_cast<RectangleObject>(rectangle(nth));
        return r ? QPointF(std::min(r->x1, r->x2), (r->y1 + r->y2) / 2.0) : QPointF();
    }

    // Time of one event and the repaint it causes, in seconds; 0 paints count as a failure.
    double frame(const char *what, const std::function<void()> &event)
    {
        settle();
        const int before = counter.paints;
        const auto t0 = std::chrono::steady_clock::now();
        event();
        settle();
        const double s =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (counter.paints == before)
            std::fprintf(stderr, "%s caused no repaint\n", what);
        return s;
    }

    void mouse(QEvent::Type type, QPointF scene_pos, Qt::MouseButtons buttons)
    {
        const QPointF vp = view->mapFromScene(scene_pos);
        QMouseEvent e(
          type, vp, view->viewport()->mapToGlobal(vp), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    }
};

// One press, drag step, release and property edit per round on a rectangle's edge.
void interaction(benchmark::State &bs, bool full_size)
{
    Scene scene(bench::photo(Content::Photo, 100), 301);
    PhotoGraphicsView &view = *scene.view;
    settle();
    if (full_size) {
        view.resetTransform();
        settle();
        view.centerOn(scene.rectangle_edge(3));
        settle();
    }
    if (!view.viewport()->rect().contains(view.mapFromScene(scene.rectangle_edge(3))))
        std::fprintf(stderr, "the object to press is not in view\n");
    std::vector<double> press, drag, release, edit;
    for (auto _ : bs) {
        for (int round = 0; round < ROUNDS; ++round) {
            const QPointF at = scene.rectangle_edge(3);
            const QPointF step = at + QPointF(6, 4) / view.transform().m11();
            scene.state.select_object(nullptr);
            settle();
            press.push_back(scene.frame(
              "press", [&] { scene.mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }));
            drag.push_back(scene.frame(
              "drag step", [&] { scene.mouse(QEvent::MouseMove, step, Qt::LeftButton); }));
            release.push_back(scene.frame(
              "release", [&] { scene.mouse(QEvent::MouseButtonRelease, step, Qt::NoButton); }));
            // The press may have picked a neighbour inside the pick square; the edit is on
            // the rectangle.
            scene.state.select_object(scene.rectangle(3));
            settle();
            const PropertyChanges change = { { QStringLiteral("color"),
                                               round % 2 ? QStringLiteral("#123456")
                                                         : QStringLiteral("#654321") } };
            edit.push_back(scene.frame("property edit",
                                       [&] { scene.state.update_selected_properties(change); }));
        }
        bs.SetIterationTime(bench::median(press));
    }
    const std::string zoom = full_size ? "100 %" : "fit zoom";
    const auto report = [&](const char *what, std::vector<double> &t) {
        bs.counters[what] = bench::median(t) * 1e3;
        bench::report_goal("1 interaction",
                           std::string(what) + ", window, 100 MP, 301 objects, " + zoom,
                           bench::median(t) * 1e3,
                           *std::min_element(t.begin(), t.end()) * 1e3,
                           16.0,
                           "ms");
    };
    report("press", press);
    report("drag step", drag);
    report("release", release);
    report("property edit", edit);
}

void BM_InteractionFitZoom(benchmark::State &bs)
{
    interaction(bs, false);
}
BENCHMARK(BM_InteractionFitZoom)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_InteractionFullSize(benchmark::State &bs)
{
    interaction(bs, true);
}
BENCHMARK(BM_InteractionFullSize)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A dotted circle of the largest radius the reader takes (100,000 px) whose ring crosses a
// 12-megapixel photo: a colour edit and the repaint it causes, at fit zoom. Baseline,
// alternated: laying out the whole ring as the item did before its layout was clipped to
// what the painter shows (every arc of the walk into one path), which each repaint cost.
void BM_HugeDottedRingEdit(benchmark::State &bs)
{
    const QImage &image = bench::photo(Content::Photo, 12);
    Scene scene(image, 0);
    constexpr int R = 100000, WIDTH = 3;
    auto ring = std::make_shared<CircleObject>();
    ring->cx = image.width() / 2;
    ring->cy = image.height() / 2 + R;
    ring->r = R;
    ring->width = WIDTH;
    ring->line_style = QStringLiteral("dot");
    scene.state.add_object(ring);
    settle();
    int round = 0;
    const bench::Alternation t = bench::alternate(
      ROUNDS,
      [&] {
          const PropertyChanges change = { { QStringLiteral("color"),
                                             ++round % 2 ? QStringLiteral("#123456")
                                                         : QStringLiteral("#654321") } };
          scene.frame("ring edit", [&] { scene.state.update_selected_properties(change); });
      },
      [&] {
          QPainterPath pieces;
          for (const ArcPiece &p : circle_outline_arcs(R, WIDTH, QStringLiteral("dot")))
              pieces.addPath(arc_piece_area(QPointF(ring->cx, ring->cy), R, WIDTH, p));
          benchmark::DoNotOptimize(pieces.elementCount());
      });
    for (auto _ : bs)
        bs.SetIterationTime(t.median_a());
    bs.counters["edit_ms"] = t.median_a() * 1e3;
    bs.counters["whole_ring_layout_ms"] = t.median_b() * 1e3;
    bench::report_goal("22 dashes",
                       "colour edit of a dotted circle r = 100000 crossing 12 MP, window, fit "
                       "zoom (baseline, the whole ring laid out: " +
                         std::to_string(int(t.median_b() * 1e3)) + " ms)",
                       t.median_a() * 1e3,
                       t.min_a() * 1e3,
                       16.0,
                       "ms");
}
BENCHMARK(BM_HugeDottedRingEdit)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
