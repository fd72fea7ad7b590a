/*
 * Picks, resizes and paints rectangles, ellipses and blur regions, which share a corner box kept
 * in the record. The common part reads and writes that box, finds the handles and builds bounds
 * and pick shapes; rectangle and ellipse supply their outline and paint fill, stroke and handles
 * in that order. The blur region pixelates its part of the picture into m_painted and reuses it
 * until the region, zoom band, picture or redactions change. A second copy there, scaled to screen
 * pixels, saves rescaling on repaints at the same zoom.
 */
#include "canvas/items/rectangle_item.h"

#include "canvas/items/item_geometry.h"
#include "canvas/photo_item.h"
#include "canvas/picture_item.h"
#include "model/field_rules.h"
#include "render/export_painting.h"
#include "render/imaging.h"
#include "render/strokes.h"

#include <QGraphicsScene>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPathStroker>

#include <cmath>
#include <cstdio>
#include <exception>

namespace orvane {

// The result can be null. corner_rect() then gives an empty box at the origin, and the handle
// methods do nothing.
BoxGeometry *CornerRegionItem::box() const
{
    return geometry_of<BoxGeometry>(obj.get());
}

CornerRect CornerRegionItem::corner_rect() const
{
    const BoxGeometry *b = box();
    return b ? b->box() : CornerRect{ 0, 0, 0, 0 };
}

HandleId CornerRegionItem::get_handle_at(const QPointF &pos) const
{
    if (!box())
        return std::nullopt;
    return first_handle_within(
      pos, corner_rect().corners(), corner_handle_names(), handle_tolerance());
}

void CornerRegionItem::move_handle(const QString &handle, double x, double y)
{
    BoxGeometry *b = box();
    if (!b)
        return;
    // This announces the change while the old bounds still hold; after set_box the scene could no
    // longer find the area the item has left.
    prepareGeometryChange();
    b->set_box(move_corner(b->box(), handle, round_half_even(x), round_half_even(y)));
    update();
}

// The margin is the largest of four needs, so that the bounds enclose the pick band and the corner
// discs. Half the band is enough because it is centred on the outline. At a view scale of 0.25 the
// discs need 56 units and outgrow the fixed 30.
QRectF CornerRegionItem::outlined_bounds(int width) const
{
    const CornerRect r = corner_rect();
    const double band = pick_band_width(width) / 2.0;
    const double p = std::max({ 30.0, get_handle_padding(), band, 14.0 / get_view_scale_factor() });
    return QRectF(r.left - p, r.top - p, r.width() + 2 * p, r.height() + 2 * p);
}

// Without a fill the shape is picked along its outline and at its corner discs, so a press in the
// middle reaches what lies below. With a fill the inside is added.
QPainterPath CornerRegionItem::outlined_shape(const QPainterPath &outline,
                                              int width,
                                              const QString &fill) const
{
    QPainterPathStroker stroker;
    stroker.setWidth(pick_band_width(width));
    QPainterPath path = stroker.createStroke(outline);
    // The ink does not matter here; black serves to ask whether this fill has any opacity.
    if (fill_color(Qt::black, fill).alpha() > 0)
        path = united_area(path, outline);
    add_handle_discs(path, corner_rect().corners());
    return path;
}

QRectF RectangleGraphicsItem::compute_bounding_rect() const
{
    const auto rect = obj_as<RectangleObject>();
    return outlined_bounds(rect ? rect->width : 0);
}

QPainterPath RectangleGraphicsItem::compute_shape() const
{
    const auto rect = obj_as<RectangleObject>();
    if (!rect)
        return {};
    const CornerRect r = corner_rect();
    QPainterPath outline;
    outline.addRect(QRectF(r.left, r.top, r.width(), r.height()));
    return outlined_shape(outline, rect->width, rect->fill);
}

QRectF EllipseGraphicsItem::compute_bounding_rect() const
{
    const auto ellipse = obj_as<EllipseObject>();
    return outlined_bounds(ellipse ? ellipse->width : 0);
}

QPainterPath EllipseGraphicsItem::compute_shape() const
{
    const auto ellipse = obj_as<EllipseObject>();
    if (!ellipse)
        return {};
    const CornerRect r = corner_rect();
    QPainterPath outline;
    outline.addEllipse(QRectF(r.left, r.top, r.width(), r.height()));
    return outlined_shape(outline, ellipse->width, ellipse->fill);
}

void EllipseGraphicsItem::paint_object(QPainter *painter,
                                       const QStyleOptionGraphicsItem *,
                                       QWidget *)
{
    const auto ellipse = obj_as<EllipseObject>();
    if (!ellipse)
        return;
    const CornerRect r = corner_rect();
    const QRectF box(r.left, r.top, r.width(), r.height());
    const QColor color = markup_color(ellipse->color);
    const double w = ellipse->width;
    QPainterPath area;
    area.addEllipse(box);
    // The fill covers the whole ellipse and goes first, so the ring is painted over its edge.
    paint_fill(painter, area, color, ellipse->fill);
    // The ring lies inside the box, as in the image output; a pen as wide as half the
    // shorter side fills the ellipse.
    if (w > 0 && box.width() > 0 && box.height() > 0) {
        if (!is_solid_style(ellipse->line_style)) {
            // The dash pieces arrive as finished areas, since they follow a curve. They are
            // gathered into one path and filled in a single call.
            QPainterPath pieces;
            for (const QPolygonF &piece :
                 ellipse_outline_areas(box, w, ellipse->line_style, 1.0, painted_area(painter, w)))
                pieces.addPolygon(piece);
            paint_area(painter, pieces, color);
        } else if (2 * w >= box.width() || 2 * w >= box.height()) {
            paint_area(painter, area, color);
        } else {
            // The inner ellipse is inset by the stroke width on each side: a 100 by 60 box with
            // width 10 leaves an 80 by 40 hole. The branch above has already taken widths of half
            // a side or more, so the inset box cannot turn inside out.
            QPainterPath ring = area;
            ring.setFillRule(Qt::OddEvenFill);
            ring.addEllipse(box.adjusted(w, w, -w, -w));
            paint_area(painter, ring, color);
        }
    }
    draw_handles(painter, r.corners());
}

namespace {

// An outline, unfilled and antialiased, with the given pen (the blur region's editing aid).
void paint_outline(QPainter *painter, const QRectF &r, const QPen &pen)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(r);
    painter->restore();
}

} // namespace

