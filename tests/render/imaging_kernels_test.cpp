// The vectorised overlay kernels against the plain per-pixel loops they replace: every
// byte (and every premultiplied float) must be the same, for each vector width the
// processor offers, on random and edge-case windows.
#include "render/imaging.h"
#include "render/imaging_kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace orvane;
using namespace orvane::detail;

namespace {

// ---- The plain loops, one pixel and one tap at a time ----

int ref_clamp_byte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<int>(v + 0.5);
}

void ref_reduce(const PremulWindow &window,
                const HalfTaps &tx,
                const HalfTaps &ty,
                int ox0,
                int ox1,
                int oy0,
                int oy1,
                uchar *dst,
                qsizetype dst_stride)
{
    const int ow = ox1 - ox0;
    const int ry0 = ty.first[oy0];
    const int ry1 = ty.first[oy1 - 1] + ty.count[oy1 - 1];
    const int rows = ry1 - ry0;
    std::vector<float> tmp(std::size_t(rows) * ow * 4);
    std::vector<int> row_lo(rows, ow), row_hi(rows, -1);
    for (int r = ry0; r < ry1; ++r) {
        const float *row = &window.pixels[(std::size_t(r - window.y0) * window.width) * 4];
        int lo = window.width, hi = -1;
        if (!window.span_lo.empty()) {
            lo = window.span_lo[r - window.y0];
            hi = window.span_hi[r - window.y0];
        } else {
            for (int i = 0; i < window.width; ++i)
                if (row[i * 4 + 3] != 0.0f) {
                    lo = std::min(lo, i);
                    hi = i;
                }
        }
        if (hi < lo)
            continue;
        lo += window.x0;
        hi += window.x0;
        for (int x = ox0; x < ox1; ++x) {
            const int f = tx.first[x];
            if (f > hi || f + tx.count[x] <= lo)
                continue;
            row_lo[r - ry0] = std::min(row_lo[r - ry0], x - ox0);
            row_hi[r - ry0] = x - ox0;
            const float *w = &tx.weights[std::size_t(x) * HalfTaps::MAX_TAPS];
            const float *p = row + std::size_t(f - window.x0) * 4;
            float a[4] = {};
            for (int i = 0; i < tx.count[x]; ++i)
                for (int c = 0; c < 4; ++c)
                    a[c] += w[i] * p[i * 4 + c];
            std::copy_n(a, 4, &tmp[(std::size_t(r - ry0) * ow + (x - ox0)) * 4]);
        }
    }
    std::vector<float> acc(std::size_t(ow) * 4);
    for (int y = oy0; y < oy1; ++y) {
        const float *w = &ty.weights[std::size_t(y) * HalfTaps::MAX_TAPS];
        const int first = ty.first[y] - ry0;
        uchar *out = dst + (y - oy0) * dst_stride;
        std::fill_n(out, std::size_t(ow) * 4, uchar(0));
        int lo = ow, hi = -1;
        for (int i = 0; i < ty.count[y]; ++i) {
            lo = std::min(lo, row_lo[first + i]);
            hi = std::max(hi, row_hi[first + i]);
        }
        if (hi < lo)
            continue;
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (int i = 0; i < ty.count[y]; ++i) {
            const int a = std::max(lo, row_lo[first + i]);
            const int b = std::min(hi, row_hi[first + i]);
            for (int k = a * 4; k < (b + 1) * 4; ++k)
                acc[k] += w[i] * tmp[std::size_t(first + i) * ow * 4 + k];
        }
        for (int x = lo; x <= hi; ++x) {
            const float *s = &acc[std::size_t(x) * 4];
            const float alpha = std::clamp(s[3], 0.0f, 255.0f);
            const int a8 = ref_clamp_byte(alpha);
            if (a8 == 0)
                continue;
            for (int c = 0; c < 3; ++c)
                out[x * 4 + c] =
                  uchar(ref_clamp_byte(double(std::max(s[c], 0.0f)) * 255.0 / alpha));
            out[x * 4 + 3] = uchar(a8);
        }
    }
}

void ref_premultiply(const uchar *rgba,
                     float *out,
                     int n,
                     bool sparse,
                     int offset,
                     int &lo,
                     int &hi)
{
    for (int x = 0; x < n; ++x, rgba += 4, out += 4) {
        if (sparse && rgba[3] == 0)
            continue;
        if (sparse) {
            lo = std::min(lo, x + offset);
            hi = std::max(hi, x + offset);
        }
        const float a = rgba[3];
        for (int c = 0; c < 3; ++c)
            out[c] = rgba[c] * a / 255.0f;
        out[3] = a;
    }
}

