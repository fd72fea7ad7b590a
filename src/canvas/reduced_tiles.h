#pragma once
// The reduced tiles of the photo on the canvas (PhotoItem): the one routine that makes a row
// of a tile, and the tiles of one level made while the picture is still being decoded, row
// by row as its rows arrive, so that the first picture at that level is there when the
// decode ends.

#include <QImage>
#include <QRect>

#include <memory>
#include <vector>

namespace orvane {

// Row `y` of the tile of `level` that covers `rect` (in level pixels) of `picture`
// (Format_RGB888), as PhotoItem::reduced_tile describes it; `scratch` is kept between calls.
void reduce_tile_row(const QImage &picture,
                     int level,
                     const QRect &rect,
                     int y,
                     QRgb *out,
                     std::vector<quint16> &scratch);

// The tiles of one level of a picture whose rows are filled in from the top.
class ReducedTiles
{
public:
    ReducedTiles(const QImage &picture, int level);

    // Makes the tile rows not yet made that rows [first, last) of the picture allow. These
    // rows must not change any more; no other thread may call this at the same time.
    void add_rows(int first, int last);
    bool complete() const { return m_made_rows >= m_level_height; }
    // Lets go of the picture (the tiles are kept): held pixels would be copied on their
    // next change.
    void release_picture() { m_picture = QImage(); }

    // QImage::cacheKey() of the picture the tiles were made of.
    qint64 picture_key() const { return m_key; }
    int level() const { return m_level; }
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    const QImage &tile(int column, int row) const
    {
        return m_tiles[std::size_t(row) * std::size_t(m_columns) + std::size_t(column)];
    }

private:
    QImage m_picture;
    qint64 m_key;
    int m_level;
    int m_level_width;
    int m_level_height;
    int m_columns;
    int m_rows;
    int m_made_rows = 0;
    std::vector<bool> m_made; // per tile row
    std::vector<QImage> m_tiles;
    std::vector<quint16> m_scratch;
};

// While it lives, the PhotoItem made of the complete tiles' picture starts with them
// (GUI thread only).
class OfferedTiles
{
public:
    explicit OfferedTiles(std::shared_ptr<const ReducedTiles> tiles);
    ~OfferedTiles();
    OfferedTiles(const OfferedTiles &) = delete;
    OfferedTiles &operator=(const OfferedTiles &) = delete;

    // The tiles on offer for `picture`, if any.
    static std::shared_ptr<const ReducedTiles> for_picture(const QImage &picture);
};

} // namespace orvane
