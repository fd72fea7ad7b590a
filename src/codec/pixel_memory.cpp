#include "codec/pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace orvane {

namespace {

struct Mapping
{
    void *address;
    std::size_t length;
};

void unmap(void *info)
{
    auto *mapping = static_cast<Mapping *>(info);
    munmap(mapping->address, mapping->length);
    delete mapping;
}

} // namespace

QImage large_image(QSize size, QImage::Format format)
{
    if (size.isEmpty())
        return QImage(size, format);
    // QImage's own row layout: 32-bit aligned rows.
    const int depth = QImage::toPixelFormat(format).bitsPerPixel();
    const qint64 bpl = ((qint64(size.width()) * depth + 31) >> 5) << 2;
    const qint64 bytes = bpl * size.height();
    if (bytes < LARGE_IMAGE_BYTES || bpl > INT32_MAX)
        return QImage(size, format);

    // Ordinary pages: in fresh processes the kernel's compaction for huge pages made the
    // first touch of a photo slower (often by a tenth, at times by half), not faster.
    const std::size_t length = std::size_t(bytes);
    void *address = mmap(
      nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (address == MAP_FAILED)
        return QImage(size, format); // QImage reports failure by being null

    auto *mapping = new Mapping{ address, length };
    QImage image(static_cast<uchar *>(address),
                 size.width(),
                 size.height(),
                 qsizetype(bpl),
                 format,
                 unmap,
                 mapping);
    if (image.isNull())
        unmap(mapping);
    return image;
}

} // namespace orvane
