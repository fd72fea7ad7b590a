#pragma once
// The photo under the markups. It paints straight from the document's own pixels, sharing
// them rather than copying them into a pixmap, and below 100 % zoom from reduced tiles made
// for the view's scale: each level halves the resolution (a mean over samples spread over
// each block), a tile is made when it is first seen and scaled once to the screen pixels it
// covers at the current zoom, and only the tiles in the exposed area are drawn. Printers and
// PDF writers get the whole image in one piece.

#include "canvas/cache_counts.h"

#include <QCache>
#include <QGraphicsItem>
#include <QImage>
#include <QTransform>

#include <thread>
#include <utility>
#include <vector>

namespace orvane {

// Draws `image` with its top-left corner at `at` on a painter without a scale, as a plain
// copy of pixels even when the repaint covers several rectangles.
void blit_to_screen(QPainter *painter, QPoint at, const QImage &image);

class PhotoItem : public QGraphicsItem
{
public:
    enum
    {
        Type = UserType + 100
    };
    // Edge of a reduced tile in level pixels.
    static constexpr int TILE = 512;

    explicit PhotoItem(QImage image, QGraphicsItem *parent = nullptr);
    ~PhotoItem() override;
    int type() const override { return Type; }

    const QImage &image() const { return m_image; }
    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

    // Level (0: full resolution, k: reduced 2^k times) painted at a view scale: the coarsest
    // whose pixels are still no larger than the screen's.
    static int level_for_scale(double scale);
    // Samples per block edge of a reduced tile.
    static constexpr int SAMPLES = 4;
    // Tile (column, row) of a level, as RGB32: each pixel the mean of the samples at
    // offsets (2i + 1) * 2^k / (2m), i < m = min(SAMPLES, 2^k), in x and y of its
    // 2^k x 2^k block (every pixel for blocks up to 4 wide); samples past the image's edge
    // are left out, and a block cut so short that none is left takes its first pixel.
    QImage reduced_tile(int level, int column, int row) const;
    // Starts making every reduced tile and its screen pixels for the view transform `world`
    // on worker threads, for a paint sure to need them all (a new picture shown whole), so
    // that they are made while the window paints the rest; that paint waits for them.
    // Nothing at full size or once running.
    void prepare(const QTransform &world);
    // Work of the tile caches so far (cache_counts.h): tiles and screen tiles made.
    const CacheCounts &cache_counts() const { return m_cache_counts; }

private:
    // A reduced tile's part `part` drawn at `at` as `size` screen pixels.
    struct ScreenTileDraw
    {
        QImage tile;
        QRect part;
        QSize size;
        QPoint at;
        quint64 key;
        QImage screen; // the scaled part, filled in by draw_screen_tiles
    };
    // Scales what is not yet kept for this zoom (the tile itself when it already has the
    // size), keeps it for later paints at the same zoom, and copies all to the screen.
    void draw_screen_tiles(QPainter *painter, std::vector<ScreenTileDraw> &draws) const;

    void keep_tiles(int level,
                    const std::vector<std::pair<int, int>> &tiles,
                    const std::vector<QImage> &made) const;
    // Waits for prepare_level's tiles and keeps them.
    void take_prepared() const;

    QImage m_image;
    mutable QCache<quint64, QImage> m_tiles;
    mutable std::thread m_preparing;
    int m_prepared_level = 0;
    mutable std::vector<std::pair<int, int>> m_prepared_at;
    mutable std::vector<QImage> m_prepared;
    mutable std::vector<std::pair<quint64, QImage>> m_prepared_screen;
    mutable QCache<quint64, QImage> m_screen_tiles;
    mutable CacheCounts m_cache_counts;
};

} // namespace orvane
