/*
 * Encodes rows that arrive in bands as a JPEG and passes the compressed bytes to a device in
 * blocks. write_jpeg prepares a Compressor, then runs create, setup, start, one write per band and
 * finish, in that order, each through a guarded function. libjpeg reaches the error manager and
 * the destination through pointers in its own struct, and the callbacks cast these back. An
 * encoder error returns as false with its text in ErrorManager::message, while a device error is
 * only noted in Destination::failed, which write_jpeg checks between bands and after finishing.
 */
#include "io/jpeg_writer.h"

#include "render/row_source.h"

#include <QIODevice>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace orvane {

namespace {

struct ErrorManager
{
    // Must stay the first member: libjpeg knows only the address of base, and on_error casts it
    // back to the whole struct.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Errors leave through longjmp back into the guarded calls below; those hold no C++ object
// with a destructor.
void on_error(j_common_ptr info)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

// Replaces libjpeg's default, which prints warnings to stderr.
void on_message(j_common_ptr) {}

// Compressed bytes go to the device in blocks; a failed write is remembered and the rest
// discarded, so the caller stops the rows and reports the device's error.
constexpr std::size_t OUTPUT_BLOCK = 64 * 1024;

struct Destination
{
    // First member for the same reason as in ErrorManager: info->dest is cast back to Destination.
    jpeg_destination_mgr base;
    QIODevice *device = nullptr;
    std::vector<JOCTET> buffer;
    bool failed = false;

    // The device may take fewer bytes than offered, hence the loop. The block is reset even after
    // a failure, so libjpeg always gets room to go on.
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
    // TRUE even after a failed write: FALSE would tell libjpeg to suspend and offer the same data
    // again.
    return TRUE;
}

void term_destination(j_compress_ptr info)
{
    auto *dest = reinterpret_cast<Destination *>(info->dest);
    // Only the used part of the last block: with 65000 of 65536 bytes free, 536 are written.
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
    const double diff_cm = (std::abs(dpm_x / 100.0 - std::round(dpm_x / 100.0)) +
                            std::abs(dpm_y / 100.0 - std::round(dpm_y / 100.0))) *
                           2.54;
    // 3780 dots per metre are 96.012 per inch (off by 0.024 over both axes) but 37.8 per cm (off
    // by 1.016 after scaling), so 96 dpi is stored. 4000 give exactly 40 per cm against 101.6 per
    // inch, so 40 per cm is stored. A tie goes to centimetres.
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

// The libjpeg calls that may fail, each behind its own setjmp.
bool guarded_start(jpeg_compress_struct *info)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    // The jump target is valid only while the function that called setjmp is running, so each
    // guarded function sets it anew.
    if (setjmp(err->jump))
        return false;
    jpeg_start_compress(info, TRUE);
    return true;
}

bool guarded_write(jpeg_compress_struct *info, JSAMPARRAY rows, JDIMENSION count)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    if (setjmp(err->jump))
        return false;
    while (count > 0) {
        const JDIMENSION done = jpeg_write_scanlines(info, rows, count);
        // No progress counts as failure; otherwise the loop would never end.
        if (done == 0)
            return false;
        rows += done;
        count -= done;
    }
    return true;
}

bool guarded_finish(jpeg_compress_struct *info)
{
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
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
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    if (setjmp(err->jump))
        return false;
    info->image_width = JDIMENSION(size.width());
    info->image_height = JDIMENSION(size.height());
    info->input_components = 3;
    info->in_color_space = JCS_RGB;
    // Needs in_color_space to be set, and resets density, quality and coding options, so those
    // must follow it.
    jpeg_set_defaults(info);
    set_density(*info, dpm_x, dpm_y);
    jpeg_set_quality(info, options.quality, TRUE);
    info->optimize_coding = options.optimize ? TRUE : FALSE;
    return true;
}

// Owns the compressor, so it is released on every way out, an exception of the rows included.
struct Compressor
{
    jpeg_compress_struct info{};
    ErrorManager err{};
    Destination dest;
    // Set only once creation has succeeded, so the destructor never destroys a half-made
    // compressor.
    bool created = false;

    ~Compressor()
    {
        if (created)
            jpeg_destroy_compress(&info);
    }
};

bool guarded_create(Compressor &c)
{
    if (setjmp(c.err.jump))
        return false;
    jpeg_create_compress(&c.info);
    c.created = true;
    return true;
}

} // namespace

bool write_jpeg(const RowSource &rows,
                QIODevice &device,
                const JpegOptions &options,
                QString *error)
{
    const QSize size = rows.size();
    const auto fail = [&](const char *message) {
        if (error)
            *error = QString::fromLocal8Bit(message);
        return false;
    };
    if (size.isEmpty() || size.width() > JPEG_MAX_DIMENSION || size.height() > JPEG_MAX_DIMENSION)
        return fail("image size not supported by JPEG");

    Compressor c;
    // The error manager must be in place before creation, which can already report errors.
    c.info.err = jpeg_std_error(&c.err.base);
    c.err.base.error_exit = on_error;
    c.err.base.output_message = on_message;
    c.err.message[0] = '\0';
    if (!guarded_create(c))
        return fail(c.err.message);

    c.dest.device = &device;
    c.dest.buffer.resize(OUTPUT_BLOCK);
    c.dest.base.init_destination = init_destination;
    c.dest.base.empty_output_buffer = empty_output_buffer;
    c.dest.base.term_destination = term_destination;
    // Attached after creation, because jpeg_create_compress clears every field of the struct but
    // err and client_data.
    c.info.dest = &c.dest.base;

    if (!guarded_setup(&c.info, size, rows.dots_per_meter_x(), rows.dots_per_meter_y(), options))
        return fail(c.err.message);
    if (!guarded_start(&c.info))
        return fail(c.err.message);

    bool encode_failed = false;
    std::vector<JSAMPROW> pointers;
    const bool delivered = rows.deliver([&](const RowBand &band) {
        // libjpeg takes rows without a position, so bands must follow each other without gap or
        // overlap: after 16 rows only a band with y0 16 is accepted.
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
    // Checked first, since a failed write also stops the delivery; the empty text leaves the
    // reason to the device's own error.
    if (c.dest.failed)
        return fail("");
    if (encode_failed || !delivered)
        return fail(c.err.message[0] ? c.err.message : "rows missing");
    // A source may report success after too few rows; this catches it before libjpeg is asked to
    // finish.
    if (c.info.next_scanline != c.info.image_height)
        return fail("rows missing");
    if (!guarded_finish(&c.info))
        return fail(c.err.message);
    // Finishing still writes: the last block at least, and with optimised tables nearly all the
    // compressed data.
    if (c.dest.failed)
        return fail("");
    return true;
}

} // namespace orvane