void ref_composite(uchar *rgb, const uchar *rgba, int n)
{
    for (int i = 0; i < n; ++i, rgb += 3, rgba += 4) {
        const int a = rgba[3];
        if (a == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            rgb[c] = uchar((rgba[c] * a + rgb[c] * (255 - a) + 127) / 255);
    }
}

void ref_multiply(uchar *rgb, const uchar *rgba, int n)
{
    for (int i = 0; i < n; ++i, rgb += 3, rgba += 4) {
        const int a = rgba[3];
        if (a == 0)
            continue;
        for (int c = 0; c < 3; ++c)
            rgb[c] = uchar((rgb[c] * (255 * 255 - rgba[c] * a) + 255 * 255 / 2) / (255 * 255));
    }
}

void ref_paste(uchar *t, const uchar *s, int n)
{
    for (int x = 0; x < n; ++x, s += 4, t += 4) {
        const int a = s[3];
        if (a == 0)
            continue;
        for (int c = 0; c < 4; ++c)
            t[c] = uchar((s[c] * a + t[c] * (255 - a) + 127) / 255);
    }
}

// The triangle shrink of the pixelation as it was: sums kept in the buffer.
QImage ref_shrink_triangle(const QImage &source, int width, int height)
{
    const QImage::Format fmt =
      source.hasAlphaChannel() ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888;
    const QImage src = source.convertToFormat(fmt);
    const int ch = fmt == QImage::Format_RGB888 ? 3 : 4;
    struct Taps
    {
        std::vector<int> first, count;
        std::vector<double> weights;
        int max_taps = 0;
    };
    auto taps = [](int in_size, int out_size) {
        const double scale = double(in_size) / out_size;
        const double filter_scale = std::max(scale, 1.0);
        const double support = 1.0 * filter_scale;
        Taps t;
        t.max_taps = static_cast<int>(std::ceil(support)) * 2 + 1;
        t.first.resize(out_size);
        t.count.resize(out_size);
        t.weights.assign(std::size_t(out_size) * t.max_taps, 0.0);
        for (int x = 0; x < out_size; ++x) {
            const double centre = (x + 0.5) * scale;
            const int lo = std::max(static_cast<int>(centre - support + 0.5), 0);
            const int hi = std::min(static_cast<int>(centre + support + 0.5), in_size);
            const int n = std::min(hi - lo, t.max_taps);
            double *w = &t.weights[std::size_t(x) * t.max_taps];
            double sum = 0.0;
            for (int i = 0; i < n; ++i) {
                const double d = std::abs((lo + i - centre + 0.5) / filter_scale);
                w[i] = d < 1.0 ? 1.0 - d : 0.0;
                sum += w[i];
            }
            if (sum > 0.0)
                for (int i = 0; i < n; ++i)
                    w[i] /= sum;
            t.first[x] = lo;
            t.count[x] = n;
        }
        return t;
    };
    const Taps tx = taps(src.width(), width), ty = taps(src.height(), height);
    std::vector<double> tmp(std::size_t(src.height()) * width * ch, 0.0);
    for (int y = 0; y < src.height(); ++y) {
        const uchar *row = src.constScanLine(y);
        double *out = &tmp[std::size_t(y) * width * ch];
        for (int x = 0; x < width; ++x) {
            const double *w = &tx.weights[std::size_t(x) * tx.max_taps];
            const uchar *p = row + std::size_t(tx.first[x]) * ch;
            for (int i = 0; i < tx.count[x]; ++i)
                for (int c = 0; c < ch; ++c)
                    out[x * ch + c] += w[i] * p[i * ch + c];
        }
    }
    QImage result(width, height, fmt);
    for (int y = 0; y < height; ++y) {
        uchar *out = result.scanLine(y);
        const double *w = &ty.weights[std::size_t(y) * ty.max_taps];
        for (int x = 0; x < width * ch; ++x) {
            double acc = 0.0;
            for (int i = 0; i < ty.count[y]; ++i)
                acc += w[i] * tmp[std::size_t(ty.first[y] + i) * width * ch + x];
            out[x] = uchar(ref_clamp_byte(acc));
        }
    }
    return result;
}

// ---- Fixtures ----

// What a source image looks like: noise, or hard-edged ink (runs of one opaque colour
// between transparent runs, as the shapes leave them), or one of the two extremes.
enum class Ink
{
    Noise,
    Shapes,
    Opaque,
    Transparent
};

std::vector<uchar> make_rgba(int w, int h, Ink ink, std::mt19937 &rng)
{
    std::vector<uchar> px(std::size_t(w) * h * 4, 0);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int y = 0; y < h; ++y) {
        int run = 0;
        bool on = false;
        uchar colour[3] = {};
        for (int x = 0; x < w; ++x) {
            uchar *p = &px[(std::size_t(y) * w + x) * 4];
            switch (ink) {
                case Ink::Noise:
                    for (int c = 0; c < 4; ++c)
                        p[c] = uchar(byte(rng));
                    if (byte(rng) < 40)
                        p[3] = 0;
                    else if (byte(rng) < 40)
                        p[3] = 255;
                    break;
                case Ink::Shapes:
                    if (run-- <= 0) {
                        on = !on && byte(rng) < 160;
                        run = 1 + byte(rng) % 23;
                        for (uchar &c : colour)
                            c = uchar(byte(rng));
                    }
                    if (on) {
                        std::copy_n(colour, 3, p);
                        p[3] = byte(rng) < 20 ? uchar(byte(rng)) : 255; // glyph edges
                    }
                    break;
                case Ink::Opaque:
                    for (int c = 0; c < 3; ++c)
                        p[c] = uchar(byte(rng));
                    p[3] = 255;
                    break;
                case Ink::Transparent:
                    break;
            }
        }
    }
    return px;
}

