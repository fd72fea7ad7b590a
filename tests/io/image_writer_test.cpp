/*
 * Checks that write_image_file() saves a JPEG byte for byte as QImageWriter does, by encoding one
 * patterned image into memory and once more into a file.
 */
#include "io/image_writer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>

namespace orvane {
namespace {

// Rows and columns that differ, so the encoder's settings show in the bytes.
QImage pattern(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(
              x,
              y,
              qRgb((x * 3 + y) & 0xff, (x * y / 7) & 0xff, ((x / 5) % 2) ? 250 : (y * 11) & 0xff));
    return img;
}

TEST(ImageWriter, JpegFileHasTheBytesOfQtsEncoderWithTheSaveSettings)
{
    const QImage source = pattern(301, 203);
    QByteArray expected;
    QBuffer buffer(&expected);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    // These three settings have to be the ones write_image_file() uses; a change on either side
    // alters the bytes.
    writer.setQuality(95);
    writer.setOptimizedWrite(true);
    writer.setProgressiveScanWrite(false);
    ASSERT_TRUE(writer.write(source));

    QTemporaryDir dir;
    // The upper-case extension also checks that the format is recognised regardless of case.
    const QString path = dir.filePath(QStringLiteral("bild.JPG"));
    write_image_file(source, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), expected);
}

} // namespace
} // namespace orvane
