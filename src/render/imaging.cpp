/*
 * Resizes, pixelates and composites QImage pixels on the CPU. Shrinking runs in two separable
 * passes over per-axis weight tables, while enlarging copies whole pixels; both first bring the
 * source to one of two layouts, so pixelating can chain them. Halving an overlay and both
 * compositing routines only prepare formats, clipping and row pointers here, and leave the
 * arithmetic to the row kernels in the detail namespace. Results that get a new buffer are checked
 * for a failed allocation before a pixel is written. Nothing is kept between calls.
 */
#include "render/imaging.h"

#include "render/image_memory.h"
#include "render/imaging_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace orvane {

namespace {

using detail::clamp_byte;

// One resampling axis: for each output index the first source index and its weights.
struct AxisTaps
{
    std::vector<int> first;
    std::vector<int> count;
    // One fixed slot of max_taps weights per output index, so index x starts at x * max_taps; only
    // its first count[x] entries are meant to be read.
    std::vector<double> weights;
    int max_taps = 0;
};

// Shrinking 100 to 25 gives scale 4, support 4 and slots of 9. Output 1 has its centre at 6 and
// takes source 2 to 9, with raw weights 0.125, 0.375, 0.625, 0.875 and their mirror image; they
// sum to 4 and are divided by it. Both sizes must be positive.
AxisTaps triangle_taps(int in_size, int out_size)
{
    const double scale = double(in_size) / out_size;
    // Never below 1, so when an axis grows the filter still spans neighbouring pixels and works as
    // linear interpolation.
    const double filter_scale = std::max(scale, 1.0);
    const double support = 1.0 * filter_scale;
    AxisTaps taps;
    taps.max_taps = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(out_size);
    taps.count.resize(out_size);
    taps.weights.assign(std::size_t(out_size) * taps.max_taps, 0.0);
    for (int x = 0; x < out_size; ++x) {
        const double centre = (x + 0.5) * scale;
        // The window is cut at the image edges: output 0 of the 100 to 25 case would start at -1
        // and starts at 0 instead.
        const int lo = std::max(static_cast<int>(centre - support + 0.5), 0);
        const int hi = std::min(static_cast<int>(centre + support + 0.5), in_size);
        const int n = std::min(hi - lo, taps.max_taps);
        double *w = &taps.weights[std::size_t(x) * taps.max_taps];
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
            const double d = std::abs((lo + i - centre + 0.5) / filter_scale);
            w[i] = d < 1.0 ? 1.0 - d : 0.0;
            sum += w[i];
        }
        // Dividing by the sum actually collected keeps borders from darkening where the window was
        // cut.
        if (sum > 0.0)
            for (int i = 0; i < n; ++i)
                w[i] /= sum;
        taps.first[x] = lo;
        taps.count[x] = n;
    }
    return taps;
}

} // namespace

namespace {

// Resampling works on RGB, or on premultiplied RGBA when the source has alpha.
struct ResampleSource
{
    QImage image;
    QImage::Format format;
    int channels;
};

// Premultiplied colour lets each pixel count by its alpha, so the hidden colour of transparent
// pixels doesn't bleed into an average.
ResampleSource resample_source(const QImage &source)
{
    const QImage::Format fmt =
      source.hasAlphaChannel() ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888;
    return { source.convertToFormat(fmt), fmt, fmt == QImage::Format_RGB888 ? 3 : 4 };
}

} // namespace

