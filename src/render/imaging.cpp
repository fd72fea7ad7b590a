#include "render/imaging.h"
#include "model/field_rules.h"

#include "codec/parallel.h"
#include "codec/pixel_memory.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QSvgRenderer>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    std::vector<double> weights;
    int max_taps = 0;
};

AxisTaps triangle_taps(int in_size, int out_size)
{
    const double scale = double(in_size) / out_size;
    const double filter_scale = std::max(scale, 1.0);
    const double support = 1.0 * filter_scale;
    AxisTaps taps;
    taps.max_taps = static_cast<int>(std::ceil(support)) * 2 + 1;
    taps.first.resize(out_size);
    taps.count.resize(out_size);
    taps.weights.assign(std::size_t(out_size) * taps.max_taps, 0.0);
    for (int x = 0; x < out_size; ++x) {
        const double centre = (x + 0.5) * scale;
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
        if (sum > 0.0)
            for (int i = 0; i < n; ++i)
                w[i] /= sum;
        taps.first[x] = lo;
        taps.count[x] = n;
    }
    return taps;
}

} // namespace

QColor parse_color(const QString &text)
{
    const std::optional<QColor> c = parse_color_text(text);
    if (!c)
        throw std::runtime_error(
          QCoreApplication::translate("orvane::RenderEngine", "Unbekannte Farbe: \"%1\"")
            .arg(text.left(64))
            .toStdString());
    return *c;
}

BackgroundColors background_colors(const QString &bg_color)
{
    const Background *b = find_background(bg_color);
    if (!b)
        b = find_background(QStringLiteral("none"));
    return { b->fill, b->frame };
}

bool step_number_is_dark(const QString &color)
{
    const QColor c = markup_color(color);
    return (299.0 * c.red() + 587.0 * c.green() + 114.0 * c.blue()) / 1000.0 > 128.0;
}

void require_allocated(const QImage &image, int width, int height)
{
    if (image.isNull() && width > 0 && height > 0)
        throw std::runtime_error(
          QCoreApplication::translate("orvane::RenderEngine",
                                      "Nicht genug Arbeitsspeicher für ein Bild von %1 × %2 Pixeln")
            .arg(width)
            .arg(height)
            .toStdString());
}

QImage copy_rgb888(const QImage &image)
{
    if (image.isNull())
        return {};
    if (image.format() != QImage::Format_RGB888) {
        QImage converted = image.convertToFormat(QImage::Format_RGB888);
        require_allocated(converted, image.width(), image.height());
        return converted;
    }
    QImage copy = large_image(image.size(), QImage::Format_RGB888);
    require_allocated(copy, image.width(), image.height());
    const std::size_t row_bytes = std::size_t(image.width()) * 3;
    uchar *dst = copy.bits();
    const qsizetype dst_stride = copy.bytesPerLine();
    const uchar *src = image.constBits();
    const qsizetype src_stride = image.bytesPerLine();
    // A thread pays for itself from about 4 MB on.
    const int threads = std::min(worker_threads(), std::max(1, int(copy.sizeInBytes() >> 22)));
    for_row_slices(image.height(), threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(dst + y * dst_stride, src + y * src_stride, row_bytes);
    });
    return copy;
}

// ---- Resampling ----

namespace {

// Resampling works on RGB, or on premultiplied RGBA when the source has alpha.
struct ResampleSource
{
    QImage image;
    QImage::Format format;
    int channels;
};

ResampleSource resample_source(const QImage &source)
{
    const QImage::Format fmt =
      source.hasAlphaChannel() ? QImage::Format_RGBA8888_Premultiplied : QImage::Format_RGB888;
    return { source.convertToFormat(fmt), fmt, fmt == QImage::Format_RGB888 ? 3 : 4 };
}

} // namespace

QImage shrink_triangle(const QImage &source, int width, int height)
{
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
        std::fill(acc.begin(), acc.end(), 0.0);
        for (int i = 0; i < ty.count[y]; ++i) {
            const double wi = w[i];
            const double *t = &tmp[std::size_t(ty.first[y] + i) * row_len];
            for (std::size_t x = 0; x < row_len; ++x)
                acc[x] += wi * t[x];
        }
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
    for (int x = 0; x < width; ++x)
        sx[x] = static_cast<int>(
          std::min<qint64>((2 * qint64(x) + 1) * sw / (2 * qint64(width)), sw - 1));
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const std::size_t row_bytes = std::size_t(width) * ch;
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
    if (region.isNull() || cell_size <= 0)
        return region;
    const int w = region.width();
    const int h = region.height();
    const QImage small =
      shrink_triangle(region, std::max(1, w / cell_size), std::max(1, h / cell_size));
    return enlarge_nearest(small, w, h);
}

