#pragma once
// Records of the freehand pen and the highlighter.

#include "model/models.h"

#include <QPoint>

#include <vector>

namespace orvane {

// A list of points in image pixels as a field value: a QPolygon, which the project file
// writes as a list of [x, y] pairs.
QVariant points_to_variant(const std::vector<QPoint> &points);
// Reads that form back, and also a list of [x, y] pairs (as JSON gives them); entries that
// are not two numbers are skipped.
std::vector<QPoint> points_from_variant(const QVariant &value);

// What the pen and the highlighter share: a path of points and a stroke width. They differ
// only in their defaults and in how they are drawn (the highlighter multiplies).
struct FreehandStroke : PathGeometry
{
    int width = 5;
};

// A freehand stroke in the colour, width and line style current when it was drawn: its
// points as the pointer passed them, drawn smoothed through their midpoints.
struct PenObject
  : ObjectKind<PenObject>
  , FreehandStroke
{
    static constexpr const char *TYPE = "pen";
    static FieldTable make_field_table();
};

// A wide felt-marker stroke that darkens what lies under it, freehand or straight.
struct HighlighterObject
  : ObjectKind<HighlighterObject>
  , FreehandStroke
{
    static constexpr const char *TYPE = "highlighter";
    HighlighterObject()
    {
        color = QStringLiteral("#ffff00");
        width = 24;
    }
    static FieldTable make_field_table();
};

// The highlighter's default width for an image: 4 % of its short side.
int highlighter_width_for(int image_width, int image_height);

} // namespace orvane
