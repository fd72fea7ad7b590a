/*
 * Computes the decorative frame around a picture: a flat, gradient or transparent background, a
 * soft shadow and rounded corners. The FrameBackdrop constructor prepares the gradient's slope and
 * a low-resolution shadow mask with the opacity already multiplied in; the const methods then only
 * read them, which lets apply_frame compute rows on several workers at once. Each backdrop pixel
 * comes from row(), as premultiplied ARGB32 with an ordered dither tied to the absolute position,
 * so separately computed pieces join without a seam. apply_frame copies the picture into the
 * middle and mixes picture and backdrop only in the corner squares.
 */
#include "render/frame.h"

#include "codec/parallel.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace orvane {

namespace {

// A 4 × 4 ordered dither, in steps of 1/16 of a level around zero: keeps the long ramps of
// gradients and shadows free of bands on 8-bit output.
constexpr float BAYER[4][4] = { { 0, 8, 2, 10 },
                                { 12, 4, 14, 6 },
                                { 3, 11, 1, 9 },
                                { 15, 7, 13, 5 } };

// The offsets run from -0.46875 to +0.46875. They stay short of half a level, so quantise leaves a
// value that is already whole unchanged.
float dither(int x, int y)
{
    return (BAYER[y & 3][x & 3] + 0.5f) / 16.0f - 0.5f;
}

// Rounds to a level. Truncation equals flooring for every sum the clamp keeps, and is a
// single instruction where floor may be a library call.
int quantise(float value, float d)
{
    // For 100.25 the offset must reach 0.25 to give 101, which 4 of the 16 dither cells do, so a
    // quarter of the pixels take the higher level and the average is kept.
    return std::clamp(int(value + 0.5f + d), 0, 255);
}

void rgb_of(const QString &name, float out[3])
{
    // A name Qt does not know gives an invalid QColor, whose channels read as 0, so the result is
    // black and not an error.
    const QColor c(name);
    out[0] = float(c.red());
    out[1] = float(c.green());
    out[2] = float(c.blue());
}

// Signed distance from (px, py) to the edge of the rectangle centred at (cx, cy) with half
// sizes hx, hy and corners of radius r: negative inside.
float rounded_rect_distance(float px, float py, float cx, float cy, float hx, float hy, float r)
{
    // qx and qy measure from the rectangle that holds the corner circles' centres. With half sizes
    // 50 and 30 and r = 10, the point (50, 0) from the centre gives qx = 10 and qy = -20, so 10 +
    // 0 - 10 = 0, on the edge. The corner (50, 30) gives 14.14 - 10 = 4.14, outside the rounding.
    const float qx = std::abs(px - cx) - (hx - r);
    const float qy = std::abs(py - cy) - (hy - r);
    const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

// Widths of n box filters whose sequence approximates a Gaussian of sigma.
std::vector<int> box_sizes(float sigma, int n)
{
    // For sigma 2 and n = 3 the ideal width is √17 ≈ 4.12. That becomes 4, then the odd 3, with 5
    // as the upper width; m is 1.5, rounded to 2, so the sizes are 3, 3 and 5. Odd widths keep
    // each box centred on its value, so the blur does not shift the mask.
    const float ideal = std::sqrt(12.0f * sigma * sigma / float(n) + 1.0f);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    // A tiny sigma still gives a width of at least 1, which box_pass treats as no change.
    lower = std::max(lower, 1);
    const int upper = lower + 2;
    const float m_ideal = (12.0f * sigma * sigma - float(n * lower * lower) -
                           4.0f * float(n * lower) - 3.0f * float(n)) /
                          (-4.0f * float(lower) - 4.0f);
    const int m = int(std::lround(m_ideal));
    std::vector<int> sizes;
    for (int i = 0; i < n; ++i)
        sizes.push_back(i < m ? lower : upper);
    return sizes;
}

// One box pass over `count` lines of `length` values, `stride` apart within a line and
// `line_step` apart between lines; outside the data counts as zero.
void box_pass(std::vector<float> &data,
              int length,
              int count,
              qsizetype stride,
              qsizetype line_step,
              int radius,
              std::vector<float> &scratch)
{
    // A radius of 0 would average each value with nothing but itself.
    if (radius <= 0)
        return;
    scratch.resize(std::size_t(length));
    const float scale = 1.0f / float(2 * radius + 1);
    for (int line = 0; line < count; ++line) {
        float *base = data.data() + line * line_step;
        // The line is copied first because the window still needs the old values after their
        // places have been overwritten.
        for (int i = 0; i < length; ++i)
            scratch[std::size_t(i)] = base[i * stride];
        // The running sum is a double so that the many additions and subtractions along a line
        // leave no visible rounding drift.
        double sum = 0;
        // The window around index 0 reaches from -radius to radius; its negative half lies outside
        // the data and adds nothing.
        for (int i = 0; i <= std::min(radius, length - 1); ++i)
            sum += scratch[std::size_t(i)];
        for (int i = 0; i < length; ++i) {
            // The divisor is the full window width near the ends too, so values fade out there, as
            // zeros beyond the data demand.
            base[i * stride] = float(sum) * scale;
            const int add = i + radius + 1, drop = i - radius;
            if (add < length)
                sum += scratch[std::size_t(add)];
            if (drop >= 0)
                sum -= scratch[std::size_t(drop)];
        }
    }
}

} // namespace

// The radius is held to half the picture's short side: a style radius of 40 on a 100 × 60 picture
// becomes 30. Corner squares of that size never overlap, which the corner code relies on.
FrameBackdrop::FrameBackdrop(QSize picture, const FrameStyle &style)
  : m_style(style)
  , m_size(style.framed_size(picture))
  , m_picture(style.picture_offset(), picture)
  , m_radius(std::min(style.radius, std::min(picture.width(), picture.height()) / 2))
{
    rgb_of(style.color, m_background);
    rgb_of(style.color2, m_background2);
    rgb_of(style.shadow_color, m_shadow);

    // The gradient runs from the framed area's first corner along the angle to its last.
    const double a = double(style.angle) * M_PI / 180.0;
    const double dx = std::cos(a), dy = std::sin(a);
    // The projections of the four corners give the range that maps to 0 to 1. At angle 0 and a
    // width of 200 the range is 0 to 200, so each pixel adds 0.005. At 180 degrees it is -200 to
    // 0, the base becomes 1 and the ramp runs backwards.
    double low = 0, high = 0;
    for (const auto &[x, y] : { std::pair<double, double>{ 0, 0 },
                                { double(m_size.width()), 0 },
                                { 0, double(m_size.height()) },
                                { double(m_size.width()), double(m_size.height()) } }) {
        low = std::min(low, x * dx + y * dy);
        high = std::max(high, x * dx + y * dy);
    }
    // The lower bound avoids a division by zero for a framed area without extent.
    const double span = std::max(high - low, 1e-9);
    m_gradient_dx = float(dx / span);
    m_gradient_dy = float(dy / span);
    m_gradient_base = float(-low / span);

    // The mask stays empty here, and shadow_row takes an empty mask to mean no shadow.
    if (style.shadow_opacity == 0 || picture.isEmpty())
        return;
    // The shadow is the picture's rounded area, offset and blurred; the blur runs at a lower
    // resolution, which a soft edge cannot show.
    const float sigma = float(style.shadow_blur) / 2.0f;
    // Two cells per sigma: the bilinear reading of so smooth a mask is exact to a level.
    m_step = std::max(1, int(sigma / 2.0f));
    // A shadow_blur of 40 gives sigma 20, cells of 10 pixels and a sigma of 2 cells. The margin is
    // then 6 + 2 = 8 cells, three sigmas and some spare, so the blur can run out beyond the framed
    // area. A framed width of 400 needs 40 + 16 = 56 cells.
    const float sigma_cells = sigma / float(m_step);
    m_margin = int(std::ceil(3.0f * sigma_cells)) + 2;
    m_mask_width = (m_size.width() + m_step - 1) / m_step + 2 * m_margin;
    m_mask_height = (m_size.height() + m_step - 1) / m_step + 2 * m_margin;
    m_mask.assign(std::size_t(m_mask_width) * std::size_t(m_mask_height), 0.0f);
    const float cx = float(m_picture.x() + style.shadow_dx) + float(picture.width()) / 2.0f;
    const float cy = float(m_picture.y() + style.shadow_dy) + float(picture.height()) / 2.0f;
    const float hx = float(picture.width()) / 2.0f, hy = float(picture.height()) / 2.0f;
    for (int j = 0; j < m_mask_height; ++j) {
        // Distances are taken at the cells' centres in framed-picture pixels; cell m_margin is the
        // first one inside the framed area. shadow_row inverts exactly this mapping, so the two
        // must change together.
        const float y = (float(j - m_margin) + 0.5f) * float(m_step);
        for (int i = 0; i < m_mask_width; ++i) {
            const float x = (float(i - m_margin) + 0.5f) * float(m_step);
            const float d = rounded_rect_distance(x, y, cx, cy, hx, hy, float(m_radius));
            // The edge is a ramp one cell wide: a cell centred on the outline gets 0.5, one half a
            // cell further in gets 1.
            m_mask[std::size_t(j) * std::size_t(m_mask_width) + std::size_t(i)] =
              std::clamp(0.5f - d / float(m_step), 0.0f, 1.0f);
        }
    }
    if (style.shadow_blur > 0) {
        std::vector<float> scratch;
        for (const int size : box_sizes(sigma_cells, 3)) {
            // The first pass runs along the rows, the second along the columns by swapping the two
            // strides. A Gaussian is separable, so passes in one direction at a time are enough.
            box_pass(m_mask, m_mask_width, m_mask_height, 1, m_mask_width, size / 2, scratch);
            box_pass(m_mask, m_mask_height, m_mask_width, m_mask_width, 1, size / 2, scratch);
        }
    }
    const float opacity = float(style.shadow_opacity) / 100.0f;
    for (float &v : m_mask)
        v *= opacity;
    // Below half a level of the 255 the shadow cannot change a pixel.
    constexpr float NONE = 0.5f / 255.0f / 16.0f;
    // A first above its last marks a row without shadow; the loop below tests for exactly that to
    // recognise its first hit.
    m_mask_reach.assign(std::size_t(m_mask_height), { 0, -1 });
    for (int j = 0; j < m_mask_height; ++j) {
        const float *line = m_mask.data() + std::size_t(j) * std::size_t(m_mask_width);
        auto &[first, last] = m_mask_reach[std::size_t(j)];
        // NONE equals 1/32 of a level. The largest dither offset leaves a whole value just that
        // far from the next level, so on a flat background a weaker shadow would round away.
        for (int i = 0; i < m_mask_width; ++i)
            if (line[i] > NONE) {
                first = first > last ? i : first;
                last = i;
            }
    }
}

bool FrameBackdrop::shadow_row(int y, int x0, int n, float *alpha) const
{
    if (m_mask.empty() || n <= 0)
        return false;
    // Maps the pixel's centre to a position between mask rows. With cells of 10 pixels and a
    // margin of 8, y = 24 gives 2.45 - 0.5 + 8 = 9.95, so rows 9 and 10 are read with weight 0.95
    // on row 10.
    const float v = (float(y) + 0.5f) / float(m_step) - 0.5f + float(m_margin);
    const int j0 = std::clamp(int(std::floor(v)), 0, m_mask_height - 1);
    const int j1 = std::min(j0 + 1, m_mask_height - 1);
    // Joins the reach of both rows. A row without shadow holds 0 and -1, which can widen the range
    // to the left but never narrows it; if both are empty, first stays above last.
    const int first =
      std::min(m_mask_reach[std::size_t(j0)].first, m_mask_reach[std::size_t(j1)].first);
    const int last =
      std::max(m_mask_reach[std::size_t(j0)].second, m_mask_reach[std::size_t(j1)].second);
    // The mask cells the pixels read lie between these two; none above zero there, no shadow.
    const auto cell = [&](int x) {
        return (float(x) + 0.5f) / float(m_step) - 0.5f + float(m_margin);
    };
    // Interpolation reads the next cell as well, hence the slack of one cell on each side. On
    // false, `alpha` has not been written, so row() must not read it.
    if (first > last || cell(x0 + n - 1) < float(first) - 1.0f || cell(x0) > float(last) + 1.0f)
        return false;
    const float fv = std::clamp(v - float(j0), 0.0f, 1.0f);
    const float *r0 = m_mask.data() + std::size_t(j0) * std::size_t(m_mask_width);
    const float *r1 = m_mask.data() + std::size_t(j1) * std::size_t(m_mask_width);
    const float step = 1.0f / float(m_step);
    float u = cell(x0);
    // The position advances by a constant step instead of being computed anew, and the clamps
    // below keep the cell indices within the mask.
    for (int k = 0; k < n; ++k, u += step) {
        const int i0 = std::clamp(int(u), 0, m_mask_width - 1);
        const int i1 = std::min(i0 + 1, m_mask_width - 1);
        const float fu = std::clamp(u - float(i0), 0.0f, 1.0f);
        const float top = r0[i0] + (r0[i1] - r0[i0]) * fu;
        const float bottom = r1[i0] + (r1[i1] - r1[i0]) * fu;
        alpha[k] = top + (bottom - top) * fv;
    }
    return true;
}

void FrameBackdrop::row(int y, int x0, int n, quint32 *out) const
{
    // In chunks, so that the shadow's alphas stay on the stack.
    constexpr int CHUNK = 256;
    float shadow[CHUNK];
    const bool transparent = m_style.background == FrameBackground::Transparent;
    const bool gradient = m_style.background == FrameBackground::Gradient;
    // The background is either absent or fully opaque, so only the transparent kind can yield
    // pixels with an alpha below 255.
    const float bg_alpha = transparent ? 0.0f : 1.0f;
    const auto pack = [](int a, const int rgb[3]) {
        return (quint32(a) << 24) | (quint32(rgb[0]) << 16) | (quint32(rgb[1]) << 8) |
               quint32(rgb[2]);
    };
    // The pixels of a flat background repeat with the dither's period of four.
    quint32 flat[4];
    if (!gradient)
        for (int i = 0; i < 4; ++i) {
            const float d = dither(i, y);
            const int alpha8 = quantise(bg_alpha * 255.0f, d);
            int rgb[3];
            // A premultiplied channel must not exceed its alpha, so the alpha caps it after
            // rounding.
            for (int c = 0; c < 3; ++c)
                rgb[c] = std::min(quantise(m_background[c] * bg_alpha, d), alpha8);
            flat[i] = pack(alpha8, rgb);
        }
    for (int start = 0; start < n; start += CHUNK) {
        const int count = std::min(CHUNK, n - start);
        const int first = x0 + start;
        const bool shaded = shadow_row(y, first, count, shadow);
        if (!shaded && !gradient) {
            // Indexing by the absolute x, not by k, keeps the dither in phase across chunks and
            // across calls that start at different columns.
            for (int k = 0; k < count; ++k)
                out[start + k] = flat[(first + k) & 3];
            continue;
        }
        // Along a row the gradient's colour changes by the same amount from pixel to pixel;
        // inside the framed area its position stays within 0 … 1.
        const float t = m_gradient_base + (float(first) + 0.5f) * m_gradient_dx +
                        (float(y) + 0.5f) * m_gradient_dy;
        // A flat background has a span of 0, so the same loop serves it with a constant colour
        // when the shadow reaches the chunk.
        float bg[3], step[3];
        for (int c = 0; c < 3; ++c) {
            const float span = gradient ? m_background2[c] - m_background[c] : 0.0f;
            bg[c] = m_background[c] + span * std::clamp(t, 0.0f, 1.0f);
            step[c] = span * m_gradient_dx;
        }
        for (int k = 0; k < count; ++k, bg[0] += step[0], bg[1] += step[1], bg[2] += step[2]) {
            const int x = first + k;
            const float a = shaded ? shadow[k] : 0.0f;
            const float d = dither(x, y);
            // The shadow lies over the background: coverage a plus what shows through, 1 - a. With
            // a = 0.4 an opaque background stays at 255 and a transparent one gives 102. A black
            // shadow takes a background channel of 200 down to 120.
            const int alpha8 = quantise((a + bg_alpha * (1.0f - a)) * 255.0f, d);
            int rgb[3];
            for (int c = 0; c < 3; ++c)
                rgb[c] =
                  std::min(quantise(m_shadow[c] * a + bg[c] * bg_alpha * (1.0f - a), d), alpha8);
            out[start + k] = pack(alpha8, rgb);
        }
    }
}

QImage FrameBackdrop::pixels(const QRect &area) const
{
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    // QImage is also null for an empty size, so an empty area throws too and has to be ruled out
    // beforehand, as corner_patches does for radius 0.
    if (image.isNull())
        throw std::bad_alloc();
    for (int y = 0; y < area.height(); ++y)
        row(area.y() + y, area.x(), area.width(), reinterpret_cast<quint32 *>(image.scanLine(y)));
    return image;
}

float FrameBackdrop::picture_coverage(int x, int y) const
{
    const float hx = float(m_picture.width()) / 2.0f, hy = float(m_picture.height()) / 2.0f;
    const float d = rounded_rect_distance(float(x) + 0.5f,
                                          float(y) + 0.5f,
                                          float(m_picture.x()) + hx,
                                          float(m_picture.y()) + hy,
                                          hx,
                                          hy,
                                          float(m_radius));
    // Measured at the pixel's centre, coverage is 1 from half a pixel inside the edge and 0 from
    // half a pixel outside. With radius 0 even the outermost picture pixels have d = -0.5 and
    // count as fully covered.
    return std::clamp(0.5f - d, 0.0f, 1.0f);
}

std::vector<std::pair<QRect, QImage>> FrameBackdrop::corner_patches() const
{
    std::vector<std::pair<QRect, QImage>> patches;
    if (m_radius <= 0)
        return patches;
    const QSize square(m_radius, m_radius);
    const QRect &p = m_picture;
    // QRect's right and bottom are inclusive, hence the + 1: a picture over columns 10 to 109 with
    // radius 20 has its right squares at 90 to 109.
    for (const QPoint &corner : { p.topLeft(),
                                  QPoint(p.right() - m_radius + 1, p.top()),
                                  QPoint(p.right() - m_radius + 1, p.bottom() - m_radius + 1),
                                  QPoint(p.left(), p.bottom() - m_radius + 1) }) {
        const QRect area(corner, square);
        QImage image = pixels(area);
        for (int y = 0; y < area.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
            for (int x = 0; x < area.width(); ++x) {
                // Each patch holds the backdrop weighted by what the picture leaves free. Over an
                // opaque background, drawing it on top of the square-cornered picture gives the
                // same mix as apply_frame, up to rounding.
                const float keep = 1.0f - picture_coverage(area.x() + x, area.y() + y);
                const quint32 v = line[x];
                quint32 out = 0;
                // The pixels are premultiplied, so all four bytes, alpha included, take the same
                // factor.
                for (int shift = 0; shift < 32; shift += 8)
                    out |= quint32(std::lround(float((v >> shift) & 0xff) * keep)) << shift;
                line[x] = out;
            }
        }
        patches.emplace_back(area, std::move(image));
    }
    return patches;
}

namespace {

// Writes premultiplied ARGB32 pixels as RGB888 (opaque) or premultiplied ARGB32.
void store(const quint32 *from, int n, uchar *to, bool rgb)
{
    if (!rgb) {
        std::memcpy(to, from, std::size_t(n) * 4);
        return;
    }
    // Dropping the alpha byte is correct only for opaque pixels; apply_frame passes rgb just for
    // backgrounds that are not transparent.
    for (int k = 0; k < n; ++k) {
        to[3 * k] = uchar(from[k] >> 16);
        to[3 * k + 1] = uchar(from[k] >> 8);
        to[3 * k + 2] = uchar(from[k]);
    }
}

} // namespace

QImage apply_frame(const QImage &source, const FrameStyle &style)
{
    if (!style.enabled || source.isNull())
        return source;
    const bool rgb = !style.is_transparent();
    const QImage picture = source.format() == QImage::Format_RGB888
                             ? source
                             : source.convertToFormat(QImage::Format_RGB888);
    const FrameBackdrop backdrop(picture.size(), style);
    QImage out(backdrop.size(), rgb ? QImage::Format_RGB888 : QImage::Format_ARGB32_Premultiplied);
    if (out.isNull() || picture.isNull())
        throw std::bad_alloc();
    const QRect p = backdrop.picture_rect();
    const int bytes = rgb ? 3 : 4;
    const int r = backdrop.corner_radius();
    // Taken once: scanLine() on a shared image would detach it under the workers.
    uchar *const bits = out.bits();
    const qsizetype stride = out.bytesPerLine();
    const auto rows = [&](int first_row, int last_row) {
        // Each slice has its own line buffer, and each output row belongs to one slice, so the
        // workers share only what they read.
        std::vector<quint32> line(std::size_t(out.width()));
        for (int y = first_row; y < last_row; ++y) {
            uchar *to = bits + y * stride;
            if (y < p.top() || y > p.bottom()) {
                backdrop.row(y, 0, out.width(), line.data());
                store(line.data(), out.width(), to, rgb);
                continue;
            }
            // Beside the picture only the two margins are computed; the backdrop hidden under the
            // picture's middle is never needed.
            backdrop.row(y, 0, p.left(), line.data());
            store(line.data(), p.left(), to, rgb);
            const int right = p.right() + 1;
            backdrop.row(y, right, out.width() - right, line.data() + right);
            store(line.data() + right, out.width() - right, to + right * bytes, rgb);
            const uchar *from = picture.constScanLine(y - p.top());
            uchar *middle = to + p.left() * bytes;
            if (rgb) {
                std::memcpy(middle, from, std::size_t(p.width()) * 3);
            } else {
                auto *px = reinterpret_cast<quint32 *>(middle);
                for (int x = 0; x < p.width(); ++x)
                    px[x] = 0xff000000u | (quint32(from[3 * x]) << 16) |
                            (quint32(from[3 * x + 1]) << 8) | quint32(from[3 * x + 2]);
            }
            // Rounded corners: the picture covers its pixels there only in part.
            const bool corner_row = y < p.top() + r || y > p.bottom() - r;
            if (!corner_row)
                continue;
            // The two corner squares of this row are written again over the copied picture, with
            // the backdrop now computed for those columns. The picture's value is read from the
            // source row.
            for (const int x0 : { p.left(), right - r }) {
                backdrop.row(y, x0, r, line.data() + x0);
                for (int x = x0; x < x0 + r; ++x) {
                    const float cover = backdrop.picture_coverage(x, y);
                    const uchar *pic = from + (x - p.left()) * 3;
                    const quint32 b = line[std::size_t(x)];
                    const float channel[3] = { float((b >> 16) & 0xff),
                                               float((b >> 8) & 0xff),
                                               float(b & 0xff) };
                    uchar *dst = to + x * bytes;
                    if (rgb) {
                        // With a coverage of 0.75, a picture value of 200 over a backdrop of 100
                        // gives 150 + 25 = 175.
                        for (int c = 0; c < 3; ++c)
                            dst[c] =
                              uchar(std::lround(float(pic[c]) * cover + channel[c] * (1 - cover)));
                    } else {
                        // The picture counts as opaque, so at coverage 0.5 over an empty backdrop
                        // the alpha is 127.5, rounded to 128, and a channel of 200 is stored
                        // premultiplied as 100.
                        const float alpha = 255.0f * cover + float(b >> 24) * (1 - cover);
                        quint32 v = quint32(std::lround(alpha)) << 24;
                        for (int c = 0; c < 3; ++c)
                            v |=
                              quint32(std::lround(float(pic[c]) * cover + channel[c] * (1 - cover)))
                              << (16 - 8 * c);
                        *reinterpret_cast<quint32 *>(dst) = v;
                    }
                }
            }
        }
    };
    for_row_slices(out.height(), worker_threads(), rows);
    if (rgb)
        return out;
    // The premultiplied form serves the mixing only; RGBA8888 holds straight alpha, so the
    // conversion divides the colours by it again. A framed result is thus RGB888 or RGBA8888,
    // while an unframed source keeps its own format.
    return out.convertToFormat(QImage::Format_RGBA8888);
}

} // namespace orvane
