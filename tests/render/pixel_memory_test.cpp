/*
 * Checks that images from large_image() and copy_rgb888() act like plain QImages: same geometry
 * and row length, writable up to the last pixel, detached on write and equal in content.
 */
#include "codec/pixel_memory.h"
#include "render/image_memory.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

TEST(PixelMemory, LargeImageIsAnOrdinaryWritableImage)
{
    struct Case
    {
        QSize size;
        QImage::Format format;
    };
    const Case cases[] = {
        { { 7, 5 }, QImage::Format_RGB888 },       // small: plain QImage
        { { 2001, 1501 }, QImage::Format_RGB888 }, // odd width: padded rows, own mapping
        { { 1500, 1500 }, QImage::Format_ARGB32_Premultiplied },
    };
    for (const Case &c : cases) {
        QImage image = large_image(c.size, c.format);
        const QImage reference(c.size, c.format);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(image.format(), c.format);
        // Code that steps through rows by bytesPerLine() relies on Qt's own padding: 2001 RGB888
        // pixels take 6003 bytes, rounded up to 6004.
        EXPECT_EQ(image.bytesPerLine(), reference.bytesPerLine());
        image.fill(Qt::red);
        // A copy shares the pixels until one side writes; the original stays intact.
        QImage copy = image;
        copy.setPixelColor(0, 0, Qt::blue);
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(c.size.width() - 1, c.size.height() - 1), QColor(Qt::red));
    }
}

TEST(PixelMemory, CopyOfALargePhotoEqualsTheSource)
{
    QImage source(2500, 1700, QImage::Format_RGB888);
    for (int y = 0; y < source.height(); ++y) {
        uchar *row = source.scanLine(y);
        for (int x = 0; x < source.width() * 3; ++x)
            row[x] = uchar(x * 7 + y * 13);
    }
    const QImage copy = copy_rgb888(source);
    // Different buffer addresses show that the pixels were really duplicated; equal content alone
    // would also hold for an image sharing the source's memory.
    EXPECT_NE(copy.constBits(), source.constBits());
    EXPECT_EQ(copy, source);
}

} // namespace
} // namespace orvane