// Every vector width this processor runs; the widest is left in use afterwards.
std::vector<KernelWidth> widths()
{
    std::vector<KernelWidth> list;
    for (KernelWidth w : { KernelWidth::Base, KernelWidth::Avx2, KernelWidth::Avx512 })
        if (use_kernel_width(w))
            list.push_back(w);
    return list;
}

struct WidthGuard
{
    ~WidthGuard()
    {
        for (KernelWidth w : { KernelWidth::Avx512, KernelWidth::Avx2, KernelWidth::Base })
            if (use_kernel_width(w))
                return;
    }
};

} // namespace

TEST(ReductionKernels, EveryWidthEqualsThePlainLoopsByteForByte)
{
    struct Case
    {
        int ow, oh;             // output image
        int ox0, ox1, oy0, oy1; // reduced rectangle
        Ink ink;
        bool spans; // the window's spans given (as the overlay does) or scanned
        bool wide_spans;
    };
    const Case cases[] = {
        { 1, 1, 0, 1, 0, 1, Ink::Noise, false, false },
        { 1, 1, 0, 1, 0, 1, Ink::Opaque, true, false },
        { 2, 3, 0, 2, 0, 3, Ink::Noise, true, false },
        { 7, 5, 0, 7, 0, 5, Ink::Shapes, false, false },
        { 13, 9, 0, 13, 0, 9, Ink::Noise, true, true },
        { 64, 20, 0, 64, 0, 20, Ink::Shapes, true, false },
        { 150, 40, 64, 128, 3, 37, Ink::Shapes, true, false },
        { 150, 40, 64, 128, 3, 37, Ink::Noise, true, true },
        { 150, 40, 128, 150, 0, 40, Ink::Shapes, true, false }, // right edge
        { 97, 33, 1, 96, 1, 32, Ink::Noise, false, false },
        { 97, 33, 5, 6, 2, 3, Ink::Shapes, true, false }, // one pixel inside
        { 70, 18, 3, 70, 0, 18, Ink::Opaque, true, false },
        { 70, 18, 0, 67, 0, 18, Ink::Transparent, true, false },
        { 70, 18, 0, 70, 0, 18, Ink::Transparent, false, false },
    };
    WidthGuard restore;
    const std::vector<KernelWidth> list = widths();
    ASSERT_FALSE(list.empty());
    for (KernelWidth width : list) {
        ASSERT_TRUE(use_kernel_width(width));
        // One scratch for all cases, so that leftovers of one cannot leak into the next.
        ReduceScratch scratch;
        std::mt19937 rng(1234);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "width " << int(width) << ", " << c.ow << "x" << c.oh
                                            << " rect " << c.ox0 << ".." << c.ox1 << " x " << c.oy0
                                            << ".." << c.oy1 << " ink " << int(c.ink));
            const HalfTaps tx = half_lanczos_taps(c.ow);
            const HalfTaps ty = half_lanczos_taps(c.oh);
            const int sw = 2 * c.ow, sh = 2 * c.oh;
            const std::vector<uchar> src = make_rgba(sw, sh, c.ink, rng);
            PremulWindow window;
            window.x0 = tx.first[c.ox0];
            window.y0 = ty.first[c.oy0];
            window.width = tx.first[c.ox1 - 1] + tx.count[c.ox1 - 1] - window.x0;
            window.height = ty.first[c.oy1 - 1] + ty.count[c.oy1 - 1] - window.y0;
            window.pixels.assign(std::size_t(window.width) * window.height * 4, 0.0f);
            if (c.spans) {
                window.span_lo.assign(window.height, window.width);
                window.span_hi.assign(window.height, -1);
            }
            for (int y = 0; y < window.height; ++y) {
                const uchar *row = &src[(std::size_t(window.y0 + y) * sw + window.x0) * 4];
                int lo = window.width, hi = -1;
                ref_premultiply(row,
                                &window.pixels[std::size_t(y) * window.width * 4],
                                window.width,
                                true,
                                0,
                                lo,
                                hi);
                if (c.spans) {
                    window.span_lo[y] = c.wide_spans && hi >= lo ? 0 : lo;
                    window.span_hi[y] = c.wide_spans && hi >= lo ? window.width - 1 : hi;
                }
            }
            const int w = c.ox1 - c.ox0, h = c.oy1 - c.oy0;
            const qsizetype stride = qsizetype(w) * 4 + 8; // padding stays untouched
            std::vector<uchar> expected(std::size_t(stride) * h, 0xab);
            std::vector<uchar> actual(expected);
            ref_reduce(window, tx, ty, c.ox0, c.ox1, c.oy0, c.oy1, expected.data(), stride);
            reduce_window(
              window, tx, ty, c.ox0, c.ox1, c.oy0, c.oy1, actual.data(), stride, &scratch);
            ASSERT_EQ(actual, expected);
            if (c.ink != Ink::Transparent) { // the fixture must reach the pixels it checks
                EXPECT_NE(std::count(expected.begin(), expected.end(), uchar(0)),
                          std::ptrdiff_t(expected.size()) - h * 8);
            }
            // Without a scratch of the caller's the result is the same.
            std::vector<uchar> again(expected.size(), 0xab);
            reduce_window(window, tx, ty, c.ox0, c.ox1, c.oy0, c.oy1, again.data(), stride);
            ASSERT_EQ(again, expected);
        }
    }
}

