/*
 * Checks the JPEG decoder against Qt's own reader, in one go through decode_jpeg_rgb and row by
 * row through JpegStream. Test pictures are generated, encoded in memory by QImageWriter and
 * decoded by both. A size callback runs before the pixels and may refuse by throwing; damaged data
 * shows as a DocumentError. A stream reports an unreadable header from start and later damage from
 * wait_rows, so a caller has to wait for rows before reading them.
 */
#include "codec/jpeg_decode.h"
#include "model/image_load.h"

#include "image_bytes.h"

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
        // Writes through the row pointer, as rows are padded to a multiple of 4 bytes: 173 pixels
        // take 519 bytes but a row holds 520.
        uchar *row = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            row[3 * x] = uchar((x * 5 + y * 3) & 0xff);
            // Stripes 9 pixels wide give hard edges that do not line up with the 8-pixel blocks of
            // JPEG.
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
    // 2403 x 1701 is 4,087,503 pixels, just above the limit for decoding in pieces, and neither
    // side is a multiple of 8, so the last blocks are partly filled.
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
    // The pieces run side by side, so the callback can be called from several threads at once; the
    // lock guards told and wrong.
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
              // Compares 3 * 2403 = 7209 bytes and leaves out the row's padding, which holds no
              // pixels.
              if (std::memcmp(picture.constScanLine(y), expected.constScanLine(y), 3 * 2403))
                  ++wrong;
          }
      });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->image, expected);
    // Catches rows left out (0) as well as rows told twice (2).
    EXPECT_EQ(std::count(told.begin(), told.end(), 1), 1701);
    EXPECT_EQ(wrong, 0);
}

// A file cut off in a later piece fails as a cut-off file, however many pieces it is read in.
TEST(JpegDecode, CutOffLargeFileIsRefused)
{
    const QByteArray bytes = encode(pattern(2403, 1701), false, 90);
    QBuffer buffer;
    // The header and the first three quarters are intact, so the fault shows while rows are being
    // decoded.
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
    // The callback's exception must come through the decoder to the caller; seen is set before the
    // throw, which shows that the size was known by then.
    EXPECT_THROW(decode_jpeg_rgb(buffer,
                                 [&](QSize s) {
                                     seen = s;
                                     throw DocumentError(QStringLiteral("zu groß"));
                                 }),
                 DocumentError);
    EXPECT_EQ(seen, QSize(40, 30));
}

// The error decode_jpeg_rgb raises for the bytes.
std::string whole_decode_error(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        decode_jpeg_rgb(buffer, [](QSize) {});
    } catch (const DocumentError &e) {
        return e.what();
    }
    // An empty string means the data decoded without an error, so callers assert that it is not
    // empty before comparing.
    return {};
}

TEST(JpegStream, RowsArriveFromTheTopAsTheWholeDecodeGivesThem)
{
    for (const bool progressive : { false, true }) {
        SCOPED_TRACE(progressive);
        const QByteArray bytes = encode(pattern(150, 333), progressive, 90);
        const QImage whole = decode_image_data(bytes);
        QSize checked;
        const std::unique_ptr<JpegStream> stream =
          JpegStream::start(bytes, [&](QSize s) { checked = s; });
        ASSERT_TRUE(stream);
        EXPECT_EQ(checked, QSize(150, 333)) << "the size is checked before the return";
        // A reference into the stream's frame, so rows that arrive later show up in it.
        const QImage &image = stream->frame().image;
        ASSERT_EQ(image.size(), whole.size());
        // Rising counts: after wait_rows(n) the rows 0 to n - 1 are final, while the ones below
        // may still be on their way.
        for (const int rows : { 1, 100, 333 }) {
            stream->wait_rows(rows);
            for (int y = 0; y < rows; ++y)
                ASSERT_EQ(std::memcmp(image.constScanLine(y), whole.constScanLine(y), 150 * 3), 0)
                  << "row " << y << " of " << rows;
        }
        // Can be compared as a whole only now that all 333 rows were waited for.
        EXPECT_EQ(image, whole);
        EXPECT_FALSE(stream->failure());
    }
}

TEST(JpegStream, StreamsOnlyUprightJpegDataOfTheWantedSize)
{
    const QByteArray jpeg = encode(pattern(40, 30), false, 90);
    const auto any = [](QSize) { return true; };
    EXPECT_TRUE(stream_upright_jpeg(jpeg, any));
    // Upright but 40 x 30, so the size test turns it away and the result is empty.
    EXPECT_FALSE(stream_upright_jpeg(jpeg, [](QSize s) { return s == QSize(30, 40); }));
    // The third callback gets the frame before start returns; its exception must reach the caller.
    EXPECT_THROW(JpegStream::start(
                   jpeg,
                   [](QSize) {},
                   [](const JpegFrame &) -> bool { throw DocumentError(QStringLiteral("nein")); }),
                 DocumentError);
    const QByteArray tiff = QByteArray("Exif\0\0", 6) + test_bytes::exif_tiff(6);
    QByteArray turned = jpeg.left(2) + QByteArray("\xff\xe1", 2);
    // The segment length is big-endian and counts its own two bytes, but not the marker.
    turned.append(char((tiff.size() + 2) >> 8));
    turned.append(char((tiff.size() + 2) & 0xff));
    turned += tiff + jpeg.mid(2);
    ASSERT_EQ(decode_image_data(turned).size(), QSize(30, 40)) << "the Exif block turns it";
    // The size check above proves the tag is read, so the refusal comes from the turn and not from
    // broken bytes.
    EXPECT_FALSE(stream_upright_jpeg(turned, any));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pattern(40, 30).save(&buffer, "png");
    EXPECT_FALSE(stream_upright_jpeg(png, any));
}

TEST(JpegStream, DataCutOffFailsWithTheWholeDecodesErrorAndNeverCompletes)
{
    const QByteArray bytes = encode(pattern(300, 400), false, 95);
    const QByteArray cut = bytes.left(bytes.size() * 2 / 3);
    const std::string expected = whole_decode_error(cut);
    ASSERT_FALSE(expected.empty());
    const std::unique_ptr<JpegStream> stream = JpegStream::start(cut, [](QSize) {});
    ASSERT_TRUE(stream) << "the header is whole";
    try {
        // 400 is the full height, so the wait has to run into the missing data.
        stream->wait_rows(400);
        ADD_FAILURE() << "the last row arrived";
    } catch (const DocumentError &e) {
        EXPECT_EQ(e.what(), expected);
    }
    ASSERT_TRUE(stream->failure());
    EXPECT_EQ(stream->failure()->toStdString(), expected);

    // A damaged header fails before the return, as the whole decode does.
    const QByteArray header_only = bytes.left(40);
    const std::string header_error = whole_decode_error(header_only);
    ASSERT_FALSE(header_error.empty());
    try {
        JpegStream::start(header_only, [](QSize) {});
        ADD_FAILURE() << "no error";
    } catch (const DocumentError &e) {
        EXPECT_EQ(e.what(), header_error);
    }
}

} // namespace
} // namespace orvane
