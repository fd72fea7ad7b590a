/*
 * Builds the repeatable inputs, timings and pass/fail table that the benchmarks share. Pictures
 * come from an enlarged wallpaper or a painted desktop and stay in a cache for the life of the
 * process; markups are derived from a seed, and the symbol they refer to lies in a temporary
 * folder. Timed work runs through one stopwatch helper into an Alternation, whose medians and
 * ratios the callers hand on as goals. Goals collect in a process-wide list, so the summary has to
 * be printed after the benchmarks have run. The memory probe and the event-loop probe stand apart
 * and wrap a single call of the work.
 */
#include "bench_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <malloc.h>
#include <map>
#include <memory>
#include <sched.h>

namespace orvane::bench {

namespace {

const char *wallpaper_name(Content content)
{
    switch (content) {
        case Content::Photo:
            return "Path";
        case Content::Smooth:
            return "summer_1am";
        case Content::Detailed:
        case Content::Screenshot:
            return "ColorfulCups";
    }
    return "";
}

// Reads the file from disk on each call. A missing or undecodable picture ends the whole process
// with exit code 2, so callers never receive a null image.
QImage load_wallpaper(Content content)
{
    const QString file = QStringLiteral("/usr/share/wallpapers/%1/contents/images/2560x1600.jpg")
                           .arg(QLatin1String(wallpaper_name(content)));
    QImageReader reader(file);
    QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr,
                     "benchmark photo %s cannot be read (%s): install plasma-workspace-wallpapers "
                     "(scripts/install-deps.sh bench)\n",
                     qPrintable(file),
                     qPrintable(reader.errorString()));
        std::exit(2);
    }
    // A 3:2 cut from the middle, as a camera frames it.
    const int h = image.width() * 2 / 3;
    return image.copy(0, (image.height() - h) / 2, image.width(), h);
}

// A desktop of windows with text, bars and buttons in flat colours, antialiased text.
QImage screenshot(QSize size)
{
    QImage img(size, QImage::Format_RGB888);
    img.fill(QColor(0xf3, 0xf3, 0xf3));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The fixed seed makes the random text the same in each run, so timings and file sizes of the
    // screenshot stay comparable.
    QRandomGenerator random(7);
    const int w = size.width(), h = size.height();
    p.fillRect(0, 0, w, 40, QColor(0x2b, 0x2d, 0x31));
    p.fillRect(0, 40, 300, h - 40, QColor(0xe8, 0xea, 0xed));
    QFont body(QStringLiteral("Liberation Sans"));
    body.setPixelSize(15);
    QFont heading(QStringLiteral("Liberation Serif"));
    heading.setPixelSize(19);
    heading.setBold(true);
    p.setFont(body);
    p.setPen(Qt::white);
    for (int i = 0; i * 120 + 20 < w; ++i)
        p.drawText(20 + i * 120, 26, QStringLiteral("Menü %1").arg(i));
    p.setPen(QColor(0x20, 0x21, 0x24));
    for (int i = 0; 70 + i * 22 < h; ++i)
        p.drawText(20, 70 + i * 22, QStringLiteral("Ordner %1 – Dokumente und Bilder").arg(i));
    // Windows stand 540 pixels apart, and one is drawn only if it ends inside the picture: a width
    // of 2560 gives x = 340, 880, 1420 and 1960, four windows.
    for (int x = 340, n = 0; x + 520 < w; x += 540, ++n) {
        const int y = 80 + (n % 2) * 120;
        // The window ends 80 pixels above the bottom of the picture, with 100 as the least height.
        // At h = 1440 the heights alternate between 1280 and 1160, because y alternates between 80
        // and 200.
        const int wh = std::max(100, h - y - 80);
        p.setPen(QColor(0xcc, 0xcc, 0xcc));
        p.setBrush(Qt::white);
        p.drawRect(x, y, 520, wh);
        p.fillRect(x, y, 520, 32, QColor::fromHsv(n * 70 % 360, 120, 200));
        p.setPen(QColor(0x33, 0x33, 0x33));
        // Stops 50 pixels above the window's lower edge, where the button begins, so no baseline
        // falls into the button's rows.
        for (int l = 0; 60 + l * 22 < wh - 50; ++l) {
            QString line;
            // The length is drawn once, before the loop counts down: 5 to 64 letters per line.
            for (int c = 5 + int(random.bounded(60)); c > 0; --c)
                line += QChar(u'a' + random.bounded(26));
            p.setFont(l % 7 ? body : heading);
            p.drawText(x + 12, y + 60 + l * 22, line);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromHsv((n * 50 + 30) % 360, 180, 230));
        p.drawRoundedRect(x + 20, y + wh - 50, 140, 34, 6, 6);
    }
    return img;
}

