#include "model/image_load.h"

#include "codec/jpeg_decode.h"
#include "codec/png_decode.h"

#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QTransform>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

namespace orvane {

namespace {

using Transformations = QImageIOHandler::Transformations;

enum class Container
{
    Jpeg,
    Png
};

// What the decoder handed over, before conversion: its own frame and how to stand it up.
struct DecodedFrame
{
    QImage image;
    Transformations orientation = QImageIOHandler::TransformationNone;
};

QString out_of_memory_text()
{
    return QCoreApplication::translate("orvane::ImageLoad",
                                       "Nicht genug Arbeitsspeicher für das Bild.");
}

QString unsupported_text()
{
    return QCoreApplication::translate(
      "orvane::ImageLoad", "Die Datei ist kein unterstütztes Bild (JPEG oder PNG erwartet).");
}

QString damaged_text()
{
    return QCoreApplication::translate("orvane::ImageLoad",
                                       "Die Bilddaten sind beschädigt oder unvollständig.");
}

// Decided by the bytes alone: every other format is refused before any decoder sees it,
// whatever the file is called.
std::optional<Container> sniff(QIODevice &device)
{
    const QByteArray head = device.peek(8);
    if (head.size() >= 3 && head.startsWith("\xff\xd8\xff"))
        return Container::Jpeg;
    if (head == QByteArray("\x89PNG\r\n\x1a\n", 8))
        return Container::Png;
    return std::nullopt;
}

// Buffered forward reading of a device, for the structure scans below.
class ByteStream
{
public:
    explicit ByteStream(QIODevice &device)
      : device_(device)
    {}
    // -1 at the end of the data.
    int next()
    {
        if (pos_ == buffer_.size()) {
            buffer_ = device_.read(1 << 16);
            pos_ = 0;
            if (buffer_.isEmpty())
                return -1;
        }
        return quint8(buffer_[pos_++]);
    }
    bool skip(qint64 count)
    {
        const qint64 buffered = buffer_.size() - pos_;
        if (count <= buffered) {
            pos_ += count;
            return true;
        }
        count -= buffered;
        pos_ = buffer_.size();
        if (!device_.isSequential()) {
            const qint64 target = device_.pos() + count;
            if (target > device_.size())
                return false;
            return device_.seek(target);
        }
        while (count > 0) {
            const QByteArray chunk = device_.read(std::min<qint64>(count, 1 << 16));
            if (chunk.isEmpty())
                return false;
            count -= chunk.size();
        }
        return true;
    }
    // Moves to the next 0xFF byte and consumes it; false at the end of the data.
    bool skip_past_ff()
    {
        for (;;) {
            const qsizetype left = buffer_.size() - pos_;
            if (left > 0) {
                const void *hit = std::memchr(buffer_.constData() + pos_, 0xff, size_t(left));
                if (hit) {
                    pos_ = static_cast<const char *>(hit) - buffer_.constData() + 1;
                    return true;
                }
            }
            buffer_ = device_.read(1 << 16);
            pos_ = 0;
            if (buffer_.isEmpty())
                return false;
        }
    }
    bool read(char *out, qint64 count)
    {
        for (qint64 i = 0; i < count; ++i) {
            const int b = next();
            if (b < 0)
                return false;
            out[i] = char(b);
        }
        return true;
    }

private:
    QIODevice &device_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
};

// A cut-off JPEG still decodes: the decoder fills the missing rows with grey or shows only
// its first blurred scans, and says so only in a log message. So the structure is checked
// instead: the coded data must run on until the end-of-image marker.
bool jpeg_reaches_end_marker(QIODevice &device)
{
    ByteStream in(device);
    if (in.next() != 0xff || in.next() != 0xd8)
        return false;
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            int b = in.next();
            if (b != 0xff)
                return b >= 0; // broken structure is the decoder's to judge, not a cut
            while ((b = in.next()) == 0xff) {
            }
            if (b < 0)
                return false;
            marker = b;
        }
        const int m = marker;
        marker = -1;
        if (m == 0xd9)
            return true;
        if (m == 0xd8 || m == 0x01 || (m >= 0xd0 && m <= 0xd7))
            continue;
        const int hi = in.next();
        const int lo = in.next();
        if (lo < 0)
            return false;
        const int length = hi << 8 | lo;
        if (length < 2)
            return true;
        if (!in.skip(length - 2))
            return false;
        if (m != 0xda)
            continue;
        // Entropy-coded data: 0xFF is stuffed as FF 00 and restart markers sit inside it;
        // any other marker ends the scan.
        for (;;) {
            if (!in.skip_past_ff())
                return false;
            int b;
            while ((b = in.next()) == 0xff) {
            }
            if (b < 0)
                return false;
            if (b == 0x00 || (b >= 0xd0 && b <= 0xd7))
                continue;
            marker = b;
            break;
        }
    }
}

} // namespace

