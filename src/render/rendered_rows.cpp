/*
 * Renders a picture with its markups in horizontal bands, either handed to a sink in order from
 * the top or written straight into one new image. Both routes build a Plan first, which records
 * the overlays, works out which bands any object reaches, and counts how often each shared mosaic
 * or text layout will be used. Bands without markup are taken from the source rows, while
 * make_band builds the others, on several threads when there is enough work. Those threads share
 * the Plan, so mosaics and layouts are made under a lock by the first band that needs them and
 * dropped by the last. The counts hold only if every inked band is made exactly once per Plan.
 */
#include "render/rendered_rows.h"

#include "codec/parallel.h"
#include "codec/pixel_memory.h"
#include "render/emphasis_raster.h"
#include "render/image_memory.h"
#include "render/map_entries.h"
#include "render/painter_threads.h"
#include "render/redaction_raster.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>

namespace orvane {

namespace {

constexpr int BAND_ROWS = Overlay::BAND_ROWS;

// An object of a pass drawn at the image's resolution, with the rows it may change.
struct ImageObject
{
    // Both pointers are borrowed: kind points into the renderer's static table and obj into the
    // caller's list, so that list must neither change nor go away while the plan lives.
    const RasterKind *kind;
    const QVariantMap *obj;
    QRect reach;
};

// A blur region: its mosaic is made from the pixels under the whole region (after the
// redactions and the earlier regions) when a band first needs it, and dropped once every
// band and every later region that reads it has done so.
struct BlurRegion
{
    QRect area;
    // Indices into blurs_, which leaves out empty regions, so they are not positions in the object
    // list.
    std::vector<int> earlier; // earlier regions that overlap this one
    std::mutex mutex;
    QImage mosaic;
    // Stays true after the mosaic has been dropped, so a request after the last counted use would
    // get a null image instead of a new mosaic.
    bool made = false;
    // Uses still to come: one for each band the region meets and one for each later region that
    // overlaps it. All are counted in Plan's constructor, before any worker starts.
    std::atomic<int> users{ 0 };
};

// A text-pass object: laid out when a band first needs it, dropped after its last band.
struct TextObjectState
{
    ImageObject object;
    std::mutex mutex;
    std::optional<PreparedText> prepared;
    std::atomic<int> users{ 0 };
};

// The band's end is exclusive but QRect::bottom() is the last row inside the rectangle. A reach
// over rows 10 to 19 therefore misses a band starting at row 20 and meets one starting at row 19.
bool rows_meet(const QRect &r, int y0, int rows)
{
    return !r.isEmpty() && r.top() < y0 + rows && r.bottom() >= y0;
}

// rows is a count from the top of the picture, not a row index. An empty callback means that the
// picture is already complete, so there is nothing to wait for.
void await_rows(const RowsArrival &arriving, int rows)
{
    if (arriving)
        arriving(rows);
}

} // namespace

// Everything one delivery needs: the recorded overlays, the image-pass objects, the blur
// regions, and which bands anything reaches.
class RenderedRows::Plan
{
public:
    Plan(const RenderEngine &engine,
         const QImage &source,
         const QList<QVariantMap> &objects,
         const RowsArrival &arriving);

    int bands() const { return int(inked_.size()); }
    bool inked(int band) const { return inked_[std::size_t(band)] != 0; }
    // The last band may be shorter: a height of 2 * BAND_ROWS + 5 gives 5 rows for band 2.
    int band_rows(int band) const { return std::min(BAND_ROWS, size_.height() - band * BAND_ROWS); }

    // Makes the band's finished rows at rows (stride bytes apart).
    void make_band(int band, Overlay::BandScratch &scratch, uchar *rows, qsizetype stride);

private:
    QImage mosaic(int region);
    void release(int region);

