// Raster rendering of markups on real photos of 24 and 100 megapixels (and a smooth and a
// detailed 24-megapixel photo), each timed alternately with one JPEG encode of the same
// image (quality 95, optimised tables). Goals: one arrow <= 0.05 encodes, 30 mixed markups
// <= 0.3, 300 markups <= 1, and 300 markups with 50 pen strokes of 500 points and 20
// highlighters among them <= 2, on all cores as on two. Spotlights (their layer covers the
// whole picture) and a lens added to 30 markups are held to the 30 markups' 0.3.
//
// What is timed: RenderedRows::deliver of the whole picture into a sink that takes each band
// as a row-pulling encoder does, copying its rows into one reused band buffer (the encoder's
// input stage); the encoding itself is not part of it. For information the bench also prints
// the old contract, draw_all_objects returning a full rendered copy (full_copy_x_encode), and
// the sink alone on the unmarked rows (sink_only_x_encode).
#include "bench_support.h"
#include "render/render_engine.h"
#include "render/rendered_rows.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageWriter>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace orvane;
using bench::Content;

namespace {

constexpr int ROUNDS = 5;

QFont bench_font(int size)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(std::max(1, size));
    return f;
}

void encode_jpeg(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setOptimizedWrite(true);
    writer.write(image);
    benchmark::DoNotOptimize(bytes.data());
}

QList<QVariantMap> one_arrow(QSize size)
{
    const double f = size.width() / 6000.0;
    return { { { "type", "arrow" },
               { "color", "red" },
               { "line_style", "solid" },
               { "x1", int(1200 * f) },
               { "y1", int(900 * f) },
               { "x2", int(2600 * f) },
               { "y2", int(1700 * f) },
               { "width", int(12 * f) } } };
}

// Takes bands as a row-pulling encoder does: each band's rows copied into one reused buffer.
class EncoderLikeSink
{
public:
    bool operator()(const RowBand &band)
    {
        const std::size_t row_bytes = std::size_t(width_) * 3;
        if (buffer_.size() < row_bytes * std::size_t(band.rows))
            buffer_.resize(row_bytes * std::size_t(band.rows));
        for (int i = 0; i < band.rows; ++i)
            std::memcpy(buffer_.data() + row_bytes * i, band.bits + band.stride * i, row_bytes);
        benchmark::DoNotOptimize(buffer_.data());
        rows_ += band.rows;
        return true;
    }
    explicit EncoderLikeSink(int width)
      : width_(width)
    {}
    int rows() const { return rows_; }

private:
    int width_;
    int rows_ = 0;
    std::vector<uchar> buffer_;
};

void deliver_all(const RowSource &rows)
{
    EncoderLikeSink sink(rows.size().width());
    rows.deliver([&](const RowBand &band) { return sink(band); });
    if (sink.rows() != rows.size().height())
        std::abort();
}

// A digest of every delivered row, so two builds can be shown to draw the same pixels.
QByteArray rows_digest(const RowSource &rows)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const qsizetype row_bytes = qsizetype(rows.size().width()) * 3;
    rows.deliver([&](const RowBand &band) {
        for (int i = 0; i < band.rows; ++i)
            hash.addData(QByteArrayView(band.bits + band.stride * i, row_bytes));
        return true;
    });
    return hash.result().toHex().left(16);
}

// Alternates the band delivery with the encode and reports the ratio under `goal`.
void run_objects(benchmark::State &state,
                 const QImage &image,
                 const QList<QVariantMap> &objects,
                 const std::string &what,
                 double goal)
{
    const RenderEngine engine(bench_font, bench::symbol_dir());
    bench::Alternation ab;
    bench::Alternation full;
    bench::Alternation plain;
    for (auto _ : state) {
        ab = bench::alternate(
          ROUNDS,
          [&] { deliver_all(RenderedRows(engine, image, objects)); },
          [&] { encode_jpeg(image); });
        // The whole-copy contract and the sink alone, for comparison.
        full = bench::alternate(
          3,
          [&] {
              QImage out = engine.draw_all_objects(image, objects);
              benchmark::DoNotOptimize(out.constBits());
          },
          [&] { encode_jpeg(image); });
        plain = bench::alternate(
          3, [&] { deliver_all(ImageRows(image)); }, [&] { encode_jpeg(image); });
        state.SetIterationTime(ab.median_a());
    }
    state.SetLabel("rows " + rows_digest(RenderedRows(engine, image, objects)).toStdString());
    state.counters["render_ms"] = ab.median_a() * 1e3;
    state.counters["encode_ms"] = ab.median_b() * 1e3;
    state.counters["x_encode"] = ab.ratio_median();
    state.counters["full_copy_x_encode"] = full.ratio_median();
    state.counters["sink_only_x_encode"] = plain.ratio_median();
    bench::report_goal("3 render", what, ab.ratio_median(), ab.ratio_min(), goal, "x encode");
}