Transformations exif_orientation(const QByteArray &tiff)
{
    if (tiff.size() < 8)
        return QImageIOHandler::TransformationNone;
    const bool le = tiff.startsWith("II");
    if (!le && !tiff.startsWith("MM"))
        return QImageIOHandler::TransformationNone;
    const auto *p = reinterpret_cast<const uchar *>(tiff.constData());
    auto u16 = [&](qsizetype at) -> quint32 {
        return le ? qFromLittleEndian<quint16>(p + at) : qFromBigEndian<quint16>(p + at);
    };
    auto u32 = [&](qsizetype at) -> quint32 {
        return le ? qFromLittleEndian<quint32>(p + at) : qFromBigEndian<quint32>(p + at);
    };
    if (u16(2) != 42)
        return QImageIOHandler::TransformationNone;
    const quint32 ifd = u32(4);
    if (ifd > quint32(tiff.size()) || tiff.size() - qsizetype(ifd) < 2)
        return QImageIOHandler::TransformationNone;
    const quint32 entries = u16(ifd);
    for (quint32 i = 0; i < entries; ++i) {
        const qsizetype at = qsizetype(ifd) + 2 + 12 * qsizetype(i);
        if (at + 12 > tiff.size())
            break;
        if (u16(at) != 0x0112 || u16(at + 2) != 3 || u32(at + 4) != 1)
            continue;
        switch (u16(at + 8)) {
            case 2:
                return QImageIOHandler::TransformationMirror;
            case 3:
                return QImageIOHandler::TransformationRotate180;
            case 4:
                return QImageIOHandler::TransformationFlip;
            case 5:
                return QImageIOHandler::TransformationFlipAndRotate90;
            case 6:
                return QImageIOHandler::TransformationRotate90;
            case 7:
                return QImageIOHandler::TransformationMirrorAndRotate90;
            case 8:
                return QImageIOHandler::TransformationRotate270;
            default:
                return QImageIOHandler::TransformationNone;
        }
    }
    return QImageIOHandler::TransformationNone;
}

namespace {

// What the toolkit's PNG reader leaves out: the eXIf orientation, and the stored grey of
// colour-keyed grey pixels (it makes the keyed entry transparent black).
struct PngExtras
{
    int bit_depth = 0;
    int colour_type = -1;
    bool transparency_key = false;
    Transformations orientation = QImageIOHandler::TransformationNone;
};

PngExtras scan_png_chunks(QIODevice &device)
{
    constexpr qint64 EXIF_LIMIT = 1 << 20; // far more than an orientation needs
    PngExtras extras;
    ByteStream in(device);
    if (!in.skip(8))
        return extras;
    for (int chunks = 0; chunks < 1'000'000; ++chunks) {
        char header[8];
        if (!in.read(header, 8))
            break;
        const quint32 length = qFromBigEndian<quint32>(header);
        const QByteArray type(header + 4, 4);
        if (length > 0x7fffffffu)
            break;
        if (type == "IHDR" && length >= 13) {
            char ihdr[13];
            if (!in.read(ihdr, 13))
                break;
            extras.bit_depth = quint8(ihdr[8]);
            extras.colour_type = quint8(ihdr[9]);
            if (!in.skip(length - 13 + 4))
                break;
        } else if (type == "eXIf" && length <= EXIF_LIMIT) {
            QByteArray exif(length, Qt::Uninitialized);
            if (!in.read(exif.data(), length))
                break;
            extras.orientation = exif_orientation(exif);
            if (!in.skip(4))
                break;
        } else {
            if (type == "tRNS")
                extras.transparency_key = true;
            if (type == "IEND" || !in.skip(qint64(length) + 4))
                break;
        }
    }
    return extras;
}

} // namespace

