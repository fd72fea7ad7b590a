#include "canvas/reduced_tiles.h"

#include "canvas/photo_item.h"

#include <QMutex>

#include <algorithm>

namespace orvane {

namespace {

// Sample positions of the blocks of one axis: `m` samples per block of `f`, `stride` apart,
// the first `first` into the block; those past the image's `extent` are left out, and a block
// cut so short that none is left takes its first pixel.
struct BlockSamples
{
    int f, m, first, stride, extent;
    // Number of blocks from `block0` on, at most `blocks`, whose samples all lie inside.
    int whole_blocks(int block0, int blocks) const
    {
        const int last = extent - 1 - first - (m - 1) * stride;
        return last < 0 ? 0 : std::clamp(last / f - block0 + 1, 0, blocks);
    }
    // Calls at(position) for each sample of the block starting at `start`; returns how many.
    template<typename At>
    int each(int start, At &&at) const
    {
        int n = 0;
        for (int i = 0; i < m && start + first + i * stride < extent; ++i, ++n)
            at(start + first + i * stride);
        if (n == 0) {
            at(start);
            n = 1;
        }
        return n;
    }
};

// Means of the blocks of one tile row from the column sums of its sample rows (`sums`, three
// per pixel from the image's pixel `x0` on, over `rows` rows).
template<int M>
void write_block_means(const quint16 *sums,
                       int x0,
                       int block0,
                       int blocks,
                       int rows,
                       const BlockSamples &columns,
                       QRgb *out)
{
    const int whole = columns.whole_blocks(block0, blocks);
    const int step = 3 * columns.stride;
    const quint32 n = quint32(M * rows);
    for (int x = 0; x < whole; ++x) {
        const quint16 *p = sums + 3 * ((block0 + x) * columns.f + columns.first - x0);
        quint32 r = 0, g = 0, b = 0;
        for (int i = 0; i < M; ++i) {
            r += p[i * step];
            g += p[i * step + 1];
            b += p[i * step + 2];
        }
        out[x] = qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n));
    }
    for (int x = whole; x < blocks; ++x) {
        quint32 r = 0, g = 0, b = 0;
        const int cols = columns.each((block0 + x) * columns.f, [&](int sx) {
            const quint16 *p = sums + 3 * (sx - x0);
            r += p[0];
            g += p[1];
            b += p[2];
        });
        const quint32 c = quint32(cols * rows);
        out[x] = qRgb(int((r + c / 2) / c), int((g + c / 2) / c), int((b + c / 2) / c));
    }
}

int level_extent(int extent, int level)
{
    return (extent + (1 << level) - 1) >> level;
}

} // namespace

void reduce_tile_row(const QImage &picture,
                     int level,
                     const QRect &rect,
                     int y,
                     QRgb *out,
                     std::vector<quint16> &scratch)
{
    // Up to 4 x 4 samples spread evenly over each block, at offsets (2i + 1) f / (2m), that
    // is f / (2m) + i f / m: every pixel of blocks up to 4 wide, and at 1/8 and below a grid
    // that reads a fraction of the rows, so the first picture of a 100-megapixel photo costs
    // a small part of its decode.
    const int f = 1 << level;
    const int m = std::min(PhotoItem::SAMPLES, f);
    const BlockSamples columns{ f, m, f / (2 * m), f / m, picture.width() };
    const BlockSamples rows{ f, m, f / (2 * m), f / m, picture.height() };
    // The sample rows of a block are summed column by column first (at most 4 x 255 each),
    // a plain loop over bytes, then the sample columns of each block are taken from that.
    const int x0 = rect.left() * f;
    const int x1 = std::min(picture.width(), (rect.right() + 1) * f);
    const int bytes = 3 * (x1 - x0);
    scratch.assign(std::size_t(std::max(bytes, 0)), quint16(0));
    quint16 *acc = scratch.data();
    const int count = rows.each((rect.top() + y) * f, [&](int sy) {
        const uchar *in = picture.constScanLine(sy) + 3 * x0;
        for (int i = 0; i < bytes; ++i)
            acc[i] = quint16(acc[i] + in[i]);
    });
    const auto write = m == 1   ? write_block_means<1>
                       : m == 2 ? write_block_means<2>
                                : write_block_means<PhotoItem::SAMPLES>;
    write(acc, x0, rect.left(), rect.width(), count, columns, out);
}

ReducedTiles::ReducedTiles(const QImage &picture, int level)
  : m_picture(picture)
  , m_key(picture.cacheKey())
  , m_level(level)
  , m_level_width(level_extent(picture.width(), level))
  , m_level_height(level_extent(picture.height(), level))
  , m_columns((m_level_width + PhotoItem::TILE - 1) / PhotoItem::TILE)
  , m_rows((m_level_height + PhotoItem::TILE - 1) / PhotoItem::TILE)
{
    if (picture.format() != QImage::Format_RGB888 || level < 1) {
        m_made_rows = m_level_height; // nothing to make: never offered
        m_columns = m_rows = 0;
        m_key = 0;
        return;
    }
    m_made.assign(std::size_t(m_level_height), false);
    m_tiles.reserve(std::size_t(m_columns) * std::size_t(m_rows));
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_columns; ++c)
            m_tiles.emplace_back(
              QRect(c * PhotoItem::TILE, r * PhotoItem::TILE, PhotoItem::TILE, PhotoItem::TILE)
                .intersected(QRect(0, 0, m_level_width, m_level_height))
                .size(),
              QImage::Format_RGB32);
}

void ReducedTiles::add_rows(int first, int last)
{
    const int f = 1 << m_level;
    const int height = m_picture.height();
    // A tile row reads picture rows from its block's start up to the block's end at most.
    for (int row = std::max(0, (first + f - 1) / f);
         row < m_level_height && std::min(height, (row + 1) * f) <= last;
         ++row) {
        if (m_made[std::size_t(row)])
            continue;
        const int r = row / PhotoItem::TILE;
        const int y = row % PhotoItem::TILE;
        for (int c = 0; c < m_columns; ++c) {
            QImage &tile = m_tiles[std::size_t(r) * std::size_t(m_columns) + std::size_t(c)];
            const QRect rect(c * PhotoItem::TILE, r * PhotoItem::TILE, tile.width(), tile.height());
            reduce_tile_row(
              m_picture, m_level, rect, y, reinterpret_cast<QRgb *>(tile.scanLine(y)), m_scratch);
        }
        m_made[std::size_t(row)] = true;
        ++m_made_rows;
    }
}

namespace {

std::shared_ptr<const ReducedTiles> &offered()
{
    static std::shared_ptr<const ReducedTiles> tiles;
    return tiles;
}

} // namespace

OfferedTiles::OfferedTiles(std::shared_ptr<const ReducedTiles> tiles)
{
    offered() =
      tiles && tiles->complete() && tiles->picture_key() != 0 ? std::move(tiles) : nullptr;
}

OfferedTiles::~OfferedTiles()
{
    offered().reset();
}

std::shared_ptr<const ReducedTiles> OfferedTiles::for_picture(const QImage &picture)
{
    const std::shared_ptr<const ReducedTiles> &tiles = offered();
    return tiles && !picture.isNull() && tiles->picture_key() == picture.cacheKey() ? tiles
                                                                                    : nullptr;
}

} // namespace orvane
