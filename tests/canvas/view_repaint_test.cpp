#include "canvas_fixture.h"

#include "canvas/reduced_tiles.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cstring>
#include <random>

namespace orvane::test {
namespace {

// Collects the regions the viewport repaints.
class PaintRegions : public QObject
{
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent *>(event)->region();
            ++paints;
        }
        return false;
    }
};

void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// Pixels without a pattern, so a sample taken from the wrong place changes the mean.
QImage noise_image(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    quint32 x = 12345;
    for (int y = 0; y < h; ++y) {
        uchar *row = img.scanLine(y);
        for (int i = 0; i < 3 * w; ++i) {
            x = x * 1664525u + 1013904223u;
            row[i] = uchar(x >> 24);
        }
    }
    return img;
}

TEST(PhotoItemTiles, ReducedTileIsTheMeanOfTheBlocksSamplesIncludingCutEdges)
{
    // Level 1 and 2 average whole blocks; level 3 and 4 a 4 x 4 grid of each block. Tiles
    // past the first show that the block positions follow the tile's place; the sizes cut
    // the last blocks of a row or column short.
    struct Case
    {
        int w, h, level, column, row;
    };
    const Case cases[] = { { 77, 45, 1, 0, 0 },   { 77, 45, 2, 0, 0 },     { 77, 45, 3, 0, 0 },
                           { 77, 45, 4, 0, 0 },   { 1100, 1030, 1, 1, 1 }, { 2103, 2051, 2, 1, 1 },
                           { 4110, 43, 3, 1, 0 }, { 4105, 41, 3, 1, 0 },   { 8250, 35, 4, 1, 0 } };
    for (const Case &c : cases) {
        const QImage image = noise_image(c.w, c.h);
        const PhotoItem item(image);
        const int f = 1 << c.level;
        const int m = std::min(4, f);
        const QImage tile = item.reduced_tile(c.level, c.column, c.row);
        const int x0 = c.column * PhotoItem::TILE, y0 = c.row * PhotoItem::TILE;
        const QSize size(std::min(PhotoItem::TILE, (c.w + f - 1) / f - x0),
                         std::min(PhotoItem::TILE, (c.h + f - 1) / f - y0));
        ASSERT_EQ(tile.size(), size) << c.w << " level " << c.level;
        const auto samples = [&](int start, int extent) {
            std::vector<int> p;
            for (int i = 0; i < m; ++i)
                if (start + (2 * i + 1) * f / (2 * m) < extent)
                    p.push_back(start + (2 * i + 1) * f / (2 * m));
            return p.empty() ? std::vector<int>{ start } : p;
        };
        for (int ty = 0; ty < tile.height(); ++ty)
            for (int tx = 0; tx < tile.width(); ++tx) {
                int sum[3] = { 0, 0, 0 }, n = 0;
                for (int y : samples((y0 + ty) * f, c.h))
                    for (int x : samples((x0 + tx) * f, c.w)) {
                        ++n;
                        const uchar *p = image.constScanLine(y) + 3 * x;
                        for (int k = 0; k < 3; ++k)
                            sum[k] += p[k];
                    }
                const QRgb got = tile.pixel(tx, ty);
                ASSERT_EQ(qRed(got), (sum[0] + n / 2) / n)
                  << c.w << " level " << c.level << " at " << tx << "," << ty;
                ASSERT_EQ(qGreen(got), (sum[1] + n / 2) / n);
                ASSERT_EQ(qBlue(got), (sum[2] + n / 2) / n);
            }
    }
}

