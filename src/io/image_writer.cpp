#include "io/image_writer.h"

#include "io/png_encoder.h"
#include "model/document_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

#include <optional>

namespace orvane {

namespace {

constexpr int JPEG_QUALITY = 95;
// zlib level 2: level 6 takes about four times as long on a 50-megapixel photo for a file
// only a fifth smaller; the pixels are lossless either way.
constexpr int PNG_LEVEL = 2;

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

void open_for_saving(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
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

void write_image_file(const QImage &image, const QString &path)
{
    const std::optional<QString> ending = file_ending(path);
    if (!ending)
        throw DocumentError(QCoreApplication::translate(
                              "orvane::DocumentManager",
                              "Der Dateiname „%1“ hat keine Endung, die ein Bildformat nennt.")
                              .arg(QFileInfo(path).fileName()));

    QByteArray format;
    if (*ending == QLatin1String(".jpg") || *ending == QLatin1String(".jpeg")) {
        format = "jpeg";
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

    QSaveFile file(path);
    open_for_saving(file);
    const auto encode_failed = [&](const QString &detail) {
        // A failed write is the likelier cause than the encoder.
        if (file.error() != QFileDevice::NoError)
            return incomplete(file);
        return DocumentError(
          QCoreApplication::translate("orvane::DocumentManager",
                                      "Das Bild konnte nicht als %1 kodiert werden: %2")
            .arg(QString::fromLatin1(format.toUpper()), detail));
    };
    // Encoded straight into the file: holding the encoded bytes in memory first cost up to
    // the size of the image again.
    if (format == "png") {
        PngOptions options;
        options.level = PNG_LEVEL;
        if (!write_png(image, file, options))
            throw encode_failed(QCoreApplication::translate(
              "orvane::DocumentManager", "Schreibfehler oder zu wenig Arbeitsspeicher"));
    } else {
        QImageWriter writer(&file, format);
        if (format == "jpeg") {
            writer.setQuality(JPEG_QUALITY);
            writer.setOptimizedWrite(true);
            writer.setProgressiveScanWrite(false);
        }
        if (!writer.write(image))
            throw encode_failed(writer.errorString());
    }
    finish_saving(file);
}

} // namespace orvane
