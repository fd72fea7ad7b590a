// Memory for whole-photo pixel buffers.
//
// A 100-megapixel RGB image is 300 MB. Large buffers are mapped on their own, so that they go
// back to the system as soon as the image is dropped. They are not offered for transparent
// huge pages: timed as fresh program starts, opening a photo was slower with them (the
// kernel compacts memory to find 2 MB pages) at 24 and at 100 megapixels.
#pragma once

#include <QImage>
#include <QSize>

namespace orvane {

// Buffers from this size on get their own mapping.
inline constexpr qsizetype LARGE_IMAGE_BYTES = qsizetype(8) << 20;

// A new image of the size and format with undefined contents, like QImage(size, format),
// whose pixels lie in a mapping of their own when it is large. Null when the
// memory cannot be had.
QImage large_image(QSize size, QImage::Format format);

} // namespace orvane