    // These four are references, so what the caller passes in must outlive the plan and every
    // worker that uses it.
    const RenderEngine &engine_;
    const QImage &source_;
    const QList<QVariantMap> &objects_;
    const RowsArrival &arriving_;
    QSize size_;
    std::vector<ImageObject> redactions_;
    // The spotlights' layer, then the lenses, drawn over the blur regions.
    std::vector<ImageObject> dims_, lenses_;
    // The softened picture of a blurring spotlight layer, made once for all bands.
    QImage softened_;
    std::vector<ImageObject> pictures_;
    std::vector<std::unique_ptr<TextObjectState>> texts_;
    std::vector<std::unique_ptr<BlurRegion>> blurs_;
    std::optional<Overlay> marker_, overlay_;
    // Built from the overlays above and declared after them, so they are destroyed first.
    std::optional<Overlay::Bands> marker_bands_, overlay_bands_;
    std::vector<char> inked_;
};

RenderedRows::Plan::Plan(const RenderEngine &engine,
                         const QImage &source,
                         const QList<QVariantMap> &objects,
                         const RowsArrival &arriving)
  : engine_(engine)
  , source_(source)
  , objects_(objects)
  , arriving_(arriving)
  , size_(source.size())
{
    const QHash<QString, RasterKind> &table = RenderEngine::raster_kinds();
    std::vector<const RasterKind *> kinds;
    kinds.reserve(objects.size());
    // Sized by the last enumerator; a render group added after Text would index past the end.
    bool present[int(RenderGroup::Text) + 1] = {};
    for (const QVariantMap &obj : objects) {
        const auto it = table.constFind(entries::text_entry(obj, "type"));
        const RasterKind *kind = it == table.constEnd() ? nullptr : &it.value();
        // An unknown type still takes a slot, as nullptr, so that kinds[i] keeps matching
        // objects[i] in the loops below.
        kinds.push_back(kind);
        if (kind)
            present[int(kind->group)] = true;
    }
    // Image-resolution objects with the pixels they may change; reading the reach reads the
    // entries too, so a bad map fails here, before any band is handed out.
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const RasterKind *kind = kinds[std::size_t(i)];
        if (!kind)
            continue;
        if (kind->group == RenderGroup::Redaction)
            redactions_.push_back({ kind, &objects[i], kind->reach(engine, objects[i], size_) });
        else if (kind->group == RenderGroup::Dim)
            dims_.push_back({ kind, &objects[i], kind->reach(engine, objects[i], size_) });
        else if (kind->group == RenderGroup::Lens)
            lenses_.push_back({ kind, &objects[i], kind->reach(engine, objects[i], size_) });
        else if (kind->group == RenderGroup::Picture)
            pictures_.push_back({ kind, &objects[i], kind->reach(engine, objects[i], size_) });
        else if (kind->group == RenderGroup::Text) {
            // Held by pointer because the mutex and the atomic inside cannot be moved when the
            // vector grows.
            texts_.push_back(std::make_unique<TextObjectState>());
            texts_.back()->object = { kind, &objects[i], kind->reach(engine, objects[i], size_) };
        } else if (kind->group == RenderGroup::Blur) {
            auto region = std::make_unique<BlurRegion>();
            region->area = kind->reach(engine, objects[i], size_);
            if (!region->area.isEmpty())
                blurs_.push_back(std::move(region));
        }
    }
    if (!dims_.empty()) {
        QList<QVariantMap> spotlights;
        for (const ImageObject &o : dims_)
            spotlights.push_back(*o.obj);
        if (layer_softens(spotlights)) {
            // The softening is given the whole picture, so with rows still arriving the
            // constructor blocks here until the last one is in.
            await_rows(arriving_, size_.height());
            softened_ = softened_picture(source, objects);
        }
    }
    // Pairs every region with the overlapping ones before it. If region 2 overlaps 0 and 1, its
    // list becomes {0, 1}, and both of those gain a use that mosaic(2) gives back.
    for (std::size_t k = 0; k < blurs_.size(); ++k)
        for (std::size_t j = 0; j < k; ++j)
            if (blurs_[j]->area.intersects(blurs_[k]->area)) {
                blurs_[k]->earlier.push_back(int(j));
                ++blurs_[j]->users;
            }

