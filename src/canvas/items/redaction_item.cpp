/*
 * Draws a solid box over the picture that is picked by its area and by its corner handles. The
 * bounds, the pick shape and the painting each start from the normalised corner_rect(), so they
 * agree whichever way the stored corners lie. redaction_drag() supplies the new record for a mouse
 * drag.
 */
#include "canvas/items/redaction_item.h"
#include "model/field_rules.h"

#include "canvas/graphics_items.h"
#include "canvas/items/item_geometry.h"
#include "canvas/picture_item.h"

#include <QPainter>

namespace orvane {

QRectF RedactionGraphicsItem::compute_bounding_rect() const
{
    const CornerRect r = corner_rect();
    // Dividing by the view scale turns a reach in screen pixels into scene units: at scale 0.5 the
    // discs take twice as many units as at 1, and the margin has to hold them.
    const double p =
      std::max({ 2.0, get_handle_padding(), HANDLE_DISC_PIXELS / get_view_scale_factor() });
    return QRectF(r.left - p, r.top - p, r.width() + 2 * p, r.height() + 2 * p);
}

QPainterPath RedactionGraphicsItem::compute_shape() const
{
    const CornerRect r = corner_rect();
    QPainterPath path;
    path.addRect(QRectF(r.left, r.top, r.width(), r.height()));
    add_handle_discs(path, r.corners());
    return path;
}

void RedactionGraphicsItem::paint_object(QPainter *painter,
                                         const QStyleOptionGraphicsItem *,
                                         QWidget *)
{
    const auto box = obj_as<RedactionObject>();
    if (!box)
        return;
    const CornerRect r = corner_rect();
    // Painted for export, the picture holds the box (under any blur region over it).
    if (picture_holds_markups(scene()))
        return;
    painter->save();
    // Hard edges on whole pixels: exactly the pixels the image output replaces.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(QRectF(r.left, r.top, r.width(), r.height()), markup_color(box->color));
    painter->restore();
    draw_handles(painter, r.corners());
}

DragRules redaction_drag()
{
    return two_point_drag([](const ProjectState &s, int x, int y) -> ObjectPtr {
        auto box = std::make_shared<RedactionObject>();
        // Both corners start on the press point, so a new box has no size yet.
        box->x1 = box->x2 = x;
        box->y1 = box->y2 = y;
        box->color = s.current_color_for(RedactionObject::TYPE);
        return box;
    });
}

} // namespace orvane