TEST(ReductionKernels, LanczosHalfIsTheSameForEveryWidth)
{
    std::mt19937 rng(99);
    const std::vector<uchar> src = make_rgba(2 * 83, 2 * 21, Ink::Shapes, rng);
    QImage overlay(2 * 83, 2 * 21, QImage::Format_RGBA8888);
    for (int y = 0; y < overlay.height(); ++y)
        std::memcpy(overlay.scanLine(y), &src[std::size_t(y) * overlay.width() * 4], 2 * 83 * 4);
    WidthGuard restore;
    ASSERT_TRUE(use_kernel_width(KernelWidth::Base));
    const QImage expected = lanczos_half(overlay);
    for (KernelWidth width : widths()) {
        ASSERT_TRUE(use_kernel_width(width));
        EXPECT_EQ(lanczos_half(overlay), expected) << int(width);
    }
}

TEST(ReductionKernels, PremultiplyingEqualsThePlainLoop)
{
    WidthGuard restore;
    std::mt19937 rng(7);
    for (KernelWidth width : widths()) {
        ASSERT_TRUE(use_kernel_width(width));
        for (int n : { 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 64, 131 })
            for (Ink ink : { Ink::Noise, Ink::Shapes, Ink::Opaque, Ink::Transparent }) {
                SCOPED_TRACE(testing::Message()
                             << "width " << int(width) << " n " << n << " ink " << int(ink));
                const std::vector<uchar> src = make_rgba(n, 1, ink, rng);
                // A sparse row leaves the pixels of zero alpha as they were.
                std::vector<float> expected(std::size_t(n) * 4 + 4, 7.25f), actual(expected);
                int elo = 1000, ehi = -1000, alo = 1000, ahi = -1000;
                ref_premultiply(src.data(), expected.data(), n, true, 5, elo, ehi);
                premultiply_row_sparse(src.data(), actual.data(), n, 5, alo, ahi);
                EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * 4), 0);
                EXPECT_EQ(alo, elo);
                EXPECT_EQ(ahi, ehi);
                std::fill(expected.begin(), expected.end(), 7.25f);
                std::fill(actual.begin(), actual.end(), 7.25f);
                ref_premultiply(src.data(), expected.data(), n, false, 0, elo, ehi);
                premultiply_row(src.data(), actual.data(), n);
                EXPECT_EQ(std::memcmp(actual.data(), expected.data(), actual.size() * 4), 0);
            }
    }
}

