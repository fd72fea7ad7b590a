#include "codec/jpeg_decode.h"

#include "codec/document_error.h"
#include "codec/jpeg_errors.h"
#include "codec/parallel.h"
#include "codec/pixel_memory.h"

#include <QCoreApplication>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace orvane {

namespace {

struct Source
{
    jpeg_source_mgr base;
    bool ran_out = false;
};

constexpr JOCTET FAKE_END[2] = { 0xff, JPEG_EOI };

// Pictures from this size on are decoded in pieces side by side, on up to MAX_PARTS threads.
constexpr qint64 PARTS_FROM_PIXELS = 4'000'000;
constexpr int MAX_PARTS = 3;

void init_source(j_decompress_ptr) {}

boolean fill_input_buffer(j_decompress_ptr info)
{
    // All data was given at once: asking for more means the file ends before its end marker.
    auto *src = reinterpret_cast<Source *>(info->src);
    src->ran_out = true;
    src->base.next_input_byte = FAKE_END;
    src->base.bytes_in_buffer = 2;
    return TRUE;
}

void skip_input_data(j_decompress_ptr info, long count)
{
    auto *src = reinterpret_cast<Source *>(info->src);
    if (count <= 0)
        return;
    if (std::size_t(count) > src->base.bytes_in_buffer) {
        fill_input_buffer(info);
        return;
    }
    src->base.next_input_byte += count;
    src->base.bytes_in_buffer -= std::size_t(count);
}

void term_source(j_decompress_ptr) {}

// Reads the decompressor's input from `data`, all of it given at once.
void attach_source(jpeg_decompress_struct &info, Source &src, const uchar *data, std::size_t size)
{
    src.base.init_source = init_source;
    src.base.fill_input_buffer = fill_input_buffer;
    src.base.skip_input_data = skip_input_data;
    src.base.resync_to_restart = jpeg_resync_to_restart;
    src.base.term_source = term_source;
    src.base.next_input_byte = data;
    src.base.bytes_in_buffer = size;
    info.src = &src.base;
}

QString damaged(const char *detail)
{
    return QCoreApplication::translate("orvane::ImageLoad",
                                       "Die Bilddaten sind beschädigt oder unvollständig (%1).")
      .arg(QString::fromLocal8Bit(detail));
}

// The header and the picture's memory; returns 0 on success, 1 when the colour space is not
// ours, 2 on a libjpeg error (message in err), 3 when the data ran out, 4 when the size was
// refused or no memory was had. `parts` tells in how many pieces the rows may be decoded.
int prepare(const uchar *data,
            std::size_t size,
            QImage &image,
            QByteArray &exif,
            int &parts,
            const std::function<void(QSize)> &check_size,
            JpegErrorManager &err,
            QString &refusal)
{
    jpeg_decompress_struct info;
    Source src{};
    info.err = use_jpeg_errors(err);
    err.base.emit_message = [](j_common_ptr, int) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    jpeg_create_decompress(&info);
    attach_source(info, src, data, size);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&info, TRUE);
    if (src.ran_out) {
        jpeg_destroy_decompress(&info);
        return 3;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return 1;
    }
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
            std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            exif = QByteArray(reinterpret_cast<const char *>(m->data) + 6,
                              qsizetype(m->data_length) - 6);
            break;
        }
    }
    // A progressive file's rows only come out at the end of its scans: one piece.
    const qint64 pixels = qint64(info.image_width) * qint64(info.image_height);
    parts = jpeg_has_multiple_scans(&info) || pixels < PARTS_FROM_PIXELS
              ? 1
              : std::clamp(usable_cpus(), 1, MAX_PARTS);
    try {
        check_size(QSize(int(info.image_width), int(info.image_height)));
        image =
          large_image(QSize(int(info.image_width), int(info.image_height)), QImage::Format_RGB888);
    } catch (const DocumentError &e) {
        refusal = e.message();
        jpeg_destroy_decompress(&info);
        return 4;
    }
    jpeg_destroy_decompress(&info);
    return image.isNull() ? 4 : 0;
}

// Rows [first, last) of the picture, by a decompressor of its own that reads past the rows
// before them without making their pixels (libjpeg-turbo's skip gives the rows after it as
// the whole decode does); `to_end` reads on to the end marker. Returns as prepare() does.
int decode_rows(const uchar *data,
                std::size_t size,
                const QImage &image,
                uchar *bits,
                int first,
                int last,
                bool to_end,
                const RowsDecoded &rows_decoded,
                JpegErrorManager &err)
{
    jpeg_decompress_struct info;
    Source src{};
    info.err = use_jpeg_errors(err);
    err.base.emit_message = [](j_common_ptr, int) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return 2;
    }
    jpeg_create_decompress(&info);
    attach_source(info, src, data, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const qsizetype stride = image.bytesPerLine();
    while (int(info.output_scanline) < first && !src.ran_out) {
        if (jpeg_skip_scanlines(&info, JDIMENSION(first - int(info.output_scanline))) == 0) {
            JSAMPROW row = bits + qsizetype(info.output_scanline) * stride;
            jpeg_read_scanlines(&info, &row, 1); // rewritten by the piece it belongs to
        }
    }
    while (int(info.output_scanline) < last) {
        JSAMPROW rows[16];
        const int top = int(info.output_scanline);
        const int count = std::min(16, last - top);
        for (int i = 0; i < count; ++i)
            rows[i] = bits + (top + i) * stride;
        jpeg_read_scanlines(&info, rows, JDIMENSION(count));
        if (rows_decoded)
            rows_decoded(image, top, int(info.output_scanline));
    }
    if (to_end)
        jpeg_finish_decompress(&info);
    else
        jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return src.ran_out ? 3 : 0;
}