QImage lanczos_half(const QImage &overlay)
{
    if (overlay.isNull())
        return {};
    const QImage src = overlay.convertToFormat(QImage::Format_RGBA8888);
    const int ow = src.width() / 2;
    const int oh = src.height() / 2;
    QImage result(ow, oh, QImage::Format_RGBA8888);
    require_allocated(result, ow, oh);
    if (ow == 0 || oh == 0)
        return result;
    detail::PremulWindow window;
    window.width = 2 * ow;
    window.height = 2 * oh;
    window.pixels.resize(std::size_t(window.width) * window.height * 4);
    for (int y = 0; y < window.height; ++y)
        detail::premultiply_row(
          src.constScanLine(y), &window.pixels[std::size_t(y) * window.width * 4], window.width);
    const detail::HalfTaps tx = detail::half_lanczos_taps(ow);
    const detail::HalfTaps ty = detail::half_lanczos_taps(oh);
    detail::reduce_window(window, tx, ty, 0, ow, 0, oh, result.bits(), result.bytesPerLine());
    return result;
}

void composite_over(QImage &rgb, const QImage &rgba, QPoint at)
{
    if (rgb.format() != QImage::Format_RGB888)
        throw std::invalid_argument("composite_over expects an RGB888 target");
    const QImage src = rgba.convertToFormat(QImage::Format_RGBA8888);
    const QRect area = QRect(at, src.size()).intersected(rgb.rect());
    if (area.isEmpty())
        return;
    for (int y = area.top(); y <= area.bottom(); ++y)
        detail::composite_row(rgb.scanLine(y) + std::size_t(area.left()) * 3,
                              src.constScanLine(y - at.y()) + std::size_t(area.left() - at.x()) * 4,
                              area.width());
}

// ---- Text ----

namespace {

QStringList text_lines(const QString &text)
{
    return text.split(QLatin1Char('\n'));
}

} // namespace

int text_ascent(const QFont &font)
{
    return QFontMetrics(font).ascent();
}

int line_pitch(const QFont &font)
{
    const QRectF a = QFontMetricsF(font).tightBoundingRect(QStringLiteral("A"));
    return text_ascent(font) + static_cast<int>(std::ceil(a.bottom())) + 4;
}

namespace {

// Ink of one line relative to its baseline origin, the underline included when the font
// draws one (Qt lays it from the origin to the advance, below the baseline).
QRectF line_ink(const QFontMetricsF &fm, const QFont &font, const QString &line)
{
    QRectF r = fm.tightBoundingRect(line);
    if (font.underline() && !line.isEmpty()) {
        const double thick = std::max(1.0, fm.lineWidth());
        const QRectF under(0, fm.underlinePos() - thick, fm.horizontalAdvance(line), 3 * thick);
        r = (r.width() <= 0 || r.height() <= 0) ? under : r.united(under);
    }
    return r;
}

} // namespace

void paint_text_lines(QPainter &painter, const QFont &font, const QString &text, QPointF anchor)
{
    const int ascent = text_ascent(font);
    const QStringList lines = text_lines(text);
    const int pitch = lines.size() > 1 ? line_pitch(font) : 0;
    // Glyph outlines filled as paths: the PDF then holds the same outlines, and every
    // rasteriser (the canvas, the image output, a PDF viewer) covers the same pixels, where
    // glyph rendering with hinting would differ from one to the next.
    QPainterPath path;
    for (qsizetype i = 0; i < lines.size(); ++i)
        path.addText(QPointF(anchor.x(), anchor.y() + ascent + double(i) * pitch), font, lines[i]);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillPath(path, painter.pen().brush());
    painter.restore();
}

void paint_text_runs(QPainter &painter, const QFont &font, const QString &text, QPointF anchor)
{
    const int ascent = text_ascent(font);
    const QStringList lines = text_lines(text);
    const int pitch = lines.size() > 1 ? line_pitch(font) : 0;
    painter.save();
    painter.setFont(font);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter.drawText(QPointF(anchor.x(), anchor.y() + ascent + double(i) * pitch), lines[i]);
    painter.restore();
}

QRectF text_ink_rect(const QFont &font, const QString &text, QPointF anchor)
{
    const QFontMetricsF fm(font);
    const int ascent = text_ascent(font);
    const QStringList lines = text_lines(text);
    const int pitch = lines.size() > 1 ? line_pitch(font) : 0;
    QRectF ink;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isEmpty())
            continue;
        QRectF r = line_ink(fm, font, lines[i]);
        if (r.width() <= 0 || r.height() <= 0)
            continue;
        r.translate(anchor.x(), anchor.y() + ascent + double(i) * pitch);
        ink = ink.isNull() ? r : ink.united(r);
    }
    return ink;
}

