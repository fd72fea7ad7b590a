/*
 * Writes a ZIP archive front to back: each member is a local header followed by its bytes, and
 * finish() adds the directory that readers use to find them. add() knows size and checksum
 * beforehand, while add_stored() learns them during writing and goes back to fill in the header.
 * Both record an entry only after full success, and finish() turns these entries into the
 * directory. Offsets are positions in the output device, so the archive has to begin at its start.
 * After a false result the output may end in a partial member and should be given up.
 */
#include "io/zip_writer.h"

#include "codec/checksum.h"

#include <QDateTime>
#include <QIODevice>

#include <libdeflate.h>

#include <limits>
#include <memory>

namespace orvane {

namespace {

constexpr quint64 ZIP32_LIMIT = std::numeric_limits<quint32>::max();
constexpr quint16 UTF8_NAMES = 0x0800;
constexpr quint16 VERSION_NEEDED = 20;
constexpr quint16 METHOD_STORE = 0;
constexpr quint16 METHOD_DEFLATE = 8;
constexpr int DEFLATE_LEVEL = 9;

// Low byte first, as ZIP requires: 0x0800 becomes 00 08. put32() builds on this, so 0x04034b50
// becomes 50 4b 03 04.
void put16(QByteArray &b, quint16 v)
{
    b.append(char(v & 0xff));
    b.append(char(v >> 8));
}

void put32(QByteArray &b, quint32 v)
{
    put16(b, quint16(v & 0xffff));
    put16(b, quint16(v >> 16));
}

// Counts and checksums what passes through to the archive.
class CrcDevice : public QIODevice
{
public:
    explicit CrcDevice(QIODevice &out)
      : out_(out)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    quint32 crc = 0;
    quint64 written = 0;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        // The output may take fewer bytes than offered. Of 1000 bytes with 600 accepted, only
        // those 600 enter the checksum and the count, and the caller learns from the result that
        // it must send the rest again.
        const qint64 n = out_.write(data, size);
        if (n > 0) {
            crc = crc32_update(crc, data, std::size_t(n));
            written += quint64(n);
        }
        return n;
    }

private:
    QIODevice &out_;
};

struct CompressorFree
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

} // namespace

ZipWriter::ZipWriter(QIODevice &out)
  : out_(out)
{
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    // The year is stored as an offset from 1980 in the upper seven bits, so 2000 becomes 20; an
    // earlier clock is raised to 1980 to avoid a negative value.
    dos_date_ = quint16(((std::max(d.year(), 1980) - 1980) << 9) | (d.month() << 5) | d.day());
    // Seconds are kept in steps of two: 14:30:45 is stored with 22 and reads back as 14:30:44. All
    // members share this one time.
    dos_time_ = quint16((t.hour() << 11) | (t.minute() << 5) | (t.second() / 2));
}

bool ZipWriter::put(const QByteArray &bytes)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = out_.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The length depends only on the name, 30 bytes plus its size. add_stored() relies on this when it
// writes the header a second time over the first.
bool ZipWriter::write_header(const Entry &e)
{
    QByteArray h;
    put32(h, 0x04034b50);
    put16(h, VERSION_NEEDED);
    put16(h, UTF8_NAMES);
    put16(h, e.method);
    put16(h, dos_time_);
    put16(h, dos_date_);
    put32(h, e.crc);
    put32(h, quint32(e.stored_size));
    put32(h, quint32(e.size));
    put16(h, quint16(e.name.size()));
    put16(h, 0);
    h.append(e.name);
    return put(h);
}

bool ZipWriter::add(const QByteArray &name, const QByteArray &data, bool compress)
{
    Entry e;
    e.name = name;
    e.offset = quint64(out_.pos());
    e.size = quint64(data.size());
    e.crc = crc32_update(0, data.constData(), std::size_t(data.size()));
    QByteArray packed;
    if (compress && !data.isEmpty()) {
        const std::unique_ptr<libdeflate_compressor, CompressorFree> c(
          libdeflate_alloc_compressor(DEFLATE_LEVEL));
        if (!c)
            return false;
        // The bound is the largest result possible for this input, so compression cannot run out
        // of room; the buffer is then cut to the real length.
        packed.resize(qsizetype(libdeflate_deflate_compress_bound(c.get(), data.size())));
        const std::size_t n = libdeflate_deflate_compress(
          c.get(), data.constData(), data.size(), packed.data(), packed.size());
        packed.resize(qsizetype(n));
    }
    // Deflating only pays when it makes the member smaller.
    const bool deflated = !packed.isEmpty() && packed.size() < data.size();
    e.method = deflated ? METHOD_DEFLATE : METHOD_STORE;
    const QByteArray &body = deflated ? packed : data;
    e.stored_size = quint64(body.size());
    if (e.size > ZIP32_LIMIT || e.offset > ZIP32_LIMIT)
        return false;
    if (!write_header(e) || !put(body))
        return false;
    entries_.append(e);
    return true;
}

bool ZipWriter::add_stored(const QByteArray &name, const std::function<bool(QIODevice &)> &fill)
{
    Entry e;
    e.name = name;
    e.offset = quint64(out_.pos());
    e.method = METHOD_STORE;
    // This first header holds zeros for checksum and sizes and merely reserves the space. With a
    // nine-byte name at offset 0, the data starts at 39.
    if (e.offset > ZIP32_LIMIT || !write_header(e))
        return false;
    CrcDevice through(out_);
    if (!fill(through))
        return false;
    e.crc = through.crc;
    e.size = e.stored_size = through.written;
    if (e.size > ZIP32_LIMIT)
        return false;
    const qint64 end = out_.pos();
    // Overwrites the reserved header with the real values, then returns to the end; without the
    // second seek the next member would overwrite this one's data.
    if (!out_.seek(qint64(e.offset)) || !write_header(e) || !out_.seek(end))
        return false;
    entries_.append(e);
    return true;
}

bool ZipWriter::finish()
{
    const quint64 start = quint64(out_.pos());
    QByteArray dir;
    for (const Entry &e : entries_) {
        // Repeats each member's header values and adds its offset, in the order the members were
        // added.
        put32(dir, 0x02014b50);
        put16(dir, VERSION_NEEDED);
        put16(dir, VERSION_NEEDED);
        put16(dir, UTF8_NAMES);
        put16(dir, e.method);
        put16(dir, dos_time_);
        put16(dir, dos_date_);
        put32(dir, e.crc);
        put32(dir, quint32(e.stored_size));
        put32(dir, quint32(e.size));
        put16(dir, quint16(e.name.size()));
        put16(dir, 0); // extra field
        put16(dir, 0); // comment
        put16(dir, 0); // disk
        put16(dir, 0); // internal attributes
        put32(dir, 0); // external attributes
        put32(dir, quint32(e.offset));
        dir.append(e.name);
    }
    // Taken before the end record is appended to the same buffer, because the stored size must
    // cover the entries alone.
    const quint64 dir_size = quint64(dir.size());
    // The format has 32 bits for position and size and 16 bits for the count, so more than 65535
    // members are refused before anything of the directory is written.
    if (start + dir_size > ZIP32_LIMIT || entries_.size() > 0xffff)
        return false;
    put32(dir, 0x06054b50);
    put16(dir, 0); // this disk
    put16(dir, 0); // the directory's disk
    put16(dir, quint16(entries_.size()));
    put16(dir, quint16(entries_.size()));
    put32(dir, quint32(dir_size));
    put32(dir, quint32(start));
    put16(dir, 0); // comment
    return put(dir);
}

} // namespace orvane
