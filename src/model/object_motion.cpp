/*
 * Moves a record by rewriting its position fields by name, so one routine serves different kinds,
 * and reads stacking bands from the kind list.
 */
#include "model/object_motion.h"

#include "model/kinds.h"
#include "model/marker_models.h"

#include <QPoint>

namespace orvane {

namespace {

constexpr const char *X_FIELDS[] = { "x", "x1", "x2", "cx", "target_x" };
constexpr const char *Y_FIELDS[] = { "y", "y1", "y2", "cy", "target_y" };

// Skips fields the kind lacks; a sum that the field's rule refuses leaves that coordinate as it
// was.
void shift(BaseObject &o, const char *name, int delta)
{
    const QString key = QString::fromLatin1(name);
    if (delta != 0 && o.has_field(key))
        o.set(key, o.get(key).toInt() + delta);
}

} // namespace

void translate_object(BaseObject &object, int dx, int dy)
{
    for (const char *name : X_FIELDS)
        shift(object, name, dx);
    for (const char *name : Y_FIELDS)
        shift(object, name, dy);
    const QString points = QStringLiteral("points");
    if ((dx != 0 || dy != 0) && object.has_field(points)) {
        std::vector<QPoint> moved = points_from_variant(object.get(points));
        for (QPoint &p : moved)
            p += QPoint(dx, dy);
        object.set(points, points_to_variant(moved));
    }
}

int stacking_band(const QString &type)
{
    const KindInfo *kind = find_kind(type);
    // A type that is not in the kind list gets the markup band instead of failing.
    return kind ? kind->stacking_band : MARKUP_BAND;
}

} // namespace orvane
