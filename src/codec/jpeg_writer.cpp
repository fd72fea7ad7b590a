/*
 * Encodes a source of RGB rows as one baseline JPEG on a device, by one of two routes picked in
 * write_jpeg. The plain route feeds each arriving band to a single libjpeg compressor whose output
 * passes through Destination. The strip route compresses slices of the picture as small JPEG files
 * on a task pool, sums their symbol counts into common Huffman tables, then re-codes the slices
 * and writes them in order behind a patched copy of the first slice's header. The guarded_
 * functions turn libjpeg's error jumps into a false result, so init_errors has to run before them.
 */
#include "codec/jpeg_writer.h"

#include "codec/jpeg_errors.h"
#include "codec/jpeg_huffman.h"
#include "codec/parallel.h"
#include "codec/row_source.h"

#include <QColorSpace>
#include <QIODevice>
#include <QMap>

#include <array>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <jpeglib.h>

// libjpeg's own routine for the tables of its optimised coding (exported, not in jpeglib.h).
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL *htbl, long freq[]);

namespace orvane {

namespace {

// Compressed bytes go to the device in blocks; a failed write is remembered and the rest
// discarded, so the caller stops the rows and reports the device's error.
constexpr std::size_t OUTPUT_BLOCK = 64 * 1024;

// libjpeg knows only the base part, and the callbacks cast info->dest back to the whole struct, so
// base must stay the first member. The buffer needs OUTPUT_BLOCK bytes before compression starts,
// because empty_output_buffer writes that many.
struct Destination
{
    jpeg_destination_mgr base;
    QIODevice *device = nullptr;
    std::vector<JOCTET> buffer;
    bool failed = false;

