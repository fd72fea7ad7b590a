/*
 * Turns the field maps of magnifiers and spotlights into geometry and paints them, through a given
 * QPainter or onto one part of a raster picture. A magnifier goes through its layout, the source
 * rectangle and the covered pixels to the painting. Spotlights are merged into a single path with
 * one fill. A blurring fill comes from a small image with one pixel per block and a border of one
 * pixel, so the block size must come out the same when that image is made, patched and painted.
 * Pixel rows are copied at three bytes per pixel, which ties the work to RGB888.
 */
#include "render/emphasis_raster.h"

#include "codec/parallel.h"
#include "model/emphasis_models.h"
#include "model/models.h"
#include "render/colors.h"
#include "render/image_memory.h"
#include "render/map_entries.h"
#include "render/redaction_raster.h"
#include "render/render_engine.h"

#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <stdexcept>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace orvane {

using namespace entries;

namespace {

// Where the segment from `inside` to `outside` leaves the path (found by bisection, which
// serves circles and rounded squares alike).
QPointF exit_point(const QPainterPath &path, QPointF inside, QPointF outside)
{
    // Bisection needs a start within the path. A lens of radius 0 contains nothing, for example,
    // and then the start point itself is the answer.
    if (!path.contains(inside))
        return inside;
    // Thirty halvings shrink the segment by a factor of about a billion, far below a pixel at
    // picture sizes. `inside` stays in the path throughout. If `outside` lies in a convex path
    // too, the result converges on `outside`.
    for (int i = 0; i < 30; ++i) {
        const QPointF mid = (inside + outside) / 2;
        (path.contains(mid) ? inside : outside) = mid;
    }
    return (inside + outside) / 2;
}

QColor layer_color(const QVariantMap &spotlight)
{
    // The opacity is a percentage that multiplies the colour's own alpha instead of replacing it:
    // alpha 0.5 at opacity 50 gives 0.25. Values beyond 0 to 100 are clamped first, and a text
    // that names no colour throws from parse_color.
    QColor c = parse_color(text_entry(spotlight, "color"));
    const double opacity = std::clamp(number_or(spotlight, "opacity", 50), 0.0, 100.0);
    c.setAlphaF(float(c.alphaF() * opacity / 100.0));
    return c;
}

} // namespace

LensLayout lens_layout(const QVariantMap &obj)
{
    LensLayout l;
    l.centre = QPointF(number(obj, "x"), number(obj, "y"));
    l.target = QPointF(number(obj, "target_x"), number(obj, "target_y"));
    // A negative radius counts as 0, which leaves an empty lens box instead of an inverted one.
    const double r = std::max(0.0, number(obj, "r"));
    // The fraction is cut off before the clamp, so 3.9 becomes 3, 1 becomes 2 and 7 becomes 4.
    l.zoom = std::clamp(int(number_or(obj, "zoom", 2)), 2, 4);
    l.width = std::max(0.0, number_or(obj, "width", 4));
    l.color = parse_color(text_entry(obj, "color"));
    l.leader = flag_or(obj, "leader", true);
    // The box is a square of side 2r around the centre. A rounded lens with r = 40 is 80 pixels
    // wide with corners of radius 10; any shape text other than "rounded" gives the circle.
    const QRectF box(l.centre.x() - r, l.centre.y() - r, 2 * r, 2 * r);
    if (text_or(obj, "lens", QStringLiteral("circle")) == QLatin1String("rounded"))
        l.lens.addRoundedRect(box, r / 4, r / 4);
    else
        l.lens.addEllipse(box);
    // The region is worked out from whole numbers, so a target at 10.7 counts as 10 here, while
    // l.target keeps the fraction for the enlargement.
    l.region = magnified_region(int(l.target.x()), int(l.target.y()), int(r), l.zoom);
    return l;
}

QRect LensLayout::source(QSize picture) const
{
    // QRect's corners are inclusive and QRectF's right edge is not, hence the - 1. A region from
    // 10.5 to 20.5 gives pixels 10 to 20, so a pixel touched only in part is still read.
    const QRect wide(
      QPoint(int(std::floor(region.left())), int(std::floor(region.top()))),
      QPoint(int(std::ceil(region.right())) - 1, int(std::ceil(region.bottom())) - 1));
    return wide.intersected(QRect(QPoint(0, 0), picture));
}

