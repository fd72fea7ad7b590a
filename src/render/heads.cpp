/*
 * Finds the corners of a head, or a point on its axis, by stepping back from the tip against the
 * direction.
 */
#include "render/heads.h"

#include <cmath>

namespace orvane {

QPolygonF head_triangle(const QPointF &tip, double direction, double length, double half_angle_deg)
{
    const double half = degrees_to_radians(half_angle_deg);
    // Tip (100, 50), direction 0, length 28 and 22 degrees give p1 near (74, 60.5) and p2 near
    // (74, 39.5).
    const QPointF p1(tip.x() - length * std::cos(direction - half),
                     tip.y() - length * std::sin(direction - half));
    const QPointF p2(tip.x() - length * std::cos(direction + half),
                     tip.y() - length * std::sin(direction + half));
    return QPolygonF({ tip, p1, p2 });
}

QPointF point_behind(const QPointF &tip, double direction, double distance)
{
    return { tip.x() - distance * std::cos(direction), tip.y() - distance * std::sin(direction) };
}

} // namespace orvane