void check_pixel_cap(QSize size)
{
    if (size.isValid() && qint64(size.width()) * size.height() > MAX_IMAGE_PIXELS)
        throw DocumentError(QCoreApplication::translate("orvane::ImageLoad",
                                                        "Das Bild ist mit %1 × %2 Pixeln zu groß "
                                                        "(höchstens %3 Megapixel).")
                              .arg(size.width())
                              .arg(size.height())
                              .arg(MAX_IMAGE_PIXELS / 1'000'000));
}

namespace {

QString reader_error_text(const QImageReader &reader)
{
    switch (reader.error()) {
        case QImageReader::FileNotFoundError:
            return QCoreApplication::translate("orvane::ImageLoad",
                                               "Die Datei wurde nicht gefunden.");
        case QImageReader::DeviceError:
            return QCoreApplication::translate("orvane::ImageLoad",
                                               "Die Datei konnte nicht gelesen werden (%1).")
              .arg(reader.errorString());
        case QImageReader::UnsupportedFormatError:
            return unsupported_text();
        case QImageReader::InvalidDataError:
            return QCoreApplication::translate(
                     "orvane::ImageLoad", "Die Bilddaten sind beschädigt oder unvollständig (%1).")
              .arg(reader.errorString());
        default:
            return QCoreApplication::translate("orvane::ImageLoad",
                                               "Das Bild konnte nicht dekodiert werden (%1).")
              .arg(reader.errorString());
    }
}

// The toolkit's decoder for one named format only: no other plugin is ever asked.
QImage read_with(QIODevice &device, const char *format, Transformations *orientation)
{
    QImageReader reader(&device, format);
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(false); // the orientation is applied while converting
    const QSize size = reader.size();
    check_pixel_cap(size);
    if (orientation)
        *orientation = reader.transformation();
    QImage image = reader.read();
    if (image.isNull()) {
        if (reader.error() == QImageReader::UnknownError && size.isValid())
            throw DocumentError(QCoreApplication::translate(
              "orvane::ImageLoad", "Nicht genug Arbeitsspeicher, um das Bild zu öffnen."));
        throw DocumentError(reader_error_text(reader));
    }
    return image;
}

// The one JPEG decode routine: straight to 3-byte pixels, the toolkit's reader only for the
// colour spaces the direct decoder leaves to it (CMYK).
DecodedFrame decode_jpeg(QIODevice &device, const RowsDecoded &rows_decoded)
{
    if (std::optional<JpegFrame> direct = decode_jpeg_rgb(device, check_pixel_cap, rows_decoded)) {
        DecodedFrame frame;
        frame.image = std::move(direct->image);
        frame.orientation = exif_orientation(direct->exif);
        return frame;
    }
    if (!device.seek(0))
        throw DocumentError(QCoreApplication::translate("orvane::ImageLoad",
                                                        "Die Datei konnte nicht gelesen werden."));
    if (!jpeg_reaches_end_marker(device))
        throw DocumentError(damaged_text());
    if (!device.seek(0))
        throw DocumentError(QCoreApplication::translate("orvane::ImageLoad",
                                                        "Die Datei konnte nicht gelesen werden."));
    DecodedFrame frame;
    frame.image = read_with(device, "jpeg", &frame.orientation);
    return frame;
}

DecodedFrame decode_png(QIODevice &device)
{
    const PngExtras extras = scan_png_chunks(device);
    if (!device.seek(0))
        throw DocumentError(QCoreApplication::translate("orvane::ImageLoad",
                                                        "Die Datei konnte nicht gelesen werden."));
    DecodedFrame frame;
    // The common files straight to RGB, the rest (and anything damaged) through the toolkit.
    if (std::optional<QImage> direct = decode_png_rgb(device, check_pixel_cap)) {
        frame.image = std::move(*direct);
        frame.orientation = extras.orientation;
        return frame;
    }
    if (!device.seek(0))
        throw DocumentError(QCoreApplication::translate("orvane::ImageLoad",
                                                        "Die Datei konnte nicht gelesen werden."));
    frame.image = read_with(device, "png", nullptr);
    frame.orientation = extras.orientation;
    if (extras.colour_type == 0 && extras.transparency_key && extras.bit_depth >= 1 &&
        extras.bit_depth <= 8 && frame.image.format() == QImage::Format_Indexed8) {
        // Entry i of a grey palette is the stored level i of 2^depth - 1.
        const int top = (1 << extras.bit_depth) - 1;
        QList<QRgb> table = frame.image.colorTable();
        for (int i = 0; i < table.size(); ++i) {
            const int grey = std::min(i, top) * 255 / top;
            table[i] = qRgb(grey, grey, grey);
        }
        frame.image.setColorTable(table);
    }
    return frame;
}

DecodedFrame decode_device(QIODevice &device, const RowsDecoded &rows_decoded = {})
{
    configure_image_limits();
    const std::optional<Container> container = sniff(device);
    if (!container)
        throw DocumentError(unsupported_text());
    return *container == Container::Jpeg ? decode_jpeg(device, rows_decoded) : decode_png(device);
}

QImage checked(QImage image)
{
    if (image.isNull())
        throw DocumentError(out_of_memory_text());
    return image;
}

// Straight alpha in any other layout (premultiplied, 16 bits per channel): through straight
// RGBA a band of rows at a time, so the extra memory stays a band, not a third whole copy.
QImage rgb888_by_bands(const QImage &image)
{
    const int w = image.width();
    QImage out = checked(QImage(image.size(), QImage::Format_RGB888));
    const qsizetype line = std::max<qsizetype>(1, image.bytesPerLine());
    const int band_rows = std::max(1, int((1 << 22) / line));
    for (int y0 = 0; y0 < image.height(); y0 += band_rows) {
        const int rows = std::min(band_rows, image.height() - y0);
        QImage view(image.constScanLine(y0), w, rows, image.bytesPerLine(), image.format());
        view.setColorTable(image.colorTable());
        const QImage band = checked(view.convertToFormat(QImage::Format_RGBA8888));
        for (int y = 0; y < rows; ++y) {
            const uchar *src = band.constScanLine(y);
            uchar *dst = out.scanLine(y0 + y);
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = src[4 * x];
                dst[3 * x + 1] = src[4 * x + 1];
                dst[3 * x + 2] = src[4 * x + 2];
            }
        }
    }
    return out;
}