TEST(ReductionKernels, CompositingAndPastingEqualThePlainLoops)
{
    // Every alpha with colours that reach both ends, in rows of odd lengths.
    std::vector<uchar> rgba, rgb;
    for (int a = 0; a < 256; ++a)
        for (int v : { 0, 1, 127, 128, 254, 255 })
            for (int d : { 0, 1, 128, 254, 255 }) {
                rgba.insert(rgba.end(), { uchar(v), uchar(255 - v), uchar(v ^ 0x55), uchar(a) });
                rgb.insert(rgb.end(), { uchar(d), uchar(255 - d), uchar(d ^ 0x33) });
            }
    std::mt19937 rng(3);
    for (int i = 0; i < 4000; ++i) {
        for (int c = 0; c < 4; ++c)
            rgba.push_back(uchar(rng()));
        for (int c = 0; c < 3; ++c)
            rgb.push_back(uchar(rng()));
    }
    const int total = int(rgb.size() / 3);
    WidthGuard restore;
    for (KernelWidth width : widths()) {
        ASSERT_TRUE(use_kernel_width(width));
        using Row = void (*)(uchar *, const uchar *, int);
        const std::pair<Row, Row> kernels[] = { { composite_row, ref_composite },
                                                { multiply_row, ref_multiply } };
        for (auto [kernel, reference] : kernels) {
            std::vector<uchar> expected = rgb, actual = rgb;
            for (int start = 0, n = 1; start < total; start += n, n = n % 37 + 3) {
                const int len = std::min(n, total - start);
                reference(&expected[std::size_t(start) * 3], &rgba[std::size_t(start) * 4], len);
                kernel(&actual[std::size_t(start) * 3], &rgba[std::size_t(start) * 4], len);
            }
            ASSERT_EQ(actual, expected) << int(width);
            ASSERT_NE(actual, rgb);
        }
    }
    // Pasting mixes all four channels; pictures of shapes have opaque and clear runs.
    std::mt19937 shapes_rng(5);
    for (Ink ink : { Ink::Shapes, Ink::Noise }) {
        const std::vector<uchar> picture = make_rgba(int(rgb.size() / 3), 1, ink, shapes_rng);
        std::vector<uchar> expected = make_rgba(int(rgb.size() / 3), 1, Ink::Noise, shapes_rng);
        std::vector<uchar> actual = expected;
        const std::vector<uchar> before = expected;
        for (int start = 0, n = 1; start < total; start += n, n = n % 37 + 3) {
            const int len = std::min(n, total - start);
            ref_paste(&expected[std::size_t(start) * 4], &picture[std::size_t(start) * 4], len);
            paste_row(&actual[std::size_t(start) * 4], &picture[std::size_t(start) * 4], len);
        }
        ASSERT_EQ(actual, expected);
        ASSERT_NE(actual, before);
    }
}

TEST(ReductionKernels, TriangleShrinkOfThePixelationIsUnchanged)
{
    std::mt19937 rng(21);
    struct Case
    {
        int w, h, ow, oh;
        bool alpha;
    };
    const Case cases[] = { { 1, 1, 1, 1, false },      { 37, 23, 3, 1, false },
                           { 120, 48, 10, 4, false },  { 97, 61, 8, 5, true },
                           { 250, 130, 20, 10, true }, { 13, 40, 13, 3, false } };
    for (const Case &c : cases) {
        const std::vector<uchar> px = make_rgba(c.w, c.h, Ink::Noise, rng);
        QImage image(c.w, c.h, c.alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const uchar *p = &px[(std::size_t(y) * c.w + x) * 4];
                image.setPixel(x, y, qRgba(p[0], p[1], p[2], c.alpha ? p[3] : 255));
            }
        const QImage expected = ref_shrink_triangle(image, c.ow, c.oh);
        EXPECT_EQ(shrink_triangle(image, c.ow, c.oh), expected) << c.w << "x" << c.h;
    }
}

TEST(ReductionKernels, NearestEnlargementTakesTheFormulasSourcePixelEverywhere)
{
    std::mt19937 rng(8);
    for (auto [sw, sh, w, h, alpha] : { std::tuple{ 3, 2, 10, 7, false },
                                        std::tuple{ 5, 4, 61, 49, true },
                                        std::tuple{ 1, 1, 13, 12, false },
                                        std::tuple{ 7, 9, 7, 9, true } }) {
        QImage src(sw, sh, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
                src.setPixel(
                  x, y, qRgba(int(rng() % 256), int(rng() % 256), int(rng() % 256), 255));
        const QImage out = enlarge_nearest(src, w, h);
        ASSERT_EQ(out.size(), QSize(w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int fx = int((2 * qint64(x) + 1) * sw / (2 * qint64(w)));
                const int fy = int((2 * qint64(y) + 1) * sh / (2 * qint64(h)));
                ASSERT_EQ(out.pixel(x, y), src.pixel(fx, fy)) << x << "," << y;
            }
    }
}
