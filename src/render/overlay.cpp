/*
 * Records drawing operations at twice the size of an RGB888 picture, then reduces them 2:1 and
 * mixes them into it. Drawing contexts turn lines, boxes and text into shapes and coverage masks,
 * which go into an overlay's list or straight onto an image. Compositing splits the output into
 * bands of rows shared out among workers: the operations that reach a band are painted into tiles,
 * premultiplied into a float window, reduced and composited, in the order they were added. Drawing
 * must be finished first, as bands read the list unlocked.
 */
#include "render/overlay.h"

#include "codec/parallel.h"
#include "codec/pixel_memory.h"
#include "render/image_memory.h"
#include "render/imaging.h"
#include "render/shape_columns.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <optional>

namespace orvane {

namespace {

// Output columns per tile column, as the reduction halves TILE overlay columns.
constexpr int CHUNK = Overlay::TILE / 2;
// A deferred picture up to this size (overlay pixels) is made once for all the bands that
// read it rather than strip by strip: each strip pays for the whole drawing again.
constexpr qint64 SHARED_PICTURE_PIXELS = qint64(1) << 21;

// The smallest pixel rectangle around r, cut to clip: 2.3 to 5.1 gives pixels 2 to 5, a width of
// 4. Clamping is done in doubles, so a shape far outside is cut back before the conversion to int
// could overflow.
QRect pixel_bounds(const QRectF &r, const QRect &clip)
{
    if (r.isNull() && r.width() == 0 && r.height() == 0)
        return {};
    const double l = std::floor(r.left());
    const double t = std::floor(r.top());
    const double rr = std::ceil(r.right());
    const double b = std::ceil(r.bottom());
    const double cl = std::max(l, double(clip.left()));
    const double ct = std::max(t, double(clip.top()));
    const double cr = std::min(rr, double(clip.right() + 1));
    const double cb = std::min(b, double(clip.bottom() + 1));
    if (cr <= cl || cb <= ct)
        return {};
    return QRect(int(cl), int(ct), int(cr - cl), int(cb - ct));
}

} // namespace

// Winding fill keeps a polygon solid where its outline overlaps itself in the same direction. A
// ring needs odd-even fill instead: its inner box lies inside the outer one, is counted twice and
// so stays open.
QPainterPath Shape::path() const
{
    QPainterPath p;
    p.setFillRule(Qt::OddEvenFill);
    switch (kind) {
        case Kind::Polygon:
            p.setFillRule(Qt::WindingFill);
            p.addPolygon(polygon);
            p.closeSubpath();
            break;
        case Kind::Polygons:
            p.setFillRule(Qt::WindingFill);
            for (const QPolygonF &piece : polygons) {
                p.addPolygon(piece);
                p.closeSubpath();
            }
            break;
        case Kind::Rectangle:
            p.addRect(outer);
            if (!inner.isEmpty())
                p.addRect(inner);
            break;
        case Kind::Ellipse:
            p.addEllipse(outer);
            if (!inner.isEmpty())
                p.addEllipse(inner);
            break;
    }
    return p;
}

QRectF Shape::bounds() const
{
    if (kind == Kind::Polygons) {
        QRectF r;
        for (const QPolygonF &piece : polygons)
            r = r.united(piece.boundingRect());
        return r;
    }
    return kind == Kind::Polygon ? polygon.boundingRect() : outer;
}

// Takes the path in coordinates of the whole picture; `origin` is the position of target's first
// pixel there, so a path drawn into neighbouring tiles joins up. An overlay's smooth edges come
// from the later reduction.
void paint_shape(QImage &target,
                 QPoint origin,
                 const QPainterPath &path,
                 const QColor &color,
                 QPainter::CompositionMode mode)
{
    QPainter p(&target);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(mode);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.translate(-origin.x(), -origin.y());
    p.drawPath(path);
}

// ---- Overlay ----

Overlay::Overlay(int width, int height, OverlayCompositing compositing)
  : width_(std::max(0, width))
  , height_(std::max(0, height))
  , compositing_(compositing)
{}

// `over` matters only to a normal overlay, since render_op screens every fill of a multiplying
// one. Darkenings of 0.2 and 0.5 screen to 1 - 0.8 × 0.5 = 0.6, leaving 0.4 of the picture, as
// multiplying by 0.8 and then 0.5 would.
void Overlay::fill(const Shape &shape, const QColor &color, bool over)
{
    Op op;
    op.kind = Op::Kind::Fill;
    op.shape = shape;
    op.over = over;
    // A multiplying overlay stores the darkening 255 - ink; screening darkenings multiplies
    // the inks: 1 - (1 - d) (1 - s).
    op.color = compositing_ == OverlayCompositing::Multiply
                 ? QColor(255 - color.red(), 255 - color.green(), 255 - color.blue())
                 : color;
    // One pixel of slack: a centre on the box edge may still count as inside.
    op.bounds = pixel_bounds(shape.bounds().adjusted(-1, -1, 1, 1), QRect(0, 0, width_, height_));
    if (!op.bounds.isEmpty())
        ops_.push_back(std::move(op));
}

void Overlay::blend(const Coverage &coverage, const QColor &ink)
{
    if (coverage.mask.isNull())
        return;
    Op op;
    op.kind = Op::Kind::Blend;
    op.image = coverage.mask;
    op.origin = coverage.origin;
    op.color = ink;
    op.bounds =
      QRect(coverage.origin, coverage.mask.size()).intersected(QRect(0, 0, width_, height_));
    if (!op.bounds.isEmpty())
        ops_.push_back(std::move(op));
}

void Overlay::paste(const QImage &picture, QPoint at)
{
    if (picture.isNull())
        return;
    Op op;
    op.kind = Op::Kind::Paste;
    op.image = picture.convertToFormat(QImage::Format_RGBA8888);
    require_allocated(op.image, picture.width(), picture.height());
    op.origin = at;
    op.bounds = QRect(at, picture.size()).intersected(QRect(0, 0, width_, height_));
    if (!op.bounds.isEmpty())
        ops_.push_back(std::move(op));
}

// make_part receives a rectangle relative to the picture's own top left corner. It runs later,
// while compositing, possibly for several strips on several threads at once, so whatever it
// captures must live until then and bear concurrent calls.
void Overlay::paste_deferred(const QRect &area, std::function<QImage(const QRect &)> make_part)
{
    Op op;
    op.kind = Op::Kind::Paste;
    op.make_part = std::make_shared<std::function<QImage(const QRect &)>>(std::move(make_part));
    op.origin = area.topLeft();
    op.size = area.size();
    op.bounds = area.intersected(QRect(0, 0, width_, height_));
    if (!op.bounds.isEmpty())
        ops_.push_back(std::move(op));
}

// Returns the picture for overlay rows [y0, y1) with the overlay position of its first pixel; one
// already in memory comes back whole. For a deferred picture starting at row 100, rows 90 to 150
// become its own rows 0 to 50.
Overlay::Strip Overlay::picture_rows(const Op &op, int y0, int y1) const
{
    if (!op.make_part)
        return { op.image, op.origin };
    const int first = std::clamp(y0 - op.origin.y(), 0, op.size.height());
    const int last = std::clamp(y1 - op.origin.y(), 0, op.size.height());
    if (last <= first)
        return { QImage(), op.origin };
    // Only the columns that lie on the overlay (op.bounds is clipped to it).
    const int left = op.bounds.left() - op.origin.x();
    const QRect part(left, first, op.bounds.width(), last - first);
    QImage strip = (*op.make_part)(part);
    if (!strip.isNull() && strip.format() != QImage::Format_RGBA8888) {
        strip = strip.convertToFormat(QImage::Format_RGBA8888);
        require_allocated(strip, strip.width(), strip.height());
    }
    return { strip, op.origin + part.topLeft() };
}

// The overlay rows a band reads, from the first tap of its first output row to the last tap of its
// last. Neighbouring bands overlap here although their output does not. `band` must hold at least
// one output row.
QRect Overlay::band_rect(int band, const detail::HalfTaps &ty) const
{
    const int oh = height_ / 2;
    const int oy0 = band * BAND_ROWS;
    const int oy1 = std::min(oh, oy0 + BAND_ROWS);
    const int ry0 = ty.first[oy0];
    const int ry1 = ty.first[oy1 - 1] + ty.count[oy1 - 1];
    return QRect(0, ry0, width_, ry1 - ry0);
}

// Judges by bounding boxes only, so a marked band may still turn out empty; process_band then
// finds no tiles and changes nothing.
std::vector<char> Overlay::prepare_bands(const detail::HalfTaps &ty) const
{
    const int bands = (height_ / 2 + BAND_ROWS - 1) / BAND_ROWS;
    std::vector<char> inked(std::max(0, bands), 0);
    for (int b = 0; b < bands; ++b) {
        const QRect rect = band_rect(b, ty);
        for (const Op &op : ops_)
            if (op.bounds.intersects(rect)) {
                inked[b] = 1;
                break;
            }
    }
    return inked;
}

// One entry per operation, in the same order, null where the picture is not shared: not deferred,
// too large, or read by fewer than two bands.
Overlay::SharedPictures Overlay::share_pictures(const detail::HalfTaps &ty) const
{
    SharedPictures shared(ops_.size());
    const int bands = (height_ / 2 + BAND_ROWS - 1) / BAND_ROWS;
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const Op &op = ops_[i];
        if (!op.make_part || qint64(op.bounds.width()) * op.bounds.height() > SHARED_PICTURE_PIXELS)
            continue;
        // Must count by the same test with which process_band picks its operations, as each of
        // those bands lowers the count by one and the last one frees the picture.
        int users = 0;
        for (int b = 0; b < bands; ++b)
            users += op.bounds.intersects(band_rect(b, ty));
        if (users < 2)
            continue;
        shared[i] = std::make_unique<SharedPicture>();
        shared[i]->users = users;
    }
    return shared;
}