QTransform LensLayout::enlargement() const
{
    // QTransform applies the call written last first: move the target to the origin, scale, then
    // move to the lens's centre. With target (100, 50), centre (300, 200) and zoom 2, the point
    // (110, 50) becomes (10, 0), then (20, 0), then (320, 200).
    return QTransform()
      .translate(centre.x(), centre.y())
      .scale(zoom, zoom)
      .translate(-target.x(), -target.y());
}

QRectF LensLayout::reach() const
{
    // The leader line needs no term of its own: it runs between the lens and the region, so the
    // box around both holds it. The region counts even when it overlaps the lens and no leader is
    // drawn, which only makes the result larger than needed.
    QRectF r = lens.boundingRect();
    if (leader)
        r = r.united(region);
    // Half of the frame's width falls outside the outline; the other 2 pixels leave room for
    // antialiased edges.
    const double pad = width / 2 + 2;
    return r.adjusted(-pad, -pad, pad, pad);
}

QImage covered_picture(const QImage &picture,
                       const QRect &region,
                       const QList<QVariantMap> &objects)
{
    QImage out = redacted_region(picture, region, objects);
    // Blur regions in list order, each pixelating what lies under it after the redactions
    // and the earlier regions, as the renderer's blur pass does.
    std::vector<QRect> areas;
    for (const QVariantMap &obj : objects)
        if (text_or(obj, "type", QString()) == QLatin1String(BlurObject::TYPE)) {
            const QRect a = RenderEngine::blur_area(obj, picture.size());
            if (!a.isEmpty())
                areas.push_back(a);
        }
    // Finished mosaics by index, so a region that several later ones overlap is pixelated once. A
    // std::map keeps references to its elements valid while others are added, which the returned
    // references rely on.
    std::map<std::size_t, QImage> made;
    // Makes the mosaic of region k over its whole area, whatever part was asked for, so the blocks
    // come out the same for each `region`. It takes itself as an argument because a lambda cannot
    // name itself. The recursion ends because it only asks for indices below k.
    const auto mosaic = [&](auto &&self, std::size_t k) -> const QImage & {
        const auto it = made.find(k);
        if (it != made.end())
            return it->second;
        QImage cut = redacted_region(picture, areas[k], objects);
        // Ascending order lets a later mosaic cover an earlier one where both reach into region k.
        // If region 2 meets region 1 and region 1 meets region 0, making 2 first makes 1, which
        // first makes 0.
        for (std::size_t j = 0; j < k; ++j) {
            const QRect shared = areas[j].intersected(areas[k]);
            if (shared.isEmpty())
                continue;
            const QImage &before = self(self, j);
            // The same shared pixels have different positions in the two cuts, each counted from
            // its own area's corner. Rows are copied one at a time because QImage may pad the end
            // of each scan line.
            const QPoint from = shared.topLeft() - areas[j].topLeft();
            const QPoint to = shared.topLeft() - areas[k].topLeft();
            for (int y = 0; y < shared.height(); ++y)
                std::memcpy(cut.scanLine(to.y() + y) + std::size_t(to.x()) * 3,
                            before.constScanLine(from.y() + y) + std::size_t(from.x()) * 3,
                            std::size_t(shared.width()) * 3);
        }
        return made.emplace(k, RenderEngine::blur_mosaic(cut)).first->second;
    };
    for (std::size_t k = 0; k < areas.size(); ++k) {
        const QRect shared = areas[k].intersected(region);
        // A blur region away from `region` is not pixelated here; it is made only if a later
        // region that does meet `region` overlaps it, directly or through others.
        if (shared.isEmpty())
            continue;
        const QImage &m = mosaic(mosaic, k);
        const QPoint from = shared.topLeft() - areas[k].topLeft();
        const QPoint to = shared.topLeft() - region.topLeft();
        for (int y = 0; y < shared.height(); ++y)
            std::memcpy(out.scanLine(to.y() + y) + std::size_t(to.x()) * 3,
                        m.constScanLine(from.y() + y) + std::size_t(from.x()) * 3,
                        std::size_t(shared.width()) * 3);
    }
    return out;
}

