#pragma once
// Turning image files and encoded bytes into the state's 8-bit RGB image.

#include "codec/document_error.h"
#include "codec/jpeg_decode.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageIOHandler>
#include <QString>

#include <functional>
#include <memory>

namespace orvane {

class JpegStream;

// Largest image that loading accepts; bigger files are refused with the normal load error.
inline constexpr qint64 MAX_IMAGE_PIXELS = 250'000'000;
// Raises DocumentError for a picture of more than MAX_IMAGE_PIXELS.
void check_pixel_cap(QSize size);

// Decoding used by every load path: upright by EXIF, 8-bit RGB, alpha dropped keeping the
// stored colours. Raises DocumentError with a German description. `rows_decoded` follows a
// JPEG's decode (the picture as stored, before it is turned upright).
QImage decode_image_file(const QString &path, const RowsDecoded &rows_decoded = {});
QImage decode_image_data(const QByteArray &data);
// JPEG data that decode_image_data would decode straight, stored upright (no Exif turn or
// mirror) and of a size `wanted` takes, decoding on a thread of its own: the stream's image
// is what decode_image_data returns, row by row as they arrive. Nothing for any other data
// (decode it whole then). Raises DocumentError as decode_image_data for a refused size or a
// damaged header.
std::unique_ptr<JpegStream> stream_upright_jpeg(const QByteArray &data,
                                                const std::function<bool(QSize)> &wanted);
// The file's bytes, with the load errors of a missing, non-regular or empty file.
QByteArray read_image_file(const QString &path);
// Opens an existing, non-empty file for reading; raises DocumentError with the user's load
// errors for a missing, non-regular, empty or unreadable file.
QFileInfo open_image_file(const QString &path, QFile &file);
// Converts any decoded image to Format_RGB888 without blending alpha.
QImage to_rgb888(const QImage &image);
// The orientation entry (0x0112) of a TIFF-structured Exif block, as the toolkit's own JPEG
// reader maps it.
QImageIOHandler::Transformations exif_orientation(const QByteArray &tiff);
// Raises the toolkit's decode allocation limit so photos up to MAX_IMAGE_PIXELS open.
void configure_image_limits();

} // namespace orvane