// The lock is held while the picture is drawn, so other bands wait for it rather than draw it
// again. If drawing throws, `made` stays false and the next band tries anew.
Overlay::Strip Overlay::band_picture(const Op &op, SharedPicture *shared, int ry0, int ry1) const
{
    if (!shared)
        return picture_rows(op, ry0, ry1);
    std::lock_guard<std::mutex> lock(shared->mutex);
    if (!shared->made) {
        // Every row that lies on the overlay: strips of them join to the same pixels.
        const Strip all = picture_rows(op, op.bounds.top(), op.bounds.bottom() + 1);
        shared->image = all.image;
        shared->at = all.at;
        shared->made = true;
    }
    return { shared->image, shared->at };
}

// `path` is read for fills alone and `picture` for pastes alone. Source replaces the pixels, alpha
// included, while SourceOver lays a translucent colour on top of them.
void Overlay::render_op(const Op &op,
                        const QPainterPath *path,
                        const Strip &picture,
                        QImage &tile,
                        QPoint tile_origin) const
{
    switch (op.kind) {
        case Op::Kind::Fill:
            paint_shape(tile,
                        tile_origin,
                        *path,
                        op.color,
                        compositing_ == OverlayCompositing::Multiply
                          ? QPainter::CompositionMode_Screen
                          : (op.over ? QPainter::CompositionMode_SourceOver
                                     : QPainter::CompositionMode_Source));
            break;
        case Op::Kind::Blend:
            blend_coverage(tile, tile_origin, Coverage{ op.image, op.origin }, op.color);
            break;
        case Op::Kind::Paste:
            if (!picture.image.isNull())
                paste_with_alpha(tile, tile_origin, picture.image, picture.at);
            break;
    }
}

