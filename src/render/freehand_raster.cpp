/*
 * Draws pen and highlighter strokes as filled shapes on an overlay. Both routines read the stroke
 * from its map and multiply points and width by the same scale, so the outline is built directly
 * in supersampled pixels. They first test whether the stroke covers the whole reach; if so, one
 * rectangle replaces the outline. Otherwise the pen passes its outline on run by run, while the
 * highlighter passes its own in one call.
 */
#include "render/freehand_raster.h"

#include "model/freehand_models.h"
#include "model/geometry.h"
#include "render/colors.h"
#include "render/freehand.h"
#include "render/map_entries.h"
#include "render/strokes.h"

namespace orvane {

using namespace entries;

namespace {

// Long strokes reach the overlay in runs of this many points, so each run touches few tiles.
constexpr int POINTS_PER_RUN = 24;

std::vector<QPointF> stroke_points(const QVariantMap &obj, int scale)
{
    const auto it = obj.constFind(QStringLiteral("points"));
    if (it == obj.constEnd())
        fail_entry(obj, "points", "fehlt");
    return scaled_points(points_from_variant(*it), scale);
}

} // namespace

void draw_pen_on_overlay(DrawContext &draw, const QVariantMap &obj, int scale)
{
    const std::vector<QPointF> points = stroke_points(obj, scale);
    const double width = number(obj, "width") * scale;
    const QColor color = parse_color(text_entry(obj, "color"));
    const QString style = text_or(obj, "line_style", QStringLiteral("solid"));
    const QRectF reach = draw.stroke_reach(0);
    // Dashed strokes must skip this shortcut, however wide, because the rectangle would fill the
    // gaps between their dashes.
    if (is_solid_style(style) && stroke_covers(points, width, reach)) {
        draw.filled_rectangle(reach, color);
        return;
    }
    for (const QList<QPolygonF> &run :
         pen_outline(points, width, style, POINTS_PER_RUN, scale, draw.stroke_reach(width)))
        draw.polygons(run, color);
}

void draw_highlighter_on_overlay(DrawContext &draw, const QVariantMap &obj, int scale)
{
    const std::vector<QPointF> points = stroke_points(obj, scale);
    const double width = number(obj, "width") * scale;
    const QColor color = parse_color(text_entry(obj, "color"));
    const QRectF reach = draw.stroke_reach(0);
    if (stroke_covers(points, width, reach)) {
        draw.filled_rectangle(reach, color);
        return;
    }
    draw.polygons(highlighter_outline(points, width), color);
}

} // namespace orvane
