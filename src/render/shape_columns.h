#pragma once
// Which tiles of a band a many-sided shape may cover, found from its corners alone: the
// rasteriser would otherwise be asked about every tile of the shape's box, each time
// walking every corner of it.

#include "render/overlay.h"

#include <vector>

namespace orvane {

// For a polygonal shape (filled by the winding rule) of at least `min_points` corners: a
// flag per tile column (tile columns wide, rows row0 ... row1 - 1) that is set where the
// shape may cover a pixel centre of the tile. Set are the columns an edge comes within a
// pixel of, and those whose middle the shape winds around (no edge enters them, so it then
// covers them whole). Empty for other shapes: ask the path instead.
std::vector<char> shape_columns(const Shape &shape,
                                int row0,
                                int row1,
                                int tile,
                                int columns,
                                int width,
                                int min_points = 32);

} // namespace orvane