QImage Overlay::to_image() const
{
    QImage full(width_, height_, QImage::Format_RGBA8888);
    require_allocated(full, width_, height_);
    full.fill(0);
    for (const Op &op : ops_) {
        const QPainterPath path = op.kind == Op::Kind::Fill ? op.shape.path() : QPainterPath();
        render_op(op, &path, picture_rows(op, 0, height_), full, QPoint(0, 0));
    }
    return full;
}

// Carries one band from its operations to finished output rows. rgb_bits points to output row
// row_base: 0 for a whole image, the band's first row when the caller holds only that band. A
// scratch must serve one thread at a time.
void Overlay::process_band(int band,
                           BandScratch &scratch,
                           uchar *rgb_bits,
                           qsizetype rgb_stride,
                           int row_base,
                           const detail::HalfTaps &tx,
                           const detail::HalfTaps &ty,
                           SharedPictures *shared) const
{
    const int ow = width_ / 2;
    const int oh = height_ / 2;
    const int oy0 = band * BAND_ROWS;
    const int oy1 = std::min(oh, oy0 + BAND_ROWS);
    const QRect band_rect = this->band_rect(band, ty);
    const int ry0 = band_rect.top();
    const int ry1 = band_rect.top() + band_rect.height();

    // The operations that reach the band, each path built once per band (no two threads
    // share one), and of a deferred picture only the strip of rows the band reads.
    struct Reaching
    {
        const Op *op;
        QPainterPath path;
        Strip picture;
        int c0, c1;
        std::vector<char> columns; // the tile columns it may cover; empty: ask the path
    };
    std::vector<Reaching> reaching;
    std::vector<SharedPicture *> read; // shared pictures this band has read
    for (std::size_t i = 0; i < ops_.size(); ++i) {
        const Op &op = ops_[i];
        if (!op.bounds.intersects(band_rect))
            continue;
        reaching.push_back({ &op,
                             op.kind == Op::Kind::Fill ? op.shape.path() : QPainterPath(),
                             {},
                             op.bounds.left() / TILE,
                             op.bounds.right() / TILE,
                             {} });
        if (op.kind == Op::Kind::Fill)
            reaching.back().columns =
              shape_columns(op.shape, ry0, ry1, TILE, (width_ + TILE - 1) / TILE, width_);
        if (op.kind == Op::Kind::Paste) {
            SharedPicture *picture = shared ? (*shared)[i].get() : nullptr;
            reaching.back().picture = band_picture(op, picture, ry0, ry1);
            if (picture)
                read.push_back(picture);
        }
    }
    // Drops a shared picture once its last band is done with it, however this band ends.
    struct Release
    {
        std::vector<SharedPicture *> &read;
        ~Release()
        {
            // fetch_sub returns the count before the subtraction, so 1 marks the last band.
            // `reaching` is declared earlier and thus destroyed later; its own reference keeps the
            // pixels alive until then.
            for (SharedPicture *picture : read)
                if (picture->users.fetch_sub(1) == 1) {
                    std::lock_guard<std::mutex> lock(picture->mutex);
                    picture->image = QImage();
                }
        }
    } release{ read };

    // Tiles are painted column by column just ahead of the chunk that needs them; a chunk
    // reads its own tile and both neighbours, so three tiles are alive at a time.
    const int columns = (width_ + TILE - 1) / TILE;
    // Allocates the image only when an operation passes the tests for this column, so a null tile
    // stands for full transparency and is skipped further on. The last column may be narrower than
    // TILE.
    auto make_tile = [&](int c) {
        QImage tile;
        const QRect tile_rect(c * TILE, ry0, std::min(TILE, width_ - c * TILE), ry1 - ry0);
        for (const Reaching &r : reaching) {
            if (c < r.c0 || c > r.c1 || !r.op->bounds.intersects(tile_rect))
                continue;
            if (r.op->kind == Op::Kind::Fill &&
                (r.columns.empty() ? !r.path.intersects(QRectF(tile_rect))
                                   : !r.columns[std::size_t(c)]))
                continue;
            if (tile.isNull()) {
                tile = QImage(tile_rect.size(), QImage::Format_RGBA8888);
                require_allocated(tile, tile_rect.width(), tile_rect.height());
                tile.fill(0);
            }
            render_op(*r.op, &r.path, r.picture, tile, tile_rect.topLeft());
        }
        return tile;
    };
    QImage near[3]; // columns c - 1, c, c + 1
    // Column 0 starts in the last slot because the loop shifts before it looks. That shift
    // precedes every `continue`, so the slots match c even after skipped columns.
    if (columns > 0)
        near[2] = make_tile(0);

    // The window is cleared when made; after each chunk only the written row spans are
    // cleared again, so the work follows the ink rather than the window's area.
    detail::PremulWindow &window = scratch.window;
    // A chunk's taps span its TILE source columns plus the filter's reach on both sides, so this
    // width is enough for each chunk.
    const int max_width = TILE + 2 * detail::HalfTaps::MAX_TAPS;
    window.y0 = ry0;
    window.height = ry1 - ry0;
    // New floats start at zero and used ones are cleared after each chunk. The whole buffer has to
    // be zero, because the row stride is window.width, which can change between chunks: a leftover
    // value would turn up in another row and column.
    if (window.pixels.size() < std::size_t(max_width) * window.height * 4)
        window.pixels.resize(std::size_t(max_width) * window.height * 4, 0.0f);
    window.span_lo.assign(window.height, 0);
    window.span_hi.assign(window.height, -1);
    std::vector<uchar> &out = scratch.out;
    for (int c = 0; c < columns; ++c) {
        near[0] = std::move(near[1]);
        near[1] = std::move(near[2]);
        near[2] = c + 1 < columns ? make_tile(c + 1) : QImage();
        const bool near_ink = !near[0].isNull() || !near[1].isNull() || !near[2].isNull();
        if (!near_ink)
            continue;
        const int ox0 = c * CHUNK;
        const int ox1 = std::min(ow, ox0 + CHUNK);
        // An odd overlay width can leave the last column without output: TILE + 1 columns, TILE
        // being even, need two tiles but halve to CHUNK output columns, which all belong to the
        // first.
        if (ox1 <= ox0)
            continue;
        // Runs from the first tap of the chunk's first column to the last tap of its last one, as
        // reduce_window needs every tap inside the window.
        window.x0 = tx.first[ox0];
        window.width = tx.first[ox1 - 1] + tx.count[ox1 - 1] - window.x0;
        std::fill(window.span_lo.begin(), window.span_lo.end(), window.width);
        std::fill(window.span_hi.begin(), window.span_hi.end(), -1);
        bool any = false;
        for (int n = std::max(0, c - 1); n <= std::min(columns - 1, c + 1); ++n) {
            const QImage &tile = near[n - c + 1];
            if (tile.isNull())
                continue;
            const int tx0 = n * TILE;
            const int l = std::max(window.x0, tx0);
            const int r = std::min(window.x0 + window.width, tx0 + tile.width());
            if (r <= l)
                continue;
            for (int y = 0; y < window.height; ++y) {
                const uchar *src = tile.constScanLine(y) + std::size_t(l - tx0) * 4;
                float *dst = &window.pixels[(std::size_t(y) * window.width + (l - window.x0)) * 4];
                detail::premultiply_row_sparse(
                  src, dst, r - l, l - window.x0, window.span_lo[y], window.span_hi[y]);
                any |= window.span_hi[y] >= 0;
            }
        }
        if (any) {
            const int cw = ox1 - ox0;
            out.resize(std::size_t(cw) * (oy1 - oy0) * 4); // every row is written
            detail::reduce_window(
              window, tx, ty, ox0, ox1, oy0, oy1, out.data(), qsizetype(cw) * 4, &scratch.reduce);
            const auto composite = compositing_ == OverlayCompositing::Multiply
                                     ? detail::multiply_row
                                     : detail::composite_row;
            for (int y = oy0; y < oy1; ++y)
                composite(rgb_bits + (y - row_base) * rgb_stride + std::size_t(ox0) * 3,
                          out.data() + std::size_t(y - oy0) * cw * 4,
                          cw);
        }
        // Has to run before window.width changes for the next chunk, since the spans only make
        // sense with the stride they were written with. span_hi is inclusive, hence the + 1.
        for (int y = 0; y < window.height; ++y)
            if (window.span_hi[y] >= window.span_lo[y])
                std::fill(window.pixels.begin() +
                            (std::size_t(y) * window.width + window.span_lo[y]) * 4,
                          window.pixels.begin() +
                            (std::size_t(y) * window.width + window.span_hi[y] + 1) * 4,
                          0.0f);
    }
}

