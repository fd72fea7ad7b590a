// Raster routines of the outlined shapes beside RenderEngine's own: the ellipse, and the
// fill that rectangles, circles and ellipses share.
#pragma once

#include "render/overlay.h"

#include <QVariantMap>

namespace orvane {

// An ellipse inscribed in the box of its corners, into the supersampled overlay at `scale`:
// solid, a ring laid inside the box; patterned, the pieces of ellipse_outline_areas. Its
// fill first, under the ring.
void draw_ellipse_on_overlay(DrawContext &draw, const QVariantMap &obj, int scale);

// The fill of a shape (its `fill`, absent meaning none) over the area of `box`, already
// scaled: the rectangle or the inscribed ellipse in the object's colour at the fill's
// opacity, laid over what earlier objects drew, as the canvas paints it.
void draw_shape_fill(DrawContext &draw, const QVariantMap &obj, const QRectF &box, bool ellipse);

} // namespace orvane