void run_scene(benchmark::State &state, Content content, int megapixels, int markups, double goal)
{
    const QImage &image = bench::photo(content, megapixels);
    const QList<QVariantMap> objects =
      markups == 1 ? one_arrow(image.size()) : bench::mixed_markups(image.size(), markups, 11);
    const std::string what = std::to_string(markups) + (markups == 1 ? " arrow" : " markups") +
                             ", " + std::to_string(megapixels) + " MP " +
                             bench::content_name(content);
    run_objects(state, image, objects, what, goal);
}

// A freehand stroke of `points` points: a walk in steps of about 10 pixels (at 6000 wide)
// that turns smoothly, as a hand draws.
QVariantList freehand_points(QRandomGenerator &rng, QSize size, int points)
{
    const double f = size.width() / 6000.0;
    QVariantList list;
    double x = size.width() * (0.1 + 0.8 * rng.generateDouble());
    double y = size.height() * (0.1 + 0.8 * rng.generateDouble());
    double heading = 6.283 * rng.generateDouble();
    for (int i = 0; i < points; ++i) {
        heading += (rng.generateDouble() - 0.5) * 0.5;
        x = std::clamp(x + 10 * f * std::cos(heading), 0.0, double(size.width()));
        y = std::clamp(y + 10 * f * std::sin(heading), 0.0, double(size.height()));
        list.push_back(QVariantList{ int(x), int(y) });
    }
    return list;
}

// 300 markups: 230 of the mixed kinds, 50 pen strokes of 500 points and 20 highlighters.
QList<QVariantMap> markups_with_freehand(QSize size)
{
    const double f = size.width() / 6000.0;
    QList<QVariantMap> list = bench::mixed_markups(size, 230, 11);
    QRandomGenerator rng(17);
    const char *colours[] = { "red", "#00a0ff", "#20c040", "#ffffff", "#000000" };
    for (int i = 0; i < 50; ++i)
        list << QVariantMap{ { "type", "pen" },
                             { "color", colours[i % 5] },
                             { "line_style", i % 5 == 2 ? "dash" : "solid" },
                             { "points", freehand_points(rng, size, 500) },
                             { "width", std::max(2, int(15 * f)) } };
    for (int i = 0; i < 20; ++i)
        list << QVariantMap{ { "type", "highlighter" },
                             { "color", i % 2 ? "#ffff00" : "#80ff80" },
                             { "line_style", "solid" },
                             { "points", freehand_points(rng, size, 120) },
                             { "width", std::max(4, int(160 * f)) } };
    return list;
}

void BM_RenderFreehand(benchmark::State &state)
{
    const int megapixels = int(state.range(0));
    const QImage &image = bench::photo(Content::Photo, megapixels);
    run_objects(state,
                image,
                markups_with_freehand(image.size()),
                "300 markups with 50 pen strokes and 20 highlighters, " +
                  std::to_string(megapixels) + " MP photo",
                2.0);
}
BENCHMARK(BM_RenderFreehand)
  ->Arg(24)
  ->ArgNames({ "MP" })
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

