// Raster routines of the pen and the highlighter.
#pragma once

#include "render/overlay.h"

#include <QVariantMap>

namespace orvane {

// A pen stroke into the supersampled overlay, at `scale`.
void draw_pen_on_overlay(DrawContext &draw, const QVariantMap &obj, int scale);

// A highlighter stroke into the multiplying overlay, at `scale`.
void draw_highlighter_on_overlay(DrawContext &draw, const QVariantMap &obj, int scale);

} // namespace orvane
