#include "canvas/items/freehand_items.h"
#include "model/field_rules.h"

#include "canvas/graphics_items.h"
#include "canvas/items/coverage_fill.h"
#include "canvas/items/item_geometry.h"
#include "canvas/picture_item.h"
#include "model/freehand_models.h"
#include "render/freehand.h"
#include "render/strokes.h"

#include <QPaintEngine>
#include <QPainter>

#include <cmath>

namespace orvane {

namespace {

// Alpha of the highlighter's colour where a device cannot multiply: on white it shows half
// the tint, over dark text half the colour, the middle between the two ends of multiply.
constexpr int FALLBACK_ALPHA = 128;

// Past this many dashes on the screen, the toolkit's fill of them as one path costs more than
// filling them ourselves (coverage_fill.h); PDFs keep the path.
constexpr qsizetype MANY_DASHES = 2000;

Qt::KeyboardModifiers g_drag_modifiers;

// Adds the pointer once it lies a quarter of the width (at least 1.5 pixels) from the
// last point, so slow moves do not pile up points.
void add_point(std::vector<QPoint> &points, int width, int x, int y)
{
    const QPoint p(x, y);
    if (!points.empty()) {
        const QPoint d = p - points.back();
        if (std::hypot(d.x(), d.y()) < std::max(1.5, width * 0.25))
            return;
    }
    points.push_back(p);
}

bool reaches_beyond_start(const BaseObject &o)
{
    const auto *s = geometry_of<FreehandStroke>(&o);
    if (!s || s->points.empty())
        return false;
    const QPoint start = s->points.front();
    for (const QPoint &p : s->points)
        if (std::hypot(p.x() - start.x(), p.y() - start.y()) > 2.0)
            return true;
    return false;
}

// What the painter shows of the item, in item coordinates (its clip, when it has one).
QRectF shown_area(const QPainter *painter)
{
    QRectF area = painted_area(painter, 0);
    if (painter->hasClipping())
        area &= painter->clipBoundingRect();
    return area;
}

// A solid stroke that covers all of `area` (only extreme widths make one) paints as that
// area: stroking its whole length would take minutes for the most points at the widest.
bool paint_if_covering(QPainter *painter, const std::vector<QPointF> &pts, double width)
{
    const QRectF area = shown_area(painter);
    if (area.isEmpty() || !stroke_covers(pts, width, area))
        return false;
    painter->drawRect(area);
    return true;
}

} // namespace

Qt::KeyboardModifiers drag_modifiers()
{
    return g_drag_modifiers;
}

void set_drag_modifiers(Qt::KeyboardModifiers modifiers)
{
    g_drag_modifiers = modifiers;
}

// ---- Freehand ----

std::vector<QPointF> FreehandItem::points() const
{
    const auto *s = geometry_of<FreehandStroke>(obj.get());
    return s ? scaled_points(s->points, 1.0) : std::vector<QPointF>{};
}

int FreehandItem::stroke_width() const
{
    const auto *s = geometry_of<FreehandStroke>(obj.get());
    return s ? s->width : 0;
}

QRectF FreehandItem::compute_bounding_rect() const
{
    const QRectF line = freehand_centre_line(points()).boundingRect();
    const double p = std::max(
      { stroke_width() / 2.0 + 2.0, pick_band_width(stroke_width()) / 2.0, get_handle_padding() });
    // One unit of slack: the outlines approximate their round ends by polygons.
    return line.adjusted(-p - 1, -p - 1, p + 1, p + 1);
}

QPainterPath FreehandItem::compute_shape() const
{
    const std::vector<QPointF> pts = points();
    if (pts.empty())
        return {};
    // The band is a solid stroke whatever the line style: gaps of a dashed stroke pick too.
    // One that covers the whole picture picks everywhere on it.
    const double band = pick_band_width(stroke_width());
    const QRectF picture =
      QRectF(QPointF(0, 0), QSizeF(state.original_image.size())).translated(-pos());
    if (state.has_image() && stroke_covers(pts, band, picture)) {
        QPainterPath all;
        all.addRect(picture);
        return all;
    }
    return outline_path(highlighter_outline(pts, band));
}

void FreehandItem::paint_selection(QPainter *painter) const
{
    if (!shows_selection())
        return;
    const double half = stroke_width() / 2.0 + 2.0;
    paint_selection_frame(
      painter, freehand_centre_line(points()).boundingRect().adjusted(-half, -half, half, half));
}

void PenGraphicsItem::paint_object(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const auto pen = obj_as<PenObject>();
    if (!pen)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);
    painter->setBrush(markup_color(pen->color));
    // A dash pattern far longer than the picture is laid out only where the painter shows.
    const std::vector<QPointF> pts = points();
    if (!is_solid_style(pen->line_style) || !paint_if_covering(painter, pts, pen->width))
        for (const QList<QPolygonF> &run :
             pen_outline(pts, pen->width, pen->line_style, 0, 1.0, shown_area(painter))) {
            if (run.size() > MANY_DASHES && painter->paintEngine() &&
                painter->paintEngine()->type() == QPaintEngine::Raster)
                fill_polygons_as_one(painter, run, markup_color(pen->color));
            else
                painter->drawPath(outline_path(run));
        }
    painter->restore();
    paint_selection(painter);
}

