/*
 * Holds decode_png_rgb to the result of Qt's own PNG reader: for files it accepts, pixels,
 * resolution, colour space and texts must be equal, and for others it must return no image. Test
 * files come from Qt's writer or from write_png, and some are then taken apart into chunks and put
 * together again with other IDAT sizes, added chunks or altered data. Altered files get matching
 * check sums except where the mismatch is the point, so that each is refused for the flaw it is
 * named after. The last test covers the size callback, whose exception must reach the caller.
 */
#include "codec/png_decode.h"
#include "codec/png_encoder.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <zlib.h>

#include <stdexcept>

namespace orvane {
namespace {

// Smooth runs, hard edges and noise, so that the writers pick every filter somewhere.
QImage pattern(int w, int h, bool alpha)
{
    QImage img(w, h, QImage::Format_ARGB32);
    quint32 noise = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The multiplication wraps modulo 2^32, so the noise is the same in each run; its
            // share in the red channel is 0 to 15.
            noise = noise * 1103515245u + 12345u;
            const int n = int(noise >> 24) & 0x0f;
            img.setPixel(x,
                         y,
                         qRgba((x * 3 + y + n) & 0xff,
                               (x * y / 7) & 0xff,
                               ((x / 5) % 2) ? 250 : (y * 11) & 0xff,
                               alpha ? (x + 2 * y) % 256 : 255));
        }
    // Without alpha the image becomes RGB32, which has no alpha channel, so the writers store
    // three channels instead of four.
    return alpha ? img : img.convertToFormat(QImage::Format_RGB32);
}

// PNG is lossless, so quality only sets the compression here: 0 is the densest and 100 stores the
// data uncompressed.
QByteArray toolkit_png(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

// Bands of 7 rows split even small pictures: 40 rows make six bands, the last of 5 rows, and their
// compressed parts have to join into one stream.
QByteArray own_png(const QImage &image, int level)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    PngOptions options;
    options.level = level;
    options.threads = 3;
    options.band_rows = 7;
    EXPECT_TRUE(write_png(image, buffer, options));
    return bytes;
}

// Builds a complete PNG chunk: big-endian length, type, data and CRC-32. The length counts the
// data alone, while the check sum covers type and data but not the length; 6 bytes of data thus
// give a chunk of 18.
QByteArray chunk(const QByteArray &type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += type + data;
    const QByteArray body = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
      quint32(crc32(0, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))),
      crc.data());
    return out + crc;
}

// Length and check sum are not kept, since chunk() works them out again when the file is rebuilt.
struct Chunk
{
    QByteArray type;
    QByteArray data;
};

// Walks the file from behind the 8-byte signature without verifying check sums. Each step is the
// data length plus 12 for length, type and check sum: IHDR with 13 bytes at offset 8 leads to the
// next chunk at 33.
std::vector<Chunk> chunks_of(const QByteArray &png)
{
    std::vector<Chunk> out;
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        out.push_back({ png.mid(at + 4, 4), png.mid(at + 8, length) });
        at += 12 + qsizetype(length);
    }
    return out;
}

// The file again with its image data in IDAT chunks of `piece` bytes, `before` inserted
// ahead of the first IDAT and `after` ahead of IEND.
QByteArray rebuilt(const QByteArray &png,
                   qsizetype piece,
                   const QByteArray &before = {},
                   const QByteArray &after = {})
{
    // Collects the image data of all IDAT chunks, which together form one zlib stream and may be
    // divided at any byte.
    QByteArray data;
    QByteArray out = png.left(8);
    for (const Chunk &c : chunks_of(png)) {
        if (c.type == "IDAT") {
            data += c.data;
            continue;
        }
        // The data is written out only here, so a file without IEND would lose it, and a chunk
        // that stood between IDAT and IEND would move ahead of the data. The piece size must be
        // above zero or the loop would not advance.
        if (c.type == "IEND") {
            for (qsizetype at = 0; at < data.size(); at += piece)
                out += chunk("IDAT", data.mid(at, piece));
            out += after;
        }
        out += chunk(c.type, c.data);
        // The extra chunks go directly behind IHDR, ahead of the file's other chunks, which keeps
        // IHDR first as the format demands.
        if (c.type == "IHDR")
            out += before;
    }
    return out;
}

// An empty result means the decoder leaves the file to the toolkit. The size callback accepts any
// size.
std::optional<QImage> decode(const QByteArray &png)
{
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    return decode_png_rgb(buffer, [](QSize) {});
}

// What the toolkit's reader gives, alpha dropped without blending.
QImage toolkit_rgb(const QByteArray &png)
{
    QImage frame = QImage::fromData(png, "PNG");
    EXPECT_FALSE(frame.isNull());
    // Unpremultiplied ARGB32 holds the colours as stored. The reinterpretation then changes only
    // the format label, so the last conversion sees no alpha and leaves the colours of translucent
    // pixels alone.
    QImage rgb = frame.convertToFormat(QImage::Format_ARGB32);
    rgb.reinterpretAsFormat(QImage::Format_RGB32);
    return rgb.convertToFormat(QImage::Format_RGB888);
}

