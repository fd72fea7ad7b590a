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
#include <future>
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

// What a decode that hands its rows on is told: the picture once its memory is had (before
// any row; false declines the rest), and the rows finished from the top after each batch
// with whether the data ran out so far (false stops the decode).
struct RowProgress
{
    std::function<bool(const QImage &, const QByteArray &)> started;
    std::function<bool(int rows, bool ran_out)> rows_done;
};

enum Outcome
{
    DECODED,
    NOT_OURS, // colour space left to the toolkit
    LIBJPEG,  // libjpeg's message in err
    RAN_OUT,  // the data ends before its end marker
    REFUSED,  // size refused (refusal set) or no memory
    DECLINED, // RowProgress::started said no
    STOPPED   // RowProgress::rows_done said no
};

// The header and the picture's memory. `parts` tells in how many pieces the rows may be
// decoded side by side.
Outcome prepare(const uchar *data,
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
        return LIBJPEG;
    }
    jpeg_create_decompress(&info);
    attach_source(info, src, data, size);
    jpeg_save_markers(&info, JPEG_APP0 + 1, 0xffff);
    jpeg_read_header(&info, TRUE);
    if (src.ran_out) {
        jpeg_destroy_decompress(&info);
        return RAN_OUT;
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return NOT_OURS;
    }
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        if (m->marker == JPEG_APP0 + 1 && m->data_length > 6 &&
            std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            exif = QByteArray(reinterpret_cast<const char *>(m->data) + 6,
                              qsizetype(m->data_length) - 6);
            break;
        }
    }
    // A progressive file's rows only come out after all its scans: one piece.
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
        return REFUSED;
    }
    jpeg_destroy_decompress(&info);
    return image.isNull() ? REFUSED : DECODED;
}

// Rows [first, last) of the picture, by a decompressor of its own that reads past the rows
// before them without making their pixels (libjpeg-turbo's skip gives the rows after it as
// a decode of all does); `to_end` reads on to the end marker. Each band of rows is told to
// `rows_decoded`, and to `progress` (rows from the top) where given.
Outcome decode_rows(const uchar *data,
                    std::size_t size,
                    const QImage &image,
                    uchar *bits,
                    int first,
                    int last,
                    bool to_end,
                    const RowsDecoded &rows_decoded,
                    const RowProgress *progress,
                    JpegErrorManager &err)
{
    jpeg_decompress_struct info;
    Source src{};
    info.err = use_jpeg_errors(err);
    err.base.emit_message = [](j_common_ptr, int) {};
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return LIBJPEG;
    }
    jpeg_create_decompress(&info);
    attach_source(info, src, data, size);
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const qsizetype stride = image.bytesPerLine();
    while (int(info.output_scanline) < first) {
        if (jpeg_skip_scanlines(&info, JDIMENSION(first - int(info.output_scanline))) == 0) {
            JSAMPROW row = bits + qsizetype(info.output_scanline) * stride;
            jpeg_read_scanlines(&info, &row, 1); // written again by the piece it belongs to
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
        if (progress && !progress->rows_done(int(info.output_scanline), src.ran_out)) {
            jpeg_destroy_decompress(&info);
            return STOPPED;
        }
    }
    if (to_end)
        jpeg_finish_decompress(&info);
    else
        jpeg_abort_decompress(&info);
    jpeg_destroy_decompress(&info);
    return src.ran_out ? RAN_OUT : DECODED;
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

// The decode proper: in pieces side by side where the picture allows, else (and whenever
// rows are handed on from the top through `progress`) from the top in one.
Outcome run(const uchar *data,
            std::size_t size,
            QImage &image,
            QByteArray &exif,
            const std::function<void(QSize)> &check_size,
            JpegErrorManager &err,
            QString &refusal,
            const RowProgress *progress = nullptr,
            const RowsDecoded &rows_decoded = {})
{
    int parts = 1;
    const Outcome prepared = prepare(data, size, image, exif, parts, check_size, err, refusal);
    if (prepared != DECODED)
        return prepared;
    // Taken before the picture is shared: the rows are written through this pointer only.
    uchar *bits = image.bits();
    if (progress && !progress->started(image, exif))
        return DECLINED;
    if (progress)
        parts = 1;
    const std::vector<int> starts = piece_starts(image.height(), parts);
    std::vector<Outcome> outcomes(static_cast<std::size_t>(parts), DECODED);
    std::vector<JpegErrorManager> errs(static_cast<std::size_t>(parts));
    parallel_for(parts, parts, [&](int k, int) {
        const auto i = std::size_t(k);
        outcomes[i] = decode_rows(data,
                                  size,
                                  image,
                                  bits,
                                  starts[i],
                                  starts[i + 1],
                                  k == parts - 1,
                                  rows_decoded,
                                  progress,
                                  errs[i]);
    });
    // The first piece that failed read the data as far as any piece before it did.
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i] != DECODED) {
            std::memcpy(err.message, errs[i].message, sizeof err.message);
            return outcomes[i];
        }
    }
    return DECODED;
}

