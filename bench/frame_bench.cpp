// The frame around a screenshot: setting a 2560 x 1440 screenshot into a gradient frame with
// rounded corners and a soft shadow, against the PNG save of the same screenshot, which the
// user waits for anyway. Goal: the frame adds at most 0.3 x the time of that save.
#include "bench_support.h"
#include "io/image_writer.h"
#include "render/frame.h"

#include <benchmark/benchmark.h>

#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

namespace {

using namespace orvane;

constexpr int ROUNDS = 9;

// Flat panels, a title bar, lines of small UI text: what a screenshot holds.
QImage screenshot(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(QColor(246, 246, 248));
    QPainter p(&image);
    p.fillRect(0, 0, size.width(), 36, QColor(45, 48, 58));
    p.fillRect(0, 36, 280, size.height() - 36, QColor(232, 234, 240));
    p.fillRect(size.width() / 2, 36, size.width() / 2, size.height() - 36, QColor(30, 30, 34));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);
    p.setFont(font);
    for (int y = 60; y < size.height(); y += 20) {
        p.setPen(QColor(40, 40, 40));
        p.drawText(300, y, QStringLiteral("Eintrag %1: Einstellungen, Dateien und Ordner").arg(y));
        p.setPen(QColor(200, 220, 200));
        p.drawText(size.width() / 2 + 16, y, QStringLiteral("$ make test  # %1 passed").arg(y));
    }
    return image;
}

void BM_FrameAgainstPngSave(benchmark::State &state)
{
    const QImage picture = screenshot(QSize(2560, 1440));
    const FrameStyle style = FrameStyle::preset(3);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    bench::Alternation ab;
    for (auto _ : state) {
        ab = bench::alternate(
          ROUNDS,
          [&] { benchmark::DoNotOptimize(apply_frame(picture, style)); },
          [&] { write_image_file(picture, path); });
    }
    state.counters["ratio"] = ab.ratio_median();
    state.counters["frame_ms"] = ab.median_a() * 1e3;
    state.counters["save_ms"] = ab.median_b() * 1e3;
    bench::report_goal("frame",
                       "frame of a 2560x1440 screenshot, x its PNG save",
                       ab.ratio_median(),
                       ab.ratio_min(),
                       0.3,
                       "x png save");
}
BENCHMARK(BM_FrameAgainstPngSave)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
