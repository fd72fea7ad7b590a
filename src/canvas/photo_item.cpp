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

// Tile (column, row) of a level under a plain scale and shift: the part of the tile shown,
// the whole screen pixels it covers and where they start.
struct ScreenPlace
{
    QRect part;
    QSize size;
    QPoint at;
};
ScreenPlace screen_place(QSize image,
                         int level,
                         int column,
                         int row,
                         QRect tile,
                         const QTransform &world)
{
    const int f = 1 << level;
    const double span = double(PhotoItem::TILE) * f; // image pixels per tile edge
    // A tile's pixels cover f x f image pixels each; the last ones reach past the image's
    // edge only as far as the image does.
    const QRectF target(column * span,
                        row * span,
                        std::min(span, image.width() - column * span),
                        std::min(span, image.height() - row * span));
    const QRectF source(0, 0, target.width() / f, target.height() / f);
    const QRectF d = world.mapRect(target);
    const QPoint a(int(std::round(d.left())), int(std::round(d.top())));
    const QPoint b(int(std::round(d.right())), int(std::round(d.bottom())));
    return { source.toAlignedRect().intersected(tile), QSize(b.x() - a.x(), b.y() - a.y()), a };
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
    // Tiles made while the picture was decoded are the ones the first paint would make.
    if (const std::shared_ptr<const ReducedTiles> ahead = OfferedTiles::for_picture(m_image))
        for (int r = 0; r < ahead->rows(); ++r)
            for (int c = 0; c < ahead->columns(); ++c) {
                const QImage &tile = ahead->tile(c, r);
                m_tiles.insert(tile_key(ahead->level(), c, r),
                               new QImage(tile),
                               int(std::max<qsizetype>(1, tile.sizeInBytes() >> 10)));
            }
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

namespace {

// Where tile (column, row) of a level lies in the level's pixels.
QRect reduced_tile_rect(QSize image, int level, int column, int row)
{
    const int lw = level_extent(image.width(), level);
    const int lh = level_extent(image.height(), level);
    return QRect(column * PhotoItem::TILE, row * PhotoItem::TILE, PhotoItem::TILE, PhotoItem::TILE)
      .intersected(QRect(0, 0, lw, lh));
}

// Rows [first, last) of the reduced tile at `rect` of a level, from the RGB888 picture, into
// `out`: RGB32 lines `stride` bytes apart, the tile's first row at `out`. Each row depends on
// its own block alone, so bands of rows can be made on different threads.
void reduce_rows(const QImage &source,
                 int level,
                 const QRect &rect,
                 int first,
                 int last,
                 uchar *out,
                 qsizetype stride)
{
    std::vector<quint16> scratch;
    for (int y = first; y < last; ++y)
        reduce_tile_row(
          source, level, rect, y, reinterpret_cast<QRgb *>(out + qsizetype(y) * stride), scratch);
}

QImage rgb888_source(const QImage &image)
{
    return image.format() == QImage::Format_RGB888 ? image
                                                   : image.convertToFormat(QImage::Format_RGB888);
}

// Rows per band of a reduced tile made in parallel: small enough that the few large tiles of
// a first paint keep every thread busy.
constexpr int BAND_ROWS = 32;

// Tiles (column, row) of a level, made in bands of rows with all tiles' bands shared out
// together, so that the two or so large tiles of a first paint keep every thread busy.
std::vector<QImage> make_reduced_tiles(const QImage &image,
                                       int level,
                                       const std::vector<std::pair<int, int>> &tiles)
{
    const QImage source = rgb888_source(image);
    std::vector<QImage> made;
    std::vector<QRect> rects;
    std::vector<uchar *> bits;
    struct Band
    {
        size_t tile;
        int first, last;
    };
    std::vector<Band> bands;
    for (const auto &[c, r] : tiles) {
        rects.push_back(reduced_tile_rect(image.size(), level, c, r));
        made.emplace_back(rects.back().size(), QImage::Format_RGB32);
        bits.push_back(made.back().isNull() ? nullptr : made.back().bits());
        for (int y = 0; bits.back() && y < rects.back().height(); y += BAND_ROWS)
            bands.push_back({ made.size() - 1, y, std::min(rects.back().height(), y + BAND_ROWS) });
    }
    parallel_for(int(bands.size()), worker_threads(), [&](int k, int) {
        const Band &band = bands[size_t(k)];
        reduce_rows(source,
                    level,
                    rects[band.tile],
                    band.first,
                    band.last,
                    bits[band.tile],
                    made[band.tile].bytesPerLine());
    });
    return made;
}

} // namespace

PhotoItem::~PhotoItem()
{
    if (m_preparing.joinable())
        m_preparing.join();
}

void PhotoItem::keep_tiles(int level,
                           const std::vector<std::pair<int, int>> &tiles,
                           const std::vector<QImage> &made) const
{
    for (std::size_t i = 0; i < tiles.size() && i < made.size(); ++i) {
        ++m_cache_counts.tiles;
        const int cost = int(std::max<qsizetype>(1, made[i].sizeInBytes() >> 10));
        m_tiles.insert(tile_key(level, tiles[i].first, tiles[i].second), new QImage(made[i]), cost);
    }
}

void PhotoItem::prepare(const QTransform &world)
{
    const int level = level_for_scale(std::abs(world.m11()));
    if (level <= 0 || m_image.isNull() || m_preparing.joinable())
        return;
    const int columns = (level_extent(m_image.width(), level) + TILE - 1) / TILE;
    const int rows = (level_extent(m_image.height(), level) + TILE - 1) / TILE;
    const bool snap = world.type() <= QTransform::TxScale;
    // Tiles still to make, then those kept already (made during the decode): all of them
    // are scaled to the screen.
    std::vector<std::pair<int, int>> tiles, kept_at;
    std::vector<QImage> kept;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            if (const QImage *tile = m_tiles.object(tile_key(level, c, r))) {
                kept_at.emplace_back(c, r);
                kept.push_back(*tile);
            } else {
                tiles.emplace_back(c, r);
            }
        }
    if (tiles.empty() && (kept.empty() || !snap))
        return;
    m_prepared_level = level;
    m_prepared_at = tiles;
    m_preparing = std::thread([this,
                               image = m_image,
                               level,
                               tiles = std::move(tiles),
                               kept_at = std::move(kept_at),
                               kept = std::move(kept),
                               world,
                               snap] {
        try {
            std::vector<QImage> made = make_reduced_tiles(image, level, tiles);
            std::vector<std::pair<int, int>> at = tiles;
            std::vector<QImage> all = made;
            at.insert(at.end(), kept_at.begin(), kept_at.end());
            all.insert(all.end(), kept.begin(), kept.end());
            // And scaled to the screen pixels this zoom gives them, as a paint would.
            std::vector<std::pair<quint64, QImage>> screen(all.size());
            if (snap)
                for_row_slices(int(all.size()), worker_threads(), [&](int first, int last) {
                    for (int i = first; i < last; ++i) {
                        const QImage &tile = all[size_t(i)];
                        const auto [c, r] = at[size_t(i)];
                        const ScreenPlace p =
                          screen_place(image.size(), level, c, r, tile.rect(), world);
                        if (tile.isNull() || p.size.isEmpty() ||
                            (p.part.size() == p.size && p.part == tile.rect()))
                            continue;
                        screen[size_t(i)] = { screen_tile_key(level, c, r, p.size),
                                              scale_tile_part(tile, p.part, p.size) };
                    }
                });
            m_prepared = std::move(made);
            m_prepared_screen = std::move(screen);
        } catch (const std::exception &) {
            // Short of memory: the paint makes what it needs itself, or reports it.
        }
    });
}

