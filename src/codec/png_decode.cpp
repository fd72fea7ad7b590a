#include "codec/png_decode.h"

#include "codec/parallel.h"
#include "codec/pixel_memory.h"

#include <QColorSpace>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace orvane {

namespace {

constexpr uchar SIGNATURE[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
// Any other chunk (palettes, transparency, colour spaces, compressed text, unknown ones)
// changes what the toolkit's reader makes of the file, so such files are left to it.
constexpr quint32 MAX_SMALL_CHUNK = 1 << 20;

// Buffered forward reading of the device.
class Input
{
public:
    explicit Input(QIODevice &device)
      : device_(device)
      , buffer_(std::size_t(1) << 18)
    {}
    // Up to `count` bytes, at least one unless the data has ended; null at the end.
    const uchar *take(std::size_t count, std::size_t &got)
    {
        if (pos_ == end_) {
            const qint64 n =
              device_.read(reinterpret_cast<char *>(buffer_.data()), qint64(buffer_.size()));
            if (n <= 0)
                return nullptr;
            pos_ = 0;
            end_ = std::size_t(n);
        }
        got = std::min(count, end_ - pos_);
        const uchar *p = buffer_.data() + pos_;
        pos_ += got;
        return p;
    }
    bool read(uchar *out, std::size_t count)
    {
        while (count > 0) {
            std::size_t got = 0;
            const uchar *p = take(count, got);
            if (!p)
                return false;
            std::memcpy(out, p, got);
            out += got;
            count -= got;
        }
        return true;
    }

private:
    QIODevice &device_;
    std::vector<uchar> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

inline int paeth(int a, int b, int c)
{
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// Undoes one row's filter: `in` the filtered bytes, `prior` the row above as unfiltered
// (zeros above the first), `out` this row. False for a filter type that does not exist.
template<int BPP>
bool unfilter(int type, const uchar *in, const uchar *prior, uchar *out, int n)
{
    switch (type) {
        case 0:
            std::memcpy(out, in, std::size_t(n));
            return true;
        case 1:
            std::memcpy(out, in, BPP);
            for (int i = BPP; i < n; ++i)
                out[i] = uchar(in[i] + out[i - BPP]);
            return true;
        case 2:
            for (int i = 0; i < n; ++i)
                out[i] = uchar(in[i] + prior[i]);
            return true;
        case 3:
            for (int i = 0; i < BPP; ++i)
                out[i] = uchar(in[i] + (prior[i] >> 1));
            for (int i = BPP; i < n; ++i)
                out[i] = uchar(in[i] + ((int(out[i - BPP]) + int(prior[i])) >> 1));
            return true;
        case 4:
            for (int i = 0; i < BPP; ++i)
                out[i] = uchar(in[i] + prior[i]);
            for (int i = BPP; i < n; i += BPP)
                for (int k = 0; k < BPP; ++k)
                    out[i + k] =
                      uchar(in[i + k] + paeth(out[i + k - BPP], prior[i + k], prior[i + k - BPP]));
            return true;
        default:
            return false;
    }
}

// The chunks that describe the colours (gamma, primaries, sRGB, ICC profile): kept as they are
// and read by the toolkit on a one-pixel picture of their own, so the colour space is exactly
// the one its reader gives the file.
bool is_colour_chunk(const char *type)
{
    for (const char *colour : { "gAMA", "cHRM", "sRGB", "iCCP" })
        if (std::memcmp(type, colour, 4) == 0)
            return true;
    return false;
}

QByteArray make_chunk(const char *type, const QByteArray &data)
{
    QByteArray out(8, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    std::memcpy(out.data() + 4, type, 4);
    out += data;
    const quint32 crc = libdeflate_crc32(0, out.constData() + 4, std::size_t(out.size() - 4));
    QByteArray tail(4, '\0');
    qToBigEndian<quint32>(crc, tail.data());
    return out + tail;
}

QColorSpace colour_space_of(const QByteArray &colour_chunks, int bpp)
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(1, ihdr.data());
    qToBigEndian<quint32>(1, ihdr.data() + 4);
    ihdr[8] = 8;
    ihdr[9] = char(bpp == 4 ? 6 : 2);
    // One row: filter type none and one black pixel, stored.
    const QByteArray row(1 + bpp, '\0');
    QByteArray data = QByteArray::fromRawData("\x78\x01\x01", 3);
    QByteArray length(4, '\0');
    qToLittleEndian<quint16>(quint16(row.size()), length.data());
    qToLittleEndian<quint16>(quint16(~row.size()), length.data() + 2);
    data += length + row;
    QByteArray adler(4, '\0');
    qToBigEndian<quint32>(quint32(libdeflate_adler32(1, row.constData(), std::size_t(row.size()))),
                          adler.data());
    data += adler;
    const QByteArray probe = QByteArray(reinterpret_cast<const char *>(SIGNATURE), 8) +
                             make_chunk("IHDR", ihdr) + colour_chunks + make_chunk("IDAT", data) +
                             make_chunk("IEND", {});
    return QImage::fromData(probe, "PNG").colorSpace();
}

struct Header
{
    int width = 0;
    int height = 0;
    int bpp = 0;
};

std::optional<Header> parse_ihdr(const uchar *d)
{
    const quint32 w = qFromBigEndian<quint32>(d);
    const quint32 h = qFromBigEndian<quint32>(d + 4);
    if (w == 0 || h == 0 || w > (1u << 24) || h > (1u << 24))
        return std::nullopt;
    // 8 bits per sample, RGB (2) or RGBA (6), the one compression and filter method, not
    // interlaced.
    if (d[8] != 8 || (d[9] != 2 && d[9] != 6) || d[10] != 0 || d[11] != 0 || d[12] != 0)
        return std::nullopt;
    return Header{ int(w), int(h), d[9] == 6 ? 4 : 3 };
}

// A tEXt chunk as the toolkit's reader keeps it: a Latin-1 key of 1 to 79 printable
// characters without leading, trailing or doubled spaces, and a Latin-1 text. Nothing for
// anything else (the reader's library would warn and drop or change it).
std::optional<QPair<QString, QString>> parse_text(const uchar *d, std::size_t size)
{
    const void *nul = std::memchr(d, 0, size);
    if (!nul)
        return std::nullopt;
    const std::size_t key_size = std::size_t(static_cast<const uchar *>(nul) - d);
    if (key_size < 1 || key_size > 79 || d[0] == ' ' || d[key_size - 1] == ' ')
        return std::nullopt;
    for (std::size_t i = 0; i < key_size; ++i) {
        const uchar c = d[i];
        if (c < 32 || (c > 126 && c < 161) || (c == ' ' && d[i + 1] == ' '))
            return std::nullopt;
    }
    const uchar *text = d + key_size + 1;
    const std::size_t text_size = size - key_size - 1;
    if (std::memchr(text, 0, text_size))
        return std::nullopt;
    return QPair<QString, QString>(
      QString::fromLatin1(reinterpret_cast<const char *>(d), qsizetype(key_size)),
      QString::fromLatin1(reinterpret_cast<const char *>(text), qsizetype(text_size)));
}

// The rows as they come out of inflate are gathered in bands; a band is unfiltered on the
// pool's one worker while the next is inflated. Bands are handed over in order and the
// worker runs them in order, each row unfiltered against the one above.
class Rows
{
public:
    Rows(QImage &image, int bpp)
      : image_(image)
      , bpp_(bpp)
      , n_(image.width() * bpp)
      , band_rows_(std::max(1, int((std::size_t(1) << 18) / std::size_t(n_ + 1))))
      , zeros_(std::size_t(n_), 0)
      , pool_(1)
    {
        for (auto &b : bands_)
            b.resize(std::size_t(band_rows_) * std::size_t(n_ + 1));
        if (bpp_ == 4)
            wide_.resize(2 * std::size_t(n_));
    }
    ~Rows()
    {
        // The worker uses the bands and the image: nothing of it may outlive them.
        TaskPool::Drain drain(pool_);
    }

    bool excess() const { return excess_; }

    // Where the inflater writes next, and how much fits there.
    uchar *space(std::size_t &room)
    {
        if (complete()) {
            // Only the stream's end may follow; anything written here is too much data.
            room = sizeof(excess_byte_);
            return &excess_byte_;
        }
        std::vector<uchar> &band = bands_[current_ % RING];
        const std::size_t band_bytes = std::size_t(rows_in(current_)) * std::size_t(n_ + 1);
        room = band_bytes - filled_;
        return band.data() + filled_;
    }
    // `count` bytes were written at space(); hands a full band to the worker.
    void wrote(std::size_t count)
    {
        if (complete()) {
            excess_ = excess_ || count > 0;
            return;
        }
        filled_ += count;
        if (filled_ < std::size_t(rows_in(current_)) * std::size_t(n_ + 1))
            return;
        const int band = current_;
        pool_.submit([this, band](int) { unfilter_band(band); });
        ++current_;
        filled_ = 0;
        // The ring's band about to be filled next is free once at most RING - 1 are pending.
        pool_.wait_below(RING);
    }
    // True when every row arrived and every filter type was valid.
    bool finish()
    {
        pool_.wait_below(1);
        return complete() && !excess_ && !bad_;
    }
    bool complete() const { return current_ * band_rows_ >= image_.height(); }

private:
    static constexpr int RING = 4;

    int rows_in(int band) const
    {
        return std::min(band_rows_, image_.height() - band * band_rows_);
    }

    void unfilter_band(int band)
    {
        const uchar *in = bands_[band % RING].data();
        const int y0 = band * band_rows_;
        for (int i = 0; i < rows_in(band) && !bad_; ++i, in += n_ + 1) {
            const int y = y0 + i;
            bool ok;
            if (bpp_ == 3) {
                const uchar *prior = y > 0 ? image_.constScanLine(y - 1) : zeros_.data();
                ok = unfilter<3>(in[0], in + 1, prior, image_.scanLine(y), n_);
            } else {
                uchar *out = wide_.data() + std::size_t(y % 2) * std::size_t(n_);
                const uchar *prior =
                  y > 0 ? wide_.data() + std::size_t((y + 1) % 2) * std::size_t(n_) : zeros_.data();
                ok = unfilter<4>(in[0], in + 1, prior, out, n_);
                uchar *rgb = image_.scanLine(y);
                for (int x = 0; x < image_.width(); ++x) {
                    rgb[3 * x] = out[4 * x];
                    rgb[3 * x + 1] = out[4 * x + 1];
                    rgb[3 * x + 2] = out[4 * x + 2];
                }
            }
            if (!ok)
                bad_ = true;
        }
    }

    QImage &image_;
    const int bpp_;
    const int n_;
    const int band_rows_;
    std::vector<uchar> zeros_;
    std::vector<uchar> wide_; // two RGBA rows, this one and the one above
    std::vector<uchar> bands_[RING];
    uchar excess_byte_ = 0;
    bool excess_ = false;
    int current_ = 0;        // the band being filled
    std::size_t filled_ = 0; // its bytes so far
    std::atomic<bool> bad_{ false };
    TaskPool pool_;
};

// The zlib stream of the IDAT chunks, fed piece by piece as the chunks are read. The header
// and the trailer are read here and the data inflated raw, so that the check sum is taken with
// libdeflate's (much faster) one on the rows as they come out.
class DataStream
{
public:
    DataStream() = default;
    ~DataStream()
    {
        if (started_)
            inflateEnd(&z_);
    }
    DataStream(const DataStream &) = delete;
    DataStream &operator=(const DataStream &) = delete;

    // False for data that is not a proper stream of exactly the picture's rows.
    bool feed(const uchar *p, std::size_t size, Rows &rows)
    {
        while (size > 0 && head_size_ < 2) {
            head_[head_size_++] = *p++;
            --size;
            if (head_size_ == 2 && !start())
                return false;
        }
        if (size == 0)
            return true;
        if (!ended_) {
            z_.next_in = const_cast<uchar *>(p);
            z_.avail_in = uInt(size);
            while (z_.avail_in > 0 && !ended_)
                if (!step(rows))
                    return false;
            p = z_.next_in;
            size = z_.avail_in;
        }
        if (trailer_size_ + size > 4)
            return false; // data beyond the stream
        std::memcpy(trailer_ + trailer_size_, p, size);
        trailer_size_ += size;
        return true;
    }
    // Output the inflater still holds once its input ran out.
    bool drain(Rows &rows)
    {
        if (!started_ || ended_)
            return true;
        z_.avail_in = 0;
        for (;;) {
            const std::size_t before = made_;
            if (!step(rows))
                return false;
            if (ended_ || made_ == before)
                return true;
        }
    }
    bool complete() const
    {
        return ended_ && trailer_size_ == 4 && qFromBigEndian<quint32>(trailer_) == adler_;
    }

private:
    bool start()
    {
        // Deflate with a window of at most 32 KB, no preset dictionary, a valid check.
        const int cmf = head_[0], flg = head_[1];
        if ((cmf & 0x0f) != 8 || (cmf >> 4) > 7 || (cmf * 256 + flg) % 31 != 0 || (flg & 0x20))
            return false;
        if (inflateInit2(&z_, -((cmf >> 4) + 8)) != Z_OK)
            return false;
        started_ = true;
        return true;
    }
    bool step(Rows &rows)
    {
        std::size_t room = 0;
        uchar *out = rows.space(room);
        z_.next_out = out;
        z_.avail_out = uInt(room);
        const int rc = inflate(&z_, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            return false;
        const std::size_t made = room - z_.avail_out;
        adler_ = libdeflate_adler32(adler_, out, made);
        made_ += made;
        rows.wrote(made);
        ended_ = rc == Z_STREAM_END;
        return !rows.excess();
    }

    z_stream z_{};
    bool started_ = false;
    bool ended_ = false;
    uchar head_[2] = {};
    int head_size_ = 0;
    uchar trailer_[4] = {};
    std::size_t trailer_size_ = 0;
    quint32 adler_ = 1;
    std::size_t made_ = 0;
};

} // namespace

std::optional<QImage> decode_png_rgb(QIODevice &device,
                                     const std::function<void(QSize)> &check_size)
{
    Input in(device);
    uchar head[8];
    if (!in.read(head, 8) || std::memcmp(head, SIGNATURE, 8) != 0)
        return std::nullopt;

    QImage image;
    std::unique_ptr<Rows> rows;
    DataStream data_stream;
    enum class Stage
    {
        Header,
        BeforeData,
        Data,
        AfterData
    } stage = Stage::Header;
    int bpp = 0;
    int dpm_x = 0, dpm_y = 0;
    QList<QPair<QString, QString>> texts;
    QByteArray colour_chunks;
    std::vector<uchar> small;

    for (;;) {
        uchar chunk_head[8];
        if (!in.read(chunk_head, 8))
            return std::nullopt;
        const quint32 length = qFromBigEndian<quint32>(chunk_head);
        if (length > 0x7fffffffu)
            return std::nullopt;
        const char *type = reinterpret_cast<const char *>(chunk_head + 4);
        quint32 crc = libdeflate_crc32(0, chunk_head + 4, 4);
        const bool data = std::memcmp(type, "IDAT", 4) == 0;
        if ((stage == Stage::Header) != (std::memcmp(type, "IHDR", 4) == 0))
            return std::nullopt;

        if (data) {
            if (stage != Stage::BeforeData && stage != Stage::Data)
                return std::nullopt;
            stage = Stage::Data;
            for (quint32 left = length; left > 0;) {
                std::size_t got = 0;
                const uchar *p = in.take(left, got);
                if (!p)
                    return std::nullopt;
                left -= quint32(got);
                crc = libdeflate_crc32(crc, p, got);
                if (!data_stream.feed(p, got, *rows))
                    return std::nullopt;
            }
            if (!data_stream.drain(*rows))
                return std::nullopt;
        } else {
            if (stage == Stage::Data)
                stage = Stage::AfterData;
            if (length > MAX_SMALL_CHUNK)
                return std::nullopt;
            small.resize(length);
            if (length && !in.read(small.data(), length))
                return std::nullopt;
            crc = libdeflate_crc32(crc, small.data(), length);
        }
        uchar stored[4];
        if (!in.read(stored, 4) || qFromBigEndian<quint32>(stored) != crc)
            return std::nullopt;
        if (data)
            continue;

        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (length != 13)
                return std::nullopt;
            const std::optional<Header> header = parse_ihdr(small.data());
            if (!header)
                return std::nullopt;
            check_size(QSize(header->width, header->height));
            bpp = header->bpp;
            image = large_image(QSize(header->width, header->height), QImage::Format_RGB888);
            if (image.isNull())
                return std::nullopt;
            rows = std::make_unique<Rows>(image, bpp);
            stage = Stage::BeforeData;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (length != 0 || stage != Stage::AfterData || !data_stream.complete())
                return std::nullopt;
            break;
        } else if (std::memcmp(type, "pHYs", 4) == 0) {
            if (length != 9 || stage != Stage::BeforeData)
                return std::nullopt;
            const quint32 x = qFromBigEndian<quint32>(small.data());
            const quint32 y = qFromBigEndian<quint32>(small.data() + 4);
            if (x > 0x7fffffffu || y > 0x7fffffffu)
                return std::nullopt;
            if (small[8] == 1) {
                dpm_x = int(x);
                dpm_y = int(y);
            }
        } else if (std::memcmp(type, "tEXt", 4) == 0) {
            std::optional<QPair<QString, QString>> text = parse_text(small.data(), length);
            if (!text)
                return std::nullopt;
            texts.append(*text);
        } else if (is_colour_chunk(type)) {
            if (stage != Stage::BeforeData)
                return std::nullopt;
            colour_chunks.append(reinterpret_cast<const char *>(chunk_head), 8);
            colour_chunks.append(reinterpret_cast<const char *>(small.data()), qsizetype(length));
            colour_chunks.append(reinterpret_cast<const char *>(stored), 4);
        } else if (std::memcmp(type, "tIME", 4) != 0 && std::memcmp(type, "eXIf", 4) != 0) {
            return std::nullopt;
        }
    }
    if (!rows->finish())
        return std::nullopt;
    rows.reset();
    if (dpm_x > 0)
        image.setDotsPerMeterX(dpm_x);
    if (dpm_y > 0)
        image.setDotsPerMeterY(dpm_y);
    for (const auto &[key, value] : texts)
        image.setText(key, value);
    if (!colour_chunks.isEmpty()) {
        const QColorSpace space = colour_space_of(colour_chunks, bpp);
        if (!space.isValid())
            return std::nullopt;
        image.setColorSpace(space);
    }
    return image;
}

} // namespace orvane