struct Goal
{
    std::string goal, what, unit;
    double median, minimum, limit;
};
// The list is a local static, so it exists from the first call on, whichever of reporting and
// printing comes first.
std::vector<Goal> &goals()
{
    static std::vector<Goal> g;
    return g;
}

// Finds a line such as "VmRSS:  1234 kB" and returns its number, in kB: stol skips the blanks
// before the digits and stops at the unit. The colon in the key keeps a field from matching a
// longer name that starts the same. A field that is not found gives 0.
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

// Uses the steady clock, so a change of the system time during the work cannot distort the result.
double seconds_of(const std::function<void()> &work)
{
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

// From 24 up, a request is rounded down to the nearest standard size, so 30 gives 6000 x 4000.
// Below that the 3:2 size is calculated: 12 gives sqrt(18,000,000) = 4242 wide and 2828 high.
QSize size_for_megapixels(int megapixels)
{
    if (megapixels >= 100)
        return { 12240, 8160 };
    if (megapixels >= 50)
        return { 8700, 5800 };
    if (megapixels >= 24)
        return { 6000, 4000 };
    const int w = int(std::sqrt(megapixels * 1.5e6));
    return { w, w * 2 / 3 };
}

const char *content_name(Content content)
{
    switch (content) {
        case Content::Photo:
            return "photo";
        case Content::Smooth:
            return "smooth";
        case Content::Detailed:
            return "detailed";
        case Content::Screenshot:
            return "screenshot";
    }
    return "";
}

// The cache key is content plus megapixels. Inserting into a std::map does not move its other
// entries, so a returned reference stays valid while further pictures are made. The first call for
// a key pays for decoding and scaling, so make it outside the timed part. The map has no lock;
// calls must not overlap between threads.
const QImage &photo(Content content, int megapixels)
{
    static std::map<std::pair<int, int>, QImage> made;
    QImage &image = made[{ int(content), megapixels }];
    if (image.isNull() && content == Content::Screenshot) {
        image = screenshot(megapixels > 0 ? size_for_megapixels(megapixels) : QSize(2560, 1440));
    } else if (image.isNull()) {
        // Only the scaled result is cached, so another size of the same content decodes the
        // wallpaper again.
        const QImage source = load_wallpaper(content);
        image = source
                  .scaled(size_for_megapixels(megapixels),
                          Qt::IgnoreAspectRatio,
                          Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_RGB888);
    }
    return image;
}

// Takes its own copy because it sorts; the caller's values keep their round order, which the
// paired ratios depend on. An even count averages the middle two: {3, 1, 2, 10} gives (2 + 3) / 2
// = 2.5. Empty input gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double Alternation::median_a() const
{
    return median(a);
}
double Alternation::median_b() const
{
    return median(b);
}
double Alternation::min_a() const
{
    return a.empty() ? 0 : *std::min_element(a.begin(), a.end());
}
double Alternation::min_b() const
{
    return b.empty() ? 0 : *std::min_element(b.begin(), b.end());
}

// Divides within each round first and takes the median afterwards, which differs from median_a() /
// median_b(). With a = {2, 9} and b = {1, 3} the ratios are 2 and 3, so the result is 2.5, whereas
// the medians would give 5.5 / 2 = 2.75. Rounds without a partner are ignored, so the result of
// repeat() gives 0 here.
double Alternation::ratio_median() const
{
    std::vector<double> r;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        r.push_back(a[i] / b[i]);
    return median(r);
}
double Alternation::ratio_min() const
{
    double r = 0;
    // The first pair sets r; comparing it with the initial 0 would leave the minimum at 0.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        r = i == 0 ? a[i] / b[i] : std::min(r, a[i] / b[i]);
    return r;
}

Alternation alternate(int rounds,
                      const std::function<void()> &a,
                      const std::function<void()> &b,
                      const std::function<void()> &between)
{
    Alternation result;
    for (int i = 0; i < rounds; ++i) {
        result.a.push_back(seconds_of(a));
        result.b.push_back(seconds_of(b));
        // Calling an empty std::function throws, hence the test. The hook also runs after the last
        // round.
        if (between)
            between();
    }
    return result;
}

Alternation repeat(int rounds, const std::function<void()> &a)
{
    Alternation result;
    for (int i = 0; i < rounds; ++i)
        result.a.push_back(seconds_of(a));
    return result;
}

// The result is the highest resident size during the work minus the resident size just before it,
// so memory that the work frees again still counts. The kernel reports both in kB, hence the
// factor 1024.
double peak_extra_bytes(const std::function<void()> &work)
{
    // Freed heap that is still resident could be reused by the work without any growth, which
    // would make its need look smaller.
    malloc_trim(0);
    {
        // Writing 5 sets the VmHWM peak back to the present resident size. The stream is buffered,
        // so the inner block matters: closing it sends the write to the kernel before the first
        // reading.
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
    }
    const long before = status_kb("VmRSS");
    work();
    const long peak = status_kb("VmHWM");
    return double(peak - before) * 1024.0;
}

// Counts the CPUs in the affinity mask rather than those of the machine, so a run pinned by
// taskset to two CPUs reports 2. If the mask cannot be read, the answer is 1.
int usable_cpus()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

void report_goal(const std::string &goal,
                 const std::string &what,
                 double median,
                 double minimum,
                 double limit,
                 const std::string &unit)
{
    // The braces fill Goal in the order of its fields, which has the unit before the figures,
    // unlike the parameters of this function.
    goals().push_back({ goal, what, unit, median, minimum, limit });
}

void print_goal_summary()
{
    if (goals().empty())
        return;
    std::printf("\nGoals on %d CPU(s) (median and minimum of alternated rounds):\n", usable_cpus());
    const char *file = std::getenv("ORVANE_BENCH_SUMMARY");
    // Opened for appending, so several programs can add to one file in turn. With the variable
    // unset or empty, or the file not openable, out is null and only the printed table remains.
    std::FILE *out = file && *file ? std::fopen(file, "a") : nullptr;
    for (const Goal &g : goals()) {
        // A median equal to the limit passes, and a NaN median fails because the comparison is
        // false. The minimum is shown but does not decide.
        const bool met = g.median <= g.limit;
        // No minimum where there are too few rounds for one (a single run, a file size).
        const std::string minimum =
          std::isnan(g.minimum) ? std::string("-") : std::to_string(g.minimum).substr(0, 9);
        std::printf("  %-14s %-44s median %9.3f  min %9s  goal <= %7.3f %-9s %s\n",
                    g.goal.c_str(),
                    g.what.c_str(),
                    g.median,
                    minimum.c_str(),
                    g.limit,
                    g.unit.c_str(),
                    met ? "pass" : "FAIL");
        // One tab-separated line per goal, led by the CPU count so lines from different runs can
        // be told apart. The minimum keeps its six decimals here, while the printed table cuts it
        // to nine characters.
        if (out)
            std::fprintf(out,
                         "%d\t%s\t%s\t%.3f\t%s\t%.3f\t%s\t%s\n",
                         usable_cpus(),
                         g.goal.c_str(),
                         g.what.c_str(),
                         g.median,
                         std::isnan(g.minimum) ? "-" : std::to_string(g.minimum).c_str(),
                         g.limit,
                         g.unit.c_str(),
                         met ? "pass" : "FAIL");
    }
    if (out)
        std::fclose(out);
}

// The folder is made on the first call and removed when the static is destroyed at normal exit, so
// the path holds for the whole run. The file's base name has to match the symbol_name that
// mixed_markups() gives its symbols.
QString symbol_dir()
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
    return dir.path();
}

