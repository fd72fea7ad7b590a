#pragma once
// The stacking bands that the order commands, the canvas and the outputs share.

#include "model/models.h"

namespace orvane {

// The stacking band of a kind, lowest first: redaction boxes lie on the picture itself,
// blur regions pixelate it, spotlights dim it, lenses enlarge it, highlighters tint it, and
// every other markup lies on top.
// Within a band the order of the state's object list decides what lies above.
int stacking_band(const QString &type);
inline constexpr int STACKING_BANDS = 6;

} // namespace orvane
