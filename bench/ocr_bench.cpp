// "Geheimnisse finden" against the plain recognition command: `orvane --find-secrets` and
// `tesseract IMAGE stdout` (its default settings) as fresh processes on the same generated
// 1920 x 1080 screenshot, alternated in one run; and the quality over generated screenshots
// at 1920 x 1080 and 2560 x 1440 (recall and precision per category), whose misses and false
// hits go into the goal table as shares.
#include "bench_support.h"
#include "samples/quality.h"
#include "samples/sample_screenshot.h"

#include <benchmark/benchmark.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace orvane;

namespace {

// Compares the speed of the secret search with the tesseract command and scores how well it finds
// secrets. The speed benchmark saves one generated screenshot and lets run() start both programs
// on it in turn, so process start counts for both sides. The quality benchmark calls
// find_secrets_in_image within this process instead and adds up the results of all generated
// pictures in one QualityScore, from which recall and precision are taken.
bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    // The wait ends after 600,000 ms, ten minutes. A timeout, a crash and a nonzero exit code all
    // count as failure; the exit status comes before the code because the code means nothing after
    // a crash.
    if (!p.waitForFinished(600'000) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    p.readAllStandardOutput();
    return true;
}

void BM_FindSecretsAgainstTesseract(benchmark::State &bs)
{
    const QString tesseract = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (tesseract.isEmpty()) {
        bs.SkipWithError("the tesseract command is missing (package tesseract-ocr)");
        return;
    }
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("screenshot.png"));
    samples::make_sample_screenshot(QSize(1920, 1080), 1).image.save(picture);
    bench::Alternation ab;
    for (auto _ : bs) {
        ab = bench::alternate(
          5,
          [&] {
              run(QStringLiteral(ORVANE_BINARY), { QStringLiteral("--find-secrets"), picture });
          },
          [&] {
              run(tesseract, { picture, QStringLiteral("stdout") });
          });
        // Manual time is given in seconds, and so are the medians; the counters below multiply by
        // 1e3 to show milliseconds.
        bs.SetIterationTime(ab.median_a());
    }
    bs.counters["find_secrets_ms"] = ab.median_a() * 1e3;
    bs.counters["tesseract_ms"] = ab.median_b() * 1e3;
    bench::report_goal("ocr speed",
                       "find secrets 1920x1080 (x tesseract command)",
                       ab.ratio_median(),
                       ab.ratio_min(),
                       1.0,
                       "x tesseract");
}
BENCHMARK(BM_FindSecretsAgainstTesseract)
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

void BM_SecretQuality(benchmark::State &bs)
{
    // An unset or non-numeric variable reads as 0 and becomes 1, which the seed loop turns into
    // its default of 10 pictures per size. A value of 25 gives seeds 1 to 25 at both sizes, 50
    // pictures in all.
    const int count = std::max(1, qEnvironmentVariableIntValue("ORVANE_BENCH_OCR_PICTURES"));
    samples::QualityScore score;
    for (auto _ : bs) {
        // Starts from zero in each iteration, so that the score covers a single pass over the
        // pictures.
        score = {};
        for (const QSize size : { QSize(1920, 1080), QSize(2560, 1440) })
            for (int seed = 1; seed <= (count > 1 ? count : 10); ++seed) {
                const samples::SampleScreenshot shot =
                  samples::make_sample_screenshot(size, unsigned(seed));
                score.add(shot, find_secrets_in_image(shot.image));
            }
    }
    std::printf("%s", score.table().c_str());
    bs.counters["recall"] = score.recall();
    bs.counters["precision"] = score.precision();
    // Reported as a share of misses so that smaller is better, as with the times: a recall of 0.98
    // gives 0.02, within the goal of 0.03.
    bench::report_goal("ocr quality",
                       "secrets missed (1 - recall)",
                       1 - score.recall(),
                       1 - score.recall(),
                       0.03,
                       "share");
    bench::report_goal("ocr quality",
                       "false hits (1 - precision)",
                       1 - score.precision(),
                       1 - score.precision(),
                       0.02,
                       "share");
}
BENCHMARK(BM_SecretQuality)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
