/*
 * Resizes, picks and paints a picture placed in a box. During a drag, mouseMoveEvent notes the
 * Shift key, and move_handle uses that note when it computes the new box and stores it in the
 * record. Painting goes from back to front: shadow, picture, border, handles. For export the
 * picture is first offered to a writer that LentPictureWriter has attached to the scene as a
 * property; if there is none, or it declines, the item draws the decoded image.
 */
#include "canvas/items/placed_picture_item.h"

#include "canvas/items/item_geometry.h"
#include "model/field_rules.h"
#include "render/export_painting.h"
#include "render/picture_raster.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Smallest width and height that a corner drag can give.
constexpr int MIN_SIDE = 4;

constexpr const char *WRITER_PROPERTY = "orvane_placed_picture_writer";

// An unset property yields a null pointer, which the painting takes as no writer. The cast back is
// valid because the constructor of LentPictureWriter stores a PlacedPictureWriter pointer as void
// *; both sides must keep to that type.
PlacedPictureWriter *lent_writer(const QGraphicsScene *scene)
{
    return scene
             ? static_cast<PlacedPictureWriter *>(scene->property(WRITER_PROPERTY).value<void *>())
             : nullptr;
}

} // namespace

CornerRect resized_picture_box(const CornerRect &box,
                               const QString &corner,
                               int x,
                               int y,
                               QSize aspect)
{
    const int i = int(corner_handle_names().indexOf(corner));
    if (i < 0)
        return box;
    // The index gives the side: 0 is top left, 1 top right, 2 bottom left, 3 bottom right. The
    // fixed corner (fx, fy) is the one diagonally opposite.
    const bool left = i % 2 == 0, top = i < 2;
    const int fx = left ? box.right : box.left;
    const int fy = top ? box.bottom : box.top;
    // Lengths are measured from the fixed corner towards the dragged one. A pointer beyond the
    // fixed corner gives a negative length, which becomes MIN_SIDE, so the box never flips over.
    int w = std::max(MIN_SIDE, left ? fx - x : x - fx);
    int h = std::max(MIN_SIDE, top ? fy - y : y - fy);
    if (!aspect.isEmpty()) {
        // The larger ratio wins. With an aspect of 200 by 100 and a pointer asking for 100 by 80,
        // the ratios are 0.5 and 0.8, and the box becomes 160 by 80.
        const double factor = std::max(double(w) / aspect.width(), double(h) / aspect.height());
        w = std::max(MIN_SIDE, round_half_even(aspect.width() * factor));
        h = std::max(MIN_SIDE, round_half_even(aspect.height() * factor));
    }
    return CornerRect::of(fx, fy, left ? fx - w : fx + w, top ? fy - h : fy + h);
}

HandleId PictureGraphicsItem::get_handle_at(const QPointF &pos) const
{
    const auto p = obj_as<PictureObject>();
    if (!p)
        return std::nullopt;
    return first_handle_within(pos, p->box().corners(), corner_handle_names(), handle_tolerance());
}

void PictureGraphicsItem::mouseMoveEvent(QGraphicsSceneMouseEvent *event)
{
    // This must be set before the base class handles the move: move_handle receives no event and
    // knows about Shift only through this member.
    m_free_aspect = event->modifiers() & Qt::ShiftModifier;
    BaseGraphicsItem::mouseMoveEvent(event);
}

void PictureGraphicsItem::move_handle(const QString &handle, double x, double y)
{
    auto p = obj_as<PictureObject>();
    if (!p)
        return;
    // The scene has to be told before the box changes, while the old bounds still hold, or its
    // index would go stale.
    prepareGeometryChange();
    // A default QSize is empty, which turns off the aspect step in resized_picture_box.
    p->set_box(resized_picture_box(p->box(),
                                   handle,
                                   round_half_even(x),
                                   round_half_even(y),
                                   m_free_aspect ? QSize() : p->shown_size()));
    update();
}

