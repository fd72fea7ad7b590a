#include "codec/jpeg_decode.h"
#include "model/image_load.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

namespace orvane {
namespace {

QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar *row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uchar((x * 5 + y * 3) & 0xff);
            row[3 * x + 1] = uchar(((x / 9) % 2) ? 230 : (y * 7) & 0xff);
            row[3 * x + 2] = uchar((x * y / 13) & 0xff);
        }
    }
    return img;
}

QByteArray encode(const QImage &image, bool progressive, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// The toolkit's reader, converted to 3-byte pixels: what loading gave before.
QImage qt_decode(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read().convertToFormat(QImage::Format_RGB888);
}

TEST(JpegDecode, GivesTheToolkitReadersPixelsInThreeBytePixels)
{
    struct Case
    {
        const char *what;
        QImage image;
        bool progressive;
        int quality;
    };
    const Case cases[] = {
        { "baseline colour", pattern(173, 91), false, 90 },
        { "progressive colour", pattern(64, 200), true, 75 },
        { "grey", pattern(120, 77).convertToFormat(QImage::Format_Grayscale8), false, 95 },
        { "one pixel", pattern(1, 1), false, 95 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = encode(c.image, c.progressive, c.quality);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const std::optional<JpegFrame> frame = decode_jpeg_rgb(buffer, [](QSize) {});
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->image.format(), QImage::Format_RGB888);
        EXPECT_EQ(frame->image, qt_decode(bytes));
        EXPECT_EQ(decode_image_data(bytes), qt_decode(bytes));
    }
}

TEST(JpegDecode, SizeCheckRunsBeforeThePixelsAndCanRefuse)
{
    const QByteArray bytes = encode(pattern(40, 30), false, 90);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QSize seen;
    EXPECT_THROW(decode_jpeg_rgb(buffer,
                                 [&](QSize s) {
                                     seen = s;
                                     throw DocumentError(QStringLiteral("zu groß"));
                                 }),
                 DocumentError);
    EXPECT_EQ(seen, QSize(40, 30));
}

} // namespace
} // namespace orvane
