#include "io/image_writer.h"

#include "codec/document_error.h"
#include "codec/jpeg_writer.h"
#include "codec/png_encoder.h"
#include "codec/row_source.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <cstring>
#include <new>
#include <optional>

namespace orvane {

namespace {

constexpr int JPEG_QUALITY = 95;
// libdeflate level 7 on the parallel bands: files no larger than libpng's at zlib level 7
// with adaptive filters, photos and screenshots alike, in a fraction of its time.
constexpr int PNG_LEVEL = 7;

QString shown_path(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

DocumentError incomplete(const QSaveFile &file)
{
    QString text =
      QCoreApplication::translate("orvane::DocumentManager",
                                  "Die Datei „%1“ konnte nicht vollständig geschrieben "
                                  "werden. Ist der Datenträger voll?")
        .arg(shown_path(file.fileName()));
    // A short write leaves Qt without a description of its own.
    const QString detail = file.errorString();
    if (file.error() != QFileDevice::NoError && detail != QLatin1String("Unknown error"))
        text += QStringLiteral(" (%1)").arg(detail);
    return DocumentError(text);
}

} // namespace

std::optional<QString> file_ending(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    return name.mid(dot).toLower();
}

void open_for_saving(QSaveFile &file, QIODevice::OpenMode extra)
{
    if (!file.open(QIODevice::WriteOnly | extra))
        throw DocumentError(
          QCoreApplication::translate("orvane::DocumentManager",
                                      "Die Datei „%1“ kann nicht zum Schreiben geöffnet werden: %2")
            .arg(shown_path(file.fileName()), file.errorString()));
}

void finish_saving(QSaveFile &file, const QByteArray &bytes)
{
    // A write that failed earlier stays recorded in the file's error state: an encoder that
    // did not notice it must not get a truncated file committed.
    if (file.error() != QFileDevice::NoError)
        throw incomplete(file);
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            throw incomplete(file);
        done += n;
    }
    if (!file.flush())
        throw incomplete(file);
    if (!file.commit())
        throw incomplete(file);
}

namespace {

// The format the path's ending names; raises DocumentError for none or an unknown one.
QByteArray format_for(const QString &path)
{
    const std::optional<QString> ending = file_ending(path);
    if (!ending)
        throw DocumentError(QCoreApplication::translate(
                              "orvane::DocumentManager",
                              "Der Dateiname „%1“ hat keine Endung, die ein Bildformat nennt.")
                              .arg(QFileInfo(path).fileName()));

    QByteArray format;
    // The two written by our own encoders: asking the toolkit which formats it writes loads
    // every image plugin it has.
    if (*ending == QLatin1String(".jpg") || *ending == QLatin1String(".jpeg")) {
        format = "jpeg";
    } else if (*ending == QLatin1String(".png")) {
        format = "png";
    } else {
        const QByteArray named = ending->mid(1).toLatin1();
        if (!named.isEmpty() && QImageWriter::supportedImageFormats().contains(named))
            format = named;
    }
    if (format.isEmpty())
        throw DocumentError(
          QCoreApplication::translate("orvane::DocumentManager",
                                      "Die Endung „%1“ nennt kein bekanntes Bildformat. Bitte "
                                      ".jpg, .jpeg oder .png verwenden.")
            .arg(*ending));
    return format;
}

DocumentError encode_failed(const QSaveFile &file, const QByteArray &format, const QString &detail)
{
    // A failed write is the likelier cause than the encoder.
    if (file.error() != QFileDevice::NoError)
        return incomplete(file);
    return DocumentError(
      QCoreApplication::translate("orvane::DocumentManager",
                                  "Das Bild konnte nicht als %1 kodiert werden: %2")
        .arg(QString::fromLatin1(format.toUpper()), detail));
}

QString png_failure_text()
{
    return QCoreApplication::translate("orvane::DocumentManager",
                                       "Schreibfehler oder zu wenig Arbeitsspeicher");
}

PngOptions png_options()
{
    PngOptions options;
    options.level = PNG_LEVEL;
    return options;
}

// The rows gathered into one image, for the formats only the toolkit writes.
QImage whole_image(const RowSource &rows)
{
    QImage image(rows.size(), QImage::Format_RGB888);
    if (image.isNull())
        throw std::bad_alloc();
    const qsizetype n = qsizetype(image.width()) * 3;
    rows.deliver([&](const RowBand &band) {
        for (int i = 0; i < band.rows; ++i)
            std::memcpy(image.scanLine(band.y0 + i), band.bits + i * band.stride, std::size_t(n));
        return true;
    });
    if (rows.dots_per_meter_x() > 0 && rows.dots_per_meter_y() > 0) {
        image.setDotsPerMeterX(rows.dots_per_meter_x());
        image.setDotsPerMeterY(rows.dots_per_meter_y());
    }
    if (rows.color_space().isValid())
        image.setColorSpace(rows.color_space());
    const QMap<QString, QString> keys = rows.text_keys();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        image.setText(it.key(), it.value());
    return image;
}

void write_with_toolkit(const QImage &image, QSaveFile &file, const QByteArray &format)
{
    QImageWriter writer(&file, format);
    if (format == "jpeg") {
        writer.setQuality(JPEG_QUALITY);
        writer.setOptimizedWrite(true);
        writer.setProgressiveScanWrite(false);
    }
    if (!writer.write(image))
        throw encode_failed(file, format, writer.errorString());
}

} // namespace

void write_image_file(const QImage &image, const QString &path)
{
    const QByteArray format = format_for(path);
    QSaveFile file(path);
    open_for_saving(file);
    // Encoded straight into the file: holding the encoded bytes in memory first cost up to
    // the size of the image again.
    if (format == "png") {
        if (!write_png(image, file, png_options()))
            throw encode_failed(file, format, png_failure_text());
    } else {
        write_with_toolkit(image, file, format);
    }
    finish_saving(file);
}

void write_image_file(const RowSource &rows, const QString &path)
{
    const QByteArray format = format_for(path);
    QSaveFile file(path);
    open_for_saving(file);
    // The rows go to the encoder as they are made; the file is dropped unless complete.
    if (format == "png") {
        if (!write_png(rows, file, png_options()))
            throw encode_failed(file, format, png_failure_text());
    } else if (format == "jpeg") {
        JpegOptions options;
        options.quality = JPEG_QUALITY;
        QString error;
        if (!write_jpeg(rows, file, options, &error))
            throw encode_failed(file, format, error);
    } else {
        write_with_toolkit(whole_image(rows), file, format);
    }
    finish_saving(file);
}

} // namespace orvane
