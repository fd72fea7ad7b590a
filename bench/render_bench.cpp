// Raster rendering of markups on a 6000 x 4000 photo, measured against one JPEG encode of
// the same image (quality 95, optimised tables). Goals: one arrow <= 0.1 encodes, 30 mixed
// markups <= 0.5, 300 markups <= 2; peak extra memory for 30 markups <= 2 x the RGB image.
#include "render/render_engine.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>

using namespace orvane;

namespace {

constexpr int W = 6000;
constexpr int H = 4000;

QFont bench_font(int size)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(std::max(1, size));
    return f;
}

// Smooth colour fields with fine noise, so the encoder sees photo-like content.
const QImage &photo()
{
    static const QImage img = [] {
        QImage im(W, H, QImage::Format_RGB888);
        QRandomGenerator rng(42);
        for (int y = 0; y < H; ++y) {
            uchar *p = im.scanLine(y);
            for (int x = 0; x < W; ++x) {
                const double u = x / double(W), v = y / double(H);
                const double base =
                  0.5 + 0.25 * std::sin(u * 9.0 + v * 4.0) + 0.2 * std::cos(v * 13.0);
                const int n = int(rng.bounded(24)) - 12;
                p[x * 3 + 0] = uchar(std::clamp(int(255 * base * (0.6 + 0.4 * u)) + n, 0, 255));
                p[x * 3 + 1] = uchar(std::clamp(int(255 * base * (0.9 - 0.3 * v)) + n, 0, 255));
                p[x * 3 + 2] = uchar(std::clamp(int(200 * (1.0 - base) + 40 * u) + n, 0, 255));
            }
        }
        return im;
    }();
    return img;
}

QTemporaryDir &symbol_dir()
{
    static QTemporaryDir dir = [] {
        QTemporaryDir d;
        QFile f(QDir(d.path()).filePath(QStringLiteral("check.svg")));
        if (f.open(QIODevice::WriteOnly))
            f.write("<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'>"
                    "<path d='M4 12 L10 18 L20 6' stroke='#e0e0e6' stroke-width='3' fill='none'/>"
                    "</svg>");
        return d;
    }();
    return dir;
}

const char *COLOURS[] = { "red", "#00a0ff", "#ffd200", "#20c040", "#ffffff", "#000000" };
const char *STYLES[] = { "solid", "solid", "dash", "dot", "dashdot" };

// Markups of every kind with sizes typical for a photo of this size, spread over it.
QList<QVariantMap> mixed_markups(int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<QVariantMap> list;
    auto pick = [&](int lo, int hi) { return lo + int(rng.bounded(hi - lo)); };
    for (int i = 0; i < count; ++i) {
        const int x = pick(200, W - 200), y = pick(200, H - 200);
        const QString color = QString::fromLatin1(COLOURS[i % 6]);
        const QString style = QString::fromLatin1(STYLES[i % 5]);
        switch (i % 10) {
            case 0:
            case 1:
                list << QVariantMap{ { "type", "arrow" },
                                     { "color", color },
                                     { "line_style", style },
                                     { "x1", x },
                                     { "y1", y },
                                     { "x2", x + pick(-900, 900) },
                                     { "y2", y + pick(-600, 600) },
                                     { "width", pick(8, 20) } };
                break;
            case 2:
                list << QVariantMap{ { "type", "rectangle" },
                                     { "color", color },
                                     { "line_style", style },
                                     { "x1", x },
                                     { "y1", y },
                                     { "x2", x + pick(200, 1200) },
                                     { "y2", y + pick(150, 800) },
                                     { "width", pick(8, 20) } };
                break;
            case 3:
                list << QVariantMap{ { "type", "circle" },
                                     { "color", color },
                                     { "line_style", style },
                                     { "cx", x },
                                     { "cy", y },
                                     { "r", pick(80, 500) },
                                     { "width", pick(8, 20) } };
                break;
            case 4:
                list << QVariantMap{ { "type", "text" },
                                     { "color", color },
                                     { "x", x },
                                     { "y", y },
                                     { "text", "Hinweis Nr. " + QString::number(i) },
                                     { "size", pick(60, 140) },
                                     { "bg_color", i % 20 == 4 ? "semi_dark" : "none" },
                                     { "bg_border", false } };
                break;
            case 5:
                list << QVariantMap{ { "type", "dimension" },
                                     { "color", color },
                                     { "line_style", "solid" },
                                     { "x1", x },
                                     { "y1", y },
                                     { "x2", x + pick(300, 1000) },
                                     { "y2", y + pick(-50, 50) },
                                     { "text", "1250 mm" },
                                     { "width", 10 },
                                     { "size", 80 } };
                break;
            case 6:
                list << QVariantMap{ { "type", "step" }, { "color", color },
                                     { "cx", x },        { "cy", y },
                                     { "r", 60 },        { "text", QString::number(i / 10 + 1) },
                                     { "size", 60 } };
                break;
            case 7:
                list << QVariantMap{ { "type", "symbol" },
                                     { "color", color },
                                     { "symbol_name", "check" },
                                     { "x", x },
                                     { "y", y },
                                     { "width", 240 },
                                     { "height", 240 },
                                     { "rotation", (i * 37) % 360 } };
                break;
            case 8:
                list << QVariantMap{ { "type", "line" },
                                     { "color", color },
                                     { "line_style", style },
                                     { "x1", x },
                                     { "y1", y },
                                     { "x2", x + pick(-900, 900) },
                                     { "y2", y + pick(-600, 600) },
                                     { "width", pick(6, 16) } };
                break;
            case 9:
                if (i % 20 == 9)
                    list << QVariantMap{ { "type", "blur" },
                                         { "color", "red" },
                                         { "x1", x },
                                         { "y1", y },
                                         { "x2", x + pick(200, 600) },
                                         { "y2", y + pick(100, 300) } };
                else
                    list << QVariantMap{ { "type", "callout" },
                                         { "color", color },
                                         { "x", x },
                                         { "y", y },
                                         { "target_x", x - 300 },
                                         { "target_y", y + 250 },
                                         { "text", "Achtung" },
                                         { "size", 80 },
                                         { "bg_color", "white" },
                                         { "bg_border", true } };
                break;
        }
    }
    return list;
}

