/*
 * Checks how ProjectState loads images from files and from bytes: upright orientation, conversion
 * to RGB888, limits and refusals. The inputs are built here, encoded by QImageWriter and then cut
 * or patched, or put together byte by byte. A load either replaces the whole document or throws a
 * DocumentError and leaves the old state as it was; load_error turns that into a string, empty on
 * success. The last test installs a process-wide Qt message handler and has to put the old one
 * back after its logging thread has ended.
 */
#include "image_bytes.h"
#include "model/project_state.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtEndian>

#include <atomic>
#include <thread>

using namespace orvane;

using namespace orvane::test_bytes;

namespace {

// 32 x 16 picture of four flat quadrants, so each orientation is recognisable after JPEG.
QImage quadrants()
{
    QImage img(32, 16, QImage::Format_RGB888);
    const QColor colors[4] = { Qt::red, Qt::green, Qt::blue, Qt::white };
    // The index runs from 0 to 3: red and green on top, blue and white below. No flip or turn maps
    // the picture onto itself, and the unequal sides show a quarter turn by size alone.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            img.setPixelColor(x, y, colors[(y >= 8) * 2 + (x >= 16)]);
    return img;
}

QByteArray encode(const QImage &img, const char *format)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, format);
    w.setQuality(100);
    EXPECT_TRUE(w.write(img)) << w.errorString().toStdString();
    return bytes;
}