// Works in place. The size check uses integer halves, so an overlay 101 wide goes with a picture
// 50 wide.
void Overlay::composite_onto(QImage &rgb, int threads) const
{
    if (rgb.format() != QImage::Format_RGB888 || rgb.width() != width_ / 2 ||
        rgb.height() != height_ / 2)
        throw std::invalid_argument("composite_onto expects an RGB888 image of half the size");
    if (ops_.empty() || rgb.width() == 0 || rgb.height() == 0)
        return;
    uchar *bits = rgb.bits(); // detaches once, before any worker writes
    if (!bits)
        require_allocated(QImage(), rgb.width(), rgb.height());
    run_bands(bits, rgb.bytesPerLine(), nullptr, threads);
}

// Leaves the source as it is. A normal overlay lets run_bands copy each band just before
// compositing it; a multiplying one copies the whole picture first and then works in place.
QImage Overlay::composited_copy(const QImage &source, int threads) const
{
    if (source.format() != QImage::Format_RGB888 || source.width() != width_ / 2 ||
        source.height() != height_ / 2)
        throw std::invalid_argument("composited_copy expects an RGB888 image of half the size");
    if (ops_.empty() || source.isNull())
        return copy_rgb888(source);
    if (compositing_ == OverlayCompositing::Multiply) {
        QImage result = copy_rgb888(source);
        composite_onto(result, threads);
        return result;
    }
    QImage result = large_image(source.size(), QImage::Format_RGB888);
    require_allocated(result, source.width(), source.height());
    run_bands(result.bits(), result.bytesPerLine(), &source, threads);
    return result;
}

