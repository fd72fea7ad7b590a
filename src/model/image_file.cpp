/*
 * Records what an image's bytes looked like when first seen and hands the same bytes out again
 * later, refusing them when they differ. File reads go through one loop of pieces, whose callback
 * adds each piece to a running CRC-32 and can stop the loop by returning false. Size and time are
 * compared before a file is reopened; the CRC is known only after the last piece, so it decides at
 * the end.
 */
#include "model/image_file.h"

#include "codec/checksum.h"
#include "codec/parallel.h"
#include "model/image_load.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace orvane {

namespace {

constexpr qint64 CHUNK_BYTES = 4 << 20;
constexpr qsizetype HEAD_BYTES = 16;

bool write_all(QIODevice &out, const char *data, qint64 size)
{
    // A device may take fewer bytes than offered, so the rest is offered again; a write of 0
    // counts as a failure, or the loop might never end.
    while (size > 0) {
        const qint64 n = out.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Reads the open file to its end in pieces, each handed to `take`; false when a read failed
// or `take` said stop.
template<typename Take>
bool read_pieces(QFile &file, Take &&take)
{
    QByteArray chunk(qsizetype(CHUNK_BYTES), Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!take(chunk.constData(), n))
            return false;
    }
}

} // namespace

ImageFileSource ImageFileSource::held(const QByteArray &bytes)
{
    ImageFileSource s;
    s.bytes_ = bytes;
    s.size_ = bytes.size();
    s.crc_ = crc32_update(0, bytes.constData(), std::size_t(bytes.size()));
    s.head_ = bytes.left(HEAD_BYTES);
    return s;
}

ImageFileSource ImageFileSource::of_file(const QString &path)
{
    QFile file;
    const QFileInfo info = open_image_file(path, file);
    ImageFileSource s;
    s.path_ = info.absoluteFilePath();
    s.modified_ = info.lastModified();
    qint64 total = 0;
    const bool read = read_pieces(file, [&](const char *data, qint64 n) {
        // One read may return fewer than 16 bytes, so the head is filled over several pieces if
        // need be: after 10 bytes the next piece adds at most 6.
        if (s.head_.size() < HEAD_BYTES)
            s.head_.append(data, std::min<qint64>(n, HEAD_BYTES - s.head_.size()));
        s.crc_ = crc32_update(s.crc_, data, std::size_t(n));
        total += n;
        return true;
    });
    if (!read || total != info.size())
        throw DocumentError(
          QCoreApplication::translate("orvane::ImageLoad",
                                      "Die Datei „%1“ konnte nicht vollständig gelesen werden.")
            .arg(path));
    s.size_ = total;
    return s;
}

ImageFileSource::Copy ImageFileSource::copy_to(QIODevice &out) const
{
    if (is_held()) {
        for (qint64 done = 0; done < bytes_.size(); done += CHUNK_BYTES)
            if (!write_all(
                  out, bytes_.constData() + done, std::min(CHUNK_BYTES, bytes_.size() - done)))
                return Copy::WriteFailed;
        return Copy::Done;
    }
    if (is_empty())
        return Copy::SourceChanged;
    if (!looks_unchanged())
        return Copy::SourceChanged;
    QFile file(path_);
    if (!file.open(QIODevice::ReadOnly))
        return Copy::SourceChanged;
    quint32 crc = 0;
    qint64 total = 0;
    bool write_failed = false;
    const bool read = read_pieces(file, [&](const char *data, qint64 n) {
        crc = crc32_update(crc, data, std::size_t(n));
        total += n;
        // A file that has grown also sets this flag, before the extra piece is written; the total
        // tells the two cases apart below. With size_ 100 and a first piece of 130 bytes nothing
        // is written, and the result is SourceChanged.
        write_failed = total > size_ || !write_all(out, data, n);
        return !write_failed;
    });
    if (write_failed && total <= size_)
        return Copy::WriteFailed;
    return read && total == size_ && crc == crc_ ? Copy::Done : Copy::SourceChanged;
}

bool ImageFileSource::looks_unchanged() const
{
    if (is_held())
        return true;
    // A new QFileInfo asks for the present state without reading the contents; a change that keeps
    // both size and time is left for the CRC in copy_to and read_all to find.
    const QFileInfo info(path_);
    return !is_empty() && info.isFile() && info.size() == size_ && info.lastModified() == modified_;
}

QByteArray ImageFileSource::read_all() const
{
    if (is_held() || is_empty())
        return bytes_;
    QByteArray bytes;
    bytes.reserve(qsizetype(size_));
    QFile file(path_);
    if (!looks_unchanged() || !file.open(QIODevice::ReadOnly))
        return {};
    quint32 crc = 0;
    const bool read = read_pieces(file, [&](const char *data, qint64 n) {
        // Keeps the array within the recorded size even when the file grows after the check above.
        if (bytes.size() + n > size_)
            return false;
        bytes.append(data, n);
        crc = crc32_update(crc, data, std::size_t(n));
        return true;
    });
    if (!read || bytes.size() != size_ || crc != crc_)
        return {};
    return bytes;
}

OpenedImage open_image(const QString &path, const RowsDecoded &rows_decoded)
{
    // Each of the two jobs fills its own member, so they need no lock between them.
    OpenedImage opened;
    // The description and the decode each read the file once, side by side; the decoder
    // reads it through the file (mapped or in pieces), never as one held copy.
    parallel_for(2, std::min(2, worker_threads()), [&](int index, int) {
        if (index == 0)
            opened.file = ImageFileSource::of_file(path);
        else
            opened.image = decode_image_file(path, rows_decoded);
    });
    // A file replaced while it was read may not match the picture: it is not used again.
    if (!opened.file.looks_unchanged())
        opened.file = ImageFileSource();
    return opened;
}

} // namespace orvane