TextBox text_bbox(const QFont &font, const QString &text, QPointF anchor)
{
    const QRectF ink = text_ink_rect(font, text, anchor);
    if (ink.isNull()) {
        const QPoint a = anchor.toPoint();
        return { a.x(), a.y(), a.x(), a.y() };
    }
    return { static_cast<int>(std::floor(ink.left())),
             static_cast<int>(std::floor(ink.top())),
             static_cast<int>(std::ceil(ink.right())),
             static_cast<int>(std::ceil(ink.bottom())) };
}

Coverage text_coverage(const QFont &font,
                       const QString &text,
                       QPointF anchor,
                       const QTransform &turn,
                       const QRect &clip)
{
    const QRectF ink = text_ink_rect(font, text, anchor);
    if (ink.isNull())
        return {};
    // A margin for antialiased edges that reach past the outline box.
    constexpr int margin = 3;
    const QRectF placed = turn.mapRect(ink);
    QRect region(
      QPoint(int(std::floor(placed.left())) - margin, int(std::floor(placed.top())) - margin),
      QPoint(int(std::ceil(placed.right())) + margin - 1,
             int(std::ceil(placed.bottom())) + margin - 1));
    if (!clip.isNull())
        region = region.intersected(clip);
    if (region.isEmpty())
        return {};
    QImage canvas(region.size(), QImage::Format_ARGB32_Premultiplied);
    require_allocated(canvas, region.width(), region.height());
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::white);
        p.setTransform(turn * QTransform::fromTranslate(-region.left(), -region.top()));
        paint_text_lines(p, font, text, anchor);
    }
    QImage mask = canvas.convertToFormat(QImage::Format_Alpha8);
    require_allocated(mask, region.width(), region.height());
    return { mask, region.topLeft() };
}

void blend_coverage(QImage &target,
                    QPoint target_origin,
                    const Coverage &coverage,
                    const QColor &ink)
{
    if (coverage.mask.isNull())
        return;
    const int ch = target.format() == QImage::Format_RGB888     ? 3
                   : target.format() == QImage::Format_RGBA8888 ? 4
                                                                : 0;
    if (ch == 0)
        throw std::invalid_argument("blend_coverage expects an RGB888 or RGBA8888 target");
    const QRect target_rect(target_origin, target.size());
    const QRect area = QRect(coverage.origin, coverage.mask.size()).intersected(target_rect);
    if (area.isEmpty())
        return;
    const int inkv[4] = { ink.red(), ink.green(), ink.blue(), 255 };
    const int ink_alpha = ink.alpha();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar *m = coverage.mask.constScanLine(y - coverage.origin.y()) +
                         (area.left() - coverage.origin.x());
        uchar *t = target.scanLine(y - target_origin.y()) +
                   std::size_t(area.left() - target_origin.x()) * ch;
        for (int x = 0; x < area.width(); ++x, t += ch) {
            const int a = ink_alpha == 255 ? m[x] : (m[x] * ink_alpha + 127) / 255;
            if (a == 0)
                continue;
            for (int c = 0; c < ch; ++c)
                t[c] = uchar((inkv[c] * a + t[c] * (255 - a) + 127) / 255);
        }
    }
}

// ---- Symbols ----

QString recolor_svg(const QString &svg, const QString &color)
{
    const std::optional<QColor> parsed = parse_color_text(color);
    const QString name = parsed ? parsed->name() : QStringLiteral("#ff0000");
    QString result = svg;
    result.replace(QStringLiteral("#e0e0e6"), name, Qt::CaseSensitive);
    return result;
}

QRect symbol_picture_rect(double cx, double cy, double w, double h, int rotation)
{
    const int pw = std::max(1, static_cast<int>(round_even(w)));
    const int ph = std::max(1, static_cast<int>(round_even(h)));
    const int turn = ((rotation % 360) + 360) % 360;
    if (turn == 0)
        return QRect(static_cast<int>(round_even(cx - w / 2.0)),
                     static_cast<int>(round_even(cy - h / 2.0)),
                     pw,
                     ph);
    const double rad = turn * PI / 180.0;
    const double c = std::abs(std::cos(rad));
    const double s = std::abs(std::sin(rad));
    // The turned corners span +-half the box; both halves round outwards.
    const int rw = 2 * static_cast<int>(std::ceil((pw * c + ph * s) / 2.0 - 1e-9));
    const int rh = 2 * static_cast<int>(std::ceil((pw * s + ph * c) / 2.0 - 1e-9));
    return QRect(static_cast<int>(round_even(cx - rw / 2.0)),
                 static_cast<int>(round_even(cy - rh / 2.0)),
                 rw,
                 rh);
}

void require_drawable_svg(const QByteArray &svg_utf8)
{
    if (!QSvgRenderer(svg_utf8).isValid())
        throw std::runtime_error("SVG-Dokument kann nicht gelesen werden");
}

