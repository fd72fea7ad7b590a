// The image-library layer of the raster renderer: resampling, compositing, pixelation,
// text measurement and rasterisation, and symbol pictures. Everything here works on QImage
// pixels directly so that the results do not depend on how Qt would scale or blend.
#pragma once

#include "model/geometry.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <vector>

class QPainter;

namespace orvane {

// Edge length in image pixels of one block of a pixelated (blurred) region.
constexpr int BLUR_CELL_SIZE = 12;

// round_even and PI: see model/geometry.h, shared with the records and the canvas.

// Parses a colour text ("red", "#rrggbb", any name Qt knows). Throws std::runtime_error
// for a text that names no colour.
QColor parse_color(const QString &text);

// Fill and frame of the background box behind a text or callout: "white" opaque white with
// a black frame, "semi_dark" translucent black (alpha 160) with a white frame, "semi_light"
// translucent white with a black frame; any other value no fill and a black frame.
struct BackgroundColors
{
    QColor fill;
    QColor frame;
};
BackgroundColors background_colors(const QString &bg_color);

// Whether a step marker's number reads better black than white on this colour: brightness
// (299 R + 587 G + 114 B) / 1000 above 128. The canvas and the image output share the rule.
bool step_number_is_dark(const QString &color);

// Throws std::runtime_error when an image allocation failed (QImage is null).
void require_allocated(const QImage &image, int width, int height);

// A deep RGB888 copy of an image, made in parallel: a plain copy of a large photo is
// dominated by page faults, which spread well over threads. Throws std::runtime_error when
// the copy cannot be allocated.
QImage copy_rgb888(const QImage &image);

// ---- Resampling ----

// Shrinks with a triangle (bilinear) filter whose support widens with the shrink factor,
// so every result pixel averages all source pixels under it. Works on RGB888 for opaque
// images and on premultiplied RGBA otherwise; returns that format.
QImage shrink_triangle(const QImage &source, int width, int height);

// Enlarges with nearest-neighbour sampling: destination x takes source
// floor((x + 0.5) * in / out), computed in integers so block edges are exact.
QImage enlarge_nearest(const QImage &source, int width, int height);

// Pixelates a region: shrinks it to max(1, w / cell) x max(1, h / cell) pixels with
// shrink_triangle and enlarges the result back with enlarge_nearest. The blur item's
// preview and the renderer's blur regions both go through this one routine.
QImage pixelate(const QImage &region, int cell_size = BLUR_CELL_SIZE);

// Halves an RGBA image (straight alpha, any size 2w x 2h) with a separable three-lobe
// Lanczos filter applied to the premultiplied colour; returns RGBA8888 with straight alpha.
QImage lanczos_half(const QImage &overlay);

// Source-over of a straight-alpha RGBA8888 image onto an RGB888 image at the given offset
// (the target counts as fully opaque); clipped to the target.
void composite_over(QImage &rgb, const QImage &rgba, QPoint at);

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

// ---- Text ----

// Ink box of a text in whole pixels: left, top, right, bottom.
struct TextBox
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Distance from the ascender line (the anchor's height) to the baseline.
int text_ascent(const QFont &font);

// Vertical distance between the anchors of two consecutive lines: the ink bottom of a
// capital A below the ascender line, plus 4 pixels.
int line_pitch(const QFont &font);

// Draws the lines of a text with the painter's pen: the first line's ascender line at
// anchor, each further line line_pitch() below. The canvas items (and so the PDF) and the
// raster text lay text out through this one routine.
void paint_text_lines(QPainter &painter, const QFont &font, const QString &text, QPointF anchor);

// The same lines as glyph runs with the painter's pen: on a PDF page they stay text that a
// reader can find and copy. Drawn with a transparent pen over the outlines, they add no ink.
void paint_text_runs(QPainter &painter, const QFont &font, const QString &text, QPointF anchor);

// Ink of a (possibly multi-line) text laid out by paint_text_lines, underlines included;
// a null rectangle when nothing is drawn.
QRectF text_ink_rect(const QFont &font, const QString &text, QPointF anchor);

// The ink rectangle in whole pixels (widened outwards).
TextBox text_bbox(const QFont &font, const QString &text, QPointF anchor);

// Glyph coverage of a text: an Alpha8 mask placed at origin in target coordinates. `turn`
// maps the text's own frame (where anchor lies) onto the target, for turned labels.
struct Coverage
{
    QImage mask;
    QPoint origin;
};
// Only the part inside `clip` (target coordinates; null: everything) is made, so a long text
// costs what falls on the picture, not its whole length.
Coverage text_coverage(const QFont &font,
                       const QString &text,
                       QPointF anchor,
                       const QTransform &turn = QTransform(),
                       const QRect &clip = QRect());

// Mixes ink into an RGB888 or RGBA8888 target by coverage: every channel (alpha included,
// with ink alpha 255) becomes ink * m + old * (1 - m), m being the coverage times the ink's
// own alpha. target_origin is the target's position in the coverage's coordinate system.
void blend_coverage(QImage &target,
                    QPoint target_origin,
                    const Coverage &coverage,
                    const QColor &ink);

// ---- Symbols ----

// Replaces every exact "#e0e0e6" with the colour's "#rrggbb" name (red when the parsed
// colour gives no such name); upper-case spellings of the placeholder stay untouched.
QString recolor_svg(const QString &svg, const QString &color);

// A symbol rendered for pasting: RGBA8888 straight alpha, with its top-left corner.
struct SymbolPicture
{
    QImage image;
    QPoint top_left;
};

// Where render_symbol_picture puts its picture, and its size, without drawing it.
QRect symbol_picture_rect(double cx, double cy, double w, double h, int rotation);

// Throws std::runtime_error, as render_symbol_picture would, for a document that cannot be
// drawn.
void require_drawable_svg(const QByteArray &svg_utf8);

// Rasterises an SVG document stretched onto w x h pixels, turned clockwise by rotation
// degrees about its centre on a canvas enlarged to hold the whole turned picture, and
// centred on (cx, cy). Throws std::runtime_error when the document cannot be drawn.
//
// first_row and rows give a strip of the picture's rows (rows < 0: to the end), drawn as the
// same rows of the whole picture; its top_left is the strip's.
SymbolPicture render_symbol_picture(const QByteArray &svg_utf8,
                                    double cx,
                                    double cy,
                                    double w,
                                    double h,
                                    int rotation,
                                    int first_row = 0,
                                    int rows = -1);
// The same for any part of the picture (in its own coordinates, clipped to it): only the
// part is painted and converted, exactly as those pixels of the whole picture, so a huge
// symbol costs what falls on the output.
SymbolPicture render_symbol_picture(const QByteArray &svg_utf8,
                                    double cx,
                                    double cy,
                                    double w,
                                    double h,
                                    int rotation,
                                    const QRect &part);

// Pastes a straight-alpha picture into an RGBA8888 target using its alpha as the mask:
// every channel, alpha included, becomes pic * a + old * (1 - a). target_origin is the
// target's position in the picture's coordinate system; pic sits at `at`.
void paste_with_alpha(QImage &target, QPoint target_origin, const QImage &picture, QPoint at);

} // namespace orvane