// Straight from the decoder's frame to RGB888, alpha dropped without blending. The
// toolkit's converters (vectorised, spread over threads) would blend straight alpha against
// black, so such frames are read as if opaque: ARGB32 as RGB32 (the same bytes), palettes
// with their alpha set to opaque. Only the result is allocated.
QImage straight_rgb888(const QImage &frame)
{
    const int w = frame.width(), h = frame.height();
    switch (frame.format()) {
        case QImage::Format_RGB888:
            return frame;
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32: {
            const QImage opaque(
              frame.constBits(), w, h, frame.bytesPerLine(), QImage::Format_RGB32);
            return checked(opaque.convertToFormat(QImage::Format_RGB888));
        }
        case QImage::Format_Indexed8: {
            QImage opaque(frame.constBits(), w, h, frame.bytesPerLine(), QImage::Format_Indexed8);
            QList<QRgb> table;
            for (QRgb c : frame.colorTable())
                table.append(qRgb(qRed(c), qGreen(c), qBlue(c)));
            opaque.setColorTable(table);
            return checked(opaque.convertToFormat(QImage::Format_RGB888));
        }
        default:
            if (!frame.hasAlphaChannel())
                return checked(frame.convertToFormat(QImage::Format_RGB888));
            return rgb888_by_bands(frame);
    }
}

// The colour space and text keys of the frame, for the conversions above that wrap its bits
// in an image of their own (and so lose them); a result sharing the frame's data is left
// alone, so that nothing is copied.
QImage with_metadata_of(const QImage &frame, QImage rgb)
{
    if (rgb.isNull())
        return rgb;
    if (frame.colorSpace().isValid() && rgb.colorSpace() != frame.colorSpace())
        rgb.setColorSpace(frame.colorSpace());
    for (const QString &key : frame.textKeys())
        if (rgb.text(key) != frame.text(key))
            rgb.setText(key, frame.text(key));
    return rgb;
}