// Peak extra memory of delivering every band of 300 markups on the 100 MP photo, against the
// size of its RGB image; the whole save (with the encoder's own memory) is measured in io_bench.
void BM_RenderBandsMemory(benchmark::State &state)
{
    const QImage &image = bench::photo(Content::Photo, 100);
    const QList<QVariantMap> objects = bench::mixed_markups(image.size(), 300, 11);
    const RenderEngine engine(bench_font, bench::symbol_dir());
    std::vector<double> ratios;
    for (auto _ : state) {
        for (int round = 0; round < 3; ++round)
            ratios.push_back(
              bench::peak_extra_bytes([&] { deliver_all(RenderedRows(engine, image, objects)); }) /
              double(image.sizeInBytes()));
    }
    const double full = bench::peak_extra_bytes([&] {
                            QImage out = engine.draw_all_objects(image, objects);
                            benchmark::DoNotOptimize(out.constBits());
                        }) /
                        double(image.sizeInBytes());
    state.counters["peak_x_rgb"] = bench::median(ratios);
    state.counters["full_copy_peak_x_rgb"] = full;
    bench::report_goal("4 memory",
                       "render bands only, 300 markups, 100 MP",
                       bench::median(ratios),
                       *std::min_element(ratios.begin(), ratios.end()),
                       0.3,
                       "x RGB");
}
BENCHMARK(BM_RenderBandsMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// 30 mixed markups with two overlapping spotlights and a magnifier over a redaction box, the
// layer dimming or blurring: the layer covers the whole picture, so every band is made.
QList<QVariantMap> markups_with_emphasis(QSize size, bool blurring)
{
    const double f = size.width() / 6000.0;
    QList<QVariantMap> list = bench::mixed_markups(size, 30, 11);
    const auto at = [&](int v) { return int(v * f); };
    list << QVariantMap{ { "type", "redaction" }, { "color", "black" }, { "line_style", "solid" },
                         { "x1", at(900) },       { "y1", at(700) },    { "x2", at(1500) },
                         { "y2", at(1000) } };
    for (const QRect &r : { QRect(at(600), at(500), at(2000), at(1400)),
                            QRect(at(2200), at(1500), at(2400), at(1600)) })
        list << QVariantMap{
            { "type", "spotlight" },   { "color", "black" },
            { "line_style", "solid" }, { "x1", r.left() },
            { "y1", r.top() },         { "x2", r.right() },
            { "y2", r.bottom() },      { "shape", r.left() > at(1000) ? "ellipse" : "rectangle" },
            { "opacity", 50 },         { "effect", blurring ? "blur" : "dim" }
        };
    list << QVariantMap{ { "type", "magnifier" }, { "color", "red" },  { "line_style", "solid" },
                         { "x", at(4500) },       { "y", at(1000) },   { "target_x", at(1400) },
                         { "target_y", at(900) }, { "r", at(500) },    { "zoom", 3 },
                         { "lens", "circle" },    { "width", at(12) }, { "leader", true } };
    return list;
}

void BM_RenderEmphasis(benchmark::State &state)
{
    const int megapixels = int(state.range(0));
    const bool blurring = state.range(1) != 0;
    const QImage &image = bench::photo(Content::Photo, megapixels);
    run_objects(state,
                image,
                markups_with_emphasis(image.size(), blurring),
                std::string("30 markups, 2 spotlights ") + (blurring ? "blurring" : "dimming") +
                  " and a lens, " + std::to_string(megapixels) + " MP photo",
                0.3);
}
BENCHMARK(BM_RenderEmphasis)
  ->Args({ 24, 0 })
  ->Args({ 24, 1 })
  ->Args({ 100, 0 })
  ->Args({ 100, 1 })
  ->ArgNames({ "MP", "blur" })
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

void BM_Render(benchmark::State &state)
{
    const auto content = Content(state.range(0));
    const int megapixels = int(state.range(1));
    const int markups = int(state.range(2));
    const double goal = markups == 1 ? 0.05 : markups <= 30 ? 0.3 : 1.0;
    run_scene(state, content, megapixels, markups, goal);
}

void scenes(benchmark::internal::Benchmark *b)
{
    for (int markups : { 1, 30, 300 }) {
        b->Args({ int(Content::Photo), 24, markups });
        b->Args({ int(Content::Photo), 100, markups });
    }
    for (int markups : { 1, 30, 300 }) {
        b->Args({ int(Content::Smooth), 24, markups });
        b->Args({ int(Content::Detailed), 24, markups });
    }
}
BENCHMARK(BM_Render)
  ->Apply(scenes)
  ->ArgNames({ "content", "MP", "markups" })
  ->Iterations(1)
  ->UseManualTime()
  ->Unit(benchmark::kMillisecond);

} // namespace