double encode_seconds()
{
    static const double seconds = [] {
        double best = 1e9;
        for (int i = 0; i < 3; ++i) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(95);
            writer.setOptimizedWrite(true);
            const auto t0 = std::chrono::steady_clock::now();
            writer.write(photo());
            const auto t1 = std::chrono::steady_clock::now();
            best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
        }
        return best;
    }();
    return seconds;
}

long status_kb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return 0;
}

// Peak resident growth of one render in bytes: the peak counter is reset first and freed
// heap is handed back, so earlier runs do not hide this one's allocations.
double peak_extra_bytes(const RenderEngine &engine, const QList<QVariantMap> &objects)
{
    malloc_trim(0);
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const long before = status_kb("VmRSS");
    QImage out = engine.draw_all_objects(photo(), objects);
    const long peak = status_kb("VmHWM");
    benchmark::DoNotOptimize(out.constBits());
    return double(peak - before) * 1024.0;
}

struct Summary
{
    double ratio = 0;
    double goal = 0;
    double memory = -1;
};
std::map<std::string, Summary> g_summary;

void run_scene(benchmark::State &state,
               const std::string &name,
               const QList<QVariantMap> &objects,
               double goal,
               bool measure_memory)
{
    const RenderEngine engine(bench_font, symbol_dir().path());
    photo();
    const double encode = encode_seconds();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        QImage out = engine.draw_all_objects(photo(), objects);
        benchmark::DoNotOptimize(out.constBits());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double mean = total / double(state.iterations());
    Summary s{ mean / encode, goal, -1 };
    state.counters["x_encode"] = s.ratio;
    if (measure_memory) {
        s.memory = peak_extra_bytes(engine, objects) / (double(W) * H * 3);
        state.counters["peak_x_rgb"] = s.memory;
    }
    g_summary[name] = s;
}

void BM_JpegEncode(benchmark::State &state)
{
    photo();
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(95);
        writer.setOptimizedWrite(true);
        writer.write(photo());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_JpegEncode)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OneArrow(benchmark::State &state)
{
    const QList<QVariantMap> one = { { { "type", "arrow" },
                                       { "color", "red" },
                                       { "line_style", "solid" },
                                       { "x1", 1200 },
                                       { "y1", 900 },
                                       { "x2", 2600 },
                                       { "y2", 1700 },
                                       { "width", 12 } } };
    run_scene(state, "one arrow", one, 0.1, true);
}
BENCHMARK(BM_OneArrow)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ThirtyMixedMarkups(benchmark::State &state)
{
    run_scene(state, "30 markups", mixed_markups(30, 7), 0.5, true);
}
BENCHMARK(BM_ThirtyMixedMarkups)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ThreeHundredMarkups(benchmark::State &state)
{
    run_scene(state, "300 markups", mixed_markups(300, 11), 2.0, true);
}
BENCHMARK(BM_ThreeHundredMarkups)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\nRender time as a multiple of one JPEG encode (%.0f ms), 6000 x 4000:\n",
                encode_seconds() * 1000.0);
    for (const auto &[name, s] : g_summary) {
        const bool met = s.ratio <= s.goal;
        std::printf("  %-12s %6.3f x encode (goal <= %.1f) %s",
                    name.c_str(),
                    s.ratio,
                    s.goal,
                    met ? "met" : "MISSED");
        if (s.memory >= 0)
            std::printf(", peak extra memory %.2f x RGB image", s.memory);
        std::printf("\n");
    }
    std::printf("Memory goal for 30 markups: <= 2.0 x RGB image.\n");
    return 0;
}