// Bands write disjoint output rows, so `bits` needs no lock. With a `source`, which must have the
// output's size, every band is queued, so each output row gets written even where nothing was
// drawn.
void Overlay::run_bands(uchar *bits, qsizetype stride, const QImage *source, int threads) const
{
    const int ow = width_ / 2;
    const int oh = height_ / 2;
    const detail::HalfTaps tx = detail::half_lanczos_taps(ow);
    const detail::HalfTaps ty = detail::half_lanczos_taps(oh);

    // Bands that any operation reaches; with a source every band is work, as its rows are
    // copied first (and then composited while they are still in the cache).
    const std::vector<char> inked = prepare_bands(ty);
    const int bands = int(inked.size());
    std::vector<int> work;
    for (int b = 0; b < bands; ++b)
        if (inked[b] || source)
            work.push_back(b);
    if (threads <= 0)
        threads = worker_threads();
    int useful = 0;
    for (int b : work)
        useful += inked[b];
    if (source) // copying pays for a thread from about 4 MB on
        useful = std::max(useful, int(qint64(source->sizeInBytes()) >> 22));
    // Caps the threads by the work. With 8 allowed, 3 inked bands, ten bands in all and a 20 MiB
    // source, useful is 5 and five threads run; without the source it would be three.
    threads = std::max(1, std::min({ threads, useful, int(work.size()) }));

    const std::size_t row_bytes = std::size_t(ow) * 3;
    // One set of buffers per worker, picked by the worker's number, so they are reused from band
    // to band without locking.
    std::vector<BandScratch> scratch(static_cast<std::size_t>(threads));
    SharedPictures shared = share_pictures(ty);
    parallel_for(int(work.size()), threads, [&](int i, int worker) {
        const int b = work[std::size_t(i)];
        if (source) {
            const int oy1 = std::min(oh, (b + 1) * BAND_ROWS);
            for (int y = b * BAND_ROWS; y < oy1; ++y)
                std::memcpy(bits + y * stride, source->constScanLine(y), row_bytes);
        }
        if (inked[b])
            process_band(b, scratch[std::size_t(worker)], bits, stride, 0, tx, ty, &shared);
    });
}