namespace {
const char *COLOURS[] = { "red", "#00a0ff", "#ffd200", "#20c040", "#ffffff", "#000000" };
// Indexed by i % 5 while the kinds repeat every ten, so a kind keeps its style: arrows are solid,
// rectangles dashed, circles and lines dotted. The six colours do vary within a kind.
const char *STYLES[] = { "solid", "solid", "dash", "dot", "dashdot" };
} // namespace

// The same size, count and seed give the same list. Random numbers are drawn in the order of the
// entries, and braces evaluate from left to right, so adding or moving a pick() call changes the
// objects that follow.
QList<QVariantMap> mixed_markups(QSize image, int count, unsigned seed)
{
    QRandomGenerator rng(seed);
    QList<QVariantMap> list;
    // Sizes are those of a 6000-pixel-wide photo, scaled with the image.
    const double f = image.width() / 6000.0;
    const int W = image.width(), H = image.height();
    // The upper bound is exclusive, and scaling comes before the cut to an integer. For an image
    // 4242 wide, f is 0.707 and pick(8, 20) yields 5 to 13.
    auto pick = [&](int lo, int hi) { return int((lo + int(rng.bounded(hi - lo))) * f); };
    // Keeps the start point away from the borders: margin 200 and extent 6000 give 200 to 5799.
    // The lower limit of 1 keeps the random range from becoming zero or negative on tiny images.
    // End points are not held back and may lie outside the picture.
    auto at = [&](int margin, int extent) {
        return margin + int(rng.bounded(std::max(1, extent - 2 * margin)));
    };
    for (int i = 0; i < count; ++i) {
        const int x = at(int(200 * f), W), y = at(int(200 * f), H);
        const QString color = QString::fromLatin1(COLOURS[i % 6]);
        const QString style = QString::fromLatin1(STYLES[i % 5]);
        // Tested before the kind, so a blur takes the place of the text (i = 14, 44) or the
        // callout (i = 29, 59) that would have come at this index.
        if (i % 15 == 14) {
            list << QVariantMap{
                { "type", "blur" }, { "color", "red" },           { "x1", x },
                { "y1", y },        { "x2", x + pick(200, 600) }, { "y2", y + pick(100, 300) }
            };
            continue;
        }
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
                                     { "width", int(10 * f) },
                                     { "size", int(80 * f) } };
                break;
            case 6:
                // Step numbers run without gaps: i = 6, 16, 26 give 1, 2, 3. A blur never replaces
                // a step, as blur indices end in 4 or 9.
                list << QVariantMap{ { "type", "step" },
                                     { "color", color },
                                     { "cx", x },
                                     { "cy", y },
                                     { "r", int(60 * f) },
                                     { "text", QString::number(i / 10 + 1) },
                                     { "size", int(60 * f) } };
                break;
            case 7:
                list << QVariantMap{ { "type", "symbol" },
                                     { "color", color },
                                     { "symbol_name", "check" },
                                     { "x", x },
                                     { "y", y },
                                     { "width", int(240 * f) },
                                     { "height", int(240 * f) },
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
                list << QVariantMap{ { "type", "callout" },
                                     { "color", color },
                                     { "x", x },
                                     { "y", y },
                                     { "target_x", x - int(300 * f) },
                                     { "target_y", y + int(250 * f) },
                                     { "text", "Achtung" },
                                     { "size", int(80 * f) },
                                     { "bg_color", "white" },
                                     { "bg_border", true } };
                break;
        }
    }
    return list;
}

