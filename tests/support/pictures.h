#pragma once
// Placed pictures for tests: small encoded pictures whose pixels tell position and
// orientation apart, held for the whole test run so that records set by key find them.

#include "model/picture_store.h"

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <vector>

namespace orvane::test {

// A w × h picture: red rising to the right, green rising downwards, a blue top-left quadrant.
inline QImage picture_pattern(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x,
                                y,
                                QColor(255 * x / std::max(1, w - 1),
                                       255 * y / std::max(1, h - 1),
                                       x < w / 2 && y < h / 2 ? 220 : 30));
    return image;
}

inline QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 95);
    return bytes;
}

// The store's picture of the pattern as PNG (or JPEG), kept alive until the process ends.
inline PicturePtr placed_test_picture(int w = 90, int h = 60, const char *format = "PNG")
{
    static std::vector<PicturePtr> kept;
    PicturePtr p = picture_from_bytes(encoded(picture_pattern(w, h), format));
    kept.push_back(p);
    return p;
}

} // namespace orvane::test