void RectangleGraphicsItem::paint_object(QPainter *painter,
                                         const QStyleOptionGraphicsItem *,
                                         QWidget *)
{
    const auto rect = obj_as<RectangleObject>();
    if (!rect)
        return;
    const CornerRect r = corner_rect();
    const QRectF box(r.left, r.top, r.width(), r.height());
    const QColor color = markup_color(rect->color);
    const double w = rect->width;
    QPainterPath area;
    area.addRect(box);
    paint_fill(painter, area, color, rect->fill);
    // The frame lies inside the box, as in the image output; a pen wider than half the box
    // fills it.
    if (w > 0 && box.width() > 0 && box.height() > 0) {
        if (!is_solid_style(rect->line_style)) {
            // Unlike the ellipse's areas, these pieces are lines that still need the stroke width,
            // which paint_stroke_pieces applies while joining those that meet.
            std::vector<QLineF> pieces;
            for (const StrokePiece &p :
                 rectangle_outline_pieces(box, w, rect->line_style, 1.0, painted_area(painter, w)))
                pieces.emplace_back(p.from, p.to);
            paint_stroke_pieces(painter, pieces, color, w);
        } else if (2 * w >= box.width() || 2 * w >= box.height()) {
            // For a box of 100 by 8 and a width of 4, twice the width equals the height: the upper
            // and lower strokes touch and no hole is left.
            painter->fillRect(box, color);
        } else {
            // Under the odd-even rule the inner rectangle becomes a hole, leaving a band of width
            // w inside the box.
            QPainterPath frame;
            frame.setFillRule(Qt::OddEvenFill);
            frame.addRect(box);
            frame.addRect(box.adjusted(w, w, -w, -w));
            paint_area(painter, frame, color);
        }
    }
    draw_handles(painter, r.corners());
}

} // namespace orvane