void paint_magnifier(QPainter &painter,
                     const LensLayout &l,
                     const QImage &content,
                     QPoint content_origin)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setPen(Qt::NoPen);
    // What the region holds beyond the picture's edge shows as the page around it.
    painter.setBrush(QColor(40, 40, 40));
    painter.drawPath(l.lens);
    // The content is null when the region lies wholly outside the picture; the lens then stays
    // dark.
    if (!content.isNull()) {
        // The brush's picture repeats beyond its edges: only the lens over it is filled.
        const QTransform shown =
          QTransform::fromTranslate(content_origin.x(), content_origin.y()) * l.enlargement();
        // The product applies its left factor first: content pixel to picture, then picture to
        // lens. With content origin (90, 40), target (100, 50), centre (300, 200) and zoom 2,
        // content pixel (0, 0) lands at (280, 180).
        QPainterPath over;
        over.addPolygon(shown.map(QPolygonF(QRectF(QPointF(0, 0), QSizeF(content.size())))));
        over.closeSubpath();
        QBrush brush(content);
        brush.setTransform(shown);
        painter.setBrush(brush);
        painter.drawPath(l.lens.intersected(over));
    }
    painter.setBrush(Qt::NoBrush);
    // A QPen of width 0 would still draw a line one pixel wide, so a frame without width has to be
    // skipped.
    if (l.width > 0) {
        QPen pen(l.color, l.width);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.drawPath(l.lens);
    }
    // Where the lens overlaps its region, a frame and a line between them would run through the
    // lens, so both are left out even with `leader` set.
    const bool apart = !l.lens.intersects(l.region);
    if (l.leader && apart) {
        // Half the frame's width, but at least 1: a frame of 4 gives lines of 2, and a lens
        // without a frame still gets its leader.
        QPen pen(l.color, std::max(1.0, l.width / 2));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawRect(l.region);
        QPainterPath region;
        region.addRect(l.region);
        // Both ends are searched along the line between the two centres, each from its own centre,
        // so the line starts on the lens's outline, stops on the region's frame and crosses
        // neither.
        const QPointF from = exit_point(l.lens, l.centre, l.target);
        const QPointF to = exit_point(region, l.target, l.centre);
        painter.drawLine(QLineF(from, to));
    }
    painter.restore();
}

QPainterPath spotlight_area(const QVariantMap &obj)
{
    // The two corners may come in any order: x1 = 50 and x2 = 10 still give a box from 10 to 50.
    const QRectF box = QRectF(QPointF(number(obj, "x1"), number(obj, "y1")),
                              QPointF(number(obj, "x2"), number(obj, "y2")))
                         .normalized();
    QPainterPath area;
    if (text_or(obj, "shape", QStringLiteral("rectangle")) == QLatin1String("ellipse"))
        area.addEllipse(box);
    else
        area.addRect(box);
    return area;
}

bool layer_softens(const QList<QVariantMap> &spotlights)
{
    // The empty check must come first, since front() needs an element.
    return !spotlights.isEmpty() &&
           text_or(spotlights.front(), "effect", QStringLiteral("dim")) == QLatin1String("blur");
}

int softening_block(QSize picture)
{
    // 1920 × 1080 gives 1080 / 50 = 21.6, so blocks of 22; a short side of 100 would give 2 and is
    // raised to 4.
    return std::max(4, round_half_even(std::min(picture.width(), picture.height()) / 50.0));
}

