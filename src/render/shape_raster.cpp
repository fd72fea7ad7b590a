/*
 * Reads an object's map and paints it through the draw context: corners and width are scaled up
 * first, the fill goes down next, and the outline follows as one ring or as separate dash
 * polygons.
 */
#include "render/shape_raster.h"

#include "model/field_rules.h"
#include "render/colors.h"
#include "render/map_entries.h"
#include "render/strokes.h"

namespace orvane {

using namespace entries;

void draw_shape_fill(DrawContext &draw, const QVariantMap &obj, const QRectF &box, bool ellipse)
{
    const QString fill = text_or(obj, "fill", QStringLiteral("none"));
    const QColor color = fill_color(parse_color(text_entry(obj, "color")), fill);
    if (color.alpha() == 0)
        return;
    if (ellipse)
        draw.laid_ellipse(box, color);
    else
        draw.laid_rectangle(box, color);
}

void draw_ellipse_on_overlay(DrawContext &draw, const QVariantMap &obj, int scale)
{
    const double x1 = number(obj, "x1") * scale, y1 = number(obj, "y1") * scale;
    const double x2 = number(obj, "x2") * scale, y2 = number(obj, "y2") * scale;
    // Corners may be stored in either order: x1 = 30, x2 = 10 at scale 2 gives left 20, width 40.
    const QRectF box = QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized();
    const double w = number(obj, "width") * scale;
    const QColor color = parse_color(text_entry(obj, "color"));
    const QString style = text_or(obj, "line_style", QStringLiteral("solid"));
    draw_shape_fill(draw, obj, box, true);
    if (is_solid_style(style)) {
        draw.ellipse(box, color, w);
        return;
    }
    // A zero width or empty box yields no pieces; `w` is already scaled, so `scale` goes along to
    // size the dashes in picture pixels.
    for (const QPolygonF &piece : ellipse_outline_areas(box, w, style, scale, draw.stroke_reach(w)))
        draw.polygon(piece, color);
}

} // namespace orvane