// Tiles made row by row while a picture arrives are the item's own, cut edges included,
// whichever part of the picture comes first, and are complete only once every row is in.
TEST(PhotoItemTiles, TilesMadeAsRowsArriveAreTheItemsTiles)
{
    struct Case
    {
        int w, h, level, band;
    };
    const Case cases[] = { { 1100, 1030, 1, 16 }, { 2103, 1030, 2, 7 }, { 4110, 2100, 3, 16 } };
    for (const Case &c : cases) {
        const QImage image = noise_image(c.w, c.h);
        const PhotoItem item(image);
        // Filled in as a decoder in two pieces does, the lower piece first, through its
        // pixels while the tiles share the picture: a row read too early is still black.
        QImage arriving(c.w, c.h, QImage::Format_RGB888);
        arriving.fill(Qt::black);
        uchar *const bits = arriving.bits();
        ReducedTiles tiles(arriving, c.level);
        ASSERT_EQ(tiles.columns(), 2) << c.w;
        const int cut = (c.h / 2) | 1; // inside a block of every level
        const auto arrive = [&](int from, int to) {
            for (int done = from; done < to;) {
                const int next = std::min(to, done + c.band);
                for (int y = done; y < next; ++y)
                    std::memcpy(
                      bits + y * arriving.bytesPerLine(), image.constScanLine(y), 3 * c.w);
                tiles.add_rows(from, next);
                ASSERT_FALSE(tiles.complete()) << c.w << " with rows " << from << "-" << next;
                done = next;
            }
        };
        arrive(cut, c.h);
        arrive(0, cut);
        tiles.add_rows(0, c.h); // the two pieces as one run of rows
        ASSERT_TRUE(tiles.complete());
        for (int r = 0; r < tiles.rows(); ++r)
            for (int col = 0; col < tiles.columns(); ++col)
                EXPECT_EQ(tiles.tile(col, r), item.reduced_tile(c.level, col, r))
                  << c.w << " level " << c.level << " tile " << col << "," << r;
    }
}

// An item made of the very picture the offered tiles were made of starts with them; an item
// of another picture, or one made after the offer, makes its own.
TEST(PhotoItemTiles, ItemOfTheOfferedPictureStartsWithItsTiles)
{
    const QImage image = noise_image(1300, 700);
    auto tiles = std::make_shared<ReducedTiles>(image, 1);
    tiles->add_rows(0, image.height());
    tiles->release_picture();
    QStyleOptionGraphicsItem option;
    option.exposedRect = QRectF(0, 0, 1300, 700);
    const auto paint_half = [&](const PhotoItem &item) {
        QImage screen(650, 350, QImage::Format_RGB32);
        QPainter p(&screen);
        p.scale(0.5, 0.5);
        const_cast<PhotoItem &>(item).paint(&p, &option, nullptr);
        return screen;
    };
    const PhotoItem own(image);
    const QImage expected = paint_half(own);
    ASSERT_EQ(own.cache_counts().tiles, 2);
    {
        const OfferedTiles offered(tiles);
        const PhotoItem ahead(image);
        EXPECT_EQ(paint_half(ahead), expected);
        EXPECT_EQ(ahead.cache_counts().tiles, 0) << "the offered tiles were taken";
        const PhotoItem other(image.copy());
        paint_half(other);
        EXPECT_EQ(other.cache_counts().tiles, 2) << "a copy is another picture";
    }
    const PhotoItem later(image);
    paint_half(later);
    EXPECT_EQ(later.cache_counts().tiles, 2) << "the offer ended with its scope";
}