    // Both overlays are recorded up front (shapes and small masks; symbol pictures are
    // made only when a band needs them).
    auto record = [&](std::optional<Overlay> &overlay,
                      std::optional<Overlay::Bands> &bands,
                      RenderGroup group,
                      OverlayCompositing compositing) {
        // Without an object of this group both optionals stay empty, and make_band skips the pass.
        if (!present[int(group)])
            return;
        // The overlay is measured in supersampled pixels: with AA_SCALE 2, a picture of 100 x 50
        // gets an overlay of 200 x 100.
        overlay.emplace(size_.width() * RenderEngine::AA_SCALE,
                        size_.height() * RenderEngine::AA_SCALE,
                        compositing);
        OverlayDraw draw(*overlay);
        RenderPass pass{ nullptr, &*overlay, &draw, RenderEngine::AA_SCALE, {}, {} };
        for (qsizetype i = 0; i < objects.size(); ++i)
            if (kinds[std::size_t(i)] && kinds[std::size_t(i)]->group == group)
                kinds[std::size_t(i)]->draw(engine, pass, objects[i]);
        // Taken once every object of the group has been recorded, since inked() and composite()
        // work from these bands from here on.
        bands.emplace(*overlay);
    };
    record(marker_, marker_bands_, RenderGroup::Highlight, OverlayCompositing::Multiply);
    record(overlay_, overlay_bands_, RenderGroup::Supersampled, OverlayCompositing::Over);

    // Rounds up, so a single row left over gets a band of its own.
    const int count = (size_.height() + BAND_ROWS - 1) / BAND_ROWS;
    inked_.assign(std::size_t(std::max(0, count)), 0);
    // Besides marking the bands, this loop counts the uses of texts and blur regions. Its
    // rows_meet tests must stay the same as those in make_band: a use counted but not given back
    // keeps the data until the plan ends, and one given back but not counted drops it too early.
    for (int b = 0; b < count; ++b) {
        const int y0 = b * BAND_ROWS, rows = band_rows(b);
        bool any = (marker_bands_ && marker_bands_->inked(b)) ||
                   (overlay_bands_ && overlay_bands_->inked(b));
        for (const auto *list : { &redactions_, &dims_, &lenses_, &pictures_ })
            for (const ImageObject &o : *list)
                any |= rows_meet(o.reach, y0, rows);
        for (const auto &text : texts_)
            if (rows_meet(text->object.reach, y0, rows)) {
                any = true;
                ++text->users;
            }
        for (const auto &region : blurs_)
            if (rows_meet(region->area, y0, rows)) {
                any = true;
                ++region->users;
            }
        inked_[std::size_t(b)] = any;
    }
}

// Returns the mosaic of a whole region, building it on the first call while other bands that want
// it wait on the region's lock. The result shares its pixels with the stored image, so the
// caller's copy stays valid after the region is released.
QImage RenderedRows::Plan::mosaic(int k)
{
    BlurRegion &region = *blurs_[std::size_t(k)];
    // Regions lock only earlier ones while they hold their own, so no two wait on each other.
    std::lock_guard<std::mutex> lock(region.mutex);
    if (!region.made) {
        // bottom() is the last row inside the area, hence the + 1: an area over rows 15 to 44
        // needs 45 rows to have arrived.
        await_rows(arriving_, region.area.bottom() + 1);
        // Cut from the source and not from a band, because the region may span several bands.
        QImage cut = redacted_region(source_, region.area, objects_);
        // The list is ascending, so where several earlier regions overlap, the latest of them is
        // copied last and wins, as if they had been drawn in order.
        for (int j : region.earlier) {
            const QImage before = mosaic(j);
            // For an earlier area of 20 x 20 at (10, 10) and this one of 30 x 30 at (20, 15), the
            // shared part is 10 x 15 at (20, 15). It is read from (10, 5) in the earlier mosaic
            // and written to (0, 0) in the cut.
            const QRect shared = blurs_[std::size_t(j)]->area.intersected(region.area);
            const QPoint from = shared.topLeft() - blurs_[std::size_t(j)]->area.topLeft();
            const QPoint to = shared.topLeft() - region.area.topLeft();
            for (int y = 0; y < shared.height(); ++y)
                std::memcpy(cut.scanLine(to.y() + y) + std::size_t(to.x()) * 3,
                            before.constScanLine(from.y() + y) + std::size_t(from.x()) * 3,
                            std::size_t(shared.width()) * 3);
            // Gives back the use counted for this pair in the constructor. It runs once per pair,
            // as made keeps later calls out of this block.
            release(j);
        }
        region.mosaic = RenderEngine::blur_mosaic(cut);
        region.made = true;
    }
    return region.mosaic;
}

// Gives back one use. fetch_sub returns the value before the subtraction, so 1 marks the last
// user, which drops the stored image. mosaic() calls this with a later region's lock held, which
// keeps to the order of locking from later to earlier regions.
void RenderedRows::Plan::release(int k)
{
    BlurRegion &region = *blurs_[std::size_t(k)];
    if (region.users.fetch_sub(1) == 1) {
        std::lock_guard<std::mutex> lock(region.mutex);
        region.mosaic = QImage();
    }
}

