// The row-fed JPEG writer against the toolkit's encoder with the settings saves use: the same
// pixels must give the same bytes.

#include "codec/jpeg_writer.h"
#include "codec/row_source.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QRandomGenerator>

#include <stdexcept>

namespace orvane {
namespace {

// Gives the reference bytes: quality 95, optimized Huffman tables, not progressive. The tests set
// no quality in JpegOptions, so a change to these settings breaks the comparison unless the row
// writer's own settings change with it.
QByteArray qt_jpeg(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setOptimizedWrite(true);
    writer.setProgressiveScanWrite(false);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return buffer.data();
}

// A failed write is recorded without ending the test, and the bytes that reached the buffer are
// still returned for comparison.
QByteArray rows_jpeg(const RowSource &rows, const JpegOptions &options)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QString error;
    EXPECT_TRUE(write_jpeg(rows, buffer, options, &error)) << error.toStdString();
    return buffer.data();
}

enum class Content
{
    Gradient,
    Noise,
    Flat
};

// The same arguments give the same pixels, since the generator is seeded by the caller and drawn
// from only for noise.
QImage picture(int w, int h, Content content, quint32 seed)
{
    QImage img(w, h, QImage::Format_RGB888);
    QRandomGenerator rng(seed);
    for (int y = 0; y < h; ++y) {
        // RGB888 rows are padded to four-byte boundaries, so each row is addressed through
        // scanLine and not by 3 * w.
        uchar *line = img.scanLine(y);
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                switch (content) {
                    case Content::Gradient:
                        // The cast wraps modulo 256, which puts hard edges into the ramp: for y =
                        // 0 and c = 2, x = 40 gives 840 / 4 = 210, while x = 50 gives 262 and is
                        // stored as 6.
                        line[3 * x + c] = uchar((x * (c + 1) * 7 + y * (3 - c) * 5) / 4);
                        break;
                    case Content::Noise:
                        line[3 * x + c] = uchar(rng.bounded(256));
                        break;
                    case Content::Flat:
                        line[3 * x + c] = uchar(40 * c + 30);
                        break;
                }
            }
        }
    }
    return img;
}

// One picture with its metadata and the height of the bands it is fed in. The band height must not
// influence the output, which is why it varies independently of the strip height in JpegOptions.
struct JpegCase
{
    int w, h;
    Content content;
    // Only dpm_x decides whether a resolution is set; dpm_y is then applied with it.
    int dpm_x, dpm_y; // 0: as the image comes
    int band_rows;
    bool texts = false; // text keys, written as comments
    QColorSpace::NamedColorSpace space = QColorSpace::NamedColorSpace(0); // 0: none
};

TEST(JpegWriter, BytesEqualToolkitEncoderForSameRows)
{
    // Widths and heights lie on and beside multiples of 8 and 16, so that partly filled blocks
    // occur at the right and bottom edges. Band heights run from a single row to 300, more than
    // the 257 rows of that picture.
    const JpegCase cases[] = {
        { 1, 1, Content::Noise, 0, 0, 64 },
        { 16, 16, Content::Gradient, 0, 0, 16 },
        { 17, 15, Content::Noise, 2835, 2835, 1 },        // 72 dpi
        { 333, 201, Content::Gradient, 11811, 11811, 7 }, // 300 dpi
        { 250, 97, Content::Noise, 10000, 5000, 64 },     // whole dots per cm
        { 64, 300, Content::Flat, 3780, 1234, 13 },
        { 1000, 3, Content::Noise, 1, 99999, 2 },
        { 129, 257, Content::Gradient, 3937, 3937, 300 }, // 100 dpi
        { 90, 170, Content::Noise, 3780, 3780, 33 },
        { 40, 70, Content::Gradient, 2835, 2835, 9, true },
        { 33, 50, Content::Noise, 0, 0, 16, false, QColorSpace::DisplayP3 },
        { 70, 40, Content::Flat, 3780, 3780, 5, true, QColorSpace::AdobeRgb },
    };
    for (const JpegCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.w << "x" << c.h << " dpm " << c.dpm_x << "/" << c.dpm_y << " bands "
                     << c.band_rows << " texts " << c.texts << " space " << int(c.space));
        // The seed follows from the size, for example 17 * 31 + 15 = 542, so a failing case can be
        // repeated with the same noise.
        QImage image = picture(c.w, c.h, c.content, quint32(c.w * 31 + c.h));
        if (c.dpm_x > 0) {
            image.setDotsPerMeterX(c.dpm_x);
            image.setDotsPerMeterY(c.dpm_y);
        }
        // The texts hold non-ASCII letters, so their encoding in the comments is compared as well.
        // They must be set before the reference is encoded, as both writers read this one image.
        if (c.texts) {
            image.setText(QStringLiteral("Title"), QStringLiteral("Baustelle Süd"));
            image.setText(QStringLiteral("Author"), QStringLiteral("Jörg"));
        }
        if (c.space)
            image.setColorSpace(QColorSpace(c.space));
        const QByteArray expected = qt_jpeg(image);
        // Stops the case if the reference is missing: two empty arrays would compare as equal.
        ASSERT_GT(expected.size(), 100);
        // The toolkit writes both, so equal bytes mean ours carry them too.
        EXPECT_EQ(expected.contains(QStringLiteral("Title: Baustelle Süd").toUtf8()), c.texts);
        // Checked in both directions: the profile marker must be there with a colour space and
        // absent without one.
        EXPECT_EQ(expected.contains(QByteArray("ICC_PROFILE")), bool(c.space));
        // libjpeg on the whole picture, and strips of 16 and 48 rows re-coded with the
        // picture's tables, on one and on three threads.
        JpegOptions whole;
        whole.in_strips = false;
        JpegOptions strips16;
        strips16.strip_rows = 16;
        strips16.threads = 3;
        JpegOptions strips48;
        strips48.strip_rows = 48;
        strips48.threads = 1;
        // Four ways to the same bytes, the default options among them. For the picture of 300
        // rows, strips of 16 make 19 with a last one of 12 rows, and strips of 48 make 7, the last
        // again of 12.
        for (const JpegOptions &options : { whole, JpegOptions{}, strips16, strips48 }) {
            SCOPED_TRACE(::testing::Message()
                         << "strips " << options.in_strips << " rows " << options.strip_rows);
            const QByteArray written = rows_jpeg(ImageRows(image, c.band_rows), options);
            EXPECT_EQ(written.size(), expected.size());
            // Compared outside EXPECT_EQ so that a mismatch does not print two whole files.
            EXPECT_TRUE(written == expected) << "the bytes differ from the toolkit's";
        }
    }
}

