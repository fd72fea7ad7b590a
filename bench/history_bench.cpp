// Image history on an 8000 × 6000 photo: what 50 quarter turns and 20 crops add to the
// resident memory, and the time of one turn against one plain QImage quarter turn of the
// same image (alternated in one run).
#include "model/kinds.h"
#include "model/project_state.h"

#include <benchmark/benchmark.h>

#include <QTransform>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <unistd.h>
#include <vector>

namespace {

constexpr int PHOTO_W = 8000;
constexpr int PHOTO_H = 6000;
// Three bytes for each RGB888 pixel: 144,000,000 bytes, about 137.3 MB. The memory growth is later
// expressed in this unit.
constexpr double IMAGE_MB = double(PHOTO_W) * PHOTO_H * 3 / (1024.0 * 1024.0);

// The second number in statm is the resident size in pages, so it is scaled by the page size; the
// first is read only to get past it. If the file cannot be read, the result is 0.
double resident_mb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Smooth gradients with fine noise, like a photo; every page is written.
QImage photo_like()
{
    QImage img(PHOTO_W, PHOTO_H, QImage::Format_RGB888);
    // The fixed seed gives both benchmarks the same pixels on each run.
    std::minstd_rand noise(7);
    for (int y = 0; y < PHOTO_H; ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < PHOTO_W; ++x) {
            // The remainder 0 to 8 becomes -4 to 4, shared by the three channels of a pixel.
            const int n = int(noise() % 9) - 4;
            // Multiplying before the integer division keeps the gradient: x = 4000 gives 40 + 85 =
            // 125 before noise, while x / PHOTO_W alone would be 0.
            line[3 * x] = uchar(std::clamp(40 + 170 * x / PHOTO_W + n, 0, 255));
            line[3 * x + 1] = uchar(std::clamp(70 + 120 * y / PHOTO_H + n, 0, 255));
            line[3 * x + 2] =
              uchar(std::clamp(200 - 90 * (x + y) / (PHOTO_W + PHOTO_H) + n, 0, 255));
        }
    }
    return img;
}

void load_with_markups(orvane::ProjectState &state)
{
    state.load_image_from_memory(photo_like(), QStringLiteral("Foto"));
    for (const orvane::KindInfo &kind : orvane::kind_list())
        state.objects.push_back(orvane::create_object(kind.type,
                                                      { { "x1", 400 },
                                                        { "y1", 300 },
                                                        { "x2", 2400 },
                                                        { "y2", 1900 },
                                                        { "x", 900 },
                                                        { "y", 700 },
                                                        { "cx", 3000 },
                                                        { "cy", 2000 },
                                                        { "r", 150 },
                                                        { "text", "Hallo" } }));
}

void BM_HistoryOfFiftyTurnsAndTwentyCrops(benchmark::State &bs)
{
    for (auto _ : bs) {
        orvane::ProjectState state;
        load_with_markups(state);
        // Read after loading, so the photo and markups themselves do not count as growth.
        const double before = resident_mb();
        int crops = 0;
        for (int i = 0; i < 70; ++i) {
            // Each group of seven steps holds two crops and five turns, so 70 steps make 20 crops
            // and 50 turns.
            if (i % 7 == 3 || i % 7 == 6) {
                // The size is read anew because turns swap the sides and crops shrink them. At the
                // first crop, after three turns, 6000 x 8000 leads to the arguments 20, 15, 5975,
                // 7990.
                const QSize s = state.original_image.size();
                state.apply_crop(20, 15, s.width() - 25, s.height() - 10);
                ++crops;
            } else {
                state.rotate_image_90();
            }
        }
        // Taken while the state still lives, so its undo stack is included. This is a net
        // difference, not a peak.
        const double growth = resident_mb() - before;
        bs.counters["crops"] = crops;
        bs.counters["rss_growth_MB"] = growth;
        bs.counters["growth_image_copies"] = growth / IMAGE_MB;
        bs.counters["snapshots"] = double(state.undo_stack.size());
    }
}
BENCHMARK(BM_HistoryOfFiftyTurnsAndTwentyCrops)->Iterations(1)->Unit(benchmark::kMillisecond);

double seconds_of(const auto &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each round turns the document once and the same-sized plain image once, in changing order.
void BM_QuarterTurnAgainstQImage(benchmark::State &bs)
{
    orvane::ProjectState state;
    load_with_markups(state);
    // A deep copy, so the baseline shares no pixels with the document.
    QImage plain = state.original_image.copy();
    std::vector<double> document, baseline;
    bool document_first = true;
    for (auto _ : bs) {
        const auto turn_document = [&] {
            document.push_back(seconds_of([&] { state.rotate_image_90(); }));
        };
        const auto turn_plain = [&] {
            baseline.push_back(seconds_of([&] {
                // Assigning the result back releases the previous picture within the timed span,
                // and keeps both sides at the same orientation each round.
                plain = plain.transformed(QTransform().rotate(90));
                benchmark::DoNotOptimize(plain.constBits());
            }));
        };
        if (document_first) {
            turn_document();
            turn_plain();
        } else {
            turn_plain();
            turn_document();
        }
        document_first = !document_first;
        // Only the document's turn is reported as benchmark time; the plain turn shows up in the
        // counters alone.
        bs.SetIterationTime(document.back());
    }
    // Sorts its own copy and needs at least one sample. With 12 samples it picks the seventh
    // smallest.
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    bs.counters["turn_ms"] = median(document) * 1000;
    bs.counters["qimage_turn_ms"] = median(baseline) * 1000;
    bs.counters["turn_time_ratio"] = median(document) / median(baseline);
}
// An even number of rounds lets each side go first six times.
BENCHMARK(BM_QuarterTurnAgainstQImage)
  ->Iterations(12)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

} // namespace
