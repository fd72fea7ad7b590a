#pragma once
// How the history keeps images without a pixel copy per step: every image of a document is
// the loaded image turned by a number of clockwise quarter turns and then cut to a rectangle,
// followed by the size changes, added margins and later turns and crops in the order they
// were made. A snapshot stores that description (and shares the loaded image's pixels); the
// pixels of an earlier image are made again only when its step becomes current. Every step
// is deterministic, so the remade pixels equal the ones the user saw.

#include "model/models.h"

#include <QImage>
#include <QMargins>
#include <QRect>

#include <vector>

namespace orvane {

// A change of the picture after a size change or added margins, where turns and crops no
// longer fold into the first turn and crop.
struct ImageStep
{
    enum class Kind
    {
        Turn,   // a clockwise quarter turn
        Crop,   // keeps `rect`
        Resize, // to `size`
        Extend, // `margins` added, filled with `color`
    };
    Kind kind = Kind::Turn;
    QRect rect;
    QSize size;
    QMargins margins;
    QRgb color = 0xffffffff;

    bool operator==(const ImageStep &other) const = default;
};

struct ImageGeometry
{
    int quarter_turns = 0;        // clockwise, 0 to 3
    QRect crop;                   // in the pixels of the loaded image after the turns
    std::vector<ImageStep> steps; // after the turns and the crop, in order

    // The whole loaded image.
    static ImageGeometry whole(const QImage &loaded);
    ImageGeometry turned(const QSize &loaded_size) const;
    // `r` is in the pixels of the image this geometry describes.
    ImageGeometry cropped(const QRect &r) const;
    ImageGeometry resized(QSize size) const;
    ImageGeometry extended(const QMargins &margins, QRgb color) const;
    bool is_whole(const QSize &loaded_size) const;
    // Whether it describes an image of a picture this size: 0 to 3 turns and a non-empty
    // crop inside the turned picture (a hostile file may say anything).
    bool fits(const QSize &loaded_size) const;

    bool operator==(const ImageGeometry &other) const = default;
};

// The rectangle of pixels that a clockwise quarter turn of an image `height` pixels high
// makes of `r`: pixel (x, y) lands at (height - 1 - y, x).
QRect turn_rect(const QRect &r, int height);

// Largest pixel buffer, in bytes, that a crop, a turn or a remade history image may take;
// beyond it they fail as when the memory runs out. Above any image the decoder accepts.
// The model's one knob for tests: they lower it to reach the out-of-memory paths through
// the window, which no test can reach by exhausting the memory, and which a parameter
// would have to cross every image step (state, history, project reader) to reach.
extern qint64 image_allocation_limit;

// One clockwise quarter turn, lossless. Raises DocumentError when the memory runs out.
QImage turn_image(const QImage &image);
// The pixels of `r`. Raises DocumentError when the memory runs out.
QImage crop_image(const QImage &image, const QRect &r);

// `image` with `margins` added on its sides, filled with `color`. Raises DocumentError when
// the memory runs out.
QImage extend_image(const QImage &image, const QMargins &margins, QRgb color);

// The pixels `geometry` describes. Shares the loaded image's pixels when it is the whole
// unturned image. Raises DocumentError when the memory runs out.
QImage make_image(const QImage &loaded, const ImageGeometry &geometry);

} // namespace orvane