// The frame is given up once converted, so standing the picture up (mirror and flip
// first, then a quarter turn clockwise, as the toolkit's auto-transform does) never holds
// more than the frame and one RGB888 image at once.
QImage upright_rgb888(QImage frame, Transformations orientation)
{
    QImage rgb;
    if ((frame.format() == QImage::Format_RGB32 || frame.format() == QImage::Format_ARGB32) &&
        frame.isDetached()) {
        // The decoder's own 4-byte frame is narrowed in its place (alpha dropped as above),
        // so a large PNG never holds that frame and a 3-byte copy at once.
        frame.reinterpretAsFormat(QImage::Format_RGB32);
        frame.convertTo(QImage::Format_RGB888);
        rgb = checked(frame.format() == QImage::Format_RGB888 ? std::move(frame) : QImage());
    } else {
        rgb = with_metadata_of(frame, straight_rgb888(frame));
    }
    frame = QImage();
    if (orientation == QImageIOHandler::TransformationNone)
        return rgb;
    const bool mirror = orientation & QImageIOHandler::TransformationMirror;
    const bool flip = orientation & QImageIOHandler::TransformationFlip;
    if (mirror || flip)
        rgb = checked(std::move(rgb).mirrored(mirror, flip));
    if (orientation & QImageIOHandler::TransformationRotate90)
        rgb = checked(rgb.transformed(QTransform().rotate(90)));
    return rgb;
}

} // namespace

void configure_image_limits()
{
    // Once per process: the limit is process-wide and loads may run on several threads.
    static const bool raised = [] {
        // Megabytes for one decoded frame: the pixel cap at four bytes per pixel, plus slack.
        const int limit_mb = int(MAX_IMAGE_PIXELS * 4 / (1024 * 1024)) + 64;
        if (QImageReader::allocationLimit() < limit_mb)
            QImageReader::setAllocationLimit(limit_mb);
        return true;
    }();
    (void)raised;
}

QImage to_rgb888(const QImage &image)
{
    if (image.isNull())
        return image;
    return with_metadata_of(image, straight_rgb888(image));
}

QFileInfo open_image_file(const QString &path, QFile &file)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad", "Die Datei „%1“ wurde nicht gefunden.")
            .arg(path));
    if (!info.isFile())
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad", "„%1“ ist keine Datei.").arg(path));
    if (info.size() == 0)
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad", "Die Datei „%1“ ist leer.").arg(path));
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad",
                                      "Die Datei „%1“ konnte nicht gelesen werden (%2).")
            .arg(path, file.errorString()));
    return info;
}

QImage decode_image_file(const QString &path, const RowsDecoded &rows_decoded)
{
    QFile file;
    open_image_file(path, file);
    DecodedFrame frame = decode_device(file, rows_decoded);
    file.close();
    return upright_rgb888(std::move(frame.image), frame.orientation);
}

QByteArray read_image_file(const QString &path)
{
    QFile file;
    const QFileInfo info = open_image_file(path, file);
    QByteArray bytes = file.readAll();
    if (bytes.size() != info.size())
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad",
                                      "Die Datei „%1“ konnte nicht vollständig gelesen werden.")
            .arg(path));
    return bytes;
}

QImage decode_image_data(const QByteArray &data)
{
    if (data.isEmpty())
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad", "Es sind keine Bilddaten vorhanden."));
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    DecodedFrame frame = decode_device(buffer);
    return upright_rgb888(std::move(frame.image), frame.orientation);
}

std::unique_ptr<JpegStream> stream_upright_jpeg(const QByteArray &data,
                                                const std::function<bool(QSize)> &wanted)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    if (sniff(buffer) != Container::Jpeg)
        return nullptr;
    return JpegStream::start(data, check_pixel_cap, [wanted](const JpegFrame &frame) {
        return exif_orientation(frame.exif) == QImageIOHandler::TransformationNone &&
               wanted(frame.image.size());
    });
}

} // namespace orvane