void HighlighterGraphicsItem::paint_object(QPainter *painter,
                                           const QStyleOptionGraphicsItem *,
                                           QWidget *)
{
    const auto marker = obj_as<HighlighterObject>();
    if (!marker)
        return;
    if (picture_holds_markups(scene())) {
        // The picture holds this stroke; where placed pictures lie over the picture, the
        // stroke shows above them as the image output has it.
        const QImage over_pictures = highlights_over_pictures(scene(), state);
        if (over_pictures.isNull())
            return;
        painter->save();
        painter->setClipPath(outline_path(highlighter_outline(points(), marker->width)),
                             Qt::IntersectClip);
        painter->drawImage(QPointF(over_pictures.offset()), over_pictures);
        painter->restore();
        return;
    }
    QColor color = markup_color(marker->color);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QPaintEngine *engine = painter->paintEngine();
    if (engine && engine->hasFeature(QPaintEngine::BlendModes)) {
        painter->setCompositionMode(QPainter::CompositionMode_Multiply);
    } else {
        color.setAlpha(FALLBACK_ALPHA);
    }
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    const std::vector<QPointF> pts = points();
    if (!paint_if_covering(painter, pts, marker->width))
        painter->drawPath(outline_path(highlighter_outline(pts, marker->width)));
    painter->restore();
    paint_selection(painter);
}

// ---- Drag rules ----

DragRules pen_drag()
{
    return { [](const ProjectState &s, int x, int y) -> ObjectPtr {
                auto pen = std::make_shared<PenObject>();
                pen->points = { QPoint(x, y) };
                pen->color = s.current_color_for(PenObject::TYPE);
                pen->width = s.current_width_for(PenObject::TYPE);
                pen->line_style = s.current_line_style;
                return pen;
            },
             [](const ProjectState &, BaseObject &o, int x, int y) {
                 if (auto *st = geometry_of<FreehandStroke>(&o))
                     add_point(st->points, st->width, x, y);
             },
             reaches_beyond_start };
}

DragRules highlighter_drag()
{
    return { [](const ProjectState &s, int x, int y) -> ObjectPtr {
                auto marker = std::make_shared<HighlighterObject>();
                marker->points = { QPoint(x, y) };
                marker->color = s.current_color_for(HighlighterObject::TYPE);
                marker->width = s.current_width_for(HighlighterObject::TYPE);
                return marker;
            },
             [](const ProjectState &, BaseObject &o, int x, int y) {
                 auto *st = geometry_of<FreehandStroke>(&o);
                 if (!st || st->points.empty())
                     return;
                 if (drag_modifiers() & Qt::ShiftModifier)
                     st->points = { st->points.front(), QPoint(x, y) };
                 else
                     add_point(st->points, st->width, x, y);
             },
             reaches_beyond_start };
}

} // namespace orvane
