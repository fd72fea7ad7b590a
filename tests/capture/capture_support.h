#pragma once
// Pictures for the capture tests whose pixels tell their own position, so a crop that is off
// by one shows at once.

#include "capture/desktop_grab.h"

#include <QImage>
#include <QRect>

namespace orvane::test {

inline QRgb position_colour(int x, int y)
{
    return qRgb(x & 0xff, y & 0xff, ((x >> 8) & 0x0f) | (((y >> 8) & 0x0f) << 4));
}

inline QImage position_image(const QSize &size, const QPoint &origin = {})
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, position_colour(origin.x() + x, origin.y() + y));
    return image;
}

// True when `image` holds exactly the pixels of `rect` of a position image.
inline bool shows_rect(const QImage &image, const QRect &rect)
{
    if (image.size() != rect.size())
        return false;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if ((rgb.pixel(x, y) & 0xffffff) !=
                (position_colour(rect.x() + x, rect.y() + y) & 0xffffff))
                return false;
    return true;
}

// A one-screen desktop of the given size.
inline DesktopShot position_shot(const QSize &size)
{
    DesktopShot shot;
    shot.image = position_image(size);
    shot.map = DesktopMap({ ScreenPart{ QRect(QPoint(), size), QRect(QPoint(), size), 1 } });
    return shot;
}

} // namespace orvane::test