// Copies the source rows into the caller's buffer and runs the passes over them in the order of
// RenderGroup. Different bands may be made at the same time, each with its own scratch and buffer,
// but no band twice, because every call uses up counted mosaics and layouts.
void RenderedRows::Plan::make_band(int band,
                                   Overlay::BandScratch &scratch,
                                   uchar *rows,
                                   qsizetype stride)
{
    const int y0 = band * BAND_ROWS;
    const int n = band_rows(band);
    // Spotlights, lenses and placed pictures may read the picture anywhere.
    bool reads_anywhere = false;
    for (const auto *list : { &dims_, &lenses_, &pictures_ })
        for (const ImageObject &o : *list)
            reads_anywhere |= rows_meet(o.reach, y0, n);
    // Otherwise the band's own rows are enough here; a blur region that goes further down waits
    // for its rows in mosaic().
    await_rows(arriving_, reads_anywhere ? size_.height() : y0 + n);
    const std::size_t row_bytes = std::size_t(size_.width()) * 3;
    for (int y = 0; y < n; ++y)
        std::memcpy(rows + y * stride, source_.constScanLine(y0 + y), row_bytes);

    // Wraps the caller's buffer without copying or owning it, so what the routines draw on part
    // lands directly in rows.
    QImage part(rows, size_.width(), n, stride, QImage::Format_RGB888);
    RenderPass pass;
    pass.image = &part;
    pass.origin = QPoint(0, y0);
    // With the origin and the full size, a routine can place an object by its picture coordinates
    // although it sees only this band.
    pass.image_size = size_;
    for (const ImageObject &o : redactions_)
        if (rows_meet(o.reach, y0, n))
            o.kind->draw(engine_, pass, *o.obj);
    for (std::size_t k = 0; k < blurs_.size(); ++k) {
        const QRect area = blurs_[k]->area;
        if (!rows_meet(area, y0, n))
            continue;
        // The mosaic replaces what the band holds under the area. Redactions there are not lost,
        // since the mosaic was itself made from the redacted pixels.
        const QImage m = mosaic(int(k));
        // Clips the area to this band; y - area.top() below then finds the matching row in the
        // mosaic, which covers the whole area.
        const int top = std::max(area.top(), y0);
        const int bottom = std::min(area.bottom(), y0 + n - 1);
        for (int y = top; y <= bottom; ++y)
            std::memcpy(rows + (y - y0) * stride + std::size_t(area.left()) * 3,
                        m.constScanLine(y - area.top()),
                        std::size_t(area.width()) * 3);
        release(int(k));
    }
    // The routines below may need pixels outside this band, so they get the complete unmarked
    // picture beside the band.
    pass.source = &source_;
    pass.objects = &objects_;
    pass.softened = softened_.isNull() ? nullptr : &softened_;
    for (const auto *list : { &dims_, &lenses_, &pictures_ })
        for (const ImageObject &o : *list)
            if (rows_meet(o.reach, y0, n))
                o.kind->draw(engine_, pass, *o.obj);
    if (marker_bands_)
        marker_bands_->composite(band, scratch, rows, stride);
    if (overlay_bands_)
        overlay_bands_->composite(band, scratch, rows, stride);
    for (const auto &text : texts_) {
        const ImageObject &o = text->object;
        if (!rows_meet(o.reach, y0, n))
            continue;
        // Kinds without a layout step are drawn from their entries again in each band. Their use
        // count is not lowered, which has no effect as nothing is stored for them.
        if (!o.kind->prepare) {
            o.kind->draw(engine_, pass, *o.obj);
            continue;
        }
        std::optional<PreparedText> prepared;
        {
            // The lock covers the layout and the copy but not the drawing, so several bands can
            // draw the same text at once.
            std::lock_guard<std::mutex> lock(text->mutex);
            if (!text->prepared)
                text->prepared = o.kind->prepare(engine_, *o.obj, size_);
            prepared = text->prepared; // shares the masks
        }
        prepared->draw(part, pass.origin);
        if (text->users.fetch_sub(1) == 1) {
            std::lock_guard<std::mutex> lock(text->mutex);
            text->prepared.reset();
        }
    }
}

