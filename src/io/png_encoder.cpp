/*
 * Encodes a QImage as an 8-bit RGB or RGBA PNG on several threads. The rows are cut into bands;
 * workers filter and deflate each band on its own, while the calling thread joins the results in
 * order into one zlib stream and writes it as IDAT chunks. A mutex and a condition variable guard
 * the bands' done flags and the count of written bands, which also holds the workers back so that
 * finished bands do not pile up. The device is written from the calling thread alone.
 */
#include "io/png_encoder.h"

#include "render/imaging.h"

#include <QIODevice>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace orvane {

namespace {

constexpr uchar SIGNATURE[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

// Repeats the write until all bytes are taken, since a device may accept part of them. Zero counts
// as failure too, or the loop could spin without end.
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

// Writes length, type, data and CRC. The CRC covers type and data but not the length, as PNG
// demands.
bool write_chunk(QIODevice &device, const char type[4], const uchar *data, quint32 size)
{
    uchar head[8];
    qToBigEndian<quint32>(size, head);
    std::memcpy(head + 4, type, 4);
    uLong crc = crc32(0L, head + 4, 4);
    // With a null pointer crc32_z returns its start value and would drop the type's CRC, so the
    // empty IEND chunk skips this step.
    if (size)
        crc = crc32_z(crc, data, size);
    uchar tail[4];
    qToBigEndian<quint32>(quint32(crc), tail);
    return put(device, head, 8) && (size == 0 || put(device, data, size)) && put(device, tail, 4);
}

// Signed-byte magnitude sum, the usual measure for picking a row's filter. Written without
// branches so that the compiler vectorises it, as the filters below.
inline unsigned cost_of(const uchar *row, int n)
{
    unsigned sum = 0;
    // Bytes count as signed, so a small step down is as cheap as a step up: 255 is -1 and costs 1,
    // 128 costs 128.
    for (int i = 0; i < n; ++i)
        sum += unsigned(std::abs(int(static_cast<signed char>(row[i]))));
    return sum;
}

// Writes filter byte and filtered row to out (n + 1 bytes): the filter of the five whose
// output has the smallest signed magnitude sum (the first of equals).
void filter_row(const uchar *row, const uchar *prior, int n, int bpp, uchar *out, uchar *scratch)
{
    // The scratch buffer must hold 4 * n bytes, one candidate row for each filter but None, which
    // uses the row itself.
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
        // Paeth takes whichever of left (a), above (b) and upper left (c) lies nearest to a + b -
        // c. For a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is the prediction. On
        // ties the order a, b, c is fixed by PNG; a decoder repeats it, so it must not change.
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
    // The index in cand is the PNG filter type (0 None, 1 Sub, 2 Up, 3 Average, 4 Paeth), so the
    // order of that array is part of the format.
    out[0] = uchar(best);
    std::memcpy(out + 1, cand[best], std::size_t(n));
}

// One band's result. Its worker fills it and then sets done under the mutex; after that it belongs
// to the writing thread.
struct Band
{
    std::vector<uchar> deflated;
    // 1 is the Adler-32 of no data, the start value for a checksum.
    uLong adler = 1;
    std::size_t raw_size = 0;
    bool done = false;
    bool failed = false;
};

} // namespace

// Returns false for a null image, a failed conversion, a band that could not be compressed or a
// refused write. By then part of the PNG may already be on the device, so the caller has to
// discard it.
bool write_png(const QImage &source, QIODevice &device, const PngOptions &options)
{
    if (source.isNull())
        return false;
    const bool alpha = source.hasAlphaChannel();
    // These two formats hold the bytes in PNG's own order with alpha not premultiplied, so scan
    // lines can be filtered directly. An image already in the right format is shared, not copied.
    const QImage image =
      source.format() == (alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888)
        ? source
        : source.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return false;
    const int w = image.width();
    const int h = image.height();
    const int bpp = alpha ? 4 : 3;
    const int n = w * bpp;

    if (!put(device, SIGNATURE, 8))
        return false;
    uchar ihdr[13];
    qToBigEndian<quint32>(quint32(w), ihdr);
    qToBigEndian<quint32>(quint32(h), ihdr + 4);
    ihdr[8] = 8;             // bit depth
    ihdr[9] = alpha ? 6 : 2; // colour type: RGBA or RGB
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    if (!write_chunk(device, "IHDR", ihdr, 13))
        return false;
    // pHYs has to stand before the first IDAT; an image without a resolution gets none.
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        uchar phys[9];
        qToBigEndian<quint32>(quint32(image.dotsPerMeterX()), phys);
        qToBigEndian<quint32>(quint32(image.dotsPerMeterY()), phys + 4);
        phys[8] = 1; // per metre
        if (!write_chunk(device, "pHYs", phys, 9))
            return false;
    }
    for (const QString &key : image.textKeys()) {
        // PNG limits a keyword to 79 Latin-1 bytes and forbids an empty one; the zero byte added
        // below separates it from the text.
        const QByteArray k = key.left(79).toLatin1();
        if (k.isEmpty())
            continue;
        const QByteArray text = k + '\0' + image.text(key).toLatin1();
        if (!write_chunk(device,
                         "tEXt",
                         reinterpret_cast<const uchar *>(text.constData()),
                         quint32(text.size())))
            return false;
    }

