#include "canvas/photo_item.h"

#include "render/imaging.h"
#include "model/pixel_memory.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>
#include <vector>

namespace orvane {

namespace {

// Reduced tiles kept, in kilobytes: some 64 screens' worth at fit zoom.
constexpr int TILE_CACHE_KB = 256 * 1024;

quint64 tile_key(int level, int column, int row)
{
    return (quint64(level) << 48) | (quint64(quint32(column)) << 24) | quint64(quint32(row));
}

int level_extent(int extent, int level)
{
    return (extent + (1 << level) - 1) >> level;
}

} // namespace

PhotoItem::PhotoItem(QImage image, QGraphicsItem *parent)
  : QGraphicsItem(parent)
  , m_image(std::move(image))
  , m_tiles(TILE_CACHE_KB)
{
    // The exposed rectangle tells paint() which tiles a partial repaint needs.
    setFlag(ItemUsesExtendedStyleOption, true);
}

QRectF PhotoItem::boundingRect() const
{
    return QRectF(0, 0, m_image.width(), m_image.height());
}

int PhotoItem::level_for_scale(double scale)
{
    if (!(scale > 0.0) || scale >= 1.0)
        return 0;
    // Halving while a level pixel would still cover at most one screen pixel.
    return std::min(16, int(std::floor(std::log2(1.0 / scale) + 1e-9)));
}

QImage PhotoItem::reduced_tile(int level, int column, int row) const
{
    const int f = 1 << level;
    const int lw = level_extent(m_image.width(), level);
    const int lh = level_extent(m_image.height(), level);
    const QRect rect =
      QRect(column * TILE, row * TILE, TILE, TILE).intersected(QRect(0, 0, lw, lh));
    QImage tile(rect.size(), QImage::Format_RGB32);
    if (tile.isNull() || rect.isEmpty())
        return tile;
    const QImage source = m_image.format() == QImage::Format_RGB888
                            ? m_image
                            : m_image.convertToFormat(QImage::Format_RGB888);
    const int sw = source.width(), sh = source.height();
    const int tw = rect.width();
    std::vector<quint32> sums(std::size_t(tw) * 3);
    for (int y = 0; y < rect.height(); ++y) {
        const int sy0 = (rect.top() + y) * f;
        const int sy1 = std::min(sy0 + f, sh);
        std::fill(sums.begin(), sums.end(), 0u);
        for (int sy = sy0; sy < sy1; ++sy) {
            const uchar *in = source.constScanLine(sy);
            for (int x = 0; x < tw; ++x) {
                const int sx0 = (rect.left() + x) * f;
                const int sx1 = std::min(sx0 + f, sw);
                quint32 r = 0, g = 0, b = 0;
                for (const uchar *p = in + sx0 * 3, *end = in + sx1 * 3; p < end; p += 3) {
                    r += p[0];
                    g += p[1];
                    b += p[2];
                }
                sums[x * 3] += r;
                sums[x * 3 + 1] += g;
                sums[x * 3 + 2] += b;
            }
        }
        QRgb *out = reinterpret_cast<QRgb *>(tile.scanLine(y));
        for (int x = 0; x < tw; ++x) {
            const int sx0 = (rect.left() + x) * f;
            const quint32 n = quint32(sy1 - sy0) * quint32(std::min(sx0 + f, sw) - sx0);
            out[x] = qRgb(int((sums[x * 3] + n / 2) / n),
                          int((sums[x * 3 + 1] + n / 2) / n),
                          int((sums[x * 3 + 2] + n / 2) / n));
        }
    }
    return tile;
}

void PhotoItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *)
{
    if (m_image.isNull())
        return;
    const QPaintEngine *engine = painter->paintEngine();
    const double scale = std::abs(painter->worldTransform().m11());
    const int level = engine && engine->type() == QPaintEngine::Raster ? level_for_scale(scale) : 0;
    const QRectF exposed =
      (option ? option->exposedRect : boundingRect()).intersected(boundingRect());
    if (exposed.isEmpty())
        return;
    if (level == 0) {
        // Whole pixels around the exposed area, straight from the document's buffer.
        const QRect part = exposed.toAlignedRect().intersected(m_image.rect());
        if (engine && engine->type() == QPaintEngine::Raster)
            painter->drawImage(QRectF(part), m_image, QRectF(part));
        else
            painter->drawImage(QPointF(0, 0), m_image);
        return;
    }

    const int f = 1 << level;
    const double span = double(TILE) * f; // image pixels per tile edge
    const int c0 = int(std::floor(exposed.left() / span));
    const int c1 = int(std::floor((exposed.right() - 1e-9) / span));
    const int r0 = int(std::floor(exposed.top() / span));
    const int r1 = int(std::floor((exposed.bottom() - 1e-9) / span));

    // Missing tiles are made together, one per thread.
    std::vector<std::pair<int, int>> missing;
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c)
            if (!m_tiles.contains(tile_key(level, c, r)))
                missing.emplace_back(c, r);
    if (!missing.empty()) {
        std::vector<QImage> made(missing.size());
        for_row_slices(int(missing.size()), worker_threads(), [&](int a, int b) {
            for (int i = a; i < b; ++i)
                made[i] = reduced_tile(level, missing[i].first, missing[i].second);
        });
        for (std::size_t i = 0; i < missing.size(); ++i) {
            ++m_tiles_made;
            const int cost = int(std::max<qsizetype>(1, made[i].sizeInBytes() >> 10));
            m_tiles.insert(
              tile_key(level, missing[i].first, missing[i].second), new QImage(made[i]), cost);
        }
    }

    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const QImage *tile = m_tiles.object(tile_key(level, c, r));
            if (!tile || tile->isNull())
                continue;
            // A tile's pixels cover f x f image pixels each; the last ones reach past the
            // image's edge only as far as the image does.
            const QRectF target(c * span,
                                r * span,
                                std::min(span, m_image.width() - c * span),
                                std::min(span, m_image.height() - r * span));
            const QRectF source(0, 0, target.width() / f, target.height() / f);
            painter->drawImage(target, *tile, source);
        }
    }
}

} // namespace orvane