QImage shrink_triangle(const QImage &source, int width, int height)
{
    // Also keeps zero and negative sizes away from the division and the table sizes in
    // triangle_taps.
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    const auto [src, fmt, ch] = resample_source(source);
    const int sw = src.width();
    const int sh = src.height();
    const AxisTaps tx = triangle_taps(sw, width);
    const AxisTaps ty = triangle_taps(sh, height);

    // Horizontal pass over every source row, kept in doubles until the end. The sums stay
    // in locals (the byte pointer could alias a sum in memory and force a store per tap).
    const std::size_t row_len = std::size_t(width) * ch;
    // Holds source height times output width: 4000 x 3000 RGB shrunk to 1000 wide needs 9 million
    // doubles, 72 MB.
    std::vector<double> tmp(std::size_t(sh) * row_len);
    for (int y = 0; y < sh; ++y) {
        const uchar *row = src.constScanLine(y);
        double *out = &tmp[std::size_t(y) * row_len];
        for (int x = 0; x < width; ++x) {
            const double *w = &tx.weights[std::size_t(x) * tx.max_taps];
            const uchar *p = row + std::size_t(tx.first[x]) * ch;
            double acc[4] = {};
            for (int i = 0; i < tx.count[x]; ++i)
                for (int c = 0; c < ch; ++c)
                    acc[c] += w[i] * p[i * ch + c];
            std::copy_n(acc, ch, out + std::size_t(x) * ch);
        }
    }
    // Vertical pass: one row of sums at a time, tap by tap, so the loop over the row's
    // values runs over contiguous memory (each value still sums its taps in order).
    QImage result(width, height, fmt);
    require_allocated(result, width, height);
    std::vector<double> acc(row_len);
    for (int y = 0; y < height; ++y) {
        uchar *out = result.scanLine(y);
        const double *w = &ty.weights[std::size_t(y) * ty.max_taps];
        // The sums are reused for every output row and must start again from zero.
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int i = 0; i < ty.count[y]; ++i) {
            const double wi = w[i];
            const double *t = &tmp[std::size_t(ty.first[y] + i) * row_len];
            for (std::size_t x = 0; x < row_len; ++x)
                acc[x] += wi * t[x];
        }
        // The only step down to bytes, so the horizontal pass adds no rounding error of its own.
        for (std::size_t x = 0; x < row_len; ++x)
            out[x] = uchar(clamp_byte(acc[x]));
    }
    return result;
}

QImage enlarge_nearest(const QImage &source, int width, int height)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    const auto [src, fmt, ch] = resample_source(source);
    const qint64 sw = src.width();
    const qint64 sh = src.height();
    QImage result(width, height, fmt);
    require_allocated(result, width, height);
    std::vector<int> sx(width);
    // The column map is worked out once for all rows. From 3 to 8 pixels it is 0 0 0 1 1 2 2 2;
    // the 64-bit products keep large sizes from overflowing.
    for (int x = 0; x < width; ++x)
        sx[x] = static_cast<int>(
          std::min<qint64>((2 * qint64(x) + 1) * sw / (2 * qint64(width)), sw - 1));
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const std::size_t row_bytes = std::size_t(width) * ch;
    // No source row is -1, so the first row is always built from the source and the copy from the
    // row above never reaches before the buffer.
    int previous = -1;
    for (int y = 0; y < height; ++y) {
        const int syy = static_cast<int>(
          std::min<qint64>((2 * qint64(y) + 1) * sh / (2 * qint64(height)), sh - 1));
        uchar *out = bits + y * stride;
        if (syy == previous) { // an enlarged row repeats the one above
            std::memcpy(out, out - stride, row_bytes);
            continue;
        }
        previous = syy;
        const uchar *in = src.constScanLine(syy);
        // Fixed-size copies: a copy of `ch` bytes would be a library call per pixel.
        if (ch == 3) {
            for (int x = 0; x < width; ++x)
                std::memcpy(out + std::size_t(x) * 3, in + std::size_t(sx[x]) * 3, 3);
        } else {
            for (int x = 0; x < width; ++x)
                std::memcpy(out + std::size_t(x) * 4, in + std::size_t(sx[x]) * 4, 4);
        }
    }
    return result;
}