// The error of an outcome that is neither success nor the toolkit's colour space.
DocumentError decode_error(Outcome outcome, const JpegErrorManager &err, const QString &refusal)
{
    switch (outcome) {
        case LIBJPEG:
            return DocumentError(damaged(err.message));
        case RAN_OUT:
            return DocumentError(QCoreApplication::translate(
              "orvane::ImageLoad", "Die Bilddaten sind beschädigt oder unvollständig."));
        default:
            if (!refusal.isEmpty())
                return DocumentError(refusal);
            return DocumentError(QCoreApplication::translate(
              "orvane::ImageLoad", "Nicht genug Arbeitsspeicher, um das Bild zu öffnen."));
    }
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
    Outcome outcome = REFUSED;
    try {
        outcome =
          run(data, size, frame.image, frame.exif, check_size, err, refusal, nullptr, rows_decoded);
    } catch (...) {
        if (mapped)
            file->unmap(mapped);
        throw;
    }
    if (mapped)
        file->unmap(mapped);
    if (outcome == DECODED)
        return frame;
    if (outcome == NOT_OURS)
        return std::nullopt;
    throw decode_error(outcome, err, refusal);
}

std::unique_ptr<JpegStream> JpegStream::start(QByteArray data,
                                              std::function<void(QSize)> check_size,
                                              std::function<bool(const JpegFrame &)> accept)
{
    std::unique_ptr<JpegStream> stream(new JpegStream);
    JpegStream *s = stream.get();
    s->data_ = std::move(data);
    // Shared with the thread, which may still be inside set_value when the caller wakes.
    auto header = std::make_shared<std::promise<bool>>();
    std::future<bool> streaming = header->get_future();
    s->thread_ =
      std::thread([s, header, check_size = std::move(check_size), accept = std::move(accept)] {
          JpegErrorManager err{};
          QString refusal;
          bool announced = false;
          RowProgress progress;
          progress.started = [&](const QImage &, const QByteArray &) {
              announced = true;
              // Nothing may leave through libjpeg's frames: a throwing `accept` reaches the
              // caller through the promise.
              bool take = false;
              try {
                  take = !accept || accept(s->frame_);
              } catch (...) {
                  header->set_exception(std::current_exception());
                  return false;
              }
              header->set_value(take);
              return take;
          };
          progress.rows_done = [&](int rows, bool ran_out) {
              // Rows made after the data ran out are grey filler, and the last row waits for
              // the end of the data.
              if (!ran_out)
                  s->publish(std::min(rows, s->frame_.image.height() - 1));
              return !s->stop_.load(std::memory_order_relaxed);
          };
          const auto *bytes = reinterpret_cast<const uchar *>(s->data_.constData());
          const Outcome outcome = run(bytes,
                                      std::size_t(s->data_.size()),
                                      s->frame_.image,
                                      s->frame_.exif,
                                      check_size,
                                      err,
                                      refusal,
                                      &progress);
          if (!announced) {
              if (outcome == NOT_OURS)
                  header->set_value(false);
              else
                  header->set_exception(
                    std::make_exception_ptr(decode_error(outcome, err, refusal)));
          } else if (outcome == DECODED) {
              s->publish(s->frame_.image.height());
          } else if (outcome != DECLINED && outcome != STOPPED) {
              s->fail(decode_error(outcome, err, refusal).message());
          }
      });
    bool take = false;
    try {
        take = streaming.get();
    } catch (...) {
        s->thread_.join();
        throw;
    }
    if (!take) {
        s->thread_.join();
        return nullptr;
    }
    return stream;
}

JpegStream::~JpegStream()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void JpegStream::publish(int rows)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (rows <= final_rows_)
            return;
        final_rows_ = rows;
        if (std::none_of(wanted_.begin(), wanted_.end(), [rows](int w) { return w <= rows; }))
            return;
    }
    changed_.notify_all();
}

void JpegStream::fail(const QString &message)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        error_ = message;
    }
    changed_.notify_all();
}

void JpegStream::wait_rows(int rows) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!error_ && final_rows_ < rows) {
        wanted_.push_back(rows);
        changed_.wait(lock, [&] { return error_ || final_rows_ >= rows; });
        wanted_.erase(std::find(wanted_.begin(), wanted_.end(), rows));
    }
    if (error_)
        throw DocumentError(*error_);
}

std::optional<QString> JpegStream::failure() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return error_;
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