void expect_same_as_toolkit(const QByteArray &png)
{
    const std::optional<QImage> ours = decode(png);
    // A failed ASSERT leaves only this helper, so the caller goes on with its next case.
    ASSERT_TRUE(ours.has_value());
    const QImage theirs = toolkit_rgb(png);
    EXPECT_EQ(ours->format(), QImage::Format_RGB888);
    // QImage's comparison covers the pixels but not the metadata, hence the separate checks that
    // follow.
    EXPECT_EQ(*ours, theirs);
    EXPECT_EQ(ours->dotsPerMeterX(), theirs.dotsPerMeterX());
    EXPECT_EQ(ours->dotsPerMeterY(), theirs.dotsPerMeterY());
    EXPECT_EQ(ours->colorSpace(), theirs.colorSpace());
    EXPECT_EQ(ours->textKeys(), theirs.textKeys());
    for (const QString &key : theirs.textKeys())
        EXPECT_EQ(ours->text(key), theirs.text(key)) << qPrintable(key);
}

TEST(PngDecode, GivesTheToolkitsPixelsResolutionAndTexts)
{
    // The two resolutions differ, about 150 and 72 dpi, so swapped axes would show.
    QImage keyed = pattern(61, 45, false);
    keyed.setDotsPerMeterX(5905);
    keyed.setDotsPerMeterY(2835);
    keyed.setText(QStringLiteral("Title"), QStringLiteral("Größe"));
    keyed.setText(QStringLiteral("Author"), QStringLiteral("A. B."));
    struct Case
    {
        const char *what;
        QByteArray png;
    };
    const QImage wide = pattern(1200, 300, false); // more bands than the ring holds
    QImage with_space = pattern(30, 20, true);
    with_space.setColorSpace(QColorSpace::DisplayP3);
    QByteArray gamma(4, '\0');
    // gAMA stores the value times 100000 as a big-endian integer: 1 / 1.8 = 0.55556 becomes 55556.
    qToBigEndian<quint32>(55556, gamma.data()); // 1 / 1.8
    // Text chunks are built with explicit lengths because the NUL between key and value would
    // otherwise end the string: 7 + 1 + 6 = 14 for the first. The key Comment occurs before and
    // after the image data, and the toolkit's reading decides what is expected.
    const Case cases[] = {
        { "one pixel", toolkit_png(pattern(1, 1, false), 50) },
        { "RGB, every filter, densest coding", toolkit_png(wide, 0) },
        { "RGB, stored blocks", toolkit_png(pattern(97, 33, false), 100) },
        { "RGBA, alpha dropped as stored", toolkit_png(pattern(301, 400, true), 20) },
        { "own writer, joined bands", own_png(wide, 7) },
        { "own writer, RGBA", own_png(pattern(50, 40, true), 2) },
        { "resolution and text keys", toolkit_png(keyed, 50) },
        // Chunk borders inside the zlib header, the data and the check sum.
        { "one-byte IDAT chunks", rebuilt(toolkit_png(pattern(23, 19, false), 50), 1) },
        { "three-byte IDAT chunks, RGBA", rebuilt(toolkit_png(pattern(40, 30, true), 0), 3) },
        { "text after the image data",
          rebuilt(toolkit_png(pattern(20, 20, false), 50),
                  4096,
                  chunk("tEXt", QByteArray("Comment\0vorher", 14)),
                  chunk("tEXt", QByteArray("Comment\0nachher", 15)) +
                    chunk("tEXt", QByteArray("Software\0x", 10))) },
        { "ICC profile", toolkit_png(with_space, 50) },
        { "gamma alone",
          rebuilt(toolkit_png(pattern(20, 20, false), 50), 4096, chunk("gAMA", gamma)) },
        { "sRGB chunk",
          rebuilt(
            toolkit_png(pattern(20, 20, true), 50), 4096, chunk("sRGB", QByteArray(1, '\0'))) },
        { "time chunk",
          rebuilt(own_png(pattern(9, 9, false), 7), 100, chunk("tIME", QByteArray(7, 1))) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        expect_same_as_toolkit(c.png);
    }
}

TEST(PngDecode, LeavesOtherAndFlawedFilesToTheToolkit)
{
    const QByteArray good = toolkit_png(pattern(40, 30, false), 50);
    ASSERT_TRUE(decode(good).has_value());
    const std::vector<Chunk> parts = chunks_of(good);
    // One piece of up to 1 MiB puts the image data into a single IDAT, which the loop below relies
    // on: it assigns the chunk's data and does not append.
    const QByteArray idat = rebuilt(good, 1 << 20);

    QImage grey = pattern(10, 10, false).convertToFormat(QImage::Format_Grayscale8);
    QImage palette = pattern(10, 10, false).convertToFormat(QImage::Format_Indexed8);
    QImage deep = pattern(10, 10, false).convertToFormat(QImage::Format_RGBA64);

    QByteArray bad_crc = good;
    // Counted from the end, IEND takes 12 bytes and the check sum of IDAT 4, so this flips a bit
    // in the last four bytes of the image data while the chunk keeps its old check sum.
    bad_crc[bad_crc.size() - 20] = char(bad_crc[bad_crc.size() - 20] ^ 0x40);
    QByteArray interlaced = good;
    // The header data starts at 8 + 4 + 4 = 16 and its 13th and last byte, at 28, is the interlace
    // method. The check sum behind it, at 29 to 32, is renewed so that the method is the only
    // difference.
    interlaced[28] = 1;
    interlaced.replace(29, 4, chunk("IHDR", interlaced.mid(16, 13)).right(4));

    // The image data decompressed, with one row's filter type made invalid.
    QByteArray data;
    for (const Chunk &c : chunks_of(idat))
        if (c.type == "IDAT")
            data = c.data;
    // Each of the 30 rows takes one filter byte and 40 * 3 colour bytes, 121 in all, which makes
    // 3630 bytes.
    QByteArray raw(30 * (40 * 3 + 1), '\0');
    uLongf raw_size = uLongf(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef *>(raw.data()),
                         &raw_size,
                         reinterpret_cast<const Bytef *>(data.constData()),
                         uLong(data.size())),
              Z_OK);
    // Packs the rows into a minimal file with the good file's header. The extra bytes land inside
    // IDAT behind the end of the zlib stream, covered by the chunk's check sum.
    auto with_data = [&](const QByteArray &rows, const QByteArray &extra = {}) {
        QByteArray packed(int(compressBound(uLong(rows.size()))), '\0');
        uLongf packed_size = uLongf(packed.size());
        compress(reinterpret_cast<Bytef *>(packed.data()),
                 &packed_size,
                 reinterpret_cast<const Bytef *>(rows.constData()),
                 uLong(rows.size()));
        packed.resize(qsizetype(packed_size));
        return good.left(8) + chunk("IHDR", parts[0].data) + chunk("IDAT", packed + extra) +
               chunk("IEND", {});
    };
    QByteArray bad_filter = raw;
    // Row 5 starts at 5 * 121 = 605 with its filter type; the types of the PNG standard are 0 to
    // 4, so 5 is the first invalid one.
    bad_filter[5 * (40 * 3 + 1)] = 5;

    struct Case
    {
        const char *what;
        QByteArray png;
    };
    // The cuts are exact: 12 bytes are the whole IEND chunk, and 121 bytes are one row, taken away
    // in one case and added in another. The tRNS chunk has 6 bytes because an RGB file names its
    // transparent colour with three 16-bit samples.
    const Case cases[] = {
        { "grey", toolkit_png(grey, 50) },
        { "palette", toolkit_png(palette, 50) },
        { "16 bits", toolkit_png(deep, 50) },
        { "interlaced", interlaced },
        { "damaged check sum", bad_crc },
        { "cut off", good.left(good.size() / 2) },
        { "no end chunk", good.left(good.size() - 12) },
        { "invalid filter type", with_data(bad_filter) },
        { "rows missing", with_data(raw.left(raw.size() - 121)) },
        { "rows beyond the picture", with_data(raw + QByteArray(121, '\0')) },
        { "data after the stream", with_data(raw, QByteArray(3, 'x')) },
        { "transparent colour", rebuilt(good, 4096, chunk("tRNS", QByteArray(6, '\0'))) },
        { "key with a leading space",
          rebuilt(good, 4096, chunk("tEXt", QByteArray(" Key\0v", 6))) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(decode(c.png).has_value());
    }
    // The picture as a whole again from the rebuilt parts: the flaws above are the only cause.
    EXPECT_TRUE(decode(with_data(raw)).has_value());
}

TEST(PngDecode, TheSizeCheckComesBeforeThePixelMemory)
{
    QBuffer buffer;
    buffer.setData(toolkit_png(pattern(30, 20, false), 50));
    buffer.open(QIODevice::ReadOnly);
    QSize seen;
    // The exception thrown by the callback has to come out of decode_png_rgb unchanged, not be
    // turned into an empty result as for the flawed files above.
    EXPECT_THROW(decode_png_rgb(buffer,
                                [&](QSize size) {
                                    seen = size;
                                    throw std::runtime_error("zu groß");
                                }),
                 std::runtime_error);
    // A default QSize is -1 by -1, so this also fails if the callback never ran.
    EXPECT_EQ(seen, QSize(30, 20));
}

} // namespace
} // namespace orvane
