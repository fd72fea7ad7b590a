// History memory: object changes on a large photo must share the image's pixels.
#include "model/project_state.h"

#include <benchmark/benchmark.h>

#include <QColor>

#include <fstream>
#include <unistd.h>

namespace {

// Measures what a large photo costs the undo history: the growth in resident memory over fifty
// property changes, and the time of a quarter turn. Resident memory is read from Linux's procfs as
// a page count and converted to MiB, once before the changes and once after. Setup and bookkeeping
// run with the timer paused.
double resident_mb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_FiftyObjectChangesOnLargePhoto(benchmark::State &bs)
{
    for (auto _ : bs) {
        bs.PauseTiming();
        orvane::ProjectState state;
        QImage photo(6000, 4000, QImage::Format_RGB888);
        photo.fill(QColor(90, 120, 150));
        state.load_image_from_memory(photo, "Foto");
        // Drops the local handle, so that it does not keep pixels alive during the measurement.
        photo = QImage();
        auto arrow = std::make_shared<orvane::ArrowObject>();
        state.add_object(arrow);
        const double before = resident_mb();
        bs.ResumeTiming();

        // Width and colour in turn: a run of one field would share a single step.
        for (int i = 0; i < 50; ++i) {
            if (i % 2)
                state.update_selected_properties({ { "width", 6 + i } });
            else
                state.update_selected_properties({ { "color", QColor(i, 0, 0).name() } });
        }

        bs.PauseTiming();
        // The photo takes 6000 x 4000 x 3 bytes, about 69 MiB; a copy for each of the 50 changes
        // would show here as some 3400 MiB.
        const double growth = resident_mb() - before;
        bs.counters["rss_growth_MB"] = growth;
        bs.counters["snapshots"] = double(state.undo_stack.size());
        bs.ResumeTiming();
    }
}
BENCHMARK(BM_FiftyObjectChangesOnLargePhoto)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_RotateLargePhoto(benchmark::State &bs)
{
    orvane::ProjectState state;
    QImage photo(6000, 4000, QImage::Format_RGB888);
    photo.fill(QColor(90, 120, 150));
    state.load_image_from_memory(photo, "Foto");
    for (auto _ : bs) {
        state.rotate_image_90();
        bs.PauseTiming();
        // Untimed: drops the history of this turn so that snapshots do not pile up over the
        // iterations.
        state.undo_stack.clear();
        bs.ResumeTiming();
    }
}
BENCHMARK(BM_RotateLargePhoto)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
