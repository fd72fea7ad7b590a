#include "codec/png_encoder.h"

#include "codec/deflate_join.h"
#include "codec/parallel.h"
#include "codec/row_source.h"

#include <QIODevice>
#include <QList>
#include <QPair>
#include <QtEndian>

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

namespace {

constexpr uchar SIGNATURE[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

bool put(QIODevice &device, const void *data, qint64 size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const qint64 n = device.write(p, size);
        if (n <= 0)
            return false;
        p += n;
        size -= n;
    }
    return true;
}

bool write_chunk(QIODevice &device, const char type[4], const uchar *data, quint32 size)
{
    uchar head[8];
    qToBigEndian<quint32>(size, head);
    std::memcpy(head + 4, type, 4);
    quint32 crc = libdeflate_crc32(0, head + 4, 4);
    if (size)
        crc = libdeflate_crc32(crc, data, size);
    uchar tail[4];
    qToBigEndian<quint32>(quint32(crc), tail);
    return put(device, head, 8) && (size == 0 || put(device, data, size)) && put(device, tail, 4);
}

// Signed-byte magnitude sum, the usual measure for picking a row's filter. Written without
// branches so that the compiler vectorises it, as the filters below.
inline unsigned cost_of(const uchar *row, int n)
{
    unsigned sum = 0;
    for (int i = 0; i < n; ++i)
        sum += unsigned(std::abs(int(static_cast<signed char>(row[i]))));
    return sum;
}

// Writes filter byte and filtered row to out (n + 1 bytes): the filter of the five whose
// output has the smallest signed magnitude sum (the first of equals).
void filter_row(const uchar *row, const uchar *prior, int n, int bpp, uchar *out, uchar *scratch)
{
    uchar *sub = scratch;
    uchar *up = scratch + std::size_t(n);
    uchar *avg = scratch + 2 * std::size_t(n);
    uchar *pae = scratch + 3 * std::size_t(n);
    // The first pixel has no left neighbour (a = c = 0): paeth(0, b, 0) is b.
    for (int i = 0; i < bpp; ++i) {
        sub[i] = row[i];
        up[i] = uchar(row[i] - prior[i]);
        avg[i] = uchar(row[i] - (prior[i] >> 1));
        pae[i] = uchar(row[i] - prior[i]);
    }
    for (int i = bpp; i < n; ++i)
        sub[i] = uchar(row[i] - row[i - bpp]);
    for (int i = bpp; i < n; ++i)
        up[i] = uchar(row[i] - prior[i]);
    for (int i = bpp; i < n; ++i)
        avg[i] = uchar(row[i] - ((int(row[i - bpp]) + int(prior[i])) >> 1));
    for (int i = bpp; i < n; ++i) {
        const int a = row[i - bpp], b = prior[i], c = prior[i - bpp];
        const int pa = std::abs(b - c);
        const int pb = std::abs(a - c);
        const int pc = std::abs(a + b - 2 * c);
        const int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
        pae[i] = uchar(row[i] - pred);
    }
    const uchar *cand[5] = { row, sub, up, avg, pae };
    int best = 0;
    unsigned best_cost = cost_of(row, n);
    for (int f = 1; f < 5; ++f) {
        const unsigned c = cost_of(cand[f], n);
        if (c < best_cost) {
            best_cost = c;
            best = f;
        }
    }
    out[0] = uchar(best);
    std::memcpy(out + 1, cand[best], std::size_t(n));
}

// One band of rows on its way through filter and deflate. The rows are read from `first`
// on, `stride` apart, with `prior` the row above (zeros above the first). Rows that are
// handed over band by band are copied into `rows`: the row above, then the band's own.
struct Band
{
    std::vector<uchar> rows;
    const uchar *first = nullptr;
    qsizetype stride = 0;
    const uchar *prior = nullptr;
    int count = 0;
    bool last = false;
    std::vector<uchar> deflated;
    uLong adler = 1;
    std::size_t raw_size = 0;
    bool done = false; // under the pool's lock
    bool failed = false;
};

struct CompressorDeleter
{
    void operator()(libdeflate_compressor *c) const { libdeflate_free_compressor(c); }
};

void compress(Band &band, int n, int bpp, int level)
{
    std::vector<uchar> filtered(std::size_t(band.count) * (n + 1));
    std::vector<uchar> scratch(std::size_t(n) * 4);
    const uchar *prior = band.prior;
    for (int i = 0; i < band.count; ++i) {
        const uchar *row = band.first + i * band.stride;
        filter_row(row, prior, n, bpp, &filtered[std::size_t(i) * (n + 1)], scratch.data());
        prior = row;
    }
    std::vector<uchar>().swap(band.rows);
    band.raw_size = filtered.size();
    band.adler = libdeflate_adler32(1, filtered.data(), filtered.size());

    const std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
      libdeflate_alloc_compressor(std::clamp(level, 0, 12)));
    if (!compressor) {
        band.failed = true;
        return;
    }
    band.deflated.resize(libdeflate_deflate_compress_bound(compressor.get(), filtered.size()) + 8);
    const std::size_t size = libdeflate_deflate_compress(compressor.get(),
                                                         filtered.data(),
                                                         filtered.size(),
                                                         band.deflated.data(),
                                                         band.deflated.size());
    band.deflated.resize(size);
    std::vector<uchar>().swap(filtered);
    band.failed = size == 0 || (!band.last && !continue_deflate_stream(band.deflated));
}