namespace {

// Writes the means of the blocks of `part` (whose top-left pixel lies at `origin`, on the
// block grid) into `small`, whose first row and column are padding.
void block_means(const QImage &part, QPoint origin, int k, QImage &small)
{
    // `origin` must be a multiple of k, or the means would cover pixels of two neighbouring
    // blocks. `part` may end within a block only at the picture's right or bottom edge.
    const int bx0 = origin.x() / k, by0 = origin.y() / k;
    const int bw = (part.width() + k - 1) / k, bh = (part.height() + k - 1) / k;
    // Each task handles one row of blocks, with its own sums and its own output row, so the
    // workers never write to the same bytes.
    parallel_for(bh, worker_threads(), [&](int by, int) {
        std::vector<quint64> sums(std::size_t(bw) * 3, 0);
        std::vector<quint64> counts(std::size_t(bw), 0);
        const int y1 = std::min(part.height(), (by + 1) * k);
        for (int y = by * k; y < y1; ++y) {
            const uchar *row = part.constScanLine(y);
            for (int x = 0; x < part.width(); ++x) {
                const std::size_t b = std::size_t(x / k);
                sums[3 * b] += row[3 * x];
                sums[3 * b + 1] += row[3 * x + 1];
                sums[3 * b + 2] += row[3 * x + 2];
                // Counted per block because the last column and row can be smaller: with k = 22 a
                // picture 1920 wide has 88 columns, the last only 6 pixels wide.
                ++counts[b];
            }
        }
        uchar *out = small.scanLine(1 + by0 + by) + std::size_t(1 + bx0) * 3;
        // Adding half the count rounds to the nearest value: a sum of 10 over 4 pixels gives (10 +
        // 2) / 4 = 3.
        for (std::size_t b = 0; b < std::size_t(bw); ++b)
            for (std::size_t c = 0; c < 3; ++c)
                out[3 * b + c] =
                  uchar((sums[3 * b + c] + counts[b] / 2) / std::max<quint64>(1, counts[b]));
    });
}

// The whole blocks of k pixels that cover `area`, within the picture.
QRect block_cover(const QRect &area, int k, QSize picture)
{
    // With k = 22, an area over pixels 30 to 50 starts at 22 and ends before (50 / 22 + 1) * 22 =
    // 66, so it covers 22 to 65. The division cuts towards zero, so the area must not start at
    // negative coordinates.
    const QPoint from(area.left() / k * k, area.top() / k * k);
    const QPoint to(std::min(picture.width(), (area.right() / k + 1) * k),
                    std::min(picture.height(), (area.bottom() / k + 1) * k));
    return QRect(from, QPoint(to.x() - 1, to.y() - 1));
}

// The edge blocks once more around, so the smooth enlargement never wraps around.
void pad_edges(QImage &small)
{
    const int sw = small.width() - 2, sh = small.height() - 2;
    // Columns first, then whole rows: the row copies take the padded ends along and so fill the
    // four corners.
    for (int y = 1; y <= sh; ++y) {
        uchar *row = small.scanLine(y);
        std::memcpy(row, row + 3, 3);
        std::memcpy(row + std::size_t(sw + 1) * 3, row + std::size_t(sw) * 3, 3);
    }
    std::memcpy(small.scanLine(0), small.constScanLine(1), std::size_t(sw + 2) * 3);
    std::memcpy(small.scanLine(sh + 1), small.constScanLine(sh), std::size_t(sw + 2) * 3);
}

} // namespace

QImage softened_picture(const QImage &picture, const QList<QVariantMap> &objects)
{
    const QImage source = picture.format() == QImage::Format_RGB888
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB888);
    const int k = softening_block(source.size());
    const int sw = (source.width() + k - 1) / k, sh = (source.height() + k - 1) / k;
    QImage small(sw + 2, sh + 2, QImage::Format_RGB888);
    require_allocated(small, sw + 2, sh + 2);
    block_means(source, QPoint(0, 0), k, small);
    // The blocks under a redaction box or a blur region are made again from the covered
    // picture: no hidden pixel reaches the layer.
    for (const QVariantMap &obj : objects) {
        const QString type = text_or(obj, "type", QString());
        QRect area;
        if (type == QLatin1String(RedactionObject::TYPE))
            area = redaction_area(obj, source.size());
        else if (type == QLatin1String(BlurObject::TYPE))
            area = RenderEngine::blur_area(obj, source.size());
        // Objects of other kinds leave the area empty and are passed over.
        if (area.isEmpty())
            continue;
        // Whole blocks are made again, since a block only partly under a box still averages
        // covered pixels with visible ones. All objects are passed each time, so overlapping boxes
        // give the same result in whatever order they come.
        const QRect blocks = block_cover(area, k, source.size());
        block_means(covered_picture(source, blocks, objects), blocks.topLeft(), k, small);
    }
    pad_edges(small);
    return small;
}

void soften_again(QImage &softened,
                  const QImage &picture,
                  const QList<QVariantMap> &objects,
                  const QRect &area)
{
    const QRect inside = area & picture.rect();
    const int k = softening_block(picture.size());
    // A softened picture of another size belongs to another grid and is left as it is. For 1920 ×
    // 1080 the expected size is 88 + 2 by 50 + 2, that is 90 × 52. A null image fails the
    // comparison as well.
    if (inside.isEmpty() || softened.size() != QSize((picture.width() + k - 1) / k + 2,
                                                     (picture.height() + k - 1) / k + 2))
        return;
    const QRect blocks = block_cover(inside, k, picture.size());
    const QImage source = picture.format() == QImage::Format_RGB888
                            ? picture
                            : picture.convertToFormat(QImage::Format_RGB888);
    block_means(covered_picture(source, blocks, objects), blocks.topLeft(), k, softened);
    // The blocks made again may lie on the edge, and then their copies in the border are out of
    // date.
    pad_edges(softened);
}

