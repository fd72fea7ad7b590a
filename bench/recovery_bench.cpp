// Recovery saves of a 100-megapixel photo with 300 markups: how long the GUI thread's event
// loop is held while the controller saves (snapshot on the GUI thread, files on its worker).
// Three saves: after a markup change (document.json only), after a quarter turn (the turn is
// in document.json; the picture stays the file's bytes), and the first save of a picture
// taken from memory (its PNG is encoded on the worker). Baseline, alternated with it: the
// same save written on the GUI thread, as a save without the worker would; beside it, the
// probe over an idle wait as long as the save, which shows the machine's own share. The
// worker runs at a lower priority, its encoder threads with it. Goal: the longest stall at
// most 16 ms, one frame.
#include "bench_support.h"
#include "io/recovery.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QEventLoop>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using orvane::bench::Content;

QByteArray photo_jpeg()
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(orvane::bench::photo(Content::Photo, 100));
    return jpeg;
}

void add_markups(orvane::ProjectState &s)
{
    for (const QVariantMap &m : orvane::bench::mixed_markups(s.original_image.size(), 300, 13))
        s.objects.push_back(orvane::create_object(m.value("type").toString(), m));
    s.is_dirty = true;
}

// The photo opened from its JPEG file, with 300 markups of every kind.
std::unique_ptr<orvane::ProjectState> opened_photo()
{
    static const QByteArray jpeg = photo_jpeg();
    auto s = std::make_unique<orvane::ProjectState>();
    s->load_decoded_image(orvane::decode_image_data(jpeg),
                          QStringLiteral("foto.jpg"),
                          orvane::ImageFileSource::held(jpeg));
    add_markups(*s);
    return s;
}

// The same photo pasted: no file, so the recovery store holds a PNG of it.
std::unique_ptr<orvane::ProjectState> pasted_photo()
{
    auto s = std::make_unique<orvane::ProjectState>();
    s->load_image_from_memory(orvane::bench::photo(Content::Photo, 100));
    add_markups(*s);
    return s;
}

// Runs until the controller has saved once, from the GUI thread's event loop.
void save_through_controller(orvane::RecoveryController &controller)
{
    QEventLoop loop;
    QObject::connect(&controller, &orvane::RecoveryController::saved, &loop, &QEventLoop::quit);
    controller.on_state_changed();
    loop.exec();
}

// The longest stall of the probe while the event loop only waits for `ms`: what the machine's
// other load costs the GUI thread on its own, over a wait as long as the save.
double idle_stall_ms(double ms)
{
    return orvane::bench::measure_gui_stall([ms] {
               QEventLoop wait;
               QTimer::singleShot(int(ms), &wait, &QEventLoop::quit);
               wait.exec();
           })
      .longest_ms;
}

struct Scenario
{
    const char *what;
    bool pasted;     // a picture without a file
    bool turn;       // a quarter turn before the save
    bool fresh_root; // no previous save to share the picture with
};

void run_scenario(benchmark::State &bs, const Scenario &sc, int rounds)
{
    auto state = sc.pasted ? pasted_photo() : opened_photo();
    std::vector<double> worker, caller, idle;
    for (auto _ : bs) {
        for (int round = 0; round < rounds; ++round) {
            for (int variant = 0; variant < 2; ++variant) {
                QTemporaryDir root;
                orvane::RecoveryController controller(*state, root.path());
                controller.settle_ms = 0;
                // The save before this one, unless the picture is to be written fresh.
                if (!sc.fresh_root)
                    controller.session().write(orvane::capture_recovery(*state));
                if (sc.turn)
                    state->rotate_image_90();
                state->objects.push_back(
                  orvane::create_object(QStringLiteral("line"), { { "x2", 400 }, { "y2", 300 } }));
                const orvane::bench::GuiStall stall =
                  variant == 0
                    ? orvane::bench::measure_gui_stall([&] { save_through_controller(controller); })
                    : orvane::bench::measure_gui_stall(
                        [&] { controller.session().write(orvane::capture_recovery(*state)); });
                (variant == 0 ? worker : caller).push_back(stall.longest_ms);
                controller.finish();
                if (variant == 0)
                    idle.push_back(idle_stall_ms(stall.work_ms));
            }
        }
    }
    const double median = orvane::bench::median(worker);
    bs.counters["longest_gui_stall_ms"] = median;
    bs.counters["on_gui_thread_ms"] = orvane::bench::median(caller);
    orvane::bench::report_goal(
      "recovery",
      std::string("GUI stall of a recovery save, 100 MP, 300 markups, ") + sc.what +
        " (baseline on the GUI thread: " + std::to_string(int(orvane::bench::median(caller))) +
        " ms; the event loop idle as long: " +
        std::to_string(orvane::bench::median(idle)).substr(0, 4) + " ms)",
      median,
      *std::min_element(worker.begin(), worker.end()),
      16,
      "ms");
}

void BM_RecoveryGuiStallAfterMarkupChange(benchmark::State &bs)
{
    run_scenario(bs, { "markup change", false, false, false }, 3);
}
BENCHMARK(BM_RecoveryGuiStallAfterMarkupChange)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecoveryGuiStallAfterQuarterTurn(benchmark::State &bs)
{
    run_scenario(bs, { "quarter turn", false, true, false }, 3);
}
BENCHMARK(BM_RecoveryGuiStallAfterQuarterTurn)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RecoveryGuiStallFirstSaveOfPastedPicture(benchmark::State &bs)
{
    run_scenario(bs, { "first save of a pasted picture (PNG)", true, false, true }, 4);
}
BENCHMARK(BM_RecoveryGuiStallFirstSaveOfPastedPicture)
  ->Iterations(1)
  ->Unit(benchmark::kMillisecond);

} // namespace