// A device that takes the first `limit` bytes and refuses the rest.
class ShortDevice : public QIODevice
{
public:
    explicit ShortDevice(qint64 limit)
      : limit_(limit)
    {
        // Opened here, so an instance can be written to at once.
        open(QIODevice::WriteOnly);
    }
    qint64 taken = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override
    {
        // A write that would cross the limit is refused whole, not in part: with 9000 of 10000
        // bytes taken, a block of 4096 fails and taken stays at 9000.
        if (taken + size > limit_)
            return -1;
        taken += size;
        return size;
    }

private:
    qint64 limit_;
};

TEST(JpegWriter, FailingDeviceOrRowsGiveFailure)
{
    // Noise hardly compresses, so this picture needs far more than the 10000 bytes the device
    // accepts.
    const QImage image = picture(600, 800, Content::Noise, 7);
    JpegOptions whole;
    whole.in_strips = false;
    JpegOptions strips;
    strips.strip_rows = 64;
    for (const JpegOptions &options : { whole, strips }) {
        SCOPED_TRACE(::testing::Message() << "in strips " << options.in_strips);
        ShortDevice device(10000);
        // Starts non-empty so that the check below proves write_jpeg cleared the string, rather
        // than never having touched it.
        QString error = QStringLiteral("unset");
        EXPECT_FALSE(write_jpeg(ImageRows(image, 8), device, options, &error));
        EXPECT_LE(device.taken, 10000);
        EXPECT_TRUE(error.isEmpty()) << "a failed write is the device's error";
    }
    {
        SCOPED_TRACE("rows end early");
        class ShortRows : public ImageRows
        {
        public:
            using ImageRows::ImageRows;
            bool deliver(const BandSink &sink) const override
            {
                // Bands from row 400 on are dropped but answered with true, so the delivery is not
                // told to stop. The writer has to notice by itself that it got only 400 of the 800
                // rows.
                return ImageRows::deliver(
                  [&](const RowBand &band) { return band.y0 >= 400 || sink(band); });
            }
        };
        for (const JpegOptions &options : { whole, strips }) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            EXPECT_FALSE(write_jpeg(ShortRows(image, 100), buffer, options));
        }
    }
    {
        SCOPED_TRACE("rows throw");
        class ThrowingRows : public ImageRows
        {
        public:
            using ImageRows::ImageRows;
            bool deliver(const BandSink &sink) const override
            {
                // The first band goes through and the second one throws, so the exception strikes
                // when writing is under way. It has to pass through write_jpeg to the caller in
                // both modes.
                ImageRows::deliver([&](const RowBand &band) {
                    if (band.y0 > 0)
                        throw std::runtime_error("kein Speicher");
                    return sink(band);
                });
                return true;
            }
        };
        for (const JpegOptions &options : { whole, strips }) {
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            EXPECT_THROW(write_jpeg(ThrowingRows(image, 100), buffer, options), std::runtime_error);
        }
    }
}

} // namespace
} // namespace orvane
