// Raster rendering of markups on real photos of 24 and 100 megapixels (and a smooth and a
// detailed 24-megapixel photo), each timed alternately with one JPEG encode of the same
// image (quality 95, optimised tables). Goals: one arrow <= 0.05 encodes, 30 mixed markups
// <= 0.3, 300 markups <= 1, on all cores as on two.
#include "bench_support.h"
#include "render/render_engine.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImageWriter>

#include <string>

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

// Alternates the render with the encode and reports the ratio under `goal`.
void run_scene(benchmark::State &state, Content content, int megapixels, int markups, double goal)
{
    const QImage &image = bench::photo(content, megapixels);
    const QList<QVariantMap> objects =
      markups == 1 ? one_arrow(image.size()) : bench::mixed_markups(image.size(), markups, 11);
    const RenderEngine engine(bench_font, bench::symbol_dir());
    bench::Alternation ab;
    for (auto _ : state) {
        ab = bench::alternate(
          ROUNDS,
          [&] {
              QImage out = engine.draw_all_objects(image, objects);
              benchmark::DoNotOptimize(out.constBits());
          },
          [&] { encode_jpeg(image); });
        state.SetIterationTime(ab.median_a());
    }
    state.counters["render_ms"] = ab.median_a() * 1e3;
    state.counters["encode_ms"] = ab.median_b() * 1e3;
    state.counters["x_encode"] = ab.ratio_median();
    const std::string what = std::to_string(markups) + (markups == 1 ? " arrow" : " markups") +
                             ", " + std::to_string(megapixels) + " MP " +
                             bench::content_name(content);
    bench::report_goal("3 render", what, ab.ratio_median(), ab.ratio_min(), goal, "x encode");
}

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