SymbolPicture render_symbol_picture(const QByteArray &svg_utf8,
                                    double cx,
                                    double cy,
                                    double w,
                                    double h,
                                    int rotation,
                                    int first_row,
                                    int rows)
{
    const QRect placed = symbol_picture_rect(cx, cy, w, h, rotation);
    const int first = std::clamp(first_row, 0, placed.height());
    const int count = rows < 0 ? placed.height() - first : rows;
    return render_symbol_picture(
      svg_utf8, cx, cy, w, h, rotation, QRect(0, first, placed.width(), count));
}

SymbolPicture render_symbol_picture(const QByteArray &svg_utf8,
                                    double cx,
                                    double cy,
                                    double w,
                                    double h,
                                    int rotation,
                                    const QRect &wanted)
{
    constexpr qint64 HUGE_SYMBOL_PIXELS = 64'000'000;
    QSvgRenderer renderer(svg_utf8);
    if (!renderer.isValid())
        throw std::runtime_error(QCoreApplication::translate(
                                   "orvane::RenderEngine", "SVG-Dokument kann nicht gelesen werden")
                                   .toStdString());
    renderer.setAspectRatioMode(Qt::IgnoreAspectRatio);

    const int pw = std::max(1, static_cast<int>(round_even(w)));
    const int ph = std::max(1, static_cast<int>(round_even(h)));
    const int turn = ((rotation % 360) + 360) % 360;
    const QRect placed = symbol_picture_rect(cx, cy, w, h, rotation);
    const int rw = placed.width();
    const int rh = placed.height();
    const QRect part = wanted.intersected(QRect(0, 0, rw, rh));
    const QPoint top_left = placed.topLeft() + part.topLeft();
    if (part.isEmpty())
        return { QImage(), top_left };
    // A part is painted on a canvas of the whole picture's size, clipped to the part, so
    // every pixel comes out as in the whole picture; the canvas is a mapping of zero pages
    // of which only the part's rows (and, in wide rows, its columns) are ever touched.
    const bool whole = part.size() == QSize(rw, rh);
    // Past some 64 megapixels the rasteriser's cost follows the whole picture even when
    // clipped: such a symbol (only extreme sizes make one) is painted on a canvas of the part
    // alone, shifted by whole pixels.
    const bool shifted = !whole && qint64(rw) * rh > HUGE_SYMBOL_PIXELS;
    QImage canvas;
    if (shifted) {
        canvas = QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
        require_allocated(canvas, part.width(), part.height());
        canvas.fill(Qt::transparent);
    } else if (!whole) {
        const std::size_t bytes = std::size_t(rw) * 4 * std::size_t(rh);
        void *pages = mmap(nullptr,
                           bytes,
                           PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                           -1,
                           0);
        if (pages == MAP_FAILED)
            throw std::bad_alloc();
        auto *mapping = new std::pair<void *, std::size_t>(pages, bytes);
        canvas = QImage(
          static_cast<uchar *>(pages),
          rw,
          rh,
          qsizetype(rw) * 4,
          QImage::Format_ARGB32_Premultiplied,
          [](void *info) {
              auto *m = static_cast<std::pair<void *, std::size_t> *>(info);
              munmap(m->first, m->second);
              delete m;
          },
          mapping);
    } else {
        canvas = QImage(rw, rh, QImage::Format_ARGB32_Premultiplied);
        require_allocated(canvas, rw, rh);
        canvas.fill(Qt::transparent);
    }
    // The drawing itself is turned rather than its raster resampled: the canvas has the size
    // and place of the turned picture, and the edges stay as sharp as an unturned symbol's.
    {
        QPainter p(&canvas);
        if (shifted)
            p.translate(-part.left(), -part.top());
        else if (!whole)
            p.setClipRect(part);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.translate(rw / 2.0, rh / 2.0);
        p.rotate(turn);
        p.translate(-pw / 2.0, -ph / 2.0);
        renderer.render(&p, QRectF(0, 0, pw, ph));
    }
    const QImage painted =
      whole || shifted ? canvas
                       : QImage(canvas.constScanLine(part.top()) + std::size_t(part.left()) * 4,
                                part.width(),
                                part.height(),
                                canvas.bytesPerLine(),
                                QImage::Format_ARGB32_Premultiplied);
    QImage picture = painted.convertToFormat(QImage::Format_RGBA8888);
    require_allocated(picture, part.width(), part.height());
    return { picture, top_left };
}

void paste_with_alpha(QImage &target, QPoint target_origin, const QImage &picture, QPoint at)
{
    if (target.format() != QImage::Format_RGBA8888 || picture.format() != QImage::Format_RGBA8888)
        throw std::invalid_argument("paste_with_alpha expects RGBA8888 images");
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
