/*
 * Fills the pixels under a box with one flat colour, either in an RGB888 picture or band, or in a
 * copied region. The box is rounded and clamped against the full picture first and then cut to the
 * band or region, so neighbouring bands agree on its edges. Before the rows are written, the cut
 * box is shifted into the target's own coordinates.
 */
#include "render/redaction_raster.h"

#include "model/geometry.h"
#include "model/models.h"
#include "render/colors.h"
#include "render/image_memory.h"
#include "render/map_entries.h"

#include <stdexcept>

namespace orvane {

using namespace entries;

namespace {

QRect redaction_box(const QVariantMap &obj, int w, int h)
{
    const int x1 = round_half_even(number(obj, "x1"));
    const int y1 = round_half_even(number(obj, "y1"));
    const int x2 = round_half_even(number(obj, "x2"));
    const int y2 = round_half_even(number(obj, "y2"));
    return CornerRect::of(x1, y1, x2, y2).clamped(w, h).to_qrect();
}

// Expects a box inside the image and three bytes per pixel; neither is checked here.
void fill_rgb(QImage &image, const QRect &box, const QColor &color)
{
    const uchar rgb[3] = { uchar(color.red()), uchar(color.green()), uchar(color.blue()) };
    for (int y = box.top(); y <= box.bottom(); ++y) {
        uchar *p = image.scanLine(y) + std::size_t(box.left()) * 3;
        for (int x = 0; x < box.width(); ++x, p += 3) {
            p[0] = rgb[0];
            p[1] = rgb[1];
            p[2] = rgb[2];
        }
    }
}

} // namespace

void draw_redaction(QImage &image, const QVariantMap &obj)
{
    draw_redaction_part(image, QPoint(0, 0), image.size(), obj);
}

void draw_redaction_part(QImage &part, QPoint origin, QSize image_size, const QVariantMap &obj)
{
    if (part.format() != QImage::Format_RGB888)
        throw std::invalid_argument("draw_redaction expects an RGB888 image");
    const QRect whole = redaction_area(obj, image_size);
    if (whole.isEmpty())
        return;
    const QColor color = parse_color(text_entry(obj, "color"));
    // With a band starting at row 100, a box whose top is at row 120 is filled from the band's row
    // 20.
    const QRect box = whole.intersected(QRect(origin, part.size()));
    if (!box.isEmpty())
        fill_rgb(part, box.translated(-origin), color);
}

QRect redaction_area(const QVariantMap &obj, QSize image_size)
{
    return redaction_box(obj, image_size.width(), image_size.height());
}

QImage redacted_region(const QImage &image, const QRect &region, const QList<QVariantMap> &objects)
{
    // Works on a copy, so the source image keeps its pixels.
    QImage out = image.copy(region).convertToFormat(QImage::Format_RGB888);
    require_allocated(out, region.width(), region.height());
    for (const QVariantMap &obj : objects) {
        if (obj.value(QStringLiteral("type")).toString() != QLatin1String(RedactionObject::TYPE))
            continue;
        // Boxes are drawn in list order, so a later one covers an earlier one where they overlap.
        const QRect box = redaction_box(obj, image.width(), image.height()).intersected(region);
        if (!box.isEmpty())
            fill_rgb(out, box.translated(-region.topLeft()), parse_color(text_entry(obj, "color")));
    }
    return out;
}

} // namespace orvane