    // Writes the first bytes of the buffer, continuing after partial writes, then offers the whole
    // buffer to libjpeg again. The reset happens after a failure too, so libjpeg can keep
    // compressing until the caller looks at the flag.
    void put(std::size_t size)
    {
        const char *p = reinterpret_cast<const char *>(buffer.data());
        while (!failed && size > 0) {
            const qint64 n = device->write(p, qint64(size));
            if (n <= 0) {
                failed = true;
                break;
            }
            p += n;
            size -= std::size_t(n);
        }
        base.next_output_byte = buffer.data();
        base.free_in_buffer = buffer.size();
    }
};

void init_destination(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<Destination *>(info->dest);
    dest->base.next_output_byte = dest->buffer.data();
    dest->base.free_in_buffer = dest->buffer.size();
}

boolean empty_output_buffer(j_compress_ptr info)
{
    // libjpeg hands over the whole block here, whatever free_in_buffer says.
    reinterpret_cast<Destination *>(info->dest)->put(OUTPUT_BLOCK);
    // FALSE would tell libjpeg to suspend, and jpeg_write_scanlines would then come back without
    // taking all rows.
    return TRUE;
}

void term_destination(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<Destination *>(info->dest);
    // Only the used part of the last block is written: with 65536 bytes of buffer and 60000 still
    // free, that is 5536.
    dest->put(dest->buffer.size() - dest->base.free_in_buffer);
}

// The density fields as the toolkit's encoder fills them: dots per inch when the resolution
// is closer to a whole number of those than of dots per centimetre, else dots per cm.
void set_density(jpeg_compress_struct &info, int dpm_x, int dpm_y)
{
    const double inch_x = dpm_x * 2.54 / 100.0;
    const double inch_y = dpm_y * 2.54 / 100.0;
    const double diff_inch =
      std::abs(inch_x - std::round(inch_x)) + std::abs(inch_y - std::round(inch_y));
    // Scaled by 2.54 so that both errors are in dots per inch. For 11811 dots per metre on both
    // axes the inch error is about 0.001 (299.9994) and the centimetre error about 0.56 (118.11),
    // so 300 per inch is stored.
    const double diff_cm = (std::abs(dpm_x / 100.0 - std::round(dpm_x / 100.0)) +
                            std::abs(dpm_y / 100.0 - std::round(dpm_y / 100.0))) *
                           2.54;
    // A tie goes to dots per centimetre. 4000 dots per metre are 101.6 per inch but exactly 40 per
    // centimetre, so unit 2 with 40 is stored.
    if (diff_inch < diff_cm) {
        info.density_unit = 1;
        info.X_density = UINT16(std::lround(inch_x));
        info.Y_density = UINT16(std::lround(inch_y));
    } else {
        info.density_unit = 2;
        info.X_density = UINT16((dpm_x + 50) / 100);
        info.Y_density = UINT16((dpm_y + 50) / 100);
    }
}

// Markers that follow the JFIF header, as the toolkit's encoder writes them: a comment per
// text key ("key: value", UTF-8), then the colour space's ICC profile in APP2 markers.
struct Marker
{
    int code;
    QByteArray data;
};

std::vector<Marker> metadata_markers(const RowSource &rows)
{
    std::vector<Marker> markers;
    const QMap<QString, QString> keys = rows.text_keys();
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        QByteArray comment = it.key().toUtf8();
        if (!comment.isEmpty())
            comment += ": ";
        comment += it.value().toUtf8();
        // A marker's 16-bit length counts its own two bytes, which leaves at most 65533 for the
        // data; libjpeg raises an error for more.
        if (comment.size() > 65530)
            comment.truncate(65530);
        markers.push_back({ JPEG_COM, comment });
    }
    const QColorSpace space = rows.color_space();
    const QByteArray icc = space.isValid() ? space.iccProfile() : QByteArray();
    if (!icc.isEmpty()) {
        const QByteArray signature("ICC_PROFILE", 12);
        // The signature is 12 bytes with its closing zero, and two more hold the part number and
        // the part count, leaving 65519 for the profile. A profile of 100000 bytes gives (100000 +
        // 65518) / 65519 = 2 markers.
        const qsizetype room = 65533 - signature.size() - 2;
        const qsizetype count = (icc.size() + room - 1) / room;
        for (qsizetype i = 0; i < count; ++i) {
            QByteArray data = signature;
            // Parts are numbered from 1, and each one repeats the total so that a reader can put
            // the profile together again.
            data += char(i + 1);
            data += char(count);
            data += icc.mid(i * room, room);
            markers.push_back({ JPEG_APP0 + 2, data });
        }
    }
    return markers;
}

// The markers as bytes in the file: code, length, data.
QByteArray marker_bytes(const std::vector<Marker> &markers)
{
    QByteArray bytes;
    for (const Marker &m : markers) {
        // The length includes its own two bytes but not the marker code: 5 bytes of data are
        // stored as 00 07, high byte first.
        const qsizetype length = m.data.size() + 2;
        bytes += char(0xff);
        bytes += char(m.code);
        bytes += char(length >> 8);
        bytes += char(length & 0xff);
        bytes += m.data;
    }
    return bytes;
}

// The libjpeg calls that may fail, each behind its own setjmp.
bool guarded_start(jpeg_compress_struct *info)
{
    // setjmp gives 0 on the direct call and nonzero when an error jumps back to it. The jump
    // target is valid only while this function runs, so each guarded function has to set its own
    // before calling libjpeg.
    auto *err = reinterpret_cast<JpegErrorManager *>(info->err);
    if (setjmp(err->jump))
        return false;
    // TRUE makes libjpeg write all its tables, so the file can be decoded on its own.
    jpeg_start_compress(info, TRUE);
    return true;
}

// libjpeg accepts these only after jpeg_start_compress and before the first row. The caller owns
// the vector, so a jump out of the loop skips no destructor.
bool guarded_markers(jpeg_compress_struct *info, const std::vector<Marker> &markers)
{
    auto *err = reinterpret_cast<JpegErrorManager *>(info->err);
    if (setjmp(err->jump))
        return false;
    for (const Marker &m : markers)
        jpeg_write_marker(info,
                          m.code,
                          reinterpret_cast<const JOCTET *>(m.data.constData()),
                          unsigned(m.data.size()));
    return true;
}

// Kept apart from guarded_write because it changes its parameters: locals changed after setjmp in
// the same function have no reliable value after the jump.
bool write_all(jpeg_compress_struct *info, JSAMPARRAY rows, JDIMENSION count)
{
    while (count > 0) {
        const JDIMENSION done = jpeg_write_scanlines(info, rows, count);
        // No progress ends the loop with false, which otherwise would spin forever. No libjpeg
        // error need have been raised in that case, so the message may be empty.
        if (done == 0)
            return false;
        rows += done;
        count -= done;
    }
    return true;
}

bool guarded_write(jpeg_compress_struct *info, JSAMPARRAY rows, JDIMENSION count)
{
    auto *err = reinterpret_cast<JpegErrorManager *>(info->err);
    if (setjmp(err->jump))
        return false;
    return write_all(info, rows, count);
}

// With optimised tables libjpeg codes the stored coefficients only here, so most of the device
// output can happen in this call.
bool guarded_finish(jpeg_compress_struct *info)
{
    auto *err = reinterpret_cast<JpegErrorManager *>(info->err);
    if (setjmp(err->jump))
        return false;
    jpeg_finish_compress(info);
    return true;
}

bool guarded_setup(jpeg_compress_struct *info,
                   const QSize &size,
                   int dpm_x,
                   int dpm_y,
                   const JpegOptions &options)
{
    auto *err = reinterpret_cast<JpegErrorManager *>(info->err);
    if (setjmp(err->jump))
        return false;
    info->image_width = JDIMENSION(size.width());
    info->image_height = JDIMENSION(size.height());
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // The defaults depend on in_color_space and overwrite density, quality and optimize_coding, so
    // the colour space is set before this call and the other three after it.
    jpeg_set_defaults(info);
    set_density(*info, dpm_x, dpm_y);
    // TRUE limits the quantiser steps to 255, as baseline JPEG requires.
    jpeg_set_quality(info, options.quality, TRUE);
    info->optimize_coding = options.optimize ? TRUE : FALSE;
    return true;
}

// Owns the compressor, so it is released on every way out, an exception of the rows included.
struct Compressor
{
    // Once set up, info points at err and dest in the same object, so a Compressor must not be
    // moved or copied.
    jpeg_compress_struct info{};
    JpegErrorManager err{};
    Destination dest;
    bool created = false;

