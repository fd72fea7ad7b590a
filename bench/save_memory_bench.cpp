// Peak memory of every image save and of the project save at 100 MP, as the user's machine
// sees it: a fresh `orvane --export OUT IN` process per save, its peak resident size (VmHWM,
// read while it runs) divided by the RGB picture (12240 x 8160 x 3 bytes). The sources are the
// photo as a JPEG and as a PNG file, each saved as JPEG, PNG and project. Goal: at most 1.5 x the
// RGB picture. Baseline, alternated with every save: the same program exporting a 1-megapixel
// picture, which shows what start-up costs on its own. Figures measured from outside before:
// PNG source to PNG 2.48 x, project save 3.50 x.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QImageWriter>
#include <QTemporaryDir>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char **environ;

namespace {

using orvane::bench::Content;

constexpr int ROUNDS = 2;

// The process's own peak resident size so far, in bytes; 0 once it has exited.
double peak_of(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
    return 0;
}

// Peak resident bytes of `orvane --export out in`; negative when it failed. Read from the
// process itself while it runs: the child's rusage would count this process's memory, which
// the spawned child shares until it starts the program.
double export_peak_bytes(const QString &in, const QString &out)
{
    const QByteArray program =
      QFile::encodeName(QDir(QCoreApplication::applicationDirPath()).filePath("orvane"));
    const QByteArray a_out = QFile::encodeName(out);
    const QByteArray a_in = QFile::encodeName(in);
    const char *argv[] = {
        program.constData(), "--export", a_out.constData(), a_in.constData(), nullptr
    };
    QFile::remove(out);
    pid_t pid = 0;
    if (posix_spawn(
          &pid, program.constData(), nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
        return -1;
    double peak = 0;
    int status = 0;
    for (;;) {
        peak = std::max(peak, peak_of(pid));
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0)
            return -1;
        usleep(2000);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return peak;
}

void write_picture(const QImage &image, const QString &path, const char *format)
{
    QImageWriter writer(path, format);
    if (QByteArray(format) == "jpeg")
        writer.setQuality(90);
    writer.write(image);
}

struct Sources
{
    QTemporaryDir dir;
    QString jpeg, png, small;
    double rgb_bytes = 0;
    Sources()
    {
        const QImage &photo = orvane::bench::photo(Content::Photo, 100);
        rgb_bytes = double(photo.width()) * photo.height() * 3;
        jpeg = dir.filePath("foto.jpg");
        png = dir.filePath("foto.png");
        small = dir.filePath("klein.jpg");
        write_picture(photo, jpeg, "jpeg");
        write_picture(photo, png, "png");
        write_picture(orvane::bench::photo(Content::Photo, 1), small, "jpeg");
    }
};

Sources &sources()
{
    static Sources s;
    return s;
}

void BM_PeakMemoryOfExport(benchmark::State &bs)
{
    Sources &src = sources();
    const bool png_source = bs.range(0) != 0;
    const char *endings[] = { ".jpg", ".png", ".orvane" };
    const char *ending = endings[bs.range(1)];
    const QString in = png_source ? src.png : src.jpeg;
    const QString out = src.dir.filePath(QStringLiteral("aus") + QLatin1String(ending));
    const QString small_out = src.dir.filePath(QStringLiteral("klein_aus") + QLatin1String(ending));
    std::vector<double> ratios, startup;
    for (auto _ : bs) {
        for (int i = 0; i < ROUNDS; ++i) {
            const double peak = export_peak_bytes(in, out);
            const double small = export_peak_bytes(src.small, small_out);
            if (peak < 0 || small < 0) {
                bs.SkipWithError("the export failed");
                return;
            }
            ratios.push_back(peak / src.rgb_bytes);
            startup.push_back(small / src.rgb_bytes);
        }
    }
    const std::string what = std::string(png_source ? "PNG" : "JPEG") + " source saved as " +
                             (ending + 1) + ", 100 MP, fresh process (1 MP export: " +
                             std::to_string(orvane::bench::median(startup)).substr(0, 4) + " x)";
    bs.counters["peak_x_rgb"] = orvane::bench::median(ratios);
    bs.counters["startup_x_rgb"] = orvane::bench::median(startup);
    orvane::bench::report_goal("22 memory",
                               what,
                               orvane::bench::median(ratios),
                               *std::min_element(ratios.begin(), ratios.end()),
                               1.5,
                               "x RGB");
}
BENCHMARK(BM_PeakMemoryOfExport)
  ->ArgsProduct({ { 0, 1 }, { 0, 1, 2 } })
  ->ArgNames({ "png_source", "output" })
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

} // namespace