SpotlightLayer spotlight_layer(const QRectF &picture,
                               const QList<QVariantMap> &spotlights,
                               const QImage &softened)
{
    SpotlightLayer layer;
    if (spotlights.isEmpty())
        return layer;
    QPainterPath kept;
    // Taking the union first keeps each spotlight clear even where another one overlaps it.
    for (const QVariantMap &obj : spotlights)
        kept = kept.united(spotlight_area(obj));
    QPainterPath whole;
    whole.addRect(picture);
    layer.dimmed = whole.subtracted(kept);
    layer.color = layer_color(spotlights.front());
    // With no softened picture at hand, a blurring layer falls back to the plain colour, because
    // painting chooses by whether `softened` is null.
    if (layer_softens(spotlights) && !softened.isNull()) {
        layer.softened = softened;
        layer.block = softening_block(picture.size().toSize());
    }
    return layer;
}

void paint_spotlight_layer(QPainter &painter, const SpotlightLayer &layer)
{
    if (layer.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!layer.softened.isNull()) {
        // Block (i, j) of the picture is pixel (i + 1, j + 1) of the softened picture.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        QBrush brush(layer.softened);
        // The shift by -1 applies before the scaling and takes the border away: with blocks of 22,
        // softened pixel (3, 2) starts at picture point (44, 22).
        brush.setTransform(QTransform::fromScale(layer.block, layer.block).translate(-1, -1));
        painter.fillPath(layer.dimmed, brush);
    } else {
        painter.fillPath(layer.dimmed, layer.color);
    }
    painter.restore();
}

namespace {

bool is_kind(const QVariantMap &obj, const char *type)
{
    return obj.value(QStringLiteral("type")).toString() == QLatin1String(type);
}

// A painter on the pass's part that draws in picture coordinates.
void begin_on_part(QPainter &painter, RenderPass &pass)
{
    if (!painter.begin(pass.image))
        throw std::runtime_error("cannot paint on the picture");
    // With the part's origin at (480, 256), picture point (500, 300) lands on the part's pixel
    // (20, 44).
    painter.translate(-pass.origin);
}

} // namespace

void draw_spotlight_layer_part(RenderPass &pass, const QVariantMap &spotlight)
{
    QList<QVariantMap> spotlights;
    if (pass.objects) {
        for (const QVariantMap &o : *pass.objects)
            if (is_kind(o, SpotlightObject::TYPE))
                spotlights.push_back(o);
    }
    // Without listed spotlights, the given one forms the layer alone.
    if (spotlights.isEmpty())
        spotlights.push_back(spotlight);
    // One call paints the layer for all spotlights. If each call painted, the dimming would add up
    // with the number of spotlights.
    if (spotlights.front().value(QStringLiteral("id")) != spotlight.value(QStringLiteral("id")))
        return;
    const QImage &source = pass.source ? *pass.source : *pass.image;
    QImage softened;
    // A softened picture already held by the pass is reused, which saves averaging the whole
    // picture again.
    if (layer_softens(spotlights))
        softened = pass.softened
                     ? *pass.softened
                     : softened_picture(source, pass.objects ? *pass.objects : spotlights);
    const SpotlightLayer layer =
      spotlight_layer(QRectF(QPointF(0, 0), QSizeF(pass.picture_size())), spotlights, softened);
    QPainter painter;
    begin_on_part(painter, pass);
    paint_spotlight_layer(painter, layer);
}

void draw_magnifier_part(RenderPass &pass, const QVariantMap &magnifier)
{
    const LensLayout layout = lens_layout(magnifier);
    const QImage &source = pass.source ? *pass.source : *pass.image;
    const QRect from = layout.source(source.size());
    // The content is made before the painter opens, because without a separate source it is read
    // from the very image that is about to be painted.
    const QImage content =
      from.isEmpty()
        ? QImage()
        : covered_picture(source, from, pass.objects ? *pass.objects : QList<QVariantMap>());
    QPainter painter;
    begin_on_part(painter, pass);
    paint_magnifier(painter, layout, content, from.topLeft());
}

QRect magnifier_reach(const QVariantMap &magnifier, QSize picture)
{
    // toAlignedRect rounds outwards, so pixels reached only in part stay included.
    return lens_layout(magnifier).reach().toAlignedRect().intersected(QRect(QPoint(0, 0), picture));
}

} // namespace orvane
