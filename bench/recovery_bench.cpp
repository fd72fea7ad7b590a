// Recovery saves of a 100-megapixel photo with 300 markups: how long the GUI thread is held.
// The controller takes a snapshot on the GUI thread (capture_recovery) and hands it to its
// worker. The baseline writes the same save on the calling thread, as a save without the
// worker would; the two alternate. The goal line is the longest stall of the GUI thread's
// event loop while the controller saves after a crop, when the picture's PNG member is
// written again.
#include "bench_support.h"
#include "io/project_file.h"
#include "io/recovery.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

using orvane::bench::Content;

// The photo loaded from its JPEG bytes, with 300 markups of every kind.
orvane::ProjectState &document()
{
    static orvane::ProjectState state = [] {
        orvane::ProjectState s;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.write(orvane::bench::photo(Content::Photo, 100));
        s.load_image_from_memory(jpeg, QStringLiteral("foto.jpg"));
        s.image_file_bytes = jpeg;
        for (const QVariantMap &m : orvane::bench::mixed_markups(s.original_image.size(), 300, 13))
            s.objects.push_back(orvane::create_object(m.value("type").toString(), m));
        s.is_dirty = true;
        return s;
    }();
    return state;
}

void BM_RecoverySnapshotAgainstSaveOnCallingThread(benchmark::State &bs)
{
    orvane::ProjectState &state = document();
    QTemporaryDir dir;
    orvane::RecoverySession session(dir.path());
    session.write(orvane::capture_recovery(state)); // the image member, once
    orvane::bench::Alternation ab;
    for (auto _ : bs) {
        ab = orvane::bench::alternate(
          15,
          [&] { benchmark::DoNotOptimize(orvane::capture_recovery(state).objects.data()); },
          [&] { session.write(orvane::capture_recovery(state)); });
        bs.SetIterationTime(ab.median_a());
    }
    bs.counters["snapshot_ms"] = ab.median_a() * 1e3;
    bs.counters["save_on_caller_ms"] = ab.median_b() * 1e3;
    bs.counters["objects"] = double(state.objects.size());
}
BENCHMARK(BM_RecoverySnapshotAgainstSaveOnCallingThread)
  ->UseManualTime()
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

// Baseline after a crop: the picture is new, so its PNG member is written on the caller.
void BM_RecoverySaveOnCallingThreadAfterCrop(benchmark::State &bs)
{
    orvane::ProjectState &state = document();
    QTemporaryDir dir;
    orvane::RecoverySession session(dir.path());
    for (auto _ : bs) {
        bs.PauseTiming();
        orvane::RecoverySnapshot snapshot = orvane::capture_recovery(state);
        snapshot.image = state.original_image.copy(0, 0, 12000, 8000);
        snapshot.image_is_cropped = true;
        bs.ResumeTiming();
        session.write(snapshot);
    }
}
BENCHMARK(BM_RecoverySaveOnCallingThreadAfterCrop)->Iterations(2)->Unit(benchmark::kMillisecond);

// The whole controller path after a crop: the longest the GUI thread's event loop went
// without running, seen by a 1 ms timer, while the worker encodes and writes the PNG member
// and the document.
void BM_RecoveryControllerLongestGuiStallAfterCrop(benchmark::State &bs)
{
    orvane::ProjectState &state = document();
    const QImage loaded = state.original_image;
    QTemporaryDir dir;
    std::vector<double> stalls;
    for (auto _ : bs) {
        for (int round = 0; round < 3; ++round) {
            state.original_image = loaded.copy(0, 0, 12000, 8000);
            state.image_is_cropped = true;
            orvane::RecoveryController controller(state, dir.path());
            controller.settle_ms = 0;
            QEventLoop loop;
            QObject::connect(
              &controller, &orvane::RecoveryController::saved, &loop, &QEventLoop::quit);
            QElapsedTimer since_tick;
            qint64 longest = 0;
            QTimer tick;
            tick.setInterval(1);
            QObject::connect(&tick, &QTimer::timeout, [&] {
                longest = std::max(longest, since_tick.nsecsElapsed());
                since_tick.restart();
            });
            since_tick.start();
            tick.start();
            controller.on_state_changed();
            loop.exec();
            stalls.push_back(double(longest) / 1e6);
            controller.finish();
        }
    }
    state.original_image = loaded;
    state.image_is_cropped = false;
    const double median = orvane::bench::median(stalls);
    bs.counters["longest_gui_stall_ms"] = median;
    orvane::bench::report_goal("recovery",
                               "GUI thread held by a recovery save after a crop, 100 MP, "
                               "300 markups",
                               median,
                               *std::min_element(stalls.begin(), stalls.end()),
                               50,
                               "ms");
}
BENCHMARK(BM_RecoveryControllerLongestGuiStallAfterCrop)
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

} // namespace
