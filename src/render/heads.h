#pragma once
// Head geometry of arrows and dimension lines: the one rule behind the canvas items and the
// raster output, so the screen, the PDF and the image files draw the same heads.

#include "model/geometry.h"

#include <QPointF>
#include <QPolygonF>

#include <algorithm>

namespace orvane {

// A kind of head: its length is max(min_length, width * length_per_width); its base corners
// lie half_angle_deg either side of the reversed direction.
struct HeadRule
{
    double min_length;
    double length_per_width;
    double half_angle_deg;

    double length(double width) const { return std::max(min_length, width * length_per_width); }
};

inline constexpr HeadRule ARROW_HEAD{ 28.0, 5.0, 22.0 };
inline constexpr HeadRule DIMENSION_HEAD{ 20.0, 5.0, 24.0 };

// The shaft stops this many head lengths behind a tip, hidden under the head.
inline constexpr double SHAFT_INSET = 0.45;

// Filled head: the tip and the two base corners, each `length` away from the tip at
// `half_angle_deg` either side of the reversed direction (radians).
QPolygonF head_triangle(const QPointF &tip, double direction, double length, double half_angle_deg);

// The point `distance` behind `tip` along `direction` (radians).
QPointF point_behind(const QPointF &tip, double direction, double distance);

} // namespace orvane