    ~Compressor()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

// Needs info.err to be set already: jpeg_create_compress clears the rest of info but keeps that
// pointer. The flag is set only after the call has returned, so the destructor destroys nothing
// that was not fully made.
bool guarded_create(Compressor &c)
{
    if (setjmp(c.err.jump))
        return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    return true;
}

// Compressed bytes kept in memory (a strip's small JPEG file).
struct MemoryDestination
{
    // Has to stay the first member, for the same cast as in Destination.
    jpeg_destination_mgr base;
    std::vector<uint8_t> *out = nullptr;
    std::size_t used = 0;
};

constexpr std::size_t MEMORY_BLOCK = 64 * 1024;

void memory_init(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(info->dest);
    dest->out->resize(MEMORY_BLOCK);
    dest->used = 0;
    dest->base.next_output_byte = dest->out->data();
    dest->base.free_in_buffer = dest->out->size();
}

// The block is full when libjpeg calls this, so its whole size counts as used. It grows by half,
// but at least by 64 KB: 64, 128, 192, 288 KB. Growing may move the data, so both fields are
// computed anew from the vector.
boolean memory_empty(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(info->dest);
    const std::size_t used = dest->out->size();
    dest->out->resize(used + std::max(MEMORY_BLOCK, used / 2));
    dest->base.next_output_byte = dest->out->data() + used;
    dest->base.free_in_buffer = dest->out->size() - used;
    return TRUE;
}

void memory_term(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<MemoryDestination *>(info->dest);
    // Cuts the unused tail, so the vector's size becomes the exact length of the JPEG file that
    // parse reads. The files of all strips wait in memory for the common tables, hence the release
    // of spare capacity too.
    dest->out->resize(dest->out->size() - dest->base.free_in_buffer);
    dest->out->shrink_to_fit();
}

struct StripCompressor
{
    jpeg_compress_struct info{};
    JpegErrorManager err{};
    MemoryDestination dest;
    bool created = false;

