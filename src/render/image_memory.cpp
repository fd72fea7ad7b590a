/*
 * Copies a picture into RGB888 and reports a failed allocation as an exception that names the
 * wanted size. The copy passes each new image through the check before using its pixels, so a
 * non-null input yields a full copy or a throw, and a null input a null image.
 */
#include "render/image_memory.h"

#include "codec/parallel.h"
#include "codec/pixel_memory.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace orvane {

void require_allocated(const QImage &image, int width, int height)
{
    if (image.isNull() && width > 0 && height > 0)
        throw std::runtime_error(
          QCoreApplication::translate("orvane::RenderEngine",
                                      "Nicht genug Arbeitsspeicher für ein Bild von %1 × %2 Pixeln")
            .arg(width)
            .arg(height)
            .toStdString());
}

QImage copy_rgb888(const QImage &image)
{
    if (image.isNull())
        return {};
    if (image.format() != QImage::Format_RGB888) {
        QImage converted = image.convertToFormat(QImage::Format_RGB888);
        require_allocated(converted, image.width(), image.height());
        return converted;
    }
    QImage copy = large_image(image.size(), QImage::Format_RGB888);
    require_allocated(copy, image.width(), image.height());
    const std::size_t row_bytes = std::size_t(image.width()) * 3;
    // bits() may detach the image, so it is called once here, before the workers share the
    // pointer.
    uchar *dst = copy.bits();
    const qsizetype dst_stride = copy.bytesPerLine();
    const uchar *src = image.constBits();
    const qsizetype src_stride = image.bytesPerLine();
    // A thread pays for itself from about 4 MB on.
    const int threads = std::min(worker_threads(), std::max(1, int(copy.sizeInBytes() >> 22)));
    // Rows are copied singly because the two strides may differ. At 4000 × 3000, about 36,000,000
    // bytes allow at most 8 threads.
    for_row_slices(image.height(), threads, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(dst + y * dst_stride, src + y * src_stride, row_bytes);
    });
    return copy;
}

} // namespace orvane