// The inked flags and the reader counts of shared pictures are taken from the operations present
// now, so finish drawing before creating this.
Overlay::Bands::Bands(const Overlay &overlay)
  : overlay_(overlay)
  , tx_(detail::half_lanczos_taps(overlay.width() / 2))
  , ty_(detail::half_lanczos_taps(overlay.height() / 2))
  , inked_(overlay.prepare_bands(ty_))
  , shared_(overlay.share_pictures(ty_))
{}

// `rows` starts at the band's own first output row and must already hold the picture to be drawn
// on. Composite each band only once per object: every call counts as a reader of the shared
// pictures, which are dropped after the last expected one.
void Overlay::Bands::composite(int band, BandScratch &scratch, uchar *rows, qsizetype stride) const
{
    if (inked(band))
        overlay_.process_band(band, scratch, rows, stride, band * BAND_ROWS, tx_, ty_, &shared_);
}

// ---- Drawing contexts ----

void DrawContext::line(QPointF a, QPointF b, const QColor &color, double width)
{
    // Builds a quad with flat ends, at least 1 wide. From (0, 0) to (10, 0) with width 4, n is (0,
    // 2) and the quad covers y from -2 to 2. A zero length has no direction and draws nothing.
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double len = std::hypot(dx, dy);
    if (len <= 0.0)
        return;
    const double half = std::max(width, 1.0) / 2.0;
    const QPointF n(-dy / len * half, dx / len * half);
    Shape s;
    s.kind = Shape::Kind::Polygon;
    s.polygon = QPolygonF({ a + n, b + n, b - n, a - n });
    fill(s, color);
}

