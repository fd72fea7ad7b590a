/*
 * Draws a dashed frame for an object and moves it, taking the geometry from whichever named fields
 * the object has. The bounding rectangle and the painting both rest on extent(), so they agree on
 * the place, and moving shifts the position fields it reads.
 */
#include "canvas/items/placeholder_item.h"

#include <QPainter>

namespace orvane {

namespace {

// A value that does not convert to a number reads as 0.
int field_int(const BaseObject &o, const char *name)
{
    return o.get(QString::fromLatin1(name)).toInt();
}

bool has(const BaseObject &o, const char *name)
{
    return o.has_field(QString::fromLatin1(name));
}

} // namespace

// The first matching set of fields decides: two corners, then a centre with radius, then a single
// point, which gets a 40 by 40 square. A centre of (50, 50) with r 10 gives a 20 by 20 square at
// (40, 40).
QRectF PlaceholderGraphicsItem::extent() const
{
    if (!obj)
        return {};
    const BaseObject &o = *obj;
    if (has(o, "x1")) {
        const CornerRect r = CornerRect::of(field_int(o, "x1"), field_int(o, "y1"),
                                            field_int(o, "x2"), field_int(o, "y2"));
        return QRectF(r.left, r.top, r.width(), r.height());
    }
    if (has(o, "cx")) {
        const int r = field_int(o, "r");
        return QRectF(field_int(o, "cx") - r, field_int(o, "cy") - r, 2 * r, 2 * r);
    }
    if (has(o, "x"))
        return QRectF(field_int(o, "x"), field_int(o, "y"), 40, 40);
    return {};
}

QRectF PlaceholderGraphicsItem::boundingRect() const
{
    const double p = std::max(30.0, get_handle_padding());
    return extent().adjusted(-p, -p, p, p);
}

void PlaceholderGraphicsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (!obj)
        return;
    painter->save();
    QPen pen{QColor(obj->color)};
    pen.setWidthF(2.0);
    pen.setStyle(Qt::DashLine);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(extent());
    painter->restore();
}

void PlaceholderGraphicsItem::apply_translation(double dx, double dy)
{
    if (!obj)
        return;
    // The shift is rounded once, not per field, so x1 and x2 move by the same whole number and the
    // width is kept.
    const int idx = round_half_even(dx);
    const int idy = round_half_even(dy);
    for (const char *name : {"x", "x1", "x2", "cx", "target_x"})
        if (has(*obj, name))
            obj->set(QString::fromLatin1(name), field_int(*obj, name) + idx);
    for (const char *name : {"y", "y1", "y2", "cy", "target_y"})
        if (has(*obj, name))
            obj->set(QString::fromLatin1(name), field_int(*obj, name) + idy);
}

} // namespace orvane
