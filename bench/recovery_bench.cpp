// Recovery saves of a 100-megapixel photo with 300 markups: how long the GUI thread is held.
// The controller takes a snapshot on the GUI thread (capture_recovery) and hands it to its
// worker; the baseline writes the same save on the calling thread, as a save without the
// worker would, once with the picture unchanged (document only) and once after a crop
// (the picture's PNG member is written again).
#include "io/project_file.h"
#include "io/recovery.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// 12250 x 8170 (100 megapixels) with gradients and fine noise, so the encoders see
// photo-like data rather than a flat fill.
QImage photo_like()
{
    QImage img(12250, 8170, QImage::Format_RGB888);
    quint32 seed = 11;
    for (int y = 0; y < img.height(); ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            row[3 * x] = uchar(qBound(0, (x * 255) / img.width() + noise, 255));
            row[3 * x + 1] = uchar(qBound(0, (y * 255) / img.height() + noise, 255));
            row[3 * x + 2] = uchar(qBound(0, ((x + y) / 40) % 256 + noise, 255));
        }
    }
    return img;
}

// The photo loaded from its JPEG bytes, with 300 markups of every kind in turn.
orvane::ProjectState &document()
{
    static orvane::ProjectState state = [] {
        orvane::ProjectState s;
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(90);
        writer.write(photo_like());
        s.load_image_from_memory(jpeg, QStringLiteral("foto.jpg"));
        s.image_file_bytes = jpeg;
        const QStringList &kinds = orvane::object_kinds();
        for (int i = 0; i < 300; ++i)
            s.objects.push_back(
              orvane::create_object(kinds[i % kinds.size()],
                                    { { "x", 40 * i },
                                      { "y", 30 * i },
                                      { "x1", 40 * i },
                                      { "y1", 30 * i },
                                      { "x2", 40 * i + 200 },
                                      { "y2", 30 * i + 150 },
                                      { "cx", 40 * i },
                                      { "cy", 30 * i },
                                      { "text", QStringLiteral("Markierung %1").arg(i) } }));
        s.is_dirty = true;
        return s;
    }();
    return state;
}

void BM_RecoveryGuiThreadSnapshot(benchmark::State &bs)
{
    orvane::ProjectState &state = document();
    for (auto _ : bs) {
        orvane::RecoverySnapshot snapshot = orvane::capture_recovery(state);
        benchmark::DoNotOptimize(snapshot.objects.data());
    }
    bs.counters["objects"] = double(state.objects.size());
    bs.counters["megapixels"] =
      state.original_image.width() * double(state.original_image.height()) / 1e6;
}
BENCHMARK(BM_RecoveryGuiThreadSnapshot)->Unit(benchmark::kMillisecond);

// Baseline: the whole save on the calling thread, picture already written.
void BM_RecoverySaveOnCallingThread(benchmark::State &bs)
{
    orvane::ProjectState &state = document();
    QTemporaryDir dir;
    orvane::RecoverySession session(dir.path());
    session.write(orvane::capture_recovery(state)); // the image member, once
    for (auto _ : bs)
        session.write(orvane::capture_recovery(state));
}
BENCHMARK(BM_RecoverySaveOnCallingThread)->Unit(benchmark::kMillisecond);

// Baseline after a crop: the picture is new, so its PNG member is written too.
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
// without running, measured by a 1 ms timer, while the worker encodes and writes the
// 100-megapixel PNG member and the document.
void BM_RecoveryControllerLongestGuiStallAfterCrop(benchmark::State &bs)
{
    orvane::ProjectState &state = document();
    const QImage loaded = state.original_image;
    QTemporaryDir dir;
    double worst = 0;
    for (auto _ : bs) {
        bs.PauseTiming();
        state.original_image = loaded.copy(0, 0, 12000, 8000);
        state.image_is_cropped = true;
        bs.ResumeTiming();
        orvane::RecoveryController controller(state, dir.path());
        controller.settle_ms = 0;
        QEventLoop loop;
        QObject::connect(&controller, &orvane::RecoveryController::saved, &loop, &QEventLoop::quit);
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
        worst = std::max(worst, double(longest) / 1e6);
        controller.finish();
    }
    state.original_image = loaded;
    state.image_is_cropped = false;
    bs.counters["longest_gui_stall_ms"] = worst;
}
BENCHMARK(BM_RecoveryControllerLongestGuiStallAfterCrop)
  ->Iterations(2)
  ->Unit(benchmark::kMillisecond);

// The snapshot again after the baselines, so that both orders are in one run.
BENCHMARK(BM_RecoveryGuiThreadSnapshot)
  ->Name("BM_RecoveryGuiThreadSnapshot/again")
  ->Unit(benchmark::kMillisecond);

} // namespace
