#include "codec/pixel_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace orvane {

namespace {

constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;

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

    // Mapped one huge page longer, then trimmed to a huge-page aligned start.
    const std::size_t length = (std::size_t(bytes) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    void *raw = mmap(nullptr,
                     length + HUGE_PAGE,
                     PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                     -1,
                     0);
    if (raw == MAP_FAILED)
        return QImage(size, format); // QImage reports failure by being null
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + HUGE_PAGE - 1) & ~std::uintptr_t(HUGE_PAGE - 1);
    if (aligned > start)
        munmap(raw, aligned - start);
    const std::uintptr_t tail = aligned + length;
    if (start + length + HUGE_PAGE > tail)
        munmap(reinterpret_cast<void *>(tail), start + length + HUGE_PAGE - tail);
    auto *address = reinterpret_cast<void *>(aligned);
    madvise(address, length, MADV_HUGEPAGE);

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
