#pragma once
// The per-row pixel kernels behind resampling and compositing (imaging_kernels.cpp), in
// vector widths the processor offers; exposed for the band-wise overlay and for tests that
// compare the widths.

#include <QImage>
#include <QtGlobal>

#include <vector>

namespace orvane {

namespace detail {

// A channel value rounded half up to 0..255; NaN gives 0.
inline int clamp_byte(double v)
{
    if (!(v > 0.0))
        return 0;
    if (v >= 255.0)
        return 255;
    return static_cast<int>(v + 0.5);
}

// Tap positions and normalised weights of the 2:1 Lanczos-3 reduction along one axis.
struct HalfTaps
{
    static constexpr int MAX_TAPS = 12;
    std::vector<int> first;     // first source index per output index
    std::vector<int> count;     // number of taps per output index
    std::vector<float> weights; // MAX_TAPS per output index
};
HalfTaps half_lanczos_taps(int out_size);

// A window of premultiplied float RGBA pixels (0..255 scale), source columns
// [x0, x0 + width) and rows [y0, y0 + height).
struct PremulWindow
{
    int x0 = 0, y0 = 0, width = 0, height = 0;
    std::vector<float> pixels; // 4 per pixel, row-major
    // Optional per-row column range (window-relative, lo > hi when empty) outside which
    // every alpha is zero; when absent the rows are scanned. A wider range is also valid.
    std::vector<int> span_lo, span_hi;
};

// Working buffers of reduce_window, kept by a caller that reduces many windows.
struct ReduceScratch
{
    std::vector<float> tmp, acc; // horizontal sums; one row's even/odd split and sums
    std::vector<int> row_lo, row_hi;
};

// Reduces the output rectangle [ox0, ox1) x [oy0, oy1) from the window (which must hold
// every tap) into straight-alpha RGBA8 rows at dst. The per-pixel arithmetic is the same
// for any window, so a region reduced on its own equals the same region of a full reduction.
void reduce_window(const PremulWindow &window,
                   const HalfTaps &tx,
                   const HalfTaps &ty,
                   int ox0,
                   int ox1,
                   int oy0,
                   int oy1,
                   uchar *dst,
                   qsizetype dst_stride,
                   ReduceScratch *scratch = nullptr);

// Straight-alpha RGBA8 pixels to premultiplied floats (0..255 scale).
void premultiply_row(const uchar *rgba, float *out, int n);

// The same for the pixels of non-zero alpha only; the others in out are left as they are
// (zero in a cleared window). Widens [lo, hi] by the indices written, offset by `offset`.
void premultiply_row_sparse(const uchar *rgba, float *out, int n, int offset, int &lo, int &hi);

// Source-over of n straight-alpha RGBA8 pixels onto n RGB8 pixels.
void composite_row(uchar *rgb, const uchar *rgba, int n);

// Vector width of the kernels above: the widest the processor offers, unless a test picks
// another to compare them. Returns false (and changes nothing) when the processor lacks it.
enum class KernelWidth
{
    Base,
    Avx2,
    Avx512
};
bool use_kernel_width(KernelWidth width);

// Mixes n straight-alpha RGBA8 picture pixels into n RGBA8 pixels by the picture's alpha:
// every channel, alpha included, becomes (pic a + old (255 - a) + 127) / 255.
void paste_row(uchar *target, const uchar *picture, int n);

// Multiplies n RGB8 pixels by n darkenings (straight-alpha RGBA8, the colour 255 minus the
// ink): each channel becomes rgb × (1 − d × a), in 0..1 terms.
void multiply_row(uchar *rgb, const uchar *rgba, int n);

} // namespace detail

} // namespace orvane
