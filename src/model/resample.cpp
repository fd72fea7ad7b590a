/*
 * Scales a picture to a new size in two passes, first across and then down. For each direction a
 * table lists the source pixels and normalized weights behind every output pixel, with a Lanczos
 * kernel where that direction shrinks and a Mitchell one otherwise. The output rows are split into
 * slices that share these tables read-only, while each slice keeps its own window of source rows
 * already resampled across. Values stay floating point between the passes and are rounded to bytes
 * only at the end.
 */
#include "model/resample.h"

#include "codec/document_error.h"
#include "codec/parallel.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace orvane {

namespace {

// The quotient would be 0/0 at zero, so the limit value 1 is returned there.
double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    const double px = M_PI * x;
    return std::sin(px) / px;
}

double lanczos3(double x)
{
    x = std::abs(x);
    return x < 3.0 ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// Mitchell–Netravali with B = C = 1/3: smooth, with almost no ringing.
double mitchell(double x)
{
    // At distance 0 the weight is 8/9 and at distance 1 it is 1/18, so a sample that falls exactly
    // on a source pixel still blends in its neighbours a little.
    constexpr double B = 1.0 / 3.0, C = 1.0 / 3.0;
    x = std::abs(x);
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) /
               6.0;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) /
               6.0;
    return 0.0;
}

// The source pixels and weights of each output pixel along one direction.
struct Taps
{
    int first = 0;
    std::vector<float> weights;
};

// The kernel is chosen per direction, so a picture made narrower but taller uses both. A target of
// zero yields an empty table.
std::vector<Taps> taps_for(int from, int to)
{
    std::vector<Taps> taps(std::size_t(std::max(to, 0)));
    const double scale = double(from) / double(to);
    const bool reduce = scale > 1.0;
    // When shrinking, the kernel widens with the scale so that every source pixel contributes.
    // Going from 100 to 50 pixels gives scale 2 and a reach of 6 source pixels to each side.
    const double support = reduce ? 3.0 * scale : 2.0;
    const double stretch = reduce ? scale : 1.0;
    for (int i = 0; i < to; ++i) {
        // Pixel centres lie at half positions, which keeps the picture from shifting. From 100 to
        // 50, output pixel 0 has its centre at 1.0 and reads source pixels 0 to 7 after clipping
        // at the edge.
        const double centre = (i + 0.5) * scale;
        const int first = std::max(0, int(std::floor(centre - support)));
        const int last = std::min(from - 1, int(std::ceil(centre + support)));
        Taps &t = taps[std::size_t(i)];
        t.first = first;
        double sum = 0;
        std::vector<double> w;
        for (int s = first; s <= last; ++s) {
            const double x = (s + 0.5 - centre) / stretch;
            w.push_back(reduce ? lanczos3(x) : mitchell(x));
            sum += w.back();
        }
        // Weights that leave the picture are dropped; the rest keep their sum of one.
        for (const double v : w)
            t.weights.push_back(float(v / sum));
    }
    return taps;
}

uchar to_byte(float v)
{
    return uchar(std::clamp(int(v + 0.5f), 0, 255));
}

} // namespace

// Returns an RGB888 image in every case; at an unchanged size the pixels are not filtered, only
// converted if needed.
QImage resample_image(const QImage &image, QSize size)
{
    if (image.size() == size)
        return image.format() == QImage::Format_RGB888
                 ? image
                 : image.convertToFormat(QImage::Format_RGB888);
    const QImage source = image.format() == QImage::Format_RGB888
                            ? image
                            : image.convertToFormat(QImage::Format_RGB888);
    QImage out(size, QImage::Format_RGB888);
    // QImage reports a failed allocation as a null image. Checking here also keeps empty sizes
    // away from the divisions in taps_for.
    if (out.isNull() || source.isNull() || size.isEmpty())
        throw DocumentError(
          QCoreApplication::translate("orvane::ProjectState",
                                      "Für die neue Bildgröße ist nicht genügend Arbeitsspeicher "
                                      "vorhanden."));
    const std::vector<Taps> across = taps_for(source.width(), size.width());
    const std::vector<Taps> down = taps_for(source.height(), size.height());
    const int w = size.width();
    // bits() may detach the image, so it is called once before the slices start; each slice then
    // writes only its own rows.
    uchar *const bits = out.bits();
    // Rows are padded to whole 4-byte units: a width of 5 needs 15 bytes but has a stride of 16.
    const qsizetype stride = out.bytesPerLine();

    for_row_slices(size.height(), worker_threads(), [&](int first_row, int last_row) {
        // The source rows the slice reads, each already resampled across, in a window that
        // slides down with the output rows.
        std::vector<std::vector<float>> window;
        int window_first = 0;
        const auto across_row = [&](int y) {
            std::vector<float> row(std::size_t(w) * 3);
            const uchar *line = source.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const Taps &t = across[std::size_t(x)];
                float r = 0, g = 0, b = 0;
                const uchar *p = line + 3 * t.first;
                for (const float k : t.weights) {
                    r += k * p[0];
                    g += k * p[1];
                    b += k * p[2];
                    p += 3;
                }
                row[std::size_t(3 * x)] = r;
                row[std::size_t(3 * x + 1)] = g;
                row[std::size_t(3 * x + 2)] = b;
            }
            return row;
        };
        std::vector<float> sum(std::size_t(w) * 3);
        for (int y = first_row; y < last_row; ++y) {
            const Taps &t = down[std::size_t(y)];
            // One past the last source row needed.
            const int need_last = t.first + int(t.weights.size());
            // Drop the rows above the taps, add the ones below.
            const int drop = std::clamp(t.first - window_first, 0, int(window.size()));
            window.erase(window.begin(), window.begin() + drop);
            window_first += drop;
            // A slice that starts lower down begins with an empty window, so it jumps straight to
            // its first needed row instead of loading all rows above it.
            if (window.empty())
                window_first = t.first;
            while (window_first + int(window.size()) < need_last)
                window.push_back(across_row(window_first + int(window.size())));
            std::fill(sum.begin(), sum.end(), 0.0f);
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const float weight = t.weights[k];
                const std::vector<float> &row = window[std::size_t(t.first - window_first) + k];
                for (std::size_t i = 0; i < sum.size(); ++i)
                    sum[i] += weight * row[i];
            }
            uchar *to = bits + y * stride;
            for (std::size_t i = 0; i < sum.size(); ++i)
                to[i] = to_byte(sum[i]);
        }
    });
    return out;
}

} // namespace orvane
