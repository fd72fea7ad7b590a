// The supersampled overlay and the drawing contexts of the raster renderer.
//
// The overlay is recorded as a list of drawing operations and rasterised band by band when
// it is brought down to the image: each band is painted into small tiles, reduced 2:1 and
// composited, so memory and time follow what the markups cover, not the image's size. The
// result equals painting one full-size overlay, reducing it and compositing it.
#pragma once

#include "render/imaging_kernels.h"
#include "render/text_layout.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRectF>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// A hard-edged area: a polygon, several polygons filled together by the winding rule (a
// stroked path), or the ring between two rectangles or two ellipses (an empty inner box
// means the whole outer box). Pixels whose centres lie inside are covered.
struct Shape
{
    enum class Kind
    {
        Polygon,
        Polygons,
        Rectangle,
        Ellipse
    };
    Kind kind = Kind::Polygon;
    QPolygonF polygon;
    // Value types, so worker threads can each build a path of their own from them.
    QList<QPolygonF> polygons;
    QRectF outer;
    QRectF inner;

    QPainterPath path() const;
    QRectF bounds() const;
};

// How an overlay meets the image: laid over it (source-over), or multiplied into it like a
// felt marker, which darkens the picture by the ink's colour and never hides it.
enum class OverlayCompositing
{
    Over,
    Multiply
};

// An RGBA overlay with straight alpha, transparent black until drawn on.
//
// A multiplying overlay keeps, per pixel, how much each channel is darkened (255 minus the
// product of the inks drawn there): each fill multiplies what earlier fills left, so two
// overlapping strokes darken twice, as on paper, while one stroke never darkens itself
// twice. After the 2:1 reduction a partly covered edge pixel darkens in proportion.
class Overlay
{
public:
    // Tile edge in overlay pixels; output chunks are half of it.
    static constexpr int TILE = 128;
    // Output rows per band; a band is painted, reduced and composited on its own.
    static constexpr int BAND_ROWS = 64;

    Overlay(int width, int height, OverlayCompositing compositing = OverlayCompositing::Over);

    OverlayCompositing compositing() const { return compositing_; }

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return ops_.empty(); }

    // Replaces every covered pixel with the colour (no blending); in a multiplying overlay
    // multiplies the covered pixels by it. With `over`, a translucent colour is laid over
    // what the covered pixels hold (source-over) instead of replacing it.
    void fill(const Shape &shape, const QColor &color, bool over = false);
    // Mixes ink in by coverage, every channel including alpha.
    void blend(const Coverage &coverage, const QColor &ink);
    // Pastes a straight-alpha RGBA8888 picture with its own alpha as mask.
    void paste(const QImage &picture, QPoint at);
    // The same for a picture that covers `area` and is made in parts: make_part(part) gives
    // the pixels of `part` (in the picture's own coordinates, RGBA8888), drawn only when a
    // band reads them and only where the picture meets the overlay, so no large picture is
    // held or drawn whole. A null part pastes nothing.
    void paste_deferred(const QRect &area, std::function<QImage(const QRect &)> make_part);

    // Buffers that one worker reuses from band to band. The window is all zero between uses.
    struct BandScratch
    {
        detail::PremulWindow window;
        std::vector<uchar> out;
        detail::ReduceScratch reduce;
    };

    // A deferred picture that several bands read: made once, when the first of them needs
    // it, and dropped after the last (each band compositing once).
    struct SharedPicture
    {
        std::mutex mutex;
        bool made = false;
        QImage image; // the rows and columns that lie on the overlay
        QPoint at;
        std::atomic<int> users{ 0 };
    };
    // Per operation (null where its pictures are made per band).
    using SharedPictures = std::vector<std::unique_ptr<SharedPicture>>;

    // Compositing one output band (BAND_ROWS rows) at a time, for callers that make the
    // image's rows themselves. The overlay must stay alive and unchanged meanwhile; bands may
    // be composited in any order and on several threads, each with its own scratch, each band
    // once (a band composited again makes its deferred pictures again).
    class Bands
    {
    public:
        explicit Bands(const Overlay &overlay);
        int count() const { return int(inked_.size()); }
        // Whether any drawing reaches the band's rows.
        bool inked(int band) const { return inked_[std::size_t(band)] != 0; }
        // Composites the band onto its rows: rows[0] is output row band * BAND_ROWS.
        void composite(int band, BandScratch &scratch, uchar *rows, qsizetype stride) const;

    private:
        const Overlay &overlay_;
        detail::HalfTaps tx_, ty_;
        std::vector<char> inked_;
        mutable SharedPictures shared_;
    };

    // Shrinks the overlay 2:1 (Lanczos-3, premultiplied) and composites it over rgb, which
    // must be RGB888 of half the overlay's size. Only regions near drawn pixels are touched.
    // threads <= 0 picks a count from the machine.
    void composite_onto(QImage &rgb, int threads = 0) const;

    // The same result on a new image: source with the overlay composited. The copy is made
    // band by band just ahead of compositing, in the same workers, instead of as a pass of
    // its own before it.
    QImage composited_copy(const QImage &source, int threads = 0) const;

    // The whole overlay as one RGBA8888 image.
    QImage to_image() const;

