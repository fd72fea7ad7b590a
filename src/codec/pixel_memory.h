// Memory for whole-photo pixel buffers.
//
// A 100-megapixel RGB image is 300 MB; touching it the first time costs some 75,000 page
// faults in 4 KB pages, which dominated plain copies. Large buffers are therefore mapped
// on their own and offered to the kernel for transparent huge pages (2 MB).
#pragma once

#include <QImage>
#include <QSize>

namespace orvane {

// Buffers from this size on get their own huge-page mapping.
inline constexpr qsizetype LARGE_IMAGE_BYTES = qsizetype(8) << 20;

// A new image of the size and format with undefined contents, like QImage(size, format),
// whose pixels lie in a mapping advised for huge pages when it is large. Null when the
// memory cannot be had.
QImage large_image(QSize size, QImage::Format format);

} // namespace orvane
