// The raster renderer: draws annotation objects, given in their field-map form, onto a copy
// of the image for JPEG, PNG and clipboard output. Blur regions first, then one supersampled
// overlay for strokes, shapes, symbols and step markers, then text at the image's resolution.
#pragma once

#include "render/colors.h"
#include "render/overlay.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace orvane {

// Gives the face that all raster text is drawn with, at a pixel size.
using FontProvider = std::function<QFont(int size)>;

class RenderEngine;

// The message for a marked-up picture that does not fit into memory.
QString out_of_memory_for_markups(QSize image_size);

// The pass a kind is drawn in, in this order: redaction boxes into the image, blur regions,
// the dimmed layer of the spotlights, magnifier lenses, the multiplying overlay of
// highlighters, the supersampled overlay, then text at the image's resolution.
enum class RenderGroup
{
    Redaction,
    Blur,
    Dim,
    Lens,
    Highlight,
    Supersampled,
    Text,
};

// What a routine draws on in its pass: the image (redaction, blur and text passes) or the
// overlay and its drawing context at `scale` (supersampled pass). In the image passes, `image`
// may hold only a band of the picture: its top-left pixel lies at `origin` of a picture of
// `image_size` (empty: the image is the whole picture).
struct RenderPass
{
    QImage *image = nullptr;
    Overlay *overlay = nullptr;
    DrawContext *draw = nullptr;
    int scale = 1;
    QPoint origin;
    QSize image_size;
    // The dim and lens passes also read the unmarked picture and every object of the
    // document: the layer joins all spotlights, a lens shows the covered picture.
    const QImage *source = nullptr;
    const QList<QVariantMap> *objects = nullptr;
    // The softened picture of a blurring spotlight layer, made once for every band; made by
    // the routine when absent.
    const QImage *softened = nullptr;

    QSize picture_size() const { return image_size.isEmpty() ? image->size() : image_size; }
};

// A text or callout laid out once (box, leader line, glyph coverage), to be drawn into the
// whole picture or into any band of it with the same result.
struct PreparedText
{
    QRect area; // the background box within the picture; empty: none
    QRect inner;
    bool border = false;
    BackgroundColors colors;
    bool leader = false;
    QPointF leader_from, leader_to;
    QColor leader_color;
    std::optional<Coverage> shadow;
    QColor shadow_color;
    Coverage glyphs;
    QColor color;

    // part holds the picture's pixels from origin on.
    void draw(QImage &part, QPoint origin) const;
};

// A kind's entry in the renderer's table: its pass and its routine. Kinds drawn at the
// image's resolution also tell which pixels they may change (`reach`, in a picture of the
// given size), so a band they do not reach is left alone.
struct RasterKind
{
    RenderGroup group;
    std::function<void(const RenderEngine &, RenderPass &, const QVariantMap &)> draw;
    std::function<QRect(const RenderEngine &, const QVariantMap &, QSize)> reach = {};
    // Text kinds: the layout done once, drawn then into each band it reaches.
    std::function<PreparedText(const RenderEngine &, const QVariantMap &, QSize)> prepare = {};
};

class RenderEngine
{
public:
    // Supersampling factor of the overlay.
    static constexpr int AA_SCALE = 2;

    // symbol_dir: folder of the symbol pictures; empty means icons/symbols in the program
    // directory.
    explicit RenderEngine(FontProvider get_font, QString symbol_dir = QString());

    QString symbol_dir() const;

    // Returns a copy of image (converted to RGB888) with every object drawn on it, in list
    // order within each pass. The caller's image is never changed. Throws std::runtime_error
    // for a missing entry, an unknown colour or a failed allocation; a symbol that cannot be
    // drawn is left out with a console line instead.
    QImage draw_all_objects(const QImage &image, const QList<QVariantMap> &objects) const;

    // The renderer's table, keyed by the records' TYPE (raster_kinds.cpp); objects of a type
    // not in it are not drawn.
    static const QHash<QString, RasterKind> &raster_kinds();

    // Routines that work on an RGB888 image in place, at its own resolution.
    void draw_blur(QImage &image, const QVariantMap &obj) const;
    void draw_text(QImage &image, const QVariantMap &obj) const;
    void draw_callout(QImage &image, const QVariantMap &obj) const;

    // The same on a part of a picture of image_size whose top-left pixel lies at origin;
    // only what falls in the part is drawn, exactly as drawing the whole picture would.
    void draw_text_part(QImage &part,
                        QPoint origin,
                        QSize image_size,
                        const QVariantMap &obj) const;
    void draw_callout_part(QImage &part,
                           QPoint origin,
                           QSize image_size,
                           const QVariantMap &obj) const;
    PreparedText prepare_text(const QVariantMap &obj, QSize image_size) const;
    PreparedText prepare_callout(const QVariantMap &obj, QSize image_size) const;
    // Pixels a text or callout may change (larger is allowed, smaller is not).
    QRect text_reach(const QVariantMap &obj) const;
    QRect callout_reach(const QVariantMap &obj) const;

    // A blur region's pixels in a picture of image_size, and the mosaic of its pixels.
    static QRect blur_area(const QVariantMap &obj, QSize image_size);
    static QImage blur_mosaic(const QImage &cut);

    FontProvider get_font;

private:
    void _draw_arrow_on_canvas(DrawContext &draw, const QVariantMap &obj, int scale) const;
    void _draw_line_on_canvas(DrawContext &draw, const QVariantMap &obj, int scale) const;
    void _draw_rectangle_on_canvas(DrawContext &draw, const QVariantMap &obj, int scale) const;
    void _draw_circle_on_canvas(DrawContext &draw, const QVariantMap &obj, int scale) const;
    void _draw_dimension(DrawContext &draw, const QVariantMap &obj, int scale) const;
    void _draw_symbol_on_canvas(Overlay &canvas_image, const QVariantMap &obj, int scale) const;
    void _draw_step_on_canvas(DrawContext &draw, const QVariantMap &obj, int scale) const;

    void _draw_dashed_line(DrawContext &draw,
                           double x1,
                           double y1,
                           double x2,
                           double y2,
                           const QColor &color,
                           double width,
                           const QString &style,
                           int scale) const;
    void _draw_dashed_ellipse(DrawContext &draw,
                              double cx,
                              double cy,
                              double r,
                              const QColor &color,
                              double width,
                              const QString &style,
                              int scale) const;

    QImage draw_objects(const QImage &image, const QList<QVariantMap> &objects) const;
    QPointF callout_leader_end(const QVariantMap &obj) const;
    QFont font_for(int size) const;
    QFont text_font(const QVariantMap &obj, int size) const;

    QString symbol_dir_;
};

} // namespace orvane
