#pragma once
// PNG decoding straight into 3-byte RGB pixels for the common files (8-bit RGB or RGBA, not
// interlaced, no colour chunks): the data is inflated on the calling thread while another
// thread undoes the row filters and drops the alpha, one band behind, so the two overlap and
// only the final image is allocated. Every other file, and any file that is not exactly as
// it should be, is left to the toolkit's reader, which gives its own result and messages.

#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

class QIODevice;

namespace orvane {

// Decodes the device from its current position, which must be the PNG signature. Returns the
// RGB888 image (alpha dropped without blending, pHYs resolution and tEXt keys set), or nothing
// when the file is for the toolkit's reader; the device's position is then undefined.
// `check_size` sees the size before any pixel memory is taken and may throw to refuse it.
std::optional<QImage> decode_png_rgb(QIODevice &device,
                                     const std::function<void(QSize)> &check_size);

} // namespace orvane
