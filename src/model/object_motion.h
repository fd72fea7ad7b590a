#pragma once
// Moving records by whole image pixels, and the stacking bands that the order commands,
// the canvas and the outputs share.

#include "model/models.h"

namespace orvane {

// Shifts every position of the record (points, corners, centres, anchors, targets and
// freehand point lists) by (dx, dy); sizes stay.
void translate_object(BaseObject &object, int dx, int dy);

// The stacking band of a kind, lowest first: redaction boxes lie on the picture itself,
// blur regions pixelate it, highlighters tint it, and every other markup lies on top.
// Within a band the order of the state's object list decides what lies above.
int stacking_band(const QString &type);
inline constexpr int STACKING_BANDS = 4;

} // namespace orvane
