#pragma once
// How often the canvas's caches made their content anew: the canvas's one interface for
// tests. A kept cache gives the same pixels and geometry as a fresh one, so counting is the
// only way a test can tell that unchanged items, tiles and previews are not made again. No
// behaviour reads these counts.

namespace orvane {

struct CacheCounts
{
    int geometry = 0;     // bounding rectangles and shapes of an item
    int previews = 0;     // pixelated previews of a blur region
    int tiles = 0;        // reduced tiles of the photo
    int screen_tiles = 0; // reduced tiles scaled to the screen
};

} // namespace orvane
