// Canvas costs: one state notification with 200 objects on a large and on a small photo
// (the rebuild test must not grow with the image), and one repaint of a large blur region.
#include "canvas/graphics_view.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace orvane;

QImage photo(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < w * 3; ++x)
            row[x] = uchar((x * 13 + y * 7) & 0xff);
    }
    return img;
}

// 200 objects of every kind spread over the picture.
void add_objects(ProjectState &state, int w, int h)
{
    const QStringList &kinds = object_kinds();
    for (int i = 0; i < 200; ++i) {
        const int x = (i * 37) % std::max(1, w - 60);
        const int y = (i * 53) % std::max(1, h - 60);
        QVariantMap f{ { QStringLiteral("x"), x },
                       { QStringLiteral("y"), y },
                       { QStringLiteral("x1"), x },
                       { QStringLiteral("y1"), y },
                       { QStringLiteral("x2"), x + 50 },
                       { QStringLiteral("y2"), y + 40 },
                       { QStringLiteral("cx"), x },
                       { QStringLiteral("cy"), y },
                       { QStringLiteral("r"), 20 },
                       { QStringLiteral("text"), QStringLiteral("12") },
                       { QStringLiteral("target_x"), x + 80 },
                       { QStringLiteral("target_y"), y + 80 } };
        state.objects.push_back(create_object(kinds[i % kinds.size()], f));
    }
}

void BM_Notification(benchmark::State &bs)
{
    const int w = int(bs.range(0));
    const int h = int(bs.range(1));
    ProjectState state;
    PhotoGraphicsView view(state);
    view.resize(1200, 800);
    state.load_image_from_memory(photo(w, h), QStringLiteral("Foto"));
    add_objects(state, w, h);
    state.notify_listeners();
    // A history snapshot and its undo hand back the same pixels in another QImage.
    state.save_to_undo();
    state.undo();
    QCoreApplication::processEvents();
    for (auto _ : bs)
        state.notify_listeners();
    bs.counters["items"] = double(view.item_map().size());
}
BENCHMARK(BM_Notification)->Args({ 6000, 4000 })->Args({ 600, 400 })->Unit(benchmark::kMicrosecond);

void BM_BlurRepaint(benchmark::State &bs)
{
    ProjectState state;
    state.load_image_from_memory(photo(6000, 4000), QStringLiteral("Foto"));
    auto blur = std::make_shared<BlurObject>();
    blur->x1 = 1500;
    blur->y1 = 1000;
    blur->x2 = 4500;
    blur->y2 = 3000;
    BlurGraphicsItem item(blur, state);
    QImage target(3000, 2000, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : bs) {
        QPainter p(&target);
        p.translate(-1500, -1000);
        item.paint(&p, nullptr, nullptr);
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_BlurRepaint)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so main can print the ratio.
class RecordingReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto big = reporter.times.find("BM_Notification/6000/4000");
    const auto small = reporter.times.find("BM_Notification/600/400");
    if (big != reporter.times.end() && small != reporter.times.end() && small->second > 0) {
        const double ratio = big->second / small->second;
        std::printf("notification cost ratio 6000x4000 / 600x400: %.2f (goal: below 2) %s\n",
                    ratio,
                    ratio < 2.0 ? "OK" : "TOO SLOW");
    }
    benchmark::Shutdown();
    return 0;
}
