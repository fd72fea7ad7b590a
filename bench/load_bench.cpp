// Peak memory of loading a large RGBA PNG: the load path against the former one that kept
// the decoder's ARGB32 frame, an RGBA8888 copy and the RGB888 result at once; and the time
// of a large JPEG load, which the content checks must not slow down. Each load runs
// in a child process so its high-water mark is its own; the two alternate in one run.
// ORVANE_BENCH_PNG_SIDE sets the side of the square picture (default 8000).
#include "model/image_load.h"

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int side()
{
    const int s = qEnvironmentVariableIntValue("ORVANE_BENCH_PNG_SIDE");
    return s > 0 ? s : 8000;
}

// A photo-like picture (gradients and fine noise) with an alpha channel that varies, so the
// decoder hands over ARGB32.
const QString &png_path()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("gross.png"));
        const int n = side();
        QImage img(n, n, QImage::Format_ARGB32);
        quint32 seed = 7;
        for (int y = 0; y < n; ++y) {
            auto *row = reinterpret_cast<QRgb *>(img.scanLine(y));
            for (int x = 0; x < n; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                row[x] = qRgba(qBound(0, x * 255 / n + noise, 255),
                               qBound(0, y * 255 / n + noise, 255),
                               qBound(0, (x + y) / 40 % 256 + noise, 255),
                               (x / 64 + y / 64) % 2 ? 255 : 128);
            }
        }
        QImageWriter w(p, "png");
        w.setQuality(90); // light deflate: the file only has to exist
        if (!w.write(img))
            std::fprintf(stderr, "writing %s failed\n", qPrintable(p));
        return p;
    }();
    return path;
}

// The former conversion: a straight RGBA8888 copy of the whole frame, then the result.
QImage former_to_rgb888(const QImage &image)
{
    if (image.format() == QImage::Format_RGB888)
        return image;
    if (!image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_RGB888);
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    QImage out(rgba.size(), QImage::Format_RGB888);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *src = rgba.constScanLine(y);
        uchar *dst = out.scanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            std::memcpy(dst + 3 * x, src + 4 * x, 3);
    }
    return out;
}

QImage former_decode(const QString &path)
{
    orvane::configure_image_limits();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return former_to_rgb888(reader.read());
}

long status_kb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').first().toLong();
    return 0;
}

struct ChildResult
{
    double peak_mb = 0;
    double seconds = 0;
    int width = 0;
};

// Loads in a fresh child; its peak above what it inherited is the load's own.
ChildResult load_in_child(const QString &path, bool former)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const long start_kb = status_kb("VmRSS:");
        QElapsedTimer t;
        t.start();
        ChildResult r;
        try {
            const QImage img = former ? former_decode(path) : orvane::decode_image_file(path);
            r.width = img.width();
        } catch (...) {
        }
        r.seconds = t.nsecsElapsed() / 1e9;
        r.peak_mb = (status_kb("VmHWM:") - start_kb) / 1024.0;
        (void)!write(fds[1], &r, sizeof r);
        _exit(0);
    }
    close(fds[1]);
    ChildResult r;
    if (read(fds[0], &r, sizeof r) != sizeof r)
        r = {};
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return r;
}

void BM_LoadLargeRgbaPng(benchmark::State &bs)
{
    const bool former = bs.range(0) == 0;
    png_path(); // made before the clock runs
    ChildResult r;
    for (auto _ : bs) {
        r = load_in_child(png_path(), former);
        bs.SetIterationTime(r.seconds);
    }
    if (r.width != side())
        bs.SkipWithError("the picture did not load");
    bs.SetLabel(former ? "former: frame + RGBA8888 copy + result" : "frame + result");
    bs.counters["peak_MB"] = r.peak_mb;
    bs.counters["frame_MB"] = double(side()) * side() * 4 / (1024.0 * 1024.0);
    bs.counters["result_MB"] = double(side()) * side() * 3 / (1024.0 * 1024.0);
}
// 0 = former path, 1 = current; alternated so both see the same machine state.
BENCHMARK(BM_LoadLargeRgbaPng)
  ->Arg(0)
  ->Arg(1)
  ->Arg(0)
  ->Arg(1)
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

// An 8700 x 5800 photo-like JPEG: the decoder hands over RGB32, converted to RGB888 by the
// same path. The former path converted with the toolkit directly.
const QString &jpeg_path()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(QStringLiteral("foto.jpg"));
        QImage img(8700, 5800, QImage::Format_RGB888);
        quint32 seed = 7;
        for (int y = 0; y < img.height(); ++y) {
            uchar *row = img.scanLine(y);
            for (int x = 0; x < img.width(); ++x) {
                seed = seed * 1664525u + 1013904223u;
                const int noise = int(seed >> 28) - 8;
                row[3 * x] = uchar(qBound(0, x * 255 / img.width() + noise, 255));
                row[3 * x + 1] = uchar(qBound(0, y * 255 / img.height() + noise, 255));
                row[3 * x + 2] = uchar(qBound(0, (x + y) / 40 % 256 + noise, 255));
            }
        }
        QImageWriter w(p, "jpeg");
        w.setQuality(90);
        w.write(img);
        return p;
    }();
    return path;
}

void BM_LoadLargeJpeg(benchmark::State &bs)
{
    const bool former = bs.range(0) == 0;
    jpeg_path();
    ChildResult r;
    for (auto _ : bs) {
        r = load_in_child(jpeg_path(), former);
        bs.SetIterationTime(r.seconds);
    }
    if (r.width != 8700)
        bs.SkipWithError("the photo did not load");
    bs.SetLabel(former ? "former" : "current");
    bs.counters["peak_MB"] = r.peak_mb;
}
BENCHMARK(BM_LoadLargeJpeg)
  ->Arg(0)
  ->Arg(1)
  ->Arg(0)
  ->Arg(1)
  ->Iterations(3)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

} // namespace
