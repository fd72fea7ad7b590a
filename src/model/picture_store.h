#pragma once
// Pictures placed into the document as objects. Their pixels are immutable and held once per
// content, however many records, copies and history steps show them: records keep a shared
// pointer, and the store hands out the one already held for the same bytes.

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

namespace orvane {

struct PictureData
{
    // "picture-<SHA-256 of the bytes>.png" or ".jpg": the store's key, the records' `picture`
    // field and the picture's member name in project files.
    QString key;
    // The original file bytes (JPEG or PNG), as they are written into project files.
    QByteArray bytes;
    // The bytes decoded upright, 8-bit RGB, as every document picture is.
    QImage image;
    bool is_png() const { return key.endsWith(QLatin1String(".png")); }
};
using PicturePtr = std::shared_ptr<const PictureData>;

// Whether `key` has the form of a picture key (it need not be held).
bool is_picture_key(const QString &key);

// The key the bytes would be stored under; empty when they are neither JPEG nor PNG by their
// signature.
QString picture_key_for(const QByteArray &bytes);

// The picture of these bytes: the one held already, or decoded with the document loader's
// checks and limits. Raises DocumentError for anything but a sound JPEG or PNG.
PicturePtr picture_from_bytes(const QByteArray &bytes);

// The pixel size the bytes' header gives, without decoding them; empty when they are neither
// JPEG nor PNG or the header cannot be read.
QSize encoded_picture_size(const QByteArray &bytes);

// The held picture of a key, or nullptr when no record holds it any more.
PicturePtr find_picture(const QString &key);

// Distinct pictures held at the moment (each once, whatever shows it).
int pictures_held();

} // namespace orvane