// Rows of `bpp` bytes per pixel with what goes into the header chunks.
struct PixelRows
{
    QSize size;
    int bpp = 3;
    int dpm_x = 0;
    int dpm_y = 0;
    QList<QPair<QByteArray, QByteArray>> texts;
    std::function<bool(const BandSink &)> deliver;
    // Set when the rows exist whole already: the bands read them in place.
    const QImage *whole = nullptr;
    // Without the PNG file around it: the zlib stream alone.
    bool bare = false;
};

// tEXt entries: Latin-1 keys of at most 79 bytes, in key order.
QList<QPair<QByteArray, QByteArray>> png_texts(const QMap<QString, QString> &keys)
{
    QList<QPair<QByteArray, QByteArray>> texts;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        const QByteArray k = it.key().left(79).toLatin1();
        if (!k.isEmpty())
            texts.append({ k, it.value().toLatin1() });
    }
    return texts;
}

bool write_header(const PixelRows &rows, QIODevice &device)
{
    if (!put(device, SIGNATURE, 8))
        return false;
    uchar ihdr[13];
    qToBigEndian<quint32>(quint32(rows.size.width()), ihdr);
    qToBigEndian<quint32>(quint32(rows.size.height()), ihdr + 4);
    ihdr[8] = 8;                     // bit depth
    ihdr[9] = rows.bpp == 4 ? 6 : 2; // colour type: RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    if (!write_chunk(device, "IHDR", ihdr, 13))
        return false;
    if (rows.dpm_x > 0 && rows.dpm_y > 0) {
        uchar phys[9];
        qToBigEndian<quint32>(quint32(rows.dpm_x), phys);
        qToBigEndian<quint32>(quint32(rows.dpm_y), phys + 4);
        phys[8] = 1; // per metre
        if (!write_chunk(device, "pHYs", phys, 9))
            return false;
    }
    for (const auto &[key, value] : rows.texts) {
        const QByteArray text = key + '\0' + value;
        if (!write_chunk(device,
                         "tEXt",
                         reinterpret_cast<const uchar *>(text.constData()),
                         quint32(text.size())))
            return false;
    }
    return true;
}