// Keeps engine by reference, so it must outlive this object. An RGB888 image is taken over as it
// is, which matters while rows are still arriving: a conversion would copy rows that are not
// decoded yet.
RenderedRows::RenderedRows(const RenderEngine &engine,
                           QImage image,
                           QList<QVariantMap> objects,
                           int threads,
                           RowsArrival arriving)
  : engine_(engine)
  , image_(image.format() == QImage::Format_RGB888 || image.isNull()
             ? std::move(image)
             : image.convertToFormat(QImage::Format_RGB888))
  , objects_(std::move(objects))
  , threads_(threads)
  , arriving_(std::move(arriving))
{}

RenderedRows::~RenderedRows() = default;

QSize RenderedRows::size() const
{
    return image_.size();
}

int RenderedRows::dots_per_meter_x() const
{
    return image_.dotsPerMeterX();
}

int RenderedRows::dots_per_meter_y() const
{
    return image_.dotsPerMeterY();
}

QColorSpace RenderedRows::color_space() const
{
    return image_.colorSpace();
}

QMap<QString, QString> RenderedRows::text_keys() const
{
    return text_keys_of(image_);
}

// Passes on false when the sink stops the delivery. A std::bad_alloc that gets here, even one
// thrown by the sink, becomes a std::runtime_error with the message about memory; other exceptions
// pass through unchanged.
bool RenderedRows::deliver(const BandSink &sink) const
{
    try {
        return deliver_bands(sink);
    } catch (const std::bad_alloc &) {
        throw std::runtime_error(out_of_memory_for_markups(image_.size()).toStdString());
    }
}

QImage RenderedRows::whole_image() const
{
    if (image_.isNull())
        return image_;
    QImage result = large_image(image_.size(), QImage::Format_RGB888);
    require_allocated(result, image_.width(), image_.height());
    // Every row is copied or drawn on below, so one wait for the full height is made before the
    // plan is built.
    await_rows(arriving_, image_.height());
    std::optional<Plan> plan;
    if (!objects_.isEmpty()) {
        plan.emplace(engine_, image_, objects_, arriving_);
    }
    const int bands = (image_.height() + BAND_ROWS - 1) / BAND_ROWS;
    int inked = 0;
    for (int b = 0; plan && b < bands; ++b)
        inked += plan->inked(b);
    // Bands are made straight in the result; a plain copy pays for a thread from about 4 MB.
    int threads = threads_ > 0 ? threads_ : worker_threads();
    // Takes the larger of the inked bands and the size in units of 4 MB, limited by the allowed
    // threads and the bands. A result of 36,000,000 bytes with 3 inked bands asks for 8 threads; a
    // small one without ink gives 0, raised to 1.
    threads =
      std::max(1, std::min({ threads, std::max(inked, int(result.sizeInBytes() >> 22)), bands }));
    // Fetched once, before the workers start, because a non-const bits() call may detach the
    // image. The workers then write to separate rows through the plain pointer and need no lock.
    uchar *bits = result.bits();
    const qsizetype stride = result.bytesPerLine();
    const std::size_t row_bytes = std::size_t(image_.width()) * 3;
    std::vector<Overlay::BandScratch> scratch(static_cast<std::size_t>(threads));
    const PainterThreads painters(threads - 1);
    parallel_for(
      bands,
      threads,
      [&](int b, int worker) {
          uchar *rows = bits + b * BAND_ROWS * stride;
          if (plan && plan->inked(b)) {
              plan->make_band(b, scratch[std::size_t(worker)], rows, stride);
          } else {
              const int n = std::min(BAND_ROWS, image_.height() - b * BAND_ROWS);
              for (int y = 0; y < n; ++y)
                  std::memcpy(
                    rows + y * stride, image_.constScanLine(b * BAND_ROWS + y), row_bytes);
          }
      },
      painters.launch());
    return result;
}

