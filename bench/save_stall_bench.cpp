// While a 100-megapixel PNG is saved, how long does the GUI event loop stall? A 5 ms timer
// records its own lateness; the longest lateness is the stall. The save through the document
// manager (encoding on a worker) alternates with the same write done on the GUI thread, the
// way saving worked before.
#include "bench_support.h"
#include "io/document_manager.h"
#include "io/image_writer.h"
#include "model/image_load.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// 12240 x 8160 (100 MP) with gradients and fine noise, so the encoder sees photo-like data.
const QImage &photo_100mp()
{
    static const QImage img = [] {
        QImage image(12240, 8160, QImage::Format_RGB888);
        quint32 seed = 11;
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                row[3 * x] = uchar(qBound(0, (x * 255) / image.width() + noise, 255));
                row[3 * x + 1] = uchar(qBound(0, (y * 255) / image.height() + noise, 255));
                row[3 * x + 2] = uchar(qBound(0, ((x + y) / 40) % 256 + noise, 255));
            }
        }
        return image;
    }();
    return img;
}

class QuietHost : public orvane::DocumentHost
{
public:
    QWidget *dialog_parent() override { return nullptr; }
    QFont get_font(int size) override
    {
        QFont font;
        font.setPixelSize(size);
        return font;
    }
    QGraphicsScene *scene() override { return nullptr; }
    QGraphicsItem *border_item() override { return nullptr; }
    QWidget *focus_widget() override { return nullptr; }
};

// Answers the save dialog with a fixed path and remembers whether anything failed.
class FixedDialogs : public orvane::DocumentDialogs
{
public:
    explicit FixedDialogs(QString path)
      : path(std::move(path))
    {}
    QString get_open_file_name(QWidget *, const QString &, const QString &) override { return {}; }
    orvane::SaveFileChoice get_save_file_name(QWidget *, const QString &, const QString &) override
    {
        return { path, QStringLiteral("PNG Bild (*.png)") };
    }
    void show_message(QWidget *,
                      orvane::MessageKind kind,
                      const QString &,
                      const QString &) override
    {
        failed = failed || kind == orvane::MessageKind::Critical;
    }
    QString path;
    bool failed = false;
};

void BM_GuiStallWhileSaving100MpPng(benchmark::State &bs)
{
    orvane::configure_image_limits();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("foto_markiert.png"));
    orvane::ProjectState state;
    state.load_image_from_memory(photo_100mp(), QStringLiteral("foto.png"));
    QuietHost host;
    auto dialogs = std::make_unique<FixedDialogs>(path);
    FixedDialogs &seen = *dialogs;
    // The markups are not what is measured: the renderer hands the image back.
    orvane::DocumentManager manager(
      state, host, std::move(dialogs), [](const QImage &image, const QList<QVariantMap> &) {
          return image;
      });

    orvane::bench::GuiStall worker, blocking;
    bool saved = false;
    for (auto _ : bs) {
        // Alternating: the document manager's save, then the old way on the GUI thread.
        state.is_dirty = true;
        worker = orvane::bench::measure_gui_stall([&] { saved = manager.save_image(); });
        blocking = orvane::bench::measure_gui_stall(
          [&] { orvane::write_image_file(state.original_image, path); });
    }
    // An image file leaves the document unsaved (only a project holds the markups), so the
    // save's own answer tells whether it went through.
    if (seen.failed || !saved)
        bs.SkipWithError("the save did not go through");
    bs.counters["stall_ms"] = worker.longest_ms;
    bs.counters["save_ms"] = worker.work_ms;
    bs.counters["baseline_stall_ms"] = blocking.longest_ms;
    bs.counters["baseline_save_ms"] = blocking.work_ms;
    bs.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
    std::printf("100 MP PNG save: longest GUI stall %.1f ms (save %.0f ms); on the GUI thread: "
                "stall %.0f ms (save %.0f ms)\n",
                worker.longest_ms,
                worker.work_ms,
                blocking.longest_ms,
                blocking.work_ms);
}
BENCHMARK(BM_GuiStallWhileSaving100MpPng)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