    const int threads = options.threads > 0 ? options.threads : worker_threads();
    // By default a band is about 1 MiB of pixels but at least 8 rows. An RGB image of 1920 x 1080
    // has n = 5760, so 182 rows per band and 6 bands, the last with 170 rows.
    const int band_rows =
      options.band_rows > 0 ? options.band_rows : std::max(8, int((1 << 20) / std::max(1, n)));
    const int bands = (h + band_rows - 1) / band_rows;
    // Bands ahead of the writer: enough to keep every thread busy, few enough to stay small.
    const int window = std::max(2, threads * 2);

    // Sized once and never resized, so workers can fill different elements without a lock.
    std::vector<Band> results(bands);
    std::mutex mutex;
    std::condition_variable changed;
    int written = 0; // bands handed to the device
    std::atomic<int> next{ 0 };
    std::atomic<bool> stop{ false };

    auto compress = [&](int b) {
        Band &band = results[b];
        const int y0 = b * band_rows;
        const int y1 = std::min(h, y0 + band_rows);
        std::vector<uchar> filtered(std::size_t(y1 - y0) * (n + 1));
        std::vector<uchar> scratch(std::size_t(n) * 4);
        std::vector<uchar> zero;
        const uchar *prior = nullptr;
        if (y0 > 0) {
            // Filters work on the original pixels of the row above, so a band can start without
            // waiting for the one before it. Above the first row PNG assumes zeros.
            prior = image.constScanLine(y0 - 1);
        } else {
            zero.assign(std::size_t(n), 0);
            prior = zero.data();
        }
        for (int y = y0; y < y1; ++y) {
            const uchar *row = image.constScanLine(y);
            filter_row(
              row, prior, n, bpp, &filtered[std::size_t(y - y0) * (n + 1)], scratch.data());
            prior = row;
        }
        band.raw_size = filtered.size();
        band.adler = adler32_z(1L, filtered.data(), filtered.size());

        z_stream z{};
        // Negative window bits give raw deflate without header or checksum; the writing thread
        // adds both once for the whole stream.
        if (deflateInit2(&z, options.level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            band.failed = true;
            return;
        }
        // deflateBound reckons with a finished stream; the extra bytes leave room for the flush
        // marker, as deflate is called just once.
        band.deflated.resize(deflateBound(&z, uLong(filtered.size())) + 16);
        z.next_in = filtered.data();
        z.avail_in = uInt(filtered.size());
        z.next_out = band.deflated.data();
        z.avail_out = uInt(band.deflated.size());
        // Every band but the last ends on an empty stored block: byte-aligned and not final,
        // so the next band's blocks follow on directly.
        const int rc = deflate(&z, b + 1 == bands ? Z_FINISH : Z_SYNC_FLUSH);
        const bool ok = b + 1 == bands ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0;
        band.deflated.resize(band.deflated.size() - z.avail_out);
        deflateEnd(&z);
        band.failed = !ok;
    };

    auto work = [&] {
        for (;;) {
            const int b = next.fetch_add(1);
            if (b >= bands)
                return;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // A worker waits while its band is too far ahead. The band the writer needs next
                // is always inside the window, so this cannot lock up.
                changed.wait(lock, [&] { return stop || b < written + window; });
                if (stop)
                    return;
            }
            try {
                compress(b);
            } catch (...) { // out of memory
                results[b].failed = true;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Set after a failure as well, or the writer would wait for this band for ever.
                // Taking the mutex keeps the change from slipping between the writer's check and
                // its sleep.
                results[b].done = true;
            }
            changed.notify_all();
        }
    };

    std::vector<std::thread> pool;
    for (int t = 0; t < std::max(1, std::min(threads, bands)); ++t)
        pool.emplace_back(work);

    // This thread writes the bands in order as they are done.
    bool ok = true;
    uLong adler = 1;
    std::vector<uchar> idat;
    // The zlib header: deflate with a 32 KiB window. The two bytes read as one number must be a
    // multiple of 31.
    const uchar zlib_header[2] = { 0x78, 0x5e };
    idat.assign(zlib_header, zlib_header + 2);
    const std::size_t idat_target = std::size_t(1) << 20;
    while (written < bands && ok) {
        bool ready;
        {
            std::lock_guard<std::mutex> lock(mutex);
            ready = results[written].done;
        }
        if (!ready) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return results[written].done; });
            continue;
        }
        Band &band = results[written];
        if (band.failed) {
            ok = false;
            break;
        }
        // Joins the checksums as if the filtered bytes had been summed in one run; this needs the
        // second part's uncompressed length and the bands in order.
        adler = adler32_combine(adler, band.adler, z_off_t(band.raw_size));
        idat.insert(idat.end(), band.deflated.begin(), band.deflated.end());
        // Swapping frees the memory at once, where clear() would keep the capacity.
        std::vector<uchar>().swap(band.deflated);
        if (written + 1 == bands) {
            uchar trailer[4];
            qToBigEndian<quint32>(quint32(adler), trailer);
            idat.insert(idat.end(), trailer, trailer + 4);
        }
        // Bands are gathered until 1 MiB is reached, so small ones share a chunk; the last band
        // flushes the rest. Chunk borders mean nothing to the zlib stream.
        if (idat.size() >= idat_target || written + 1 == bands) {
            ok = write_chunk(device, "IDAT", idat.data(), quint32(idat.size()));
            idat.clear();
        }
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Moves the window on by one band; the notification below wakes workers waiting for
            // it.
            ++written;
        }
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        // After an error workers may still wait for a window that no longer moves; stop lets them
        // leave. They use this function's locals by reference, so they must be joined before it
        // returns.
        stop = true;
    }
    changed.notify_all();
    for (std::thread &t : pool)
        t.join();
    return ok && write_chunk(device, "IEND", nullptr, 0);
}

} // namespace orvane
