#pragma once
// Fills many overlapping polygons in one colour as a single area, the way the toolkit fills
// one path of them under the non-zero rule (each pixel covered min(1, |sum of the edges'
// signed areas|)), but at a cost that follows the edges' lengths: the toolkit's rasteriser
// searches each pixel row's cells from the start for every cell an edge enters, and one path
// of tens of thousands of dashes (a dotted pen of the most points) took most of a second.
// The coverage is computed exactly where the toolkit rounds to 1/256 pixel, so edge pixels
// may differ from its fill by a level or two.

#include <QColor>
#include <QList>
#include <QPolygonF>

class QPainter;

namespace orvane {

// Fills the polygons (in the painter's coordinates) in `color`, antialiased, within what the
// painter's device and clip show.
void fill_polygons_as_one(QPainter *painter, const QList<QPolygonF> &polygons, const QColor &color);

} // namespace orvane