void DrawContext::polygon(const QPolygonF &points, const QColor &color)
{
    if (points.size() < 3)
        return;
    Shape s;
    s.kind = Shape::Kind::Polygon;
    s.polygon = points;
    fill(s, color);
}

void DrawContext::polygons(const QList<QPolygonF> &pieces, const QColor &color)
{
    if (pieces.isEmpty())
        return;
    Shape s;
    s.kind = Shape::Kind::Polygons;
    s.polygons = pieces;
    fill(s, color);
}

namespace {

// A rectangle or ellipse filling the box, or a ring laid inside it when `width` > 0.
// Empty boxes give nothing.
std::optional<Shape> box_shape(Shape::Kind kind, const QRectF &box, double width)
{
    // A box dragged from right to left has a negative width; normalising swaps its edges, where
    // isEmpty would otherwise drop it.
    const QRectF outer = box.normalized();
    if (outer.isEmpty())
        return std::nullopt;
    Shape s;
    s.kind = kind;
    s.outer = outer;
    // A box too small for its ring becomes solid: 10 × 4 with a width of 3 would leave a hole of 4
    // × -2, so `inner` stays empty and Shape::path adds none.
    if (width > 0) {
        const double w = std::max(width, 1.0);
        const QRectF inner = outer.adjusted(w, w, -w, -w);
        s.inner = (inner.width() > 0 && inner.height() > 0) ? inner : QRectF();
    }
    return s;
}

} // namespace

// Raising the width to at least 1 keeps a zero width from being read by box_shape as a request for
// a filled box.
void DrawContext::rectangle(const QRectF &box, const QColor &color, double width)
{
    if (auto s = box_shape(Shape::Kind::Rectangle, box, std::max(width, 1.0)))
        fill(*s, color);
}

void DrawContext::filled_rectangle(const QRectF &box, const QColor &color)
{
    if (auto s = box_shape(Shape::Kind::Rectangle, box, 0))
        fill(*s, color);
}

