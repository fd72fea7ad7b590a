/*
 * Draws a placed picture, with optional shadow and border, into one part of a larger RGB image.
 * The object's corners are rounded to a pixel box, and shadow, picture and border strips are
 * worked out from it in whole-image coordinates, so parts drawn separately fit together. Later
 * layers cover earlier ones: shadow, picture, border. Resampled pictures sit in a short list
 * behind a mutex, so drawing many parts resamples a picture once while its result stays listed.
 */
#include "render/picture_raster.h"

#include "model/resample.h"
#include "render/colors.h"
#include "render/map_entries.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <list>
#include <mutex>
#include <stdexcept>

namespace orvane {

using namespace entries;

namespace {

constexpr double SHADOW_OPACITY = 0.45;
// Resampled pictures kept; a few, so that two pictures and an output of each stay warm.
constexpr std::size_t KEPT_RESULTS = 4;

struct KeptPixels
{
    PicturePtr picture;
    int turns = 0;
    QSize size;
    QImage pixels;
};

std::mutex &kept_mutex()
{
    static std::mutex m;
    return m;
}

// Ordered by last use, newest first; touch it only with kept_mutex() held.
std::list<KeptPixels> &kept()
{
    static std::list<KeptPixels> k;
    return k;
}

CornerRect box_of(const QVariantMap &obj)
{
    return CornerRect::of(round_half_even(number(obj, "x1")),
                          round_half_even(number(obj, "y1")),
                          round_half_even(number(obj, "x2")),
                          round_half_even(number(obj, "y2")));
}

// Share of [lo, hi) that a window of 2 * blur around t covers; a hard edge without blur.
double ramp(double t, double lo, double hi, double blur)
{
    if (blur <= 0)
        return t >= lo && t < hi ? 1.0 : 0.0;
    // The clamp turns the negative overlap of a distant point into 0. With lo 0, hi 100 and blur
    // 4, t = 0.5 gives 4.5 / 8 = 0.5625; a span narrower than 2 * blur never reaches 1.
    const double covered = std::min(t + blur, hi) - std::max(t - blur, lo);
    return std::clamp(covered / (2 * blur), 0.0, 1.0);
}

QImage turned(const QImage &image, int turns)
{
    if (turns % 4 == 0)
        return image;
    return image.transformed(QTransform().rotate(90.0 * (turns % 4)));
}

// Needs three bytes per pixel and a box already clipped to the image, since nothing is checked
// here.
void fill_rgb(QImage &image, const QRect &box, const QColor &color)
{
    const uchar rgb[3] = { uchar(color.red()), uchar(color.green()), uchar(color.blue()) };
    for (int y = box.top(); y <= box.bottom(); ++y) {
        uchar *p = image.scanLine(y) + std::size_t(box.left()) * 3;
        for (int x = 0; x < box.width(); ++x, p += 3)
            std::copy(rgb, rgb + 3, p);
    }
}

} // namespace

// The strips stay inside the box and don't overlap: 100 x 60 with width 5 gives two of 100 x 5 and
// two of 5 x 50. Once two strips would fill a side, the box itself is returned.
QList<QRect> picture_border_strips(const QRect &box, int width)
{
    if (2 * width >= box.width() || 2 * width >= box.height())
        return { box };
    return { QRect(box.left(), box.top(), box.width(), width),
             QRect(box.left(), box.bottom() - width + 1, box.width(), width),
             QRect(box.left(), box.top() + width, width, box.height() - 2 * width),
             QRect(box.right() - width + 1, box.top() + width, width, box.height() - 2 * width) };
}

QImage placed_picture_pixels(const PicturePtr &picture, int turns, QSize size)
{
    if (!picture || size.isEmpty() || qint64(size.width()) * size.height() > MAX_RESAMPLED_PIXELS)
        return {};
    // Held through the resampling too, so a second thread asking for the same result waits and
    // then finds it kept.
    std::lock_guard<std::mutex> lock(kept_mutex());
    std::list<KeptPixels> &list = kept();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->picture == picture && it->turns == turns && it->size == size) {
            // Moves the hit to the front, so that pop_back below drops the result unused for
            // longest.
            list.splice(list.begin(), list, it);
            return list.front().pixels;
        }
    // Resampled before the turn, so a turned picture costs no turned copy of its pixels.
    const QSize unturned = turns % 2 ? size.transposed() : size;
    QImage pixels = turned(resample_image(picture->image, unturned), turns);
    if (pixels.format() != QImage::Format_RGB888)
        pixels = pixels.convertToFormat(QImage::Format_RGB888);
    list.push_front({ picture, turns, size, pixels });
    if (list.size() > KEPT_RESULTS)
        list.pop_back();
    return pixels;
}

double PictureShadow::opacity_at(int x, int y) const
{
    return SHADOW_OPACITY * ramp(x + 0.5, core.left(), core.right(), blur) *
           ramp(y + 0.5, core.top(), core.bottom(), blur);
}