QRectF PictureGraphicsItem::compute_bounding_rect() const
{
    const auto p = obj_as<PictureObject>();
    if (!p)
        return {};
    const CornerRect box = p->box();
    QRectF r(box.left, box.top, box.width(), box.height());
    if (p->shadow)
        r = r.united(QRectF(picture_shadow(box).area));
    // The handle marks and the shape's corner discs, which are sized on the screen.
    const double pad = std::max({ 2.0, get_handle_padding(), 14.0 / get_view_scale_factor() });
    // At a view scale of 0.5 the 14 pixels of a disc are 28 scene units, so the margin grows as
    // the view zooms out.
    return r.adjusted(-pad, -pad, pad, pad);
}

// The shadow counts towards the bounding rectangle but not towards this shape, so a press on the
// shadow alone does not pick the picture.
QPainterPath PictureGraphicsItem::compute_shape() const
{
    QPainterPath path;
    const auto p = obj_as<PictureObject>();
    if (!p)
        return path;
    const CornerRect box = p->box();
    path.addRect(QRectF(box.left, box.top, box.width(), box.height()));
    add_handle_discs(path, box.corners());
    return path;
}

void PictureGraphicsItem::paint_object(QPainter *painter,
                                       const QStyleOptionGraphicsItem *,
                                       QWidget *)
{
    const auto p = obj_as<PictureObject>();
    if (!p)
        return;
    const CornerRect box = p->box();
    const QRect whole = box.to_qrect();
    if (whole.isEmpty())
        return;
    if (p->shadow) {
        const PictureShadow shadow = picture_shadow(box);
        // The shadow shows around the picture only, as in the image output.
        painter->save();
        // A path fills by the odd-even rule by default, so the box nested in the shadow's area is
        // cut out of the clip.
        QPainterPath around;
        around.addRect(QRectF(shadow.area));
        around.addRect(QRectF(whole));
        painter->setClipPath(around, Qt::IntersectClip);
        const QRect picture(QPoint(0, 0), state.original_image.size());
        const QRect part = shadow.area.intersected(picture);
        if (!part.isEmpty())
            painter->drawImage(QPointF(part.topLeft()), picture_shadow_image(shadow, picture));
        painter->restore();
    }
    if (p->data) {
        const bool exporting = is_export_painting(scene());
        // A null image leads to the second branch below, which is how an export skips the
        // resampling.
        const QImage pixels =
          exporting ? QImage() : placed_picture_pixels(p->data, p->turns, whole.size());
        if (!pixels.isNull()) {
            painter->drawImage(QRectF(whole), pixels);
        } else {
            // For export the picture's own pixels go onto the page, losslessly, and the
            // viewer scales them; so does a box too large to resample.
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter->translate(QRectF(whole).center());
            painter->rotate(90.0 * p->turns);
            // The painter now has its origin at the box's centre and is turned, so the target is
            // centred on zero and swaps its sides for an odd number of quarter turns. A box of 300
            // by 200 with one turn gets a target of 200 by 300 starting at (-100, -150).
            const QSizeF unturned =
              p->turns % 2 ? QSizeF(whole.height(), whole.width()) : QSizeF(whole.size());
            const QRectF target(QPointF(-unturned.width() / 2, -unturned.height() / 2), unturned);
            PlacedPictureWriter *writer = exporting ? lent_writer(scene()) : nullptr;
            if (!writer || !writer->draw(*painter, target, p->data))
                painter->drawImage(target, p->data->image);
            painter->restore();
        }
    }
    // A border width below 1 is raised to 1, so an enabled border stays visible.
    if (p->border) {
        const QColor color = markup_color(p->color);
        for (const QRect &strip : picture_border_strips(whole, std::max(1, p->width)))
            painter->fillRect(QRectF(strip), color);
    }
    draw_handles(painter, box.corners());
}

// Just the address is stored, so the writer must outlive this object. A scene holds one writer at
// a time: a second loan replaces the first.
LentPictureWriter::LentPictureWriter(QGraphicsScene &scene, PlacedPictureWriter &writer)
  : scene_(scene)
{
    scene_.setProperty(WRITER_PROPERTY, QVariant::fromValue(static_cast<void *>(&writer)));
}

// An invalid QVariant removes the dynamic property, so later paints find no writer.
LentPictureWriter::~LentPictureWriter()
{
    scene_.setProperty(WRITER_PROPERTY, QVariant());
}

} // namespace orvane
