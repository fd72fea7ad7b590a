// Shared pieces of the benchmark programs: real photos made at run time from a packaged
// wallpaper, A/B alternation with median and minimum, peak-memory probes, and the goal table
// that `make bench` collects from every program.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <string>
#include <vector>

namespace orvane::bench {

enum class Content
{
    Photo,     // a real photograph with fine detail everywhere (a forest), the default subject
    Smooth,    // a photographed dusk sky over a lake: soft gradients, compresses well
    Detailed,  // a photograph of hard-edged cups: the encoders' hard case
    Screenshot // flat colours, windows and UI text, drawn at run time: the PNG subject
};

// The standard sizes: 24 MP is 6000 x 4000, 50 MP 8700 x 5800, 100 MP 12240 x 8160.
QSize size_for_megapixels(int megapixels);

// An RGB888 picture of the given content at the size: the photographs are 2560 x 1600
// wallpapers of plasma-workspace-wallpapers, cut to 3:2 and enlarged (smooth filter); made once
// per process. Aborts with a clear line when the wallpaper package is missing. The screenshot
// is drawn at the size (2560 x 1440 for `megapixels` 0).
const QImage &photo(Content content, int megapixels);
const char *content_name(Content content);

// Times of A and B taken alternately, A B A B ..., in seconds.
struct Alternation
{
    std::vector<double> a, b;
    double median_a() const;
    double median_b() const;
    double min_a() const;
    double min_b() const;
    // Median and minimum of the paired rounds' ratios a[i] / b[i]: each pair ran back to back,
    // so a load that comes and goes on a shared machine touches both sides of a pair alike.
    double ratio_median() const;
    double ratio_min() const;
};
// `between`, when given, runs untimed after each round (to set up the next one).
Alternation alternate(int rounds,
                      const std::function<void()> &a,
                      const std::function<void()> &b,
                      const std::function<void()> &between = {});
// Times of one piece of work, `rounds` times, in seconds (a is filled, b is empty).
Alternation repeat(int rounds, const std::function<void()> &a);

double median(std::vector<double> values);

// Peak resident growth in bytes while `work` runs: the peak counter is reset first and freed
// heap handed back, so earlier work does not hide this one's.
double peak_extra_bytes(const std::function<void()> &work);

// CPUs this process may run on.
int usable_cpus();

// One line of the goal table. `median` and `minimum` are the measured figure (a ratio, or
// milliseconds); the goal is met when the median is at most `limit`.
void report_goal(const std::string &goal,
                 const std::string &what,
                 double median,
                 double minimum,
                 double limit,
                 const std::string &unit);

// Prints this program's goal lines; when ORVANE_BENCH_SUMMARY names a file, appends them
// there as tab-separated lines for the table of `make bench`.
void print_goal_summary();

// Markups of every kind with sizes typical for a photo of this size, spread over it; every
// fifteenth object is a blur region, so 300 objects hold 20.
QList<QVariantMap> mixed_markups(QSize image, int count, unsigned seed);

// A folder with the "check" symbol used by the markups.
QString symbol_dir();

// How long the GUI event loop waited while `work` ran from it: a precise timer of `tick_ms`
// records its own lateness, from the start of the work to one more tick after it.
struct GuiStall
{
    double longest_ms = 0;
    double work_ms = 0;
};
GuiStall measure_gui_stall(const std::function<void()> &work, int tick_ms = 5);

} // namespace orvane::bench