PictureShadow picture_shadow(const CornerRect &box)
{
    PictureShadow s;
    const int side = std::max(0, std::min(box.width(), box.height()));
    const int offset = std::clamp(round_half_even(side * 0.04), 2, 48);
    s.blur = offset;
    s.core = QRectF(box.left + offset, box.top + offset, box.width(), box.height());
    const int b = int(std::ceil(s.blur));
    // As offset equals blur, the area starts at the box's own top-left corner and sticks out only
    // to the right and below: a 200 x 100 box has offset 4 and an area of 208 x 108.
    s.area =
      QRect(box.left + offset - b, box.top + offset - b, box.width() + 2 * b, box.height() + 2 * b);
    return s;
}

QImage picture_shadow_image(const PictureShadow &shadow, const QRect &clip)
{
    const QRect part = shadow.area.intersected(clip);
    if (part.isEmpty())
        return {};
    QImage image(part.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a =
              round_half_even(255.0 * shadow.opacity_at(part.left() + x, part.top() + y));
            // Black has zero colour channels at any alpha, so this value is already premultiplied.
            row[x] = qRgba(0, 0, 0, a);
        }
    }
    return image;
}

QRect picture_reach(const QVariantMap &obj, QSize image_size)
{
    const CornerRect box = box_of(obj);
    QRect reach = box.to_qrect();
    if (flag_or(obj, "shadow", false))
        reach = reach.united(picture_shadow(box).area);
    return reach.intersected(QRect(QPoint(0, 0), image_size));
}

void draw_picture_part(QImage &part, QPoint origin, QSize image_size, const QVariantMap &obj)
{
    if (part.format() != QImage::Format_RGB888)
        throw std::invalid_argument("draw_picture_part expects an RGB888 image");
    const CornerRect box = box_of(obj);
    const QRect whole = box.to_qrect();
    const QRect visible = QRect(origin, part.size()).intersected(QRect(QPoint(0, 0), image_size));
    if (whole.isEmpty() || !picture_reach(obj, image_size).intersects(visible))
        return;
    const PicturePtr picture = find_picture(text_entry(obj, "picture"));
    // The mask brings negative turns into 0 ... 3 as well: -1 becomes 3.
    const int turns = int(number_or(obj, "turns", 0)) & 3;

    if (flag_or(obj, "shadow", false)) {
        const PictureShadow shadow = picture_shadow(box);
        const QRect area = shadow.area.intersected(visible);
        for (int y = area.top(); y <= area.bottom(); ++y) {
            uchar *p = part.scanLine(y - origin.y()) + std::size_t(area.left() - origin.x()) * 3;
            for (int x = area.left(); x <= area.right(); ++x, p += 3) {
                // The shadow leaves the box itself alone, even when no picture is found to cover
                // it.
                if (whole.contains(x, y))
                    continue;
                const double keep = 1.0 - shadow.opacity_at(x, y);
                for (int c = 0; c < 3; ++c)
                    p[c] = uchar(round_half_even(p[c] * keep));
            }
        }
    }

    const QRect shown = whole.intersected(visible);
    if (picture && !shown.isEmpty()) {
        const QImage pixels = placed_picture_pixels(picture, turns, whole.size());
        if (!pixels.isNull()) {
            const std::size_t bytes = std::size_t(shown.width()) * 3;
            // Each side has its own origin: the part's rows count from origin, the resampled
            // picture's from the box's corner.
            for (int y = shown.top(); y <= shown.bottom(); ++y)
                std::memcpy(part.scanLine(y - origin.y()) +
                              std::size_t(shown.left() - origin.x()) * 3,
                            pixels.constScanLine(y - whole.top()) +
                              std::size_t(shown.left() - whole.left()) * 3,
                            bytes);
        } else {
            // A box too large to resample whole: only its visible part, filtered by the painter.
            QPainter painter(&part);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.setClipRect(shown.translated(-origin));
            // Turns about the exact centre, which QRect::center() would round. A 300 x 200 box
            // with one turn draws a 200 x 300 picture from (-100, -150). The clip is set before
            // this, while coordinates are still the part's.
            painter.translate(QRectF(whole).center() - QPointF(origin));
            painter.rotate(90.0 * turns);
            const QSizeF unturned =
              turns % 2 ? QSizeF(whole.height(), whole.width()) : QSizeF(whole.size());
            painter.drawImage(
              QRectF(QPointF(-unturned.width() / 2, -unturned.height() / 2), unturned),
              picture->image);
        }
    }

    if (flag_or(obj, "border", false)) {
        // Fractions are cut off, and anything below 1 still gives one pixel.
        const int width = std::max(1, int(number_or(obj, "width", 1)));
        const QColor color = parse_color(text_entry(obj, "color"));
        for (const QRect &strip : picture_border_strips(whole, width)) {
            const QRect s = strip.intersected(visible);
            if (!s.isEmpty())
                fill_rgb(part, s.translated(-origin), color);
        }
    }
}

} // namespace orvane
