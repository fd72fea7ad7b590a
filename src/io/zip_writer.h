#pragma once
// Writing a ZIP archive to a device member by member, so a picture goes from its file into a
// project in pieces instead of as one copy in memory. Members are stored or deflated; no
// ZIP64, so every size stays below 4 GiB (the project caps are far below that).

#include <QByteArray>
#include <QList>

#include <functional>

class QIODevice;

namespace orvane {

class ZipWriter
{
public:
    explicit ZipWriter(QIODevice &out);

    // Each returns false when writing failed (the device's error says why, unless the
    // member was too large for the format) or `fill` said so.
    bool add(const QByteArray &name, const QByteArray &data, bool compress);
    // A stored member whose bytes `fill` writes into the device it is handed; the size and
    // CRC-32 go into the member's header afterwards, so `out` must be able to seek.
    bool add_stored(const QByteArray &name, const std::function<bool(QIODevice &)> &fill);
    // The central directory; the archive is complete after it.
    bool finish();

private:
    struct Entry
    {
        QByteArray name;
        quint32 crc = 0;
        quint64 stored_size = 0;
        quint64 size = 0;
        quint64 offset = 0;
        quint16 method = 0;
    };
    bool write_header(const Entry &entry);
    bool put(const QByteArray &bytes);

    QIODevice &out_;
    QList<Entry> entries_;
    quint16 dos_time_ = 0;
    quint16 dos_date_ = 0;
};

} // namespace orvane
