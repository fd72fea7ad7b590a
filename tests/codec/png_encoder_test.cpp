/*
 * Runs generated images through write_png and judges the output with independent readers: Qt's PNG
 * decoder has to return the same pixels, and zlib has to accept the joined IDAT data as a single
 * stream. pattern() supplies the pixels and idat_of() extracts the data for the zlib check.
 * Further tests compare banded with whole-image input byte for byte, look for metadata after
 * decoding, and let the device run out of room.
 */
#include "codec/png_encoder.h"
#include "codec/row_source.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

namespace orvane {
namespace {

// Rows and columns that differ, with smooth and sharp stretches, so every filter wins
// somewhere.
QImage pattern(int w, int h, QImage::Format format)
{
    // setPixel stores straight alpha in ARGB32; the final conversion drops it for RGB888 and
    // multiplies it into the colours for the premultiplied format.
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x,
                         y,
                         qRgba((x * 3 + y) & 0xff,
                               (x * y / 7) & 0xff,
                               ((x / 5) % 2) ? 250 : (y * 11) & 0xff,
                               (x + 2 * y) % 256));
    return img.convertToFormat(format);
}

// The concatenated IDAT data of a PNG file.
QByteArray idat_of(const QByteArray &png)
{
    QByteArray data;
    // Starts past the 8-byte signature. Length, type and CRC add 12 bytes to each chunk's data, so
    // an IHDR with 13 data bytes moves the position from 8 to 33.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        const QByteArray type = png.mid(at + 4, 4);
        if (type == "IDAT")
            data += png.mid(at + 8, length);
        at += 12 + qsizetype(length);
    }
    return data;
}

struct PngCase
{
    const char *what;
    int w, h;
    QImage::Format format;
    // The cases give level, threads and rows per band in that order: { 2, 3, 5 } on 97 rows makes
    // 19 full bands and a last one of 2 rows.
    PngOptions options;
};

TEST(PngEncoder, DecodesBitExactlyFromOneZlibStream)
{
    const PngCase cases[] = {
        { "one pixel", 1, 1, QImage::Format_RGB888, {} },
        { "one row per band, four threads", 37, 23, QImage::Format_RGB888, { 2, 4, 1 } },
        { "uneven bands", 333, 97, QImage::Format_RGB888, { 2, 3, 5 } },
        { "single thread, level 6", 120, 80, QImage::Format_RGB888, { 6, 1, 7 } },
        // Bands joined after stored blocks (byte-aligned ends) and after the densest coding.
        { "level 0, stored blocks only", 90, 40, QImage::Format_RGB888, { 0, 3, 6 } },
        { "level 12", 211, 64, QImage::Format_RGB888, { 12, 4, 9 } },
        { "alpha kept straight", 64, 40, QImage::Format_ARGB32, { 2, 4, 3 } },
        { "premultiplied source", 64, 40, QImage::Format_ARGB32_Premultiplied, { 2, 2, 8 } },
        { "opaque 32-bit source", 50, 30, QImage::Format_RGB32, {} },
    };
    for (const PngCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QImage source = pattern(c.w, c.h, c.format);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(write_png(source, buffer, c.options));

        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(bytes, "PNG"));
        // The decoder may pick another layout than the source, so both sides are converted first.
        // A premultiplied source is thus compared by its unmultiplied colours, not by those
        // pattern() started from.
        const QImage::Format want =
          source.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888;
        EXPECT_EQ(decoded.convertToFormat(want), source.convertToFormat(want));

        // One zlib stream whose checksum holds, ending exactly at the end of the data.
        const QByteArray idat = idat_of(bytes);
        z_stream z{};
        ASSERT_EQ(inflateInit(&z), Z_OK);
        // Four bytes per pixel plus one filter byte per row; the 16 spare bytes let a slightly
        // overlong stream show up in total_out.
        std::vector<uchar> out(std::size_t(c.h) * (std::size_t(c.w) * 4 + 1) + 16);
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(idat.constData()));
        z.avail_in = uInt(idat.size());
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(z.avail_in, 0u);
        // RGB32 has no alpha channel, so the 50 by 30 case must inflate to 30 * (50 * 3 + 1) =
        // 4530 bytes.
        const int bpp = source.hasAlphaChannel() ? 4 : 3;
        EXPECT_EQ(z.total_out, uLong(c.h) * uLong(c.w * bpp + 1));
        inflateEnd(&z);
    }
}

TEST(PngEncoder, RowsHandedOverInBandsGiveTheBytesOfTheWholeImage)
{
    QImage source = pattern(301, 203, QImage::Format_RGB888);
    source.setDotsPerMeterX(3780);
    source.setDotsPerMeterY(2835);
    source.setText(QStringLiteral("Title"), QStringLiteral("Baustelle"));
    source.setText(QStringLiteral("Author"), QStringLiteral("Jörg"));
    const PngOptions options[] = { { 2, 1, 0 }, { 2, 4, 7 }, { 6, 3, 64 }, { 2, 12, 1 } };
    for (const PngOptions &o : options) {
        QBuffer whole;
        whole.open(QIODevice::WriteOnly);
        // The reference is written anew for each option set, because level and encoder bands may
        // change the bytes; only the source's banding must not.
        ASSERT_TRUE(write_png(source, whole, o));
        // Band heights that neither match the encoder's bands nor divide the height.
        for (const int band_rows : { 1, 5, 64, 500 }) {
            SCOPED_TRACE(::testing::Message() << "threads " << o.threads << " encoder bands "
                                              << o.band_rows << " source bands " << band_rows);
            QBuffer banded;
            banded.open(QIODevice::WriteOnly);
            ASSERT_TRUE(write_png(ImageRows(source, band_rows), banded, o));
            EXPECT_TRUE(banded.data() == whole.data());
        }
    }
}

TEST(PngEncoder, KeepsResolutionAndTextKeys)
{
    QImage source = pattern(20, 10, QImage::Format_RGB888);
    // Different values per axis reveal a swap. PNG can store pixels per metre, as QImage does, so
    // no rounding is allowed for.
    source.setDotsPerMeterX(5906);
    source.setDotsPerMeterY(2953);
    source.setText(QStringLiteral("Title"), QStringLiteral("Baustelle"));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(write_png(source, buffer));
    QImage decoded;
    ASSERT_TRUE(decoded.loadFromData(bytes, "PNG"));
    EXPECT_EQ(decoded.dotsPerMeterX(), 5906);
    EXPECT_EQ(decoded.dotsPerMeterY(), 2953);
    EXPECT_EQ(decoded.text(QStringLiteral("Title")), QStringLiteral("Baustelle"));
}

// Accepts a fixed number of bytes, then refuses every write.
class FullDevice : public QIODevice
{
public:
    explicit FullDevice(qint64 room)
      : room_(room)
    {
        open(QIODevice::WriteOnly);
    }
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        if (room_ <= 0)
            return -1;
        // With room for 20 bytes, a longer write is taken in part, and another one after it would
        // get -1.
        const qint64 n = std::min(len, room_);
        room_ -= n;
        return n;
    }

private:
    qint64 room_;
};

TEST(PngEncoder, AFailingDeviceEndsTheWriteWithFalse)
{
    const QImage source = pattern(300, 200, QImage::Format_RGB888);
    // 0 refuses the first byte, 20 ends inside the IHDR chunk, which runs to byte 33, and 5000
    // fails only after the header has been written.
    for (qint64 room : { 0, 20, 5000 }) {
        FullDevice device(room);
        EXPECT_FALSE(write_png(source, device, { 2, 4, 2 })) << room;
    }
}

} // namespace
} // namespace orvane