void DrawContext::ellipse(const QRectF &box, const QColor &color, double width)
{
    if (auto s = box_shape(Shape::Kind::Ellipse, box, std::max(width, 1.0)))
        fill(*s, color);
}

void DrawContext::filled_ellipse(const QRectF &box, const QColor &color)
{
    if (auto s = box_shape(Shape::Kind::Ellipse, box, 0))
        fill(*s, color);
}

void DrawContext::laid_rectangle(const QRectF &box, const QColor &color)
{
    if (auto s = box_shape(Shape::Kind::Rectangle, box, 0))
        fill_over(*s, color);
}

void DrawContext::laid_ellipse(const QRectF &box, const QColor &color)
{
    if (auto s = box_shape(Shape::Kind::Ellipse, box, 0))
        fill_over(*s, color);
}

void DrawContext::text(QPointF anchor,
                       const QString &text,
                       const QFont &font,
                       const QColor &color,
                       const QTransform &turn)
{
    blend(text_coverage(font, text, anchor, turn, reach()), color);
}

// Widens reach() on every side by the full stroke width plus 2, so by 8 for a width of 6. A null
// reach stays empty instead of growing into a small box.
QRectF DrawContext::stroke_reach(double width) const
{
    const QRect r = reach();
    if (r.isNull())
        return {};
    const double m = std::abs(width) + 2.0;
    return QRectF(r).adjusted(-m, -m, m, m);
}

TextBox DrawContext::text_bbox(QPoint anchor, const QString &text, const QFont &font) const
{
    return orvane::text_bbox(font, text, anchor);
}

void OverlayDraw::fill(const Shape &shape, const QColor &color)
{
    overlay_.fill(shape, color);
}

void OverlayDraw::fill_over(const Shape &shape, const QColor &color)
{
    overlay_.fill(shape, color, true);
}

void OverlayDraw::blend(const Coverage &coverage, const QColor &ink)
{
    overlay_.blend(coverage, ink);
}

// `origin` is the picture position of the image's first pixel, so a band of a larger picture takes
// the same coordinates as the whole.
ImageDraw::ImageDraw(QImage &image, QPoint origin)
  : image_(image)
  , origin_(origin)
{
    if (image_.format() != QImage::Format_RGB888)
        throw std::invalid_argument("ImageDraw expects an RGB888 image");
}

void ImageDraw::fill(const Shape &shape, const QColor &color)
{
    paint_shape(image_, origin_, shape.path(), color);
}

void ImageDraw::fill_over(const Shape &shape, const QColor &color)
{
    paint_shape(image_, origin_, shape.path(), color, QPainter::CompositionMode_SourceOver);
}

void ImageDraw::blend(const Coverage &coverage, const QColor &ink)
{
    blend_coverage(image_, origin_, coverage, ink);
}

// Unlike line, this draws with antialiasing and keeps widths below 1 as they are. The negated
// comparisons also turn away NaN.
void ImageDraw::smooth_line(QPointF a, QPointF b, const QColor &color, double width)
{
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    if (!(len > 0) || !(width > 0))
        return;
    const QPointF n = QPointF(-d.y(), d.x()) * (width / 2.0 / len);
    const QPolygonF quad({ a + n, b + n, b - n, a - n });
    // Only the part over this image (a band of a larger picture) is rasterised.
    const QRect reach = quad.boundingRect()
                          .toAlignedRect()
                          .adjusted(-1, -1, 1, 1)
                          .intersected(QRect(origin_, image_.size()));
    if (reach.isEmpty())
        return;
    QImage mask(reach.size(), QImage::Format_Alpha8);
    require_allocated(mask, reach.width(), reach.height());
    mask.fill(0);
    {
        // The inner block ends the painter before the mask goes to blend, so its pixels are not
        // shared while still being painted on.
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.translate(-reach.left(), -reach.top());
        p.drawPolygon(quad);
    }
    blend({ mask, reach.topLeft() }, color);
}

} // namespace orvane
