#include "model/image_load.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

namespace orvane {

namespace {

// Set while a JPEG is decoded: the decoder reports a cut-off file only as a warning and
// fills the missing rows with grey (baseline: "Premature end of JPEG file") or shows only
// its first blurred scans (progressive: "premature end of data segment"), which must not
// pass for a good image.
bool g_collect_decoder_warnings = false;
bool g_decoder_reported_truncation = false;
QtMessageHandler g_previous_handler = nullptr;

void decoder_message_handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (g_collect_decoder_warnings && type == QtWarningMsg &&
        msg.contains(QLatin1String("premature end"), Qt::CaseInsensitive)) {
        g_decoder_reported_truncation = true;
        return;
    }
    if (g_previous_handler)
        g_previous_handler(type, ctx, msg);
}

QString reader_error_text(const QImageReader &reader)
{
    switch (reader.error()) {
        case QImageReader::FileNotFoundError:
            return QStringLiteral("Die Datei wurde nicht gefunden.");
        case QImageReader::DeviceError:
            return QStringLiteral("Die Datei konnte nicht gelesen werden (%1).")
              .arg(reader.errorString());
        case QImageReader::UnsupportedFormatError:
            return QStringLiteral(
              "Die Datei ist kein unterstütztes Bild (JPEG oder PNG erwartet).");
        case QImageReader::InvalidDataError:
            return QStringLiteral("Die Bilddaten sind beschädigt oder unvollständig (%1).")
              .arg(reader.errorString());
        default:
            return QStringLiteral("Das Bild konnte nicht dekodiert werden (%1).")
              .arg(reader.errorString());
    }
}

QImage decode(QImageReader &reader)
{
    configure_image_limits();
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MAX_IMAGE_PIXELS)
        throw DocumentError(QStringLiteral("Das Bild ist mit %1 × %2 Pixeln zu groß "
                                           "(höchstens %3 Megapixel).")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(MAX_IMAGE_PIXELS / 1'000'000));

    const bool jpeg = reader.format() == "jpeg" || reader.format() == "jpg";
    g_decoder_reported_truncation = false;
    g_collect_decoder_warnings = jpeg;
    g_previous_handler = qInstallMessageHandler(decoder_message_handler);
    QImage image = reader.read();
    qInstallMessageHandler(g_previous_handler);
    g_collect_decoder_warnings = false;

    if (image.isNull()) {
        if (reader.error() == QImageReader::UnknownError && size.isValid())
            throw DocumentError(
              QStringLiteral("Nicht genug Arbeitsspeicher, um das Bild zu öffnen."));
        throw DocumentError(reader_error_text(reader));
    }
    if (g_decoder_reported_truncation)
        throw DocumentError(QStringLiteral("Die Bilddaten sind beschädigt oder unvollständig."));
    return to_rgb888(image);
}

} // namespace

void configure_image_limits()
{
    // Megabytes for one decoded frame: the pixel cap at four bytes per pixel, plus slack.
    const int limit_mb = int(MAX_IMAGE_PIXELS * 4 / (1024 * 1024)) + 64;
    if (QImageReader::allocationLimit() < limit_mb)
        QImageReader::setAllocationLimit(limit_mb);
}

QImage to_rgb888(const QImage &image)
{
    if (image.isNull())
        return image;
    if (image.format() == QImage::Format_RGB888)
        return image;
    QImage out;
    if (image.hasAlphaChannel()) {
        // Straight (not premultiplied) RGBA keeps each pixel's stored colour; the alpha
        // byte is then dropped instead of blended against a background.
        const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
        if (rgba.isNull())
            throw DocumentError(QStringLiteral("Nicht genug Arbeitsspeicher für das Bild."));
        out = QImage(rgba.size(), QImage::Format_RGB888);
        if (out.isNull())
            throw DocumentError(QStringLiteral("Nicht genug Arbeitsspeicher für das Bild."));
        for (int y = 0; y < rgba.height(); ++y) {
            const uchar *src = rgba.constScanLine(y);
            uchar *dst = out.scanLine(y);
            for (int x = 0; x < rgba.width(); ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
        }
    } else {
        out = image.convertToFormat(QImage::Format_RGB888);
        if (out.isNull())
            throw DocumentError(QStringLiteral("Nicht genug Arbeitsspeicher für das Bild."));
    }
    return out;
}

QImage decode_image_file(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DocumentError(QStringLiteral("Die Datei „%1“ wurde nicht gefunden.").arg(path));
    if (!info.isFile())
        throw DocumentError(QStringLiteral("„%1“ ist keine Datei.").arg(path));
    if (info.size() == 0)
        throw DocumentError(QStringLiteral("Die Datei „%1“ ist leer.").arg(path));
    QImageReader reader(path);
    return decode(reader);
}

QImage decode_image_data(const QByteArray &data)
{
    if (data.isEmpty())
        throw DocumentError(QStringLiteral("Es sind keine Bilddaten vorhanden."));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return decode(reader);
}

} // namespace orvane
