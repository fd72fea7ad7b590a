#pragma once
// The bytes an image was decoded from, for writing them out again as they were: the image
// member of a project, the picture of a recovery save, the JPEG a PDF embeds. An opened
// file is not held in memory (a large PNG's bytes would cost most of the picture's size
// again for as long as it stays open); it is read again when needed and counts only while it
// is still what was decoded: the same size, time of change and CRC-32.

#include "codec/jpeg_decode.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>

class QIODevice;

namespace orvane {

class ImageFileSource
{
public:
    enum class Copy
    {
        Done,
        SourceChanged, // the file is gone or no longer holds the bytes that were decoded
        WriteFailed    // the device's error says why
    };

    ImageFileSource() = default;
    // Bytes held in memory (an image member read from a project).
    static ImageFileSource held(const QByteArray &bytes);
    // Reads the file once for its size, time of change, CRC-32 and first bytes. Raises
    // DocumentError with the load errors of read_image_file.
    static ImageFileSource of_file(const QString &path);

    bool is_empty() const { return size_ == 0; }
    bool is_held() const { return !bytes_.isEmpty(); }
    // The first bytes (at most 16): enough to tell JPEG from PNG.
    const QByteArray &head() const { return head_; }
    qint64 size() const { return size_; }
    quint32 crc32() const { return crc_; }

    // A held source, or a file that still has the size and time of change it had.
    bool looks_unchanged() const;
    // Writes the bytes to `out` in pieces; on SourceChanged part of them may have been
    // written.
    Copy copy_to(QIODevice &out) const;
    // All the bytes; empty when the file changed.
    QByteArray read_all() const;

    bool operator==(const ImageFileSource &other) const = default;

private:
    QByteArray bytes_; // held in memory; empty for a file on disk
    QString path_;
    qint64 size_ = 0;
    QDateTime modified_;
    quint32 crc_ = 0;
    QByteArray head_;
};

// A picture decoded from a file and the file it came from.
struct OpenedImage
{
    QImage image;
    ImageFileSource file; // empty when the file changed while it was read
};

// Decodes the file as decode_image_file does, while its description is read beside it; the
// bytes are never held whole. Raises DocumentError.
OpenedImage open_image(const QString &path, const RowsDecoded &rows_decoded = {});

} // namespace orvane
