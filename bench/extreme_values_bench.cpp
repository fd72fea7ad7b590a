// Extreme but accepted field values of every kind on a 40 x 30 picture, exported as the user
// or a script does: `orvane --export x.png project.orvane` in a fresh process. Goals per row:
// at most 2 s, and a peak resident size at most 1.3 x the RGB picture plus 64 MB above the
// same export of the picture without the object (the baseline, run alternately with it).
#include "bench_support.h"
#include "extreme_objects.h"
#include "io/project_file.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace orvane;

constexpr QSize PICTURE(40, 30);
constexpr int ROUNDS = 3;

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

// The project of the picture with the given objects.
QString write_project_of(const QString &name, const std::vector<ObjectPtr> &objects)
{
    QImage image(PICTURE, QImage::Format_RGB888);
    image.fill(QColor(128, 128, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    const QString path = folder().filePath(name + QStringLiteral(".orvane"));
    // With a member for each placed picture, as the program writes them.
    write_project_file(
      path, write_project(document_json(objects, 1, "image.png", PICTURE), png, {}, objects));
    return path;
}

struct Run
{
    double seconds = 0;
    double peak_mb = 0;
    bool ok = false;
};

// One export in a fresh process: wall time and its peak resident size.
Run export_in_child(const QString &project)
{
    const QByteArray binary = ORVANE_BINARY;
    const QByteArray in = QFile::encodeName(project);
    const QByteArray out = QFile::encodeName(folder().filePath(QStringLiteral("out.png")));
    QFile::remove(QString::fromLocal8Bit(out));
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        execl(binary.constData(),
              binary.constData(),
              "--export",
              out.constData(),
              in.constData(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    wait4(pid, &status, 0, &usage);
    Run r;
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.peak_mb = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

void BM_ExtremeExport(benchmark::State &state, const testing::ExtremeObject &registered_row)
{
    // The rows are made again here: the registered ones were made before the program's
    // start-up, too early for the pixels a placed picture's key stands for.
    const std::vector<testing::ExtremeObject> rows = testing::extreme_objects();
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const testing::ExtremeObject &r) {
        return std::string(r.name) == registered_row.name;
    });
    if (found == rows.end()) {
        state.SkipWithError("no such row");
        return;
    }
    const testing::ExtremeObject &row = *found;
    ObjectPtr o = create_object(row.type);
    for (auto it = row.fields.cbegin(); it != row.fields.cend(); ++it)
        if (!o->set(it.key(), it.value())) {
            state.SkipWithError(("a value was refused: " + it.key().toStdString()).c_str());
            return;
        }
    const QString name = QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('_'));
    const QString project = write_project_of(name, { o });
    const QString empty = write_project_of(QStringLiteral("empty"), {});
    std::vector<double> times, extra, base_times;
    double peak = 0;
    bool ok = true;
    for (auto _ : state) {
        for (int i = 0; i < ROUNDS; ++i) {
            const Run base = export_in_child(empty);
            const Run run = export_in_child(project);
            ok = ok && base.ok && run.ok;
            times.push_back(run.seconds);
            base_times.push_back(base.seconds);
            extra.push_back(run.peak_mb - base.peak_mb);
            peak = std::max(peak, run.peak_mb);
        }
        state.SetIterationTime(bench::median(times));
    }
    if (!ok || times.empty()) {
        state.SkipWithError("an export failed");
        return;
    }
    const double rgb_mb = PICTURE.width() * PICTURE.height() * 3 / (1024.0 * 1024.0);
    state.counters["peak_MB"] = peak;
    state.counters["extra_MB"] = bench::median(extra);
    state.counters["baseline_s"] = bench::median(base_times);
    const double min_time = *std::min_element(times.begin(), times.end());
    const double min_extra = *std::min_element(extra.begin(), extra.end());
    bench::report_goal("extreme value",
                       std::string(row.name) + " (time)",
                       bench::median(times) * 1000,
                       min_time * 1000,
                       2000,
                       "ms");
    bench::report_goal("extreme value",
                       std::string(row.name) + " (extra peak)",
                       bench::median(extra),
                       min_extra,
                       1.3 * rgb_mb + 64,
                       "MB");
}

const int registered = [] {
    static const std::vector<testing::ExtremeObject> rows = testing::extreme_objects();
    for (const testing::ExtremeObject &row : rows)
        benchmark::RegisterBenchmark((std::string("BM_ExtremeExport/") + row.name).c_str(),
                                     [&row](benchmark::State &s) { BM_ExtremeExport(s, row); })
          ->Iterations(1)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond);
    return 0;
}();

} // namespace