private:
    // A picture's rows and where they go.
    struct Strip
    {
        QImage image;
        QPoint at;
    };

    struct Op
    {
        enum class Kind
        {
            Fill,
            Blend,
            Paste
        };
        Kind kind = Kind::Fill;
        Shape shape;
        QColor color;
        bool over = false; // a fill laid over, not replacing
        QImage image;
        std::shared_ptr<std::function<QImage(const QRect &)>> make_part; // instead of image
        QSize size;                                                      // of a deferred picture
        QPoint origin;
        QRect bounds; // overlay pixels touched, clipped to the overlay
    };

    void render_op(const Op &op,
                   const QPainterPath *path,
                   const Strip &picture,
                   QImage &tile,
                   QPoint tile_origin) const;
    // The rows y0 ... y1 - 1 (overlay rows) of a paste's picture.
    Strip picture_rows(const Op &op, int y0, int y1) const;
    // Overlay rows a band's taps read.
    QRect band_rect(int band, const detail::HalfTaps &ty) const;
    // Which bands any operation reaches.
    std::vector<char> prepare_bands(const detail::HalfTaps &ty) const;
    // The deferred pictures read by more than one band (small enough to hold whole).
    SharedPictures share_pictures(const detail::HalfTaps &ty) const;
    // The op's picture from `shared` (made on first use), or its rows ry0 ... ry1 - 1.
    Strip band_picture(const Op &op, SharedPicture *shared, int ry0, int ry1) const;
    void run_bands(uchar *bits, qsizetype stride, const QImage *source, int threads) const;
    void process_band(int band,
                      BandScratch &scratch,
                      uchar *rgb_bits,
                      qsizetype rgb_stride,
                      int row_base,
                      const detail::HalfTaps &tx,
                      const detail::HalfTaps &ty,
                      SharedPictures *shared) const;

    int width_;
    int height_;
    OverlayCompositing compositing_;
    std::vector<Op> ops_;
};

// A 2-D drawing context: hard-edged lines with flat ends, polygons, rectangles and ellipses,
// and antialiased text mixed in by coverage. Subclasses decide where the pixels go.
class DrawContext
{
public:
    virtual ~DrawContext() = default;

    void line(QPointF a, QPointF b, const QColor &color, double width);
    void polygon(const QPolygonF &points, const QColor &color);
    // Several polygons filled together by the winding rule (a stroked outline).
    void polygons(const QList<QPolygonF> &pieces, const QColor &color);
    // Outline of the given width laid inside the box.
    void rectangle(const QRectF &box, const QColor &color, double width);
    void filled_rectangle(const QRectF &box, const QColor &color);
    // Ring of the given width laid inside the ellipse inscribed in the box.
    void ellipse(const QRectF &box, const QColor &color, double width);
    void filled_ellipse(const QRectF &box, const QColor &color);
    // The box's rectangle or inscribed ellipse laid over what is drawn: a translucent colour
    // mixes with it by its alpha, as a painter's source-over does.
    void laid_rectangle(const QRectF &box, const QColor &color);
    void laid_ellipse(const QRectF &box, const QColor &color);
    // Text mixed in by coverage; `turn` maps the text's frame (where anchor lies) onto this
    // context, for turned labels. A translucent colour mixes in by its alpha.
    void text(QPointF anchor,
              const QString &text,
              const QFont &font,
              const QColor &color,
              const QTransform &turn = QTransform());
    TextBox text_bbox(QPoint anchor, const QString &text, const QFont &font) const;
    // The pixels drawing can reach (null: anywhere); text and stroke patterns are laid out
    // only there.
    virtual QRect reach() const { return {}; }
    // reach() grown by a stroke's width, as a box for clipping its centre line.
    QRectF stroke_reach(double width) const;

protected:
    virtual void fill(const Shape &shape, const QColor &color) = 0;
    virtual void fill_over(const Shape &shape, const QColor &color) = 0;
    virtual void blend(const Coverage &coverage, const QColor &ink) = 0;
};

// Draws into an overlay.
class OverlayDraw : public DrawContext
{
public:
    explicit OverlayDraw(Overlay &overlay)
      : overlay_(overlay)
    {}

protected:
    void fill(const Shape &shape, const QColor &color) override;
    void fill_over(const Shape &shape, const QColor &color) override;
    void blend(const Coverage &coverage, const QColor &ink) override;

public:
    QRect reach() const override { return QRect(0, 0, overlay_.width(), overlay_.height()); }

private:
    Overlay &overlay_;
};

// Draws straight into an RGB888 image, whose top-left pixel lies at `origin` of the
// coordinates drawn in (a band of a larger picture); what falls outside it is cut off.
class ImageDraw : public DrawContext
{
public:
    explicit ImageDraw(QImage &image, QPoint origin = QPoint());
    // Mixes ink in by a coverage made before (text_coverage), as text() does.
    void coverage(const Coverage &coverage, const QColor &ink) { blend(coverage, ink); }
    // A straight stroke with flat ends, antialiased: drawn at the image's own resolution
    // (the callout's leader), it has no supersampling to smooth it.
    void smooth_line(QPointF a, QPointF b, const QColor &color, double width);

protected:
    void fill(const Shape &shape, const QColor &color) override;
    void fill_over(const Shape &shape, const QColor &color) override;
    void blend(const Coverage &coverage, const QColor &ink) override;

public:
    QRect reach() const override { return QRect(origin_, image_.size()); }

private:
    QImage &image_;
    QPoint origin_;
};

// Paints a shape hard-edged into an image whose top-left pixel is at origin, replacing the
// covered pixels (or mixing them by `mode`).
void paint_shape(QImage &target,
                 QPoint origin,
                 const QPainterPath &path,
                 const QColor &color,
                 QPainter::CompositionMode mode = QPainter::CompositionMode_Source);

} // namespace orvane