// Runs a nested event loop on the calling thread and returns once the work and the closing wait
// are over. While the work blocks, the timer cannot fire, so its next tick comes late by about the
// blocked time less one interval: 40 ms of blocking with a 5 ms tick shows as roughly 35. Work
// that processes events itself lets ticks through and shows shorter stalls.
GuiStall measure_gui_stall(const std::function<void()> &work, int tick_ms)
{
    GuiStall result;
    QEventLoop loop;
    QElapsedTimer since_tick;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        // Negative when a tick comes early; the maximum with the initial 0 drops such values.
        const double late = double(since_tick.nsecsElapsed()) / 1e6 - tick_ms;
        result.longest_ms = std::max(result.longest_ms, late);
        since_tick.restart();
    });
    // Posted with delay 0 so that the work starts from inside the running loop, as a handler in
    // the GUI would.
    QTimer::singleShot(0, &loop, [&] {
        QElapsedTimer clock;
        clock.start();
        work();
        result.work_ms = double(clock.nsecsElapsed()) / 1e6;
        // One more tick after the work, so a stall at its very end is counted too.
        QTimer::singleShot(2 * tick_ms, &loop, &QEventLoop::quit);
    });
    // Has to start before the loop runs, since the first tick already reads the time elapsed.
    since_tick.start();
    tick.start(tick_ms);
    loop.exec();
    return result;
}

} // namespace orvane::bench