// The rows arrive in order on this thread and are copied into bands; worker threads filter
// and deflate the bands, and this thread writes the finished ones in order. Only `window`
// bands are in flight, so memory stays bounded whatever the picture's size.
bool write_rows(const PixelRows &rows, QIODevice &device, const PngOptions &options)
{
    const int w = rows.size.width();
    const int h = rows.size.height();
    if (w <= 0 || h <= 0)
        return false;
    const int bpp = rows.bpp;
    const int n = w * bpp;
    if (!rows.bare && !write_header(rows, device))
        return false;

    const int threads = options.threads > 0 ? options.threads : worker_threads();
    // Bands ahead of the writer: enough to keep every thread busy, few enough to stay small.
    const int window = std::max(2, threads * 2);
    // Each band starts its compression afresh, which costs a little size: bands are as large
    // as still keeps every thread busy four times over, up to 4 MB, but all bands in flight
    // (each also held filtered and deflated) together at most IN_FLIGHT_BYTES, so memory does
    // not grow with the number of cores.
    constexpr qint64 IN_FLIGHT_BYTES = qint64(16) << 20;
    const qint64 band_bytes =
      std::clamp(std::min(qint64(h) * n / (qint64(threads) * 4), IN_FLIGHT_BYTES / window),
                 qint64(256) << 10,
                 qint64(4) << 20);
    const int band_rows = options.band_rows > 0
                            ? options.band_rows
                            : int(std::clamp(band_bytes / std::max(1, n), qint64(8), qint64(h)));
    const int bands = (h + band_rows - 1) / band_rows;

    // Declared before the pool, so the workers are joined before the bands go away.
    std::vector<std::unique_ptr<Band>> results(static_cast<std::size_t>(bands));
    TaskPool pool(std::max(1, std::min(threads, bands)));

    bool ok = true;
    int written = 0;   // bands handed to the device
    int submitted = 0; // bands handed to the workers
    uLong adler = 1;
    std::vector<uchar> idat;
    const uchar zlib_header[2] = { 0x78, 0x9c };
    idat.assign(zlib_header, zlib_header + 2);
    const std::size_t idat_target = std::size_t(1) << 20;

    // Writes the next band once it is done; waits for it when `wait` is set.
    auto write_next = [&](bool wait) {
        const Band &next = *results[std::size_t(written)];
        if (!wait) {
            std::lock_guard<std::mutex> lock(pool.mutex());
            if (!next.done)
                return false;
        }
        try {
            pool.wait_for([&] { return next.done; });
        } catch (...) { // a worker ran out of memory
            ok = false;
            return false;
        }
        std::unique_ptr<Band> band = std::move(results[std::size_t(written)]);
        ++written;
        if (band->failed) {
            ok = false;
            return false;
        }
        adler = adler32_combine(adler, band->adler, z_off_t(band->raw_size));
        idat.insert(idat.end(), band->deflated.begin(), band->deflated.end());
        band.reset();
        if (written == bands) {
            uchar trailer[4];
            qToBigEndian<quint32>(quint32(adler), trailer);
            idat.insert(idat.end(), trailer, trailer + 4);
        }
        if (idat.size() >= idat_target || written == bands) {
            ok = rows.bare ? put(device, idat.data(), qint64(idat.size()))
                           : write_chunk(device, "IDAT", idat.data(), quint32(idat.size()));
            idat.clear();
        }
        return ok;
    };
    auto submit = [&](int b) {
        pool.submit([&, b](int) {
            Band &band = *results[std::size_t(b)];
            compress(band, n, bpp, options.level);
            std::lock_guard<std::mutex> lock(pool.mutex());
            band.done = true;
        });
        ++submitted;
        while (ok && written < submitted && write_next(false)) {
        }
    };

    Band *filling = nullptr;
    int next_row = 0;
    auto start_band = [&] {
        // Bounded: wait for the oldest band to be written before taking in another.
        while (ok && submitted - written >= window)
            write_next(true);
        if (!ok)
            return false;
        const int b = submitted;
        auto band = std::make_unique<Band>();
        band->last = b + 1 == bands;
        const int count = std::min(band_rows, h - b * band_rows);
        band->rows.resize(std::size_t(count + 1) * n);
        filling = band.get();
        results[std::size_t(b)] = std::move(band);
        return true;
    };
    // The row above the band being filled (zeros above the first).
    std::vector<uchar> last_row(std::size_t(n), 0);

    if (rows.whole) {
        const QImage &image = *rows.whole;
        for (int b = 0; b < bands; ++b) {
            while (ok && submitted - written >= window)
                write_next(true);
            if (!ok)
                return false;
            auto band = std::make_unique<Band>();
            band->last = b + 1 == bands;
            const int y0 = b * band_rows;
            band->count = std::min(band_rows, h - y0);
            band->first = image.constScanLine(y0);
            band->stride = image.bytesPerLine();
            band->prior = y0 > 0 ? image.constScanLine(y0 - 1) : last_row.data();
            results[std::size_t(b)] = std::move(band);
            submit(b);
        }
        while (ok && written < bands)
            write_next(true);
        return ok && (rows.bare || write_chunk(device, "IEND", nullptr, 0));
    }

    const bool delivered = rows.deliver([&](const RowBand &in) {
        if (in.y0 != next_row || in.rows <= 0 || in.y0 + in.rows > h)
            return false;
        for (int i = 0; i < in.rows; ++i) {
            if (!filling) {
                if (!start_band())
                    return false;
                std::copy_n(last_row.begin(), n, filling->rows.begin());
            }
            const uchar *src = in.bits + i * in.stride;
            std::copy_n(src, n, filling->rows.begin() + std::size_t(filling->count + 1) * n);
            ++filling->count;
            if (filling->count * std::size_t(n) + n == filling->rows.size()) {
                std::copy_n(src, n, last_row.begin());
                filling->prior = filling->rows.data();
                filling->first = filling->rows.data() + n;
                filling->stride = n;
                filling = nullptr;
                submit(submitted);
                if (!ok)
                    return false;
            }
        }
        next_row += in.rows;
        return ok;
    });
    if (!delivered || !ok || next_row != h || submitted != bands)
        return false;
    while (ok && written < bands)
        write_next(true);
    return ok && (rows.bare || write_chunk(device, "IEND", nullptr, 0));
}

} // namespace

namespace {

PixelRows rows_of(const RowSource &source)
{
    PixelRows rows;
    rows.size = source.size();
    rows.dpm_x = source.dots_per_meter_x();
    rows.dpm_y = source.dots_per_meter_y();
    rows.texts = png_texts(source.text_keys());
    rows.deliver = [&source](const BandSink &sink) { return source.deliver(sink); };
    return rows;
}

} // namespace

bool write_png(const RowSource &source, QIODevice &device, const PngOptions &options)
{
    return write_rows(rows_of(source), device, options);
}

bool write_filtered_zlib(const RowSource &source, QIODevice &device, const PngOptions &options)
{
    PixelRows rows = rows_of(source);
    rows.bare = true;
    return write_rows(rows, device, options);
}

bool write_png(const QImage &source, QIODevice &device, const PngOptions &options)
{
    if (source.isNull())
        return false;
    const bool alpha = source.hasAlphaChannel();
    const QImage image =
      source.format() == (alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
        ? source
        : source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return false;
    PixelRows rows;
    rows.size = image.size();
    rows.bpp = alpha ? 4 : 3;
    rows.dpm_x = image.dotsPerMeterX();
    rows.dpm_y = image.dotsPerMeterY();
    rows.texts = png_texts(text_keys_of(image));
    rows.whole = &image;
    return write_rows(rows, device, options);
}

} // namespace orvane
