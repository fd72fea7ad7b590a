#pragma once
// Changing a picture's size: Lanczos-3 where it gets smaller, a smooth cubic (Mitchell) where
// it gets larger, each direction on its own. The result depends only on the input and the
// size, never on how the rows were spread over threads, so a history step remade later shows
// exactly the pixels the user saw.

#include <QImage>
#include <QSize>

namespace orvane {

// `image` (any format; read as RGB888) at `size`, as RGB888. The picture itself when the size
// is its own. Raises DocumentError when the memory runs out.
QImage resample_image(const QImage &image, QSize size);

} // namespace orvane