// Where the pieces of a decode in `parts` begin (and the last ends): each piece reads past
// all rows before it at about half the cost of making them, so later pieces are shorter,
// halving in length, for all to end together. On multiples of 16 rows.
std::vector<int> piece_starts(int height, int parts)
{
    std::vector<int> starts{ 0 };
    double weight = 0, w = 1;
    for (int k = 0; k < parts; ++k, w /= 2)
        weight += w;
    double at = 0;
    w = 1;
    for (int k = 1; k < parts; ++k, w /= 2) {
        at += height * w / weight;
        starts.push_back(std::clamp(int(at) / 16 * 16, starts.back(), height));
    }
    starts.push_back(height);
    return starts;
}

// The header proper; returns whether it was read without error. The same rule as in run()
// about objects between setjmp and libjpeg.
bool read_header(const uchar *data, std::size_t size, JpegHeader &header, JpegErrorManager &err)
{
    jpeg_decompress_struct info;
    Source src{};
    info.err = use_jpeg_errors(err);
    err.base.emit_message = [](j_common_ptr, int) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    attach_source(info, src, data, size);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&info, TRUE);
    const bool plain = !src.ran_out && info.data_precision == 8 && !info.arith_code &&
                       (info.jpeg_color_space == JCS_GRAYSCALE ||
                        info.jpeg_color_space == JCS_YCbCr || info.jpeg_color_space == JCS_RGB);
    if (plain) {
        header.size = QSize(int(info.image_width), int(info.image_height));
        header.components = info.num_components;
        header.ycc = info.jpeg_color_space == JCS_YCbCr;
        for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
            if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
                std::memcmp(m->data, "Exif\0\0", 6) == 0) {
                header.exif = QByteArray(reinterpret_cast<const char *>(m->data) + 6,
                                         qsizetype(m->data_length) - 6);
                break;
            }
        }
    }
    jpeg_destroy_decompress(&info);
    return plain;
}

} // namespace

std::optional<JpegFrame> decode_jpeg_rgb(QIODevice &device,
                                         const std::function<void(QSize)> &check_size,
                                         const RowsDecoded &rows_decoded)
{
    // The file's bytes mapped rather than copied where the device allows.
    QByteArray held;
    const uchar *data = nullptr;
    std::size_t size = 0;
    auto *file = qobject_cast<QFile *>(&device);
    uchar *mapped = file ? file->map(0, file->size()) : nullptr;
    if (mapped) {
        data = mapped;
        size = std::size_t(file->size());
    } else {
        if (!device.seek(0))
            throw DocumentError(QCoreApplication::translate(
              "orvane::ImageLoad", "Die Datei konnte nicht gelesen werden."));
        held = device.readAll();
        data = reinterpret_cast<const uchar *>(held.constData());
        size = std::size_t(held.size());
    }

    JpegFrame frame;
    JpegErrorManager err{};
    QString refusal;
    int parts = 1;
    int rc = prepare(data, size, frame.image, frame.exif, parts, check_size, err, refusal);
    if (rc == 0) {
        const std::vector<int> starts = piece_starts(frame.image.height(), parts);
        std::vector<int> codes(static_cast<std::size_t>(parts), 0);
        std::vector<JpegErrorManager> errs(static_cast<std::size_t>(parts));
        uchar *bits = frame.image.bits();
        try {
            parallel_for(parts, parts, [&](int k, int) {
                codes[std::size_t(k)] = decode_rows(data,
                                                    size,
                                                    frame.image,
                                                    bits,
                                                    starts[std::size_t(k)],
                                                    starts[std::size_t(k) + 1],
                                                    k == parts - 1,
                                                    rows_decoded,
                                                    errs[std::size_t(k)]);
            });
        } catch (...) {
            if (mapped)
                file->unmap(mapped);
            throw;
        }
        // The first piece that failed read the data as far as any piece before it did.
        for (int k = 0; k < parts && rc == 0; ++k) {
            rc = codes[std::size_t(k)];
            if (rc == 2)
                std::memcpy(err.message, errs[std::size_t(k)].message, sizeof err.message);
        }
    }
    if (mapped)
        file->unmap(mapped);
    switch (rc) {
        case 0:
            return frame;
        case 1:
            return std::nullopt;
        case 2:
            throw DocumentError(damaged(err.message));
        case 3:
            throw DocumentError(QCoreApplication::translate(
              "orvane::ImageLoad", "Die Bilddaten sind beschädigt oder unvollständig."));
        default:
            if (!refusal.isEmpty())
                throw DocumentError(refusal);
            throw DocumentError(QCoreApplication::translate(
              "orvane::ImageLoad", "Nicht genug Arbeitsspeicher, um das Bild zu öffnen."));
    }
}

std::optional<JpegHeader> read_jpeg_header(const QByteArray &data)
{
    if (data.size() < 4)
        return std::nullopt;
    JpegHeader header;
    JpegErrorManager err{};
    if (!read_header(
          reinterpret_cast<const uchar *>(data.constData()), std::size_t(data.size()), header, err))
        return std::nullopt;
    return header;
}

} // namespace orvane
