#pragma once
// Records of the kinds that direct the eye: the magnifier, which shows a region of the
// picture enlarged in a lens, and the spotlight, which keeps its area as it is while the
// rest of the picture is dimmed.

#include "model/models.h"

#include <QRectF>

namespace orvane {

// A lens centred on the anchor (x, y) with the half-size r, and the point it magnifies
// (target_x, target_y). A body drag moves the lens only; the region follows its handle.
struct LensGeometry : AnchorTargetGeometry
{
    int r = 80;
    void scale_axes(double fx, double fy) override
    {
        AnchorTargetGeometry::scale_axes(fx, fy);
        r = scaled(r, std::sqrt(fx * fy));
    }
    CornerRect bounds() const override
    {
        return { std::min(x - r, target_x),
                 std::min(y - r, target_y),
                 std::max(x + r, target_x),
                 std::max(y + r, target_y) };
    }
};

// Shows the picture around the target `zoom` times enlarged: with its redaction boxes and
// blur regions, never what they hide, and without any other markup. The lens is a circle
// or a rounded square framed in the colour at `width`; `leader` draws the line from the
// lens to the region it shows.
struct MagnifierObject
  : ObjectKind<MagnifierObject>
  , LensGeometry
{
    static constexpr const char *TYPE = "magnifier";
    int zoom = 2;
    QString lens = QStringLiteral("circle");
    int width = 4;
    bool leader = true;
    static FieldTable make_field_table();
};

// An area (a rectangle or an ellipse of the box) that stays as it is. Every spotlight of a
// document cuts its area out of one layer over the rest of the picture, so overlapping
// spotlights never dim twice: with the `effect` "dim" the rest is covered by the colour at
// `opacity` percent, with "blur" it is shown softened.
struct SpotlightObject
  : ObjectKind<SpotlightObject>
  , BoxGeometry
{
    static constexpr const char *TYPE = "spotlight";
    SpotlightObject() { color = QStringLiteral("black"); }
    QString shape = QStringLiteral("rectangle");
    int opacity = 50;
    QString effect = QStringLiteral("dim");
    static FieldTable make_field_table();
};

// The region a magnifier shows, in picture coordinates: the square of side 2 r / zoom
// around its target.
QRectF magnified_region(int target_x, int target_y, int r, int zoom);

} // namespace orvane