// A progressive JPEG of a busy picture: cut short, its first scans still make a whole,
// blurred picture, and the decoder only warns.
QByteArray progressive_jpeg()
{
    QImage img(96, 64, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    QImageWriter w(&buf, "jpeg");
    w.setQuality(95);
    // Several scans, each refining the whole picture; a baseline file cut short would lose its
    // lower rows instead.
    w.setProgressiveScanWrite(true);
    EXPECT_TRUE(w.write(img)) << w.errorString().toStdString();
    return bytes;
}

// A JPEG with an APP1 Exif segment holding only the orientation tag.
QByteArray jpeg_with_orientation(const QImage &img, quint16 orientation)
{
    QByteArray jpeg = encode(img, "jpeg");
    QByteArray tiff("MM\0\x2a\0\0\0\x08", 8);
    QByteArray ifd;
    auto be16 = [](QByteArray &b, quint16 v) {
        b.append(char(v >> 8));
        b.append(char(v & 0xff));
    };
    be16(ifd, 1);              // one entry
    be16(ifd, 0x0112);         // Orientation
    be16(ifd, 3);              // SHORT
    ifd.append("\0\0\0\1", 4); // count 1
    // A SHORT takes the first two bytes of the four-byte value field; the two zeros after it fill
    // the rest.
    be16(ifd, orientation);
    ifd.append("\0\0", 2);
    ifd.append("\0\0\0\0", 4); // no next IFD
    QByteArray payload = QByteArray("Exif\0\0", 6) + tiff + ifd;
    QByteArray app1("\xff\xe1", 2);
    // The length counts its own two bytes: a payload of 6 + 8 + 18 = 32 bytes gives 34.
    be16(app1, quint16(payload.size() + 2));
    app1 += payload;
    return jpeg.left(2) + app1 + jpeg.mid(2);
}

// The file is closed when f goes out of scope, so the bytes are written out by the time the caller
// gets the path.
QString write_file(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// zlib stream of the given filtered scanlines (qCompress puts a length in front).
QByteArray zlib(const QByteArray &raw)
{
    return qCompress(raw).mid(4);
}

QByteArray ihdr(quint32 w, quint32 h, int depth, int colour_type)
{
    const char tail[5] = { char(depth), char(colour_type), 0, 0, 0 };
    return png_chunk("IHDR", be32(w) + be32(h) + QByteArray(tail, 5));
}

const QByteArray PNG_SIGNATURE("\x89PNG\r\n\x1a\n", 8);

// For each EXIF orientation: which stored pixel lands at output (u, v).
QPoint source_of(int o, int u, int v, int W, int H)
{
    // W and H are the stored size. From 5 on the sides are swapped, so u runs to H - 1 and v to W
    // - 1. Orientation 6 on 32 x 16 takes output (0, 0) from (0, 15): the stored bottom left
    // becomes the top left, a clockwise turn. 1 falls to the default.
    switch (o) {
        case 2:
            return { W - 1 - u, v };
        case 3:
            return { W - 1 - u, H - 1 - v };
        case 4:
            return { u, H - 1 - v };
        case 5:
            return { v, u };
        case 6:
            return { v, H - 1 - u };
        case 7:
            return { W - 1 - v, H - 1 - u };
        case 8:
            return { W - 1 - v, u };
        default:
            return { u, v };
    }
}

// The message a refused load gives, or an empty string if the bytes load. Uses a fresh state, so a
// refusal must also leave it without an image.
QString load_error(const QByteArray &bytes)
{
    ProjectState state;
    try {
        state.load_image_from_memory(bytes);
    } catch (const DocumentError &e) {
        EXPECT_FALSE(state.has_image());
        return e.message();
    }
    return {};
}

// JPEG shifts colours a little. Two different quadrants differ by 255 in at least one channel, so
// a tolerance of 40 cannot mix them up.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST(Loading, AllEightExifOrientationsComeOutUpright)
{
    const QImage src = quadrants();
    const int W = src.width(), H = src.height();
    QTemporaryDir dir;
    for (int o = 1; o <= 8; ++o) {
        // The stored picture is what a camera writes: the upright scene turned by the tag.
        // We store `src` and expect the loader to apply the tag's transform to it.
        const QString path =
          write_file(dir, QString("o%1.jpg").arg(o), jpeg_with_orientation(src, o));
        ProjectState state;
        state.load_image(path);
        const QImage &img = state.original_image;
        const QSize expected = o >= 5 ? QSize(H, W) : QSize(W, H);
        ASSERT_EQ(img.size(), expected) << "orientation " << o;
        // Samples the centres of 8 x 8 cells, starting at 4, which keeps them 4 pixels from the
        // quadrant borders at 8 and 16.
        for (int u = 4; u < img.width(); u += 8)
            for (int v = 4; v < img.height(); v += 8) {
                const QPoint s = source_of(o, u, v, W, H);
                EXPECT_TRUE(near(img.pixelColor(u, v), src.pixelColor(s)))
                  << "orientation " << o << " at " << u << "," << v;
            }
        EXPECT_EQ(state.image_path.value(), path);
    }
}

TEST(Loading, ConvertsEveryPngFlavourToRgb)
{
    QTemporaryDir dir;

    // ARGB32 stores colour and alpha apart, so the colour survives at alpha 0; a premultiplied
    // format would lose it.
    QImage alpha(4, 4, QImage::Format_ARGB32);
    alpha.fill(QColor(10, 20, 30, 0));
    alpha.setPixelColor(1, 1, QColor(200, 100, 50, 128));

    QImage deep(4, 4, QImage::Format_RGBA64);
    // Transparent as well, with 16 bits a channel: 0x8080 must come out as 0x80.
    deep.fill(QColor::fromRgba64(0x8080, 0x4040, 0xffff, 0x0000));

    QImage palette(4, 4, QImage::Format_Indexed8);
    palette.setColorTable({ qRgb(1, 2, 3), qRgb(250, 128, 7) });
    palette.fill(1);

    QImage grey(4, 4, QImage::Format_Grayscale8);
    grey.fill(77);

    struct Case
    {
        const char *name;
        QImage image;
        QPoint at;
        QColor expected;
    } cases[] = {
        { "alpha.png", alpha, { 0, 0 }, QColor(10, 20, 30) },
        { "alpha_half.png", alpha, { 1, 1 }, QColor(200, 100, 50) },
        { "deep.png", deep, { 2, 2 }, QColor(0x80, 0x40, 0xff) },
        { "palette.png", palette, { 3, 3 }, QColor(250, 128, 7) },
        { "grey.png", grey, { 0, 3 }, QColor(77, 77, 77) },
    };
    // Alpha is dropped and not blended: the half-transparent pixel keeps (200, 100, 50).
    for (const Case &c : cases) {
        ProjectState state;
        state.load_image(write_file(dir, c.name, encode(c.image, "png")));
        EXPECT_EQ(state.original_image.format(), QImage::Format_RGB888) << c.name;
        EXPECT_EQ(state.original_image.pixelColor(c.at), c.expected) << c.name;
    }
}

TEST(Loading, BadFilesRaiseAndLeaveStateUntouched)
{
    QTemporaryDir dir;
    const QByteArray good_jpeg = encode(quadrants(), "jpeg");
    const QByteArray good_png = encode(quadrants(), "png");
    const QByteArray progressive = progressive_jpeg();
    struct Case
    {
        const char *name;
        QByteArray bytes;
        bool create;
    } cases[] = {
        { "missing.png", {}, false },
        { "empty.png", {}, true },
        { "text.jpg", "Das ist kein Bild, sondern Text.", true },
        { "cut.png", good_png.left(good_png.size() / 2), true },
        { "cut.jpg", good_jpeg.left(good_jpeg.size() / 2), true },
        { "header_only.jpg", good_jpeg.left(200), true },
        { "cut_progressive.jpg", progressive.left(progressive.size() / 2), true },
    };

    ProjectState state;
    state.load_image_from_memory(quadrants(), "Vorher");
    state.add_object(std::make_shared<ArrowObject>());
    int notified = 0;
    // Registered after the setup, so any count at the end comes from a failed load.
    state.register_listener([&] { ++notified; });

    for (const Case &c : cases) {
        const QString path = c.create ? write_file(dir, c.name, c.bytes) : dir.filePath(c.name);
        try {
            state.load_image(path);
            ADD_FAILURE() << c.name << " loaded";
        } catch (const DocumentError &e) {
            EXPECT_FALSE(e.message().isEmpty()) << c.name;
        }
        EXPECT_EQ(state.image_path.value(), "Vorher") << c.name;
        EXPECT_EQ(state.objects.size(), 1u) << c.name;
        EXPECT_EQ(state.undo_stack.size(), 1u) << c.name;
        EXPECT_TRUE(state.is_dirty) << c.name;
    }
    EXPECT_EQ(notified, 0);
}

TEST(Loading, RefusesAbsurdPixelCountsFromTheHeader)
{
    // A PNG whose header claims 20000 x 20000 pixels; refused before any allocation.
    QByteArray png = encode(QImage(1, 1, QImage::Format_RGB888), "png");
    ASSERT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    // Signature 8 and chunk length 4 put the type at 12, the width at 16 and the height at 20.
    qToBigEndian<quint32>(20000, png.data() + 16);
    qToBigEndian<quint32>(20000, png.data() + 20);
    // The checksum covers type and data, 4 + 13 = 17 bytes from 12, and stands at 29. It is
    // renewed so that the header is valid and the size is the reason for the refusal.
    qToBigEndian<quint32>(crc32(png.mid(12, 17)), png.data() + 29);
    ProjectState state;
    try {
        state.load_image_from_memory(png);
        FAIL() << "loaded a 400-megapixel image";
    } catch (const DocumentError &e) {
        EXPECT_TRUE(e.message().contains("zu groß")) << e.message().toStdString();
    }
    EXPECT_FALSE(state.has_image());
}

TEST(Loading, OpensPhotosAboveTheToolkitsDefaultLimit)
{
    // 7000 x 5000 needs 140 MB decoded, more than the default 128 MB allocation limit.
    QImage big(7000, 5000, QImage::Format_RGB888);
    big.fill(QColor(40, 90, 160));
    QTemporaryDir dir;
    const QString path = write_file(dir, "big.jpg", encode(big, "jpeg"));
    ProjectState state;
    state.load_image(path);
    EXPECT_EQ(state.original_image.size(), QSize(7000, 5000));
    // 7000 / 400 = 17.5, rounded to 18.
    EXPECT_EQ(state.current_width, 18);
}

TEST(Loading, DamagedFilesNeverCrashAndNeverHalfLoad)
{
    // Cut and bit-flipped variants of a small JPEG and PNG: each one either loads as a
    // complete RGB image or raises a load error, and a failure changes nothing.
    QImage noise(40, 30, QImage::Format_RGB888);
    quint32 seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits. The low bits of such a generator repeat after
        // short runs, so the top 24 are used; the fixed seed makes the damage repeatable.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixelColor(x, y, QColor(next() % 256, next() % 256, next() % 256));

    int refused = 0;
    for (const char *format : { "jpeg", "png" }) {
        const QByteArray good = encode(noise, format);
        std::vector<QByteArray> variants;
        // About 60 cut lengths, starting with no bytes at all; the step is kept at 1 or more so
        // the loop ends.
        for (int len = 0; len < good.size(); len += std::max<int>(1, good.size() / 60))
            variants.push_back(good.left(len));
        for (int i = 0; i < 120; ++i) {
            QByteArray bad = good;
            // Overwrites 1 to 4 bytes. A new value can equal the old one, and pixel data can stay
            // decodable, so loading is allowed as an outcome.
            for (int k = 0; k < 1 + i % 4; ++k)
                bad[int(next() % quint32(bad.size()))] = char(next() & 0xff);
            variants.push_back(bad);
        }
        for (const QByteArray &bytes : variants) {
            ProjectState state;
            state.load_image_from_memory(QImage(7, 5, QImage::Format_RGB888), "Vorher");
            try {
                state.load_image_from_memory(bytes, "Neu");
                EXPECT_EQ(state.original_image.format(), QImage::Format_RGB888);
                EXPECT_EQ(state.image_path.value(), "Neu");
            } catch (const DocumentError &) {
                ++refused;
                EXPECT_EQ(state.original_image.size(), QSize(7, 5));
                EXPECT_EQ(state.image_path.value(), "Vorher");
            }
        }
    }
    // The cut files alone number at least 120 over both formats.
    EXPECT_GT(refused, 60) << "most damaged files must be refused";
}

TEST(Loading, PngExifOrientationIsAppliedLikeAJpegs)
{
    const QImage src = quadrants();
    const int W = src.width(), H = src.height();
    const QByteArray png = encode(src, "png");
    ASSERT_EQ(png.mid(12, 4), QByteArray("IHDR"));
    for (int o = 1; o <= 8; ++o) {
        // eXIf right after IHDR (8 + 25 bytes in).
        const QByteArray tagged = png.left(33) + png_chunk("eXIf", exif_tiff(o)) + png.mid(33);
        ProjectState state;
        state.load_image_from_memory(tagged);
        const QImage &img = state.original_image;
        ASSERT_EQ(img.size(), o >= 5 ? QSize(H, W) : QSize(W, H)) << "orientation " << o;
        // PNG is lossless, so the pixels are compared one by one and exactly, where the JPEG test
        // samples.
        for (int u = 0; u < img.width(); ++u)
            for (int v = 0; v < img.height(); ++v)
                ASSERT_EQ(img.pixel(u, v), src.pixel(source_of(o, u, v, W, H)))
                  << "orientation " << o << " at " << u << "," << v;
    }
}

TEST(Loading, GreyPngWithColourKeyKeepsTheStoredGrey)
{
    // Two pixels; the first one's level is the transparent key.
    struct Case
    {
        const char *name;
        int depth;
        QByteArray row; // filter byte and packed samples
        QByteArray key;
        int first, second;
    } cases[] = {
        { "8 bit", 8, QByteArray("\0\x64\xc8", 3), QByteArray("\0\x64", 2), 100, 200 },
        { "2 bit", 2, QByteArray("\0\x60", 2), QByteArray("\0\x01", 2), 85, 170 },
        { "1 bit", 1, QByteArray("\0\x80", 2), QByteArray("\0\x01", 2), 255, 0 },
        { "16 bit", 16, QByteArray("\0\x64\0\xc8\0", 5), QByteArray("\x64\0", 2), 100, 200 },
    };
    // Lower depths are spread over 0..255: the 2-bit samples 1 and 2 in 0x60 (01 10) give 85 and
    // 170. In the 16-bit row 0x6400 gives 100. A pixel that matches the key has to keep its grey,
    // as alpha is dropped.
    for (const Case &c : cases) {
        const QByteArray png = PNG_SIGNATURE + ihdr(2, 1, c.depth, 0) + png_chunk("tRNS", c.key) +
                               png_chunk("IDAT", zlib(c.row)) + png_chunk("IEND", {});
        ProjectState state;
        state.load_image_from_memory(png);
        ASSERT_EQ(state.original_image.size(), QSize(2, 1)) << c.name;
        EXPECT_EQ(state.original_image.pixelColor(0, 0), QColor(c.first, c.first, c.first))
          << c.name;
        // 16 bits can be reduced in two ways: 0xc800 / 257 is 199.2, its high byte is 200. Hence
        // the tolerance of 1.
        EXPECT_NEAR(state.original_image.pixelColor(1, 0).red(), c.second, 1) << c.name;
    }
}

TEST(Loading, EveryFormatButJpegAndPngIsRefusedWhateverItsName)
{
    auto written = [](const char *format) {
        QImage img(3, 2, QImage::Format_RGB888);
        img.fill(QColor(10, 200, 30));
        // Empty where Qt has no plugin for the format; the assertion in the loop then stops the
        // test unless a fallback was set.
        return QImageReader::supportedImageFormats().contains(format) ? encode(img, format)
                                                                      : QByteArray();
    };
    // 1 x 1 grey baseline TIFF, uncompressed, little-endian.
    QByteArray tiff("II\x2a\0\x08\0\0\0", 8);
    // The sixth value is where the pixel lies: 8 header bytes, 2 for the count, 8 entries of 12
    // and 4 for the next offset make 110.
    const quint16 tags[][2] = { { 256, 1 }, { 257, 1 }, { 258, 8 },
                                { 259, 1 }, { 262, 1 }, { 273, 8 + 2 + 8 * 12 + 4 },
                                { 278, 1 }, { 279, 1 } };
    tiff.append("\x08\0", 2);
    for (const auto &t : tags) {
        // Six 16-bit numbers, converted one by one, so the 12 bytes are little-endian on a
        // big-endian machine too.
        const quint16 entry[6] = { qToLittleEndian(t[0]),       qToLittleEndian<quint16>(3),
                                   qToLittleEndian<quint16>(1), 0,
                                   qToLittleEndian(t[1]),       0 };
        tiff.append(reinterpret_cast<const char *>(entry), 12);
    }
    tiff.append(QByteArray(4, '\0'));
    tiff.append('\x7f');
    // MNG whose header asks for a huge frame: the kind of file that made the MNG decoder
    // allocate gigabytes.
    const QByteArray mng =
      QByteArray("\x8aMNG\r\n\x1a\n", 8) +
      png_chunk("MHDR", be32(30000) + be32(30000) + be32(1) + QByteArray(12, '\0') + be32(1)) +
      ihdr(30000, 30000, 8, 2) + png_chunk("IDAT", zlib("\0\0\0\0")) + png_chunk("IEND", {}) +
      png_chunk("MEND", {});
    QByteArray webp = written("webp");
    // The WebP plugin is not part of Qt's base module, so ready-made bytes are used where it is
    // absent.
    if (webp.isEmpty())
        webp = QByteArray("RIFF\x1a\0\0\0WEBPVP8L\x0d\0\0\0\x2f\0\0\0\x10\x07\x10\x11\x11\x88\x88"
                          "\xfe\x07\0",
                          34);
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        { "MNG", mng },
        { "GIF",
          QByteArray("GIF89a\x01\0\x01\0\x80\0\0\xff\xff\xff\0\0\0!\xf9\x04\x01\0\0\0\0"
                     ",\0\0\0\0\x01\0\x01\0\0\x02\x02D\x01\0;",
                     43) },
        { "BMP", written("bmp") },
        { "TIFF", tiff },
        { "WebP", webp },
        { "PPM", written("ppm") },
        { "XPM", written("xpm") },
        { "SVG",
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"8\" height=\"8\">"
          "<rect width=\"8\" height=\"8\" fill=\"red\"/></svg>" },
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        EXPECT_TRUE(load_error(c.bytes).contains("JPEG oder PNG erwartet"))
          << c.name << ": " << load_error(c.bytes).toStdString();
        ProjectState state;
        try {
            // The .png name must not help: the content decides.
            state.load_image(write_file(dir, QString("%1.png").arg(c.name), c.bytes));
            ADD_FAILURE() << c.name << " loaded";
        } catch (const DocumentError &e) {
            EXPECT_TRUE(e.message().contains("JPEG oder PNG erwartet"))
              << c.name << ": " << e.message().toStdString();
        }
        EXPECT_FALSE(state.has_image());
    }
}

namespace {

// Globals, because a Qt message handler is a plain function and cannot capture anything.
QtMessageHandler g_test_previous_handler = nullptr;
std::atomic<int> g_premature_messages{ 0 };

// Counts the messages with the decoder's warning text and hands others on to the handler that was
// there before. The counter is atomic, as Qt calls the handler on the thread that logs.
void count_premature(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (msg.contains(QLatin1String("Premature end")))
        ++g_premature_messages;
    else if (g_test_previous_handler)
        g_test_previous_handler(type, ctx, msg);
}

} // namespace

TEST(Loading, CutOffJpegIsToldApartWhileAnotherThreadLogs)
{
    // Another thread logs the decoder's own warning text all the time, as an update check
    // might log while a photo opens: good files still open, cut ones are still refused,
    // and every message of that thread reaches the handler installed by the program.
    const QByteArray good = progressive_jpeg();
    const QByteArray cut = good.left(good.size() * 2 / 3);
    const QByteArray baseline = encode(quadrants(), "jpeg");
    g_premature_messages = 0;
    // Installed before the thread starts, so no message of it escapes the count.
    g_test_previous_handler = qInstallMessageHandler(count_premature);
    std::atomic<bool> stop{ false };
    std::atomic<int> sent{ 0 };
    std::thread logger([&] {
        while (!stop) {
            qWarning("Premature end of JPEG file (update thread)");
            ++sent;
        }
    });
    int good_loaded = 0, cut_refused = 0;
    for (int i = 0; i < 150; ++i) {
        // Takes turns between baseline and whole progressive files, 75 each; both must load while
        // the warnings go on.
        good_loaded += load_error(i % 2 ? good : baseline).isEmpty();
        cut_refused += !load_error(cut).isEmpty();
    }
    stop = true;
    // The thread has to end before the handler is taken out: a message logged after that would be
    // sent but not counted.
    logger.join();
    qInstallMessageHandler(g_test_previous_handler);
    EXPECT_GT(sent.load(), 0);
    EXPECT_EQ(good_loaded, 150);
    EXPECT_EQ(cut_refused, 150);
    // Equal counts also mean that the decoder's own warnings about the cut files did not reach
    // this handler.
    EXPECT_EQ(g_premature_messages.load(), sent.load());
}