namespace orvane {

QRectF BlurGraphicsItem::compute_bounding_rect() const
{
    // 30 units around the region; a selected region zoomed far out needs the handle margin,
    // or the outer half of each handle mark would neither paint nor take a press.
    const CornerRect r = corner_rect();
    const double p = shows_selection() ? std::max(30.0, get_handle_padding()) : 30.0;
    return QRectF(r.left - p, r.top - p, r.width() + 2 * p, r.height() + 2 * p);
}

// Gives the pixelated region at the picture's own resolution. The result is a null image when the
// box has no area, there is no picture or the region comes out empty; origin is then left
// unwritten.
QImage BlurGraphicsItem::preview(QPoint *origin) const
{
    const CornerRect r = corner_rect();
    if (r.width() <= 0 || r.height() <= 0 || !state.has_image())
        return {};
    const QRect region = blur_region(r.left,
                                     r.top,
                                     r.right,
                                     r.bottom,
                                     state.original_image.width(),
                                     state.original_image.height());
    if (region.isEmpty())
        return {};
    if (origin)
        *origin = region.topLeft();
    // Redaction boxes are drawn into the picture before any blur region pixelates it.
    return pixelate(redacted_picture(state, region));
}

void BlurGraphicsItem::paint_preview(QPainter *painter, bool raster)
{
    const QTransform world = painter->worldTransform();
    // On other devices, or under a rotation or shear, an upright copy in whole pixels would not
    // fit, so the painter maps the pixels itself.
    if (!raster || world.type() > QTransform::TxScale) {
        painter->drawImage(QRectF(m_painted.part), m_painted.pixels);
        return;
    }
    // On the screen the preview goes to whole pixels, scaled once per zoom: a scaled draw on
    // every paint costs more, and the painter hands large ones to worker threads.
    const QRectF d = world.mapRect(QRectF(m_painted.part));
    // Both edges are rounded and the size is their difference, so each edge lands on its nearest
    // pixel. A span from 10.4 to 20.6 gives 10 to 21, 11 pixels; rounding the width of 10.2 would
    // end one pixel short.
    const QPoint a(int(std::round(d.left())), int(std::round(d.top())));
    const QSize size(int(std::round(d.right())) - a.x(), int(std::round(d.bottom())) - a.y());
    // Zoomed far out, the region can round to no pixels at all.
    if (size.isEmpty())
        return;
    // Pixels that already have the target size are used as they are. Otherwise the scaled copy is
    // rebuilt when its size differs, so panning at one zoom mostly reuses it.
    if (size == m_painted.pixels.size())
        m_painted.screen = m_painted.pixels;
    else if (m_painted.screen.size() != size)
        m_painted.screen =
          m_painted.pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    painter->save();
    // Position and size are already in device pixels; with the transform left in place they would
    // be scaled a second time.
    painter->resetTransform();
    blit_to_screen(painter, a, m_painted.screen);
    painter->restore();
}

void BlurGraphicsItem::paint_object(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!obj_as<BlurObject>())
        return;
    const CornerRect r = corner_rect();
    // An exception while building or drawing the preview is reported and ends there, so the
    // outline and handles below are still painted.
    try {
        const QRect part = r.width() <= 0 || r.height() <= 0 || !state.has_image()
                             ? QRect()
                             : blur_region(r.left,
                                           r.top,
                                           r.right,
                                           r.bottom,
                                           state.original_image.width(),
                                           state.original_image.height());
        const bool raster =
          painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster;
        // The band stands for how far the view is zoomed out and applies on raster devices alone;
        // others get 0, the full resolution. The absolute value makes a mirrored view count like
        // an upright one.
        const int band =
          raster ? PhotoItem::level_for_scale(std::abs(painter->worldTransform().m11())) : 0;
        // Painted for export, the picture already holds the region.
        const size_t redactions = redaction_key(state);
        // Clearing the cache leaves null pixels, and the check further down then draws no preview.
        if (part.isEmpty() || picture_holds_markups(scene())) {
            m_painted = {};
        } else if (m_painted.part != part || m_painted.band != band ||
                   m_painted.image_key != state.original_image.cacheKey() ||
                   m_painted.redactions != redactions) {
            // Something the preview depends on has changed, so it is built anew. cacheKey()
            // changes when the picture's pixels are modified, which also catches edits that keep
            // its size.
            QImage pixels = preview();
            ++m_cache_counts.previews;
            // Each band halves the sides: a width of 400 at band 2 becomes 100. The lower limit of
            // 1 matters for small regions, as 3 >> 2 is 0 and scaling to nothing would give a null
            // image.
            if (band > 0)
                pixels = pixels.scaled(std::max(1, part.width() >> band),
                                       std::max(1, part.height() >> band),
                                       Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
            // The screen copy is not listed here and so starts out empty, which keeps
            // paint_preview from reusing one scaled from the old pixels. RGB32 has no alpha
            // channel, so the preview covers what lies below it.
            m_painted = { part,
                          state.original_image.cacheKey(),
                          redactions,
                          band,
                          pixels.convertToFormat(QImage::Format_RGB32) };
        }
        if (!m_painted.pixels.isNull())
            paint_preview(painter, raster);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Error rendering live blur preview: %s\n", e.what());
    }

    // The outline is an editing aid: on the screen only.
    if (is_export_painting(scene()))
        return;
    QPen pen{ QColor(Qt::gray) };
    pen.setWidthF(1.0);
    pen.setStyle(Qt::DashLine);
    paint_outline(painter, QRectF(r.left, r.top, r.width(), r.height()), pen);
    // An export has already returned above, so it gets neither the outline nor these handles.
    draw_handles(painter, r.corners());
}

} // namespace orvane
