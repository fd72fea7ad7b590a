#include "render/symbol_pictures.h"

#include "model/field_rules.h"
#include "model/geometry.h"
#include "render/image_memory.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace orvane {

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

} // namespace orvane