TEST(PhotoItemTiles, PaintsFullSizePixelsAtOneAndCachedTilesBelow)
{
    const QImage image = make_test_image(1300, 700, 1);
    PhotoItem item(image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item.boundingRect();

    QImage full(1300, 700, QImage::Format_RGB32);
    {
        QPainter p(&full);
        item.paint(&p, &option, nullptr);
    }
    EXPECT_EQ(full.convertToFormat(QImage::Format_RGB888), image);
    EXPECT_EQ(item.cache_counts().tiles, 0);

    // At 1/8 every screen pixel is one tile pixel of level 3: 163 x 88, a single tile.
    EXPECT_EQ(PhotoItem::level_for_scale(0.125), 3);
    EXPECT_EQ(PhotoItem::level_for_scale(0.2), 2);
    QImage small(163, 88, QImage::Format_RGB32);
    for (int round = 0; round < 2; ++round) {
        QPainter p(&small);
        p.scale(0.125, 0.125);
        item.paint(&p, &option, nullptr);
    }
    EXPECT_EQ(item.cache_counts().tiles, 1) << "the second paint takes the cached tile";
    const QImage tile = item.reduced_tile(3, 0, 0);
    EXPECT_EQ(small.pixel(40, 30), tile.pixel(40, 30));

    // A partial repaint at 1/2 zoom makes only the tiles it shows: level 1 has 2 x 1 tiles.
    option.exposedRect = QRectF(0, 0, 100, 100);
    QImage half(650, 350, QImage::Format_RGB32);
    QPainter p(&half);
    p.scale(0.5, 0.5);
    item.paint(&p, &option, nullptr);
    EXPECT_EQ(item.cache_counts().tiles, 2);
}

TEST(PhotoItemTiles, TilesAreScaledToTheScreenOncePerZoom)
{
    const QImage image = make_test_image(1300, 700, 5);
    PhotoItem item(image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item.boundingRect();
    const auto paint_at = [&](double scale) {
        QImage screen(400, 220, QImage::Format_ARGB32_Premultiplied);
        screen.fill(Qt::white);
        QPainter p(&screen);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.scale(scale, scale);
        item.paint(&p, &option, nullptr);
        return screen;
    };
    // At 0.3 level 1 shows; its first tile covers image pixels 0..1023 x 0..699, that is
    // 307 x 210 screen pixels, and is the level tile scaled to that size.
    const QImage first = paint_at(0.3);
    const int scaled = item.cache_counts().screen_tiles;
    EXPECT_EQ(scaled, 2) << "both tiles of level 1";
    const QImage expected = item.reduced_tile(1, 0, 0)
                              .scaled(307, 210, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    for (const QPoint p : { QPoint(0, 0), QPoint(150, 100), QPoint(306, 209) })
        EXPECT_EQ(first.pixel(p), expected.pixel(p)) << p.x() << "," << p.y();

    EXPECT_EQ(paint_at(0.3), first);
    EXPECT_EQ(item.cache_counts().screen_tiles, scaled) << "the same zoom scales nothing again";
    paint_at(0.35);
    EXPECT_GT(item.cache_counts().screen_tiles, scaled) << "a new zoom scales the tiles to it";
}

TEST(PhotoItemTiles, PreparedTilesPaintWhatAPaintMakesItself)
{
    QImage image(2300, 1500, QImage::Format_RGB888);
    std::mt19937 noise(11);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < 3 * image.width(); ++x)
            image.scanLine(y)[x] = uchar(noise());
    QStyleOptionGraphicsItem option;
    const QTransform world = QTransform::fromTranslate(2.6, 5.3).scale(0.2917, 0.2917);
    const auto paint = [&](PhotoItem &item) {
        option.exposedRect = item.boundingRect();
        QImage screen(700, 460, QImage::Format_RGB32);
        screen.fill(Qt::white);
        QPainter p(&screen);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.setWorldTransform(world);
        item.paint(&p, &option, nullptr);
        return screen;
    };
    PhotoItem plain(image);
    const QImage expected = paint(plain);
    PhotoItem prepared(image);
    prepared.prepare(world);
    EXPECT_TRUE(paint(prepared) == expected);
    // Each tile made once: the paint made none of the prepared ones again.
    EXPECT_EQ(prepared.cache_counts().tiles, plain.cache_counts().tiles);
    EXPECT_EQ(prepared.cache_counts().screen_tiles, plain.cache_counts().screen_tiles);
    EXPECT_EQ(plain.cache_counts().tiles, 6);
}

TEST(PhotoItemTiles, TilesMeetWithoutSeamsAtFractionalZoom)
{
    // Tile edges that fall between screen pixels must not let the background show through.
    QImage image(2400, 1600, QImage::Format_RGB888);
    image.fill(QColor(30, 160, 90));
    PhotoItem item(image);
    QStyleOptionGraphicsItem option;
    option.exposedRect = item.boundingRect();
    for (double scale : { 0.3683, 0.4417, 0.2291 }) {
        QImage screen(1100, 760, QImage::Format_RGB32);
        screen.fill(Qt::white);
        QPainter p(&screen);
        p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        p.translate(3.3, 7.6);
        p.scale(scale, scale);
        item.paint(&p, &option, nullptr);
        p.end();
        const QRect inner =
          QRectF(3.3, 7.6, 2400 * scale, 1600 * scale).toRect().adjusted(2, 2, -2, -2);
        int off = 0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                off += screen.pixel(x, y) != qRgb(30, 160, 90);
        EXPECT_EQ(off, 0) << scale;
    }
}

using CanvasRepaint = CanvasFixture;

TEST_F(CanvasRepaint, EditOfOneObjectRepaintsOnlyItsArea)
{
    load(400, 300);
    auto left = add_rect(20, 20, 60, 60, 2);
    auto right = add_rect(300, 200, 360, 260, 2);
    state.select_object(left);
    settle();
    PaintRegions regions;
    vp()->installEventFilter(&regions);

    state.update_selected_properties({ { QStringLiteral("color"), QStringLiteral("#00ff00") } });
    settle();
    ASSERT_GT(regions.paints, 0) << "the edit must repaint";
    const QRect changed = view->mapFromScene(view->item_for(left)->sceneBoundingRect())
                            .boundingRect()
                            .adjusted(-4, -4, 4, 4);
    const QRect other = view->mapFromScene(QRectF(300, 200, 60, 60)).boundingRect();
    EXPECT_TRUE(changed.contains(regions.painted.boundingRect()))
      << "painted " << regions.painted.boundingRect().x() << ","
      << regions.painted.boundingRect().y() << " " << regions.painted.boundingRect().width() << "x"
      << regions.painted.boundingRect().height();
    EXPECT_FALSE(regions.painted.intersects(other));

    // A notification that changes nothing repaints nothing.
    regions.paints = 0;
    state.notify_listeners();
    settle();
    EXPECT_EQ(regions.paints, 0);
    vp()->removeEventFilter(&regions);
}

TEST_F(CanvasRepaint, RepaintOfSeveralRectanglesShowsWhatAFullRepaintShows)
{
    // Below 100 %, with a blur region, the image's edge and the checkers in the two areas.
    load(1500, 1100, 4);
    auto blur = std::make_shared<BlurObject>();
    blur->x1 = 100;
    blur->y1 = 80;
    blur->x2 = 700;
    blur->y2 = 500;
    state.add_object(blur);
    add_rect(300, 300, 900, 800, 6);
    state.select_object(nullptr);
    set_zoom(0.37, QPointF(300, 250));
    settle();
    const QSize size = vp()->size();
    QImage full(size, QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::black);
    vp()->render(&full);

    const QRegion region = QRegion(5, 5, 150, 170) + QRegion(180, 120, 200, 150);
    ASSERT_GT(region.rectCount(), 1);
    // Rendered at an offset, as a widget inside a window is; the region's top-left corner
    // goes to the offset.
    const QPoint offset = QPoint(7, 5) - region.boundingRect().topLeft();
    QImage part(size + QSize(7, 5), QImage::Format_ARGB32_Premultiplied);
    part.fill(Qt::black);
    vp()->render(&part, QPoint(7, 5), region);
    int wrong = 0, outside = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb got = part.pixel(x + offset.x(), y + offset.y());
            if (region.contains(QPoint(x, y)))
                wrong += got != full.pixel(x, y);
            else
                outside += got != qRgb(0, 0, 0);
        }
    EXPECT_EQ(wrong, 0) << "pixels of the repainted areas differing from a full repaint";
    EXPECT_EQ(outside, 0) << "pixels painted outside the repainted areas";
}

TEST_F(CanvasRepaint, BlurPreviewIsPixelatedOncePerRegionAndZoomBand)
{
    load(400, 300);
    auto blur = std::make_shared<BlurObject>();
    blur->x1 = 40;
    blur->y1 = 40;
    blur->x2 = 200;
    blur->y2 = 160;
    state.add_object(blur);
    settle();
    auto *item = qgraphicsitem_cast<BlurGraphicsItem *>(view->item_for(blur));
    ASSERT_TRUE(item);
    vp()->repaint();
    const int first = item->cache_counts().previews;
    ASSERT_GE(first, 1);
    vp()->repaint();
    state.notify_listeners();
    settle();
    vp()->repaint();
    EXPECT_EQ(item->cache_counts().previews, first) << "unchanged region, picture and zoom";

    // A zoom in another band and a moved region each pixelate anew, and the moved region
    // shows its new pixels.
    set_zoom(0.2, QPointF(200, 150));
    vp()->repaint();
    EXPECT_EQ(item->cache_counts().previews, first + 1);
    set_zoom(1.0, QPointF(200, 150));
    state.save_to_undo();
    blur->x1 = 10;
    state.notify_listeners();
    settle();
    vp()->repaint();
    EXPECT_EQ(item->cache_counts().previews, first + 2)
      << "one pixelation for the new zoom and region";
    const QImage shot = vp()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    QPoint origin;
    const QImage expected = item->preview(&origin);
    const QPoint probe = at(origin.x() + 30, origin.y() + 30);
    EXPECT_EQ(shot.pixelColor(probe), expected.pixelColor(30, 30));
}

} // namespace
} // namespace orvane::test