bool RenderedRows::deliver_bands(const BandSink &sink) const
{
    if (image_.isNull())
        return true;
    // While rows are still arriving, even a picture without objects takes the longer way, because
    // source_band waits for the rows of each band. No band is inked then, so it runs on this
    // thread alone.
    if (objects_.isEmpty() && !arriving_)
        return ImageRows(image_, BAND_ROWS).deliver(sink);
    Plan plan(engine_, image_, objects_, arriving_);
    const int bands = plan.bands();
    // Positions in this list, not band numbers, index ready and the ring. With bands 1 and 3
    // inked, work is {1, 3} and ready[1] belongs to band 3.
    std::vector<int> work; // the inked bands, top to bottom
    for (int b = 0; b < bands; ++b)
        if (plan.inked(b))
            work.push_back(b);

    // Rounds the row length up to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16,
    // a width of 4 needs 12 and keeps 12.
    const qsizetype stride = (qsizetype(image_.width()) * 3 + 3) & ~qsizetype(3);
    const std::size_t band_bytes = std::size_t(stride) * BAND_ROWS;
    auto hand_out = [&](int b, const uchar *bits, qsizetype bits_stride) {
        return sink(RowBand{ b * BAND_ROWS, plan.band_rows(b), bits, bits_stride });
    };
    auto source_band = [&](int b) {
        await_rows(arriving_, b * BAND_ROWS + plan.band_rows(b));
        return hand_out(b, image_.constScanLine(b * BAND_ROWS), image_.bytesPerLine());
    };

    int threads = threads_ > 0 ? threads_ : worker_threads();
    threads = std::min(threads, int(work.size()));
    if (threads <= 1) {
        // One buffer serves every inked band in turn, so the sink must be done with the rows when
        // it returns.
        std::vector<uchar> buffer(work.empty() ? 0 : band_bytes);
        Overlay::BandScratch scratch;
        for (int b = 0; b < bands; ++b) {
            if (!plan.inked(b)) {
                if (!source_band(b))
                    return false;
                continue;
            }
            plan.make_band(b, scratch, buffer.data(), stride);
            if (!hand_out(b, buffer.data(), stride))
                return false;
        }
        return true;
    }

    // Workers make the inked bands ahead of the sink, at most `ahead` at a time (one per
    // worker and two waiting, as few band buffers as keep every worker busy); the sink takes
    // them on this thread, in order, and this thread makes bands too while it waits. Band j
    // is made in buffer j % ahead, which band j - ahead has left by then.
    const std::size_t ahead = std::size_t(threads) + 2;
    // Declared before the pool, like the other data the tasks refer to, so that it is destroyed
    // after the pool. A buffer is allocated by the first task that uses its slot.
    std::vector<std::unique_ptr<uchar[]>> ring(ahead);
    std::vector<char> ready(work.size(), 0); // under the pool's lock
    std::vector<Overlay::BandScratch> scratch(static_cast<std::size_t>(threads));
    const PainterThreads painters(threads - 1);
    TaskPool pool(threads - 1, painters.launch());
    // Stops the workers however this call ends, a throwing sink included.
    const TaskPool::Drain drained(pool);
    std::size_t started = 0;
    // limit is a total, not an increment, so calling again with the same value starts nothing new.
    auto start_before = [&](std::size_t limit) {
        for (; started < std::min(work.size(), limit); ++started) {
            const std::size_t j = started;
            // j is captured by value because started moves on before the task runs; everything
            // else is shared by reference.
            pool.submit([&, j](int worker) {
                std::unique_ptr<uchar[]> &bits = ring[j % ahead];
                if (!bits)
                    bits.reset(new uchar[band_bytes]);
                plan.make_band(work[j], scratch[std::size_t(worker)], bits.get(), stride);
                // Set after the band is finished and under the lock, so the waiting thread cannot
                // see the flag before the pixels are complete.
                std::lock_guard<std::mutex> lock(pool.mutex());
                ready[j] = 1;
            });
        }
    };

    start_before(ahead);
    // Counts the inked bands handed out so far, while b below runs over all bands; source bands in
    // between go out at their place in the order.
    std::size_t i = 0;
    for (int b = 0; b < bands; ++b) {
        if (!plan.inked(b)) {
            if (!source_band(b))
                return false;
            continue;
        }
        pool.wait_helping([&] { return ready[i] != 0; });
        if (!hand_out(b, ring[i % ahead].get(), stride))
            return false;
        ++i;
        // Must follow hand_out, which frees the buffer. With 4 threads ahead is 6: tasks 0 to 5
        // start first, and after band 0 of the list is delivered the limit of 7 starts task 6,
        // which reuses buffer 0.
        start_before(i + ahead);
    }
    return true;
}

} // namespace orvane
