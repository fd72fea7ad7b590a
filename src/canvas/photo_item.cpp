#include "canvas/photo_item.h"

#include "canvas/reduced_tiles.h"

#include "codec/parallel.h"
#include "codec/pixel_memory.h"

#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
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

// Screen tiles kept, in kilobytes: a few screens' worth for the last zoom steps.
constexpr int SCREEN_CACHE_KB = 64 * 1024;

} // namespace

void blit_to_screen(QPainter *painter, QPoint at, const QImage &image)
{
    const QPaintEngine *engine = painter->paintEngine();
    const QRegion device_clip = engine ? engine->systemClip() : QRegion();
    // A repaint of several rectangles clips to all of them, which sends a draw down the
    // painter's general path, and that spreads it over worker threads the paint then
    // waits for; clipped to one rectangle at a time it is a plain copy.
    if (device_clip.rectCount() <= 1) {
        painter->drawImage(at, image);
        return;
    }
    const QRegion clip = painter->deviceTransform().inverted().map(device_clip);
    const QRect target(at, image.size());
    for (const QRect &r : clip) {
        const QRect part = r.intersected(target);
        if (part.isEmpty())
            continue;
        painter->save();
        painter->setClipRect(part, Qt::IntersectClip);
        painter->drawImage(at, image);
        painter->restore();
    }
}

namespace {

quint64 screen_tile_key(int level, int column, int row, QSize size)
{
    return (quint64(level) << 58) | (quint64(column & 0xfff) << 46) | (quint64(row & 0xfff) << 34) |
           (quint64(size.width() & 0x1ffff) << 17) | quint64(size.height() & 0x1ffff);
}

// The part of a reduced tile scaled to whole screen pixels.
QImage scale_tile_part(const QImage &tile, const QRect &part, QSize size)
{
    return (part == tile.rect() ? tile : tile.copy(part))
      .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
      .convertToFormat(QImage::Format_RGB32);
}

} // namespace

void PhotoItem::draw_screen_tiles(QPainter *painter, std::vector<ScreenTileDraw> &draws) const
{
    // Tiles not yet at this zoom are scaled together, one per thread: the first picture of a
    // new shot or zoom waits for all of them.
    std::vector<size_t> missing;
    for (size_t i = 0; i < draws.size(); ++i) {
        ScreenTileDraw &d = draws[i];
        if (d.part.size() == d.size && d.part == d.tile.rect())
            d.screen = d.tile;
        else if (const QImage *kept = m_screen_tiles.object(d.key))
            d.screen = *kept;
        else
            missing.push_back(i);
    }
    for_row_slices(int(missing.size()), worker_threads(), [&](int a, int b) {
        for (int i = a; i < b; ++i) {
            ScreenTileDraw &d = draws[missing[size_t(i)]];
            d.screen = scale_tile_part(d.tile, d.part, d.size);
        }
    });
    for (size_t i : missing) {
        const ScreenTileDraw &d = draws[i];
        ++m_cache_counts.screen_tiles;
        const int cost = int(std::max<qsizetype>(1, d.screen.sizeInBytes() >> 10));
        m_screen_tiles.insert(d.key, new QImage(d.screen), cost);
    }
    for (const ScreenTileDraw &d : draws)
        if (!d.screen.isNull())
            blit_to_screen(painter, d.at, d.screen);
}

PhotoItem::PhotoItem(QImage image, QGraphicsItem *parent)
  : QGraphicsItem(parent)
  , m_image(std::move(image))
  , m_tiles(TILE_CACHE_KB)
  , m_screen_tiles(SCREEN_CACHE_KB)
{
    // The exposed rectangle tells paint() which tiles a partial repaint needs.
    setFlag(ItemUsesExtendedStyleOption, true);
    // Tiles made while the picture was decoded are the ones paint() would make first.
    if (const std::shared_ptr<const ReducedTiles> ahead = OfferedTiles::for_picture(m_image))
        for (int r = 0; r < ahead->rows(); ++r)
            for (int c = 0; c < ahead->columns(); ++c)
                keep_tile(tile_key(ahead->level(), c, r), ahead->tile(c, r));
}

void PhotoItem::keep_tile(quint64 key, const QImage &tile) const
{
    m_tiles.insert(key, new QImage(tile), int(std::max<qsizetype>(1, tile.sizeInBytes() >> 10)));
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
    std::vector<quint16> scratch;
    for (int y = 0; y < rect.height(); ++y)
        reduce_tile_row(
          source, level, rect, y, reinterpret_cast<QRgb *>(tile.scanLine(y)), scratch);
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
            ++m_cache_counts.tiles;
            keep_tile(tile_key(level, missing[i].first, missing[i].second), made[i]);
        }
    }

    // Under a plain zoom each tile goes to whole screen pixels whose edges its neighbours
    // share; a tile ending inside a pixel would be blended with the background there. The
    // tile is scaled to those pixels once and then copied: scaling it on every paint costs
    // more, and the painter spreads a large scaled draw over worker threads that a press
    // then waits for.
    const QTransform world = painter->worldTransform();
    const bool snap = world.type() <= QTransform::TxScale;
    if (snap) {
        painter->save();
        painter->resetTransform();
    }
    std::vector<ScreenTileDraw> draws;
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
            if (snap) {
                const QRectF d = world.mapRect(target);
                const QPoint a(int(std::round(d.left())), int(std::round(d.top())));
                const QPoint b(int(std::round(d.right())), int(std::round(d.bottom())));
                const QSize size(b.x() - a.x(), b.y() - a.y());
                const QRect part = source.toAlignedRect().intersected(tile->rect());
                if (!size.isEmpty())
                    draws.push_back(
                      { *tile, part, size, a, screen_tile_key(level, c, r, size), QImage() });
            } else {
                painter->drawImage(target, *tile, source);
            }
        }
    }
    if (snap) {
        draw_screen_tiles(painter, draws);
        painter->restore();
    }
}

} // namespace orvane