void PhotoItem::take_prepared() const
{
    if (!m_preparing.joinable())
        return;
    m_preparing.join();
    keep_tiles(m_prepared_level, m_prepared_at, m_prepared);
    for (const auto &[key, screen] : m_prepared_screen) {
        if (screen.isNull())
            continue;
        ++m_cache_counts.screen_tiles;
        const int cost = int(std::max<qsizetype>(1, screen.sizeInBytes() >> 10));
        m_screen_tiles.insert(key, new QImage(screen), cost);
    }
    m_prepared.clear();
    m_prepared_at.clear();
    m_prepared_screen.clear();
}

QImage PhotoItem::reduced_tile(int level, int column, int row) const
{
    const QRect rect = reduced_tile_rect(m_image.size(), level, column, row);
    QImage tile(rect.size(), QImage::Format_RGB32);
    if (tile.isNull() || rect.isEmpty())
        return tile;
    reduce_rows(
      rgb888_source(m_image), level, rect, 0, rect.height(), tile.bits(), tile.bytesPerLine());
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

    take_prepared();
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
        const std::vector<QImage> made = make_reduced_tiles(m_image, level, missing);
        keep_tiles(level, missing, made);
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
            if (snap) {
                const ScreenPlace p =
                  screen_place(m_image.size(), level, c, r, tile->rect(), world);
                if (!p.size.isEmpty())
                    draws.push_back({ *tile,
                                      p.part,
                                      p.size,
                                      p.at,
                                      screen_tile_key(level, c, r, p.size),
                                      QImage() });
            } else {
                const QRectF target(c * span,
                                    r * span,
                                    std::min(span, m_image.width() - c * span),
                                    std::min(span, m_image.height() - r * span));
                const QRectF source(0, 0, target.width() / f, target.height() / f);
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