QImage pixelate(const QImage &region, int cell_size)
{
    // The region comes back untouched here, in its own format; otherwise the result has the format
    // of the resampling source.
    if (region.isNull() || cell_size <= 0)
        return region;
    const int w = region.width();
    const int h = region.height();
    // The cell size is approximate: 100 x 30 with cell 12 shrinks to 8 x 2, giving blocks 12 or 13
    // wide and 15 high. The minimum of 1 keeps a region smaller than a cell from asking for an
    // empty image.
    const QImage small =
      shrink_triangle(region, std::max(1, w / cell_size), std::max(1, h / cell_size));
    return enlarge_nearest(small, w, h);
}

QImage lanczos_half(const QImage &overlay)
{
    if (overlay.isNull())
        return {};
    const QImage src = overlay.convertToFormat(QImage::Format_RGBA8888);
    // An odd last column or row is dropped: a width of 5 gives 2 output pixels made from the first
    // 4.
    const int ow = src.width() / 2;
    const int oh = src.height() / 2;
    QImage result(ow, oh, QImage::Format_RGBA8888);
    require_allocated(result, ow, oh);
    if (ow == 0 || oh == 0)
        return result;
    // The window is exactly twice the output, as the tap tables assume. Its spans are not filled
    // in here, so the reduction finds the non-transparent part of each row by scanning alpha.
    detail::PremulWindow window;
    window.width = 2 * ow;
    window.height = 2 * oh;
    window.pixels.resize(std::size_t(window.width) * window.height * 4);
    for (int y = 0; y < window.height; ++y)
        detail::premultiply_row(
          src.constScanLine(y), &window.pixels[std::size_t(y) * window.width * 4], window.width);
    const detail::HalfTaps tx = detail::half_lanczos_taps(ow);
    const detail::HalfTaps ty = detail::half_lanczos_taps(oh);
    // Covers the full output range. The kernel clears each output row before writing, so the fresh
    // image needs no fill.
    detail::reduce_window(window, tx, ty, 0, ow, 0, oh, result.bits(), result.bytesPerLine());
    return result;
}

void composite_over(QImage &rgb, const QImage &rgba, QPoint at)
{
    // The row pointers below step three bytes per pixel, so another format would be misaddressed.
    if (rgb.format() != QImage::Format_RGB888)
        throw std::invalid_argument("composite_over expects an RGB888 target");
    const QImage src = rgba.convertToFormat(QImage::Format_RGBA8888);
    // The overlap is in target coordinates, and subtracting `at` turns it into picture
    // coordinates. With at.x = -5 the target starts at column 0 and the picture at column 5.
    const QRect area = QRect(at, src.size()).intersected(rgb.rect());
    if (area.isEmpty())
        return;
    // QRect's bottom() is the last row inside the rectangle, hence the inclusive test.
    for (int y = area.top(); y <= area.bottom(); ++y)
        detail::composite_row(rgb.scanLine(y) + std::size_t(area.left()) * 3,
                              src.constScanLine(y - at.y()) + std::size_t(area.left() - at.x()) * 4,
                              area.width());
}

void paste_with_alpha(QImage &target, QPoint target_origin, const QImage &picture, QPoint at)
{
    // Unlike composite_over, nothing is converted here, so both images must already have this
    // format.
    if (target.format() != QImage::Format_RGBA8888 || picture.format() != QImage::Format_RGBA8888)
        throw std::invalid_argument("paste_with_alpha expects RGBA8888 images");
    // Both rectangles lie in the shared coordinate system. With the target origin at (100, 50) and
    // the picture at (90, 60), the overlap starts at (100, 60): target pixel (0, 10), picture
    // pixel (10, 0).
    const QRect area = QRect(at, picture.size()).intersected(QRect(target_origin, target.size()));
    if (area.isEmpty())
        return;
    uchar *bits = target.bits(); // detaches once, not per row
    const qsizetype stride = target.bytesPerLine();
    for (int y = area.top(); y <= area.bottom(); ++y)
        detail::paste_row(bits + (y - target_origin.y()) * stride +
                            std::size_t(area.left() - target_origin.x()) * 4,
                          picture.constScanLine(y - at.y()) + std::size_t(area.left() - at.x()) * 4,
                          area.width());
}

} // namespace orvane