    ~StripCompressor()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

bool guarded_create_strip(StripCompressor &c)
{
    if (setjmp(c.err.jump))
        return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    return true;
}

void init_errors(jpeg_compress_struct &info, JpegErrorManager &err)
{
    info.err = use_jpeg_errors(err);
}

// One strip of rows as a JPEG of its own, with the standard Huffman tables.
bool compress_strip(const uchar *rows,
                    qsizetype stride,
                    QSize size,
                    int dpm_x,
                    int dpm_y,
                    int quality,
                    std::vector<uint8_t> &out)
{
    StripCompressor c;
    init_errors(c.info, c.err);
    if (!guarded_create_strip(c))
        return false;
    c.dest.out = &out;
    c.dest.base.init_destination = memory_init;
    c.dest.base.empty_output_buffer = memory_empty;
    c.dest.base.term_destination = memory_term;
    c.info.dest = &c.dest.base;
    // The settings must be equal for all strips, since the first one's header, quantisation tables
    // included, later serves the whole picture. The resolution matters only for that header.
    JpegOptions options;
    options.quality = quality;
    options.optimize = false;
    if (!guarded_setup(&c.info, size, dpm_x, dpm_y, options) || !guarded_start(&c.info))
        return false;
    std::vector<JSAMPROW> pointers(std::size_t(size.height()));
    // libjpeg's row type is not const, but the compressor only reads the rows.
    for (int i = 0; i < size.height(); ++i)
        pointers[std::size_t(i)] = const_cast<JSAMPROW>(rows + i * stride);
    return guarded_write(&c.info, pointers.data(), JDIMENSION(size.height())) &&
           guarded_finish(&c.info);
}

// What one slice carries through both passes: rows are filled by the delivering thread, file,
// layout, frame and counts come from count_strip, and bits from recode_strip. Rows and file are
// released as soon as the next form exists.
struct Strip
{
    std::vector<uchar> rows;
    int count = 0;
    std::vector<uint8_t> file;
    jpeg::Layout layout;
    jpeg::Frame frame;
    jpeg::StripCounts counts;
    jpeg::Bits bits;
    bool counted = false; // guarded by the pool's lock
    bool recoded = false;
    bool failed = false;
};

bool guarded_optimal_table(jpeg_compress_struct *info, JHUFF_TBL *table, long *freq)
{
    auto *err = reinterpret_cast<JpegErrorManager *>(info->err);
    if (setjmp(err->jump))
        return false;
    jpeg_gen_optimal_table(info, table, freq);
    return true;
}

// The table libjpeg's optimised coding makes from the counts.
bool optimal_table(const long counts[257], jpeg::Table &table)
{
    // A compressor is made only for its error handling and its memory pool. The table lives in
    // that pool and goes with it, so its contents are copied out before returning.
    StripCompressor c;
    init_errors(c.info, c.err);
    if (!guarded_create_strip(c))
        return false;
    JHUFF_TBL *made = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(&c.info));
    // Works on a copy because the routine changes the counts while it merges them. Entry 256
    // belongs to no real symbol; libjpeg uses it to keep the code of all one bits free.
    long freq[257];
    std::copy(counts, counts + 257, freq);
    if (!made || !guarded_optimal_table(&c.info, made, freq))
        return false;
    table = {};
    // The number of symbols is the sum of the code counts per length: one code of 2 bits and five
    // of 3 bits mean 6 entries in huffval.
    for (int l = 1; l <= 16; ++l) {
        table.bits[l] = made->bits[l];
        table.count += made->bits[l];
    }
    std::memcpy(table.values, made->huffval, std::size_t(table.count));
    return true;
}

bool put_all(QIODevice &device, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 n = device.write(data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Strips of 16-row multiples are compressed in parallel as they arrive (their blocks are
// exactly those of the whole picture: 4:2:0 subsampling looks at no row outside its MCU
// row), then re-coded with tables made from the counts of all strips, the DC differences
// across strip edges corrected, and joined into one scan.
bool write_in_strips(const RowSource &rows,
                     QIODevice &device,
                     const JpegOptions &options,
                     QString *error)
{
    const int quality = options.quality;
    const QSize size = rows.size();
    const int w = size.width();
    const int h = size.height();
    const int dpm_x = rows.dots_per_meter_x();
    const int dpm_y = rows.dots_per_meter_y();
    const qsizetype n = qsizetype(w) * 3;
    // Rounded down to a multiple of 16, but never below 16. A width of 4000 takes 12000 bytes a
    // row, so 1048576 / 12000 = 87 rows become 80; a given value of 40 becomes 32.
    const int strip_rows = std::max(
      16,
      (options.strip_rows > 0 ? options.strip_rows : int((std::size_t(1) << 20) / std::size_t(n))) /
        16 * 16);
    // Rounded up, so the last strip may be shorter: 3000 rows in strips of 80 give 38 strips, the
    // last with 40 rows.
    const int strips = (h + strip_rows - 1) / strip_rows;
    const int threads =
      std::max(1, std::min(options.threads > 0 ? options.threads : worker_threads(), strips));
    // Limits the strips in work at once, and with them the memory. Two more than the threads keep
    // a task ready when a worker becomes free.
    const int window = threads + 2;
    const auto fail = [&](const char *message) {
        if (error)
            *error = QString::fromLatin1(message);
        return false;
    };

    std::vector<std::unique_ptr<Strip>> list(static_cast<std::size_t>(strips));
    std::atomic<bool> any_failed{ false };
    TaskPool pool(threads);

    // First pass for one strip, run on a worker. Exceptions are turned into flags here, so the
    // pool itself sees no failure from the encoding.
    auto count_strip = [&](int k) {
        Strip &strip = *list[std::size_t(k)];
        bool ok = false;
        try {
            ok = compress_strip(
              strip.rows.data(), n, { w, strip.count }, dpm_x, dpm_y, quality, strip.file);
            // Swapping with an empty vector really frees the pixels, where clear() would keep the
            // capacity.
            std::vector<uchar>().swap(strip.rows);
            if (ok) {
                strip.layout = jpeg::parse(strip.file);
                ok = jpeg::read_frame(strip.file, strip.layout, strip.frame);
            }
            if (ok) {
                strip.counts = jpeg::count_symbols(strip.file, strip.layout, strip.frame);
                ok = strip.counts.ok;
            }
        } catch (...) { // out of memory
            ok = false;
        }
        // Atomic, as the delivering thread reads it between bands without the lock and stops the
        // source early.
        if (!ok)
            any_failed = true;
        std::lock_guard<std::mutex> lock(pool.mutex());
        strip.failed = !ok;
        strip.counted = true;
    };
    // Tasks refer to count_strip, list and other locals here, so this is declared after them and
    // destroyed before them on every return or exception.
    const TaskPool::Drain counting_done(pool);

    int submitted = 0;
    int next_row = 0;
    Strip *filling = nullptr;
    // Bands need not match the strips: rows are copied one by one, and a band may end one strip
    // and begin the next. Bands must follow each other without gaps, from row 0 to the last.
    const bool delivered = rows.deliver([&](const RowBand &band) {
        if (band.y0 != next_row || band.rows <= 0 || band.y0 + band.rows > h || any_failed)
            return false;
        for (int i = 0; i < band.rows; ++i) {
            if (!filling) {
                // Waits before allocating, so no more than `window` strips hold pixels while they
                // are queued or being compressed.
                pool.wait_below(window);
                auto strip = std::make_unique<Strip>();
                // The size is that of a full strip or of the rows left. With 3000 rows in strips
                // of 80, strip 37 gets min(80, 3000 - 2960) = 40.
                strip->rows.resize(std::size_t(std::min(strip_rows, h - submitted * strip_rows)) *
                                   std::size_t(n));
                filling = strip.get();
                list[std::size_t(submitted)] = std::move(strip);
            }
            std::memcpy(filling->rows.data() + std::size_t(filling->count) * std::size_t(n),
                        band.bits + i * band.stride,
                        std::size_t(n));
            // The strip is full. The list keeps owning it; dropping the pointer makes the next row
            // open a new strip, and this thread no longer touches the handed-over one.
            if (std::size_t(++filling->count) * std::size_t(n) == filling->rows.size()) {
                filling = nullptr;
                const int k = submitted++;
                pool.submit([&count_strip, k](int) { count_strip(k); });
            }
        }
        next_row += band.rows;
        return true;
    });
    // Every first pass has to end before the counts are read below without the lock, and before
    // any_failed is final.
    pool.wait_below(1);
    if (!delivered || next_row != h || submitted != strips)
        return fail(any_failed ? "encoding failed" : "rows missing");
    if (any_failed)
        return fail("encoding failed");

    // Counts of the whole picture, with the DC differences across strip edges.
    const jpeg::Frame &frame = list[0]->frame;
    long dc[2][257] = {}, ac[2][257] = {};
    // Each component's DC predictor at the start of a strip. It is 0 for the first strip, as at
    // the start of a scan.
    int before[4] = {};
    std::vector<std::array<int, 4>> dc_before(static_cast<std::size_t>(strips));
    for (int k = 0; k < strips; ++k) {
        const jpeg::StripCounts &counts = list[std::size_t(k)]->counts;
        for (int t = 0; t < 2; ++t)
            for (int i = 0; i < 257; ++i) {
                dc[t][i] += counts.dc[t][i];
                ac[t][i] += counts.ac[t][i];
            }
        for (int c = 0; c < frame.components; ++c) {
            // A strip's own file codes its first DC value against 0, whereas in the joined scan it
            // follows the strip above. If that one ended at 40 and this one starts at 52, the
            // difference 12 is counted, and 40 is kept in dc_before so that recode writes the same
            // difference.
            jpeg::count_dc_difference(dc[frame.dc_table[c]], counts.first_dc[c] - before[c]);
            dc_before[std::size_t(k)][std::size_t(c)] = before[c];
            before[c] = counts.last_dc[c];
        }
    }
    jpeg::Table dc_table[2], ac_table[2];
    for (int t = 0; t < 2; ++t)
        if (!optimal_table(dc[t], dc_table[t]) || !optimal_table(ac[t], ac_table[t]))
            return fail("no Huffman table");
    const jpeg::Encoder dc_enc[2] = { jpeg::encoder_for(dc_table[0]),
                                      jpeg::encoder_for(dc_table[1]) };
    const jpeg::Encoder ac_enc[2] = { jpeg::encoder_for(ac_table[0]),
                                      jpeg::encoder_for(ac_table[1]) };

    // The first strip's header with the picture's height and the new tables.
    {
        const Strip &first = *list[0];
        const std::vector<uint8_t> &f = first.file;
        // The height is patched first because it keeps the header's size, so the offsets in layout
        // still hold. A height of 4000 is 0x0fa0, stored as 0f a0.
        QByteArray header(reinterpret_cast<const char *>(f.data()), first.layout.header_end);
        header[first.layout.sof_height] = char(h >> 8);
        header[first.layout.sof_height + 1] = char(h & 0xff);
        QByteArray joined;
        int at = 0;
        // Copies what lies between the old tables and puts a new segment in place of each. The
        // byte after the length holds the class in its high half (0 for DC, 1 for AC) and the
        // table id in its low half.
        for (int dht : first.layout.dht) {
            joined += header.mid(at, dht - at);
            const int table_class = f[std::size_t(dht) + 4] >> 4;
            const int id = f[std::size_t(dht) + 4] & 15;
            joined += jpeg::dht_segment(table_class, id, (table_class ? ac_table : dc_table)[id]);
            // The length counts its own two bytes but not the two of the marker: a segment of
            // length 31 ends 33 bytes after its marker began.
            at = dht + 4 + ((int(f[std::size_t(dht) + 2]) << 8) | f[std::size_t(dht) + 3]) - 2;
        }
        joined += header.mid(at);
        // The markers go behind the JFIF header, where libjpeg puts those written after
        // jpeg_start_compress.
        if (joined.size() < 6 || uchar(joined[2]) != 0xff || uchar(joined[3]) != 0xe0)
            return fail("no JFIF header");
        // The length field lies at offset 4 and counts itself; the usual JFIF length of 16 puts
        // the end at 20.
        const int jfif_end = 4 + ((uchar(joined[4]) << 8) | uchar(joined[5]));
        joined.insert(jfif_end, marker_bytes(metadata_markers(rows)));
        if (!put_all(device, joined.constData(), joined.size()))
            return fail("");
    }

    // Second pass for one strip. The file is dropped once its bits exist. After the lock is
    // released the strip must not be touched, because the writing loop may free it as soon as it
    // sees recoded.
    auto recode_strip = [&](int k) {
        Strip &strip = *list[std::size_t(k)];
        bool ok = false;
        try {
            ok = jpeg::recode(strip.file,
                              strip.layout,
                              strip.frame,
                              dc_enc,
                              ac_enc,
                              dc_before[std::size_t(k)].data(),
                              strip.bits);
            std::vector<uint8_t>().swap(strip.file);
        } catch (...) {
            ok = false;
        }
        std::lock_guard<std::mutex> lock(pool.mutex());
        strip.failed = !ok;
        strip.recoded = true;
    };
    const TaskPool::Drain recoding_done(pool);
    int queued = 0;
    // Only the first `window` strips are queued; the loop below adds one for each strip it has
    // written. So re-coded data never piles up further than that ahead of the device.
    for (; queued < std::min(strips, window); ++queued)
        pool.submit([&recode_strip, queued](int) { recode_strip(queued); });
    jpeg::StuffedWriter writer;
    constexpr std::size_t WRITE_BLOCK = std::size_t(1) << 20;
    // Strips are joined strictly in order, whichever is ready first: a strip's bits seldom end on
    // a byte edge, and the next strip goes on inside that byte.
    for (int k = 0; k < strips; ++k) {
        Strip *strip = list[std::size_t(k)].get();
        pool.wait_for([strip] { return strip->recoded; });
        if (strip->failed)
            return fail("encoding failed");
        writer.append(strip->bits);
        list[std::size_t(k)].reset();
        if (queued < strips) {
            const int next = queued++;
            pool.submit([&recode_strip, next](int) { recode_strip(next); });
        }
        // Padding is allowed only at the end of the scan; between strips it would be read as
        // codes.
        if (k + 1 == strips)
            writer.finish();
        // Collects about 1 MB before each write, and writes the rest after the last strip whatever
        // its size.
        if (writer.size() >= WRITE_BLOCK || k + 1 == strips) {
            const std::vector<uint8_t> bytes = writer.take();
            if (!put_all(
                  device, reinterpret_cast<const char *>(bytes.data()), qint64(bytes.size())))
                return fail("");
        }
    }
    // The end-of-image marker. It bypasses the writer, which would put a zero behind the 0xff.
    const char end[2] = { char(0xff), char(0xd9) };
    if (!put_all(device, end, 2))
        return fail("");
    return true;
}

} // namespace

bool write_jpeg(const RowSource &rows,
                QIODevice &device,
                const JpegOptions &options,
                QString *error)
{
    const QSize size = rows.size();
    // Sizes that JPEG can't hold skip the strip route and get their message from the check below.
    if (options.optimize && options.in_strips && !size.isEmpty() &&
        size.width() <= JPEG_MAX_DIMENSION && size.height() <= JPEG_MAX_DIMENSION)
        return write_in_strips(rows, device, options, error);
    const auto fail = [&](const char *message) {
        if (error)
            *error = QString::fromLocal8Bit(message);
        return false;
    };
    if (size.isEmpty() || size.width() > JPEG_MAX_DIMENSION || size.height() > JPEG_MAX_DIMENSION)
        return fail("image size not supported by JPEG");

    Compressor c;
    init_errors(c.info, c.err);
    if (!guarded_create(c))
        return fail(c.err.message);

    c.dest.device = &device;
    c.dest.buffer.resize(OUTPUT_BLOCK);
    c.dest.base.init_destination = init_destination;
    c.dest.base.empty_output_buffer = empty_output_buffer;
    c.dest.base.term_destination = term_destination;
    c.info.dest = &c.dest.base;

    if (!guarded_setup(&c.info, size, rows.dots_per_meter_x(), rows.dots_per_meter_y(), options))
        return fail(c.err.message);
    // The markers are built before guarded_markers sets its jump, so an error inside it can't skip
    // their destruction.
    if (!guarded_start(&c.info) || !guarded_markers(&c.info, metadata_markers(rows)))
        return fail(c.err.message);

    bool encode_failed = false;
    std::vector<JSAMPROW> pointers;
    const bool delivered = rows.deliver([&](const RowBand &band) {
        // libjpeg's own row counter is the reference: a gap, an overlap or a band past the bottom
        // stops the source.
        if (band.rows <= 0 || band.y0 != int(c.info.next_scanline) ||
            band.y0 + band.rows > size.height()) {
            encode_failed = true;
            return false;
        }
        pointers.resize(std::size_t(band.rows));
        for (int i = 0; i < band.rows; ++i)
            pointers[std::size_t(i)] = const_cast<JSAMPROW>(band.bits + i * band.stride);
        if (!guarded_write(&c.info, pointers.data(), JDIMENSION(band.rows))) {
            encode_failed = true;
            return false;
        }
        return !c.dest.failed;
    });
    // Asked first, because a failed write also makes the delivery return false and would otherwise
    // be reported as missing rows.
    if (c.dest.failed)
        return fail("");
    // The message is empty when libjpeg raised no error, as when the source stopped or sent a
    // wrong band.
    if (encode_failed || !delivered)
        return fail(c.err.message[0] ? c.err.message : "rows missing");
    if (c.info.next_scanline != c.info.image_height)
        return fail("rows missing");
    if (!guarded_finish(&c.info))
        return fail(c.err.message);
    // Finishing writes the last block at least, so the device can still fail after all rows were
    // accepted.
    if (c.dest.failed)
        return fail("");
    return true;
}

} // namespace orvane
