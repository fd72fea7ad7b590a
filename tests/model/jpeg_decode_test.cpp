#include "codec/jpeg_decode.h"
#include "model/image_load.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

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
        // From 4 megapixels on the rows are decoded in pieces side by side.
        { "large colour, in pieces", pattern(2403, 1701), false, 90 },
        { "large grey, in pieces",
          pattern(2403, 1701).convertToFormat(QImage::Format_Grayscale8),
          false,
          90 },
        { "large progressive, in one piece", pattern(2403, 1701), true, 90 },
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

// Every row is told as final exactly once, and is by then what the decode gives.
TEST(JpegDecode, DecodedRowsAreToldOnceAndFinal)
{
    const QByteArray bytes = encode(pattern(2403, 1701), false, 90);
    const QImage expected = qt_decode(bytes);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::mutex mutex;
    std::vector<int> told(1701, 0);
    int wrong = 0;
    const std::optional<JpegFrame> frame = decode_jpeg_rgb(
      buffer,
      [](QSize) {},
      [&](const QImage &picture, int first, int last) {
          const std::lock_guard lock(mutex);
          for (int y = first; y < last; ++y) {
              ++told[std::size_t(y)];
              if (std::memcmp(picture.constScanLine(y), expected.constScanLine(y), 3 * 2403))
                  ++wrong;
          }
      });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image, expected);
    EXPECT_EQ(std::count(told.begin(), told.end(), 1), 1701);
    EXPECT_EQ(wrong, 0);
}

// A file cut off in a later piece fails as a cut-off file, however many pieces it is read in.
TEST(JpegDecode, CutOffLargeFileIsRefused)
{
    const QByteArray bytes = encode(pattern(2403, 1701), false, 90);
    QBuffer buffer;
    buffer.setData(bytes.left(bytes.size() * 3 / 4));
    buffer.open(QIODevice::ReadOnly);
    try {
        decode_jpeg_rgb(buffer, [](QSize) {});
        ADD_FAILURE() << "a cut-off file must not decode";
    } catch (const DocumentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Die Bilddaten sind beschädigt oder unvollständig."));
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
