#pragma once
// JPEG decoding straight into 3-byte RGB pixels with libjpeg-turbo: one buffer of the final
// format, where the toolkit's reader gives 4-byte pixels that then need converting (two
// full-size buffers for a 100-megapixel photo). A file whose coded data stops before its end
// marker is refused rather than shown with grey or blurred rows.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QIODevice;

namespace orvane {

struct JpegFrame
{
    QImage image;    // Format_RGB888, as stored (not yet turned upright)
    QByteArray exif; // the TIFF block of the first Exif APP1 segment, if any
};

// Told after each band of rows that rows [first, last) of the picture being decoded are
// final. Large pictures are decoded in pieces side by side, so bands come from several
// threads at once and not in order. Must not throw.
using RowsDecoded = std::function<void(const QImage &picture, int first, int last)>;

// Decodes the whole device. `check_size` sees the size before any pixel memory is taken and
// may throw to refuse it. Returns nothing for colour spaces left to the toolkit's reader
// (CMYK, YCCK); raises DocumentError for damaged or cut-off data and for lack of memory.
std::optional<JpegFrame> decode_jpeg_rgb(QIODevice &device,
                                         const std::function<void(QSize)> &check_size,
                                         const RowsDecoded &rows_decoded = {});

// A JPEG decoded on a thread of its own straight into the frame's RGB888 image, its rows
// handed on from the top as they are finished, so work on the first rows can go on while
// the last are still being decoded. The picture is held once: the rows are written in place.
class JpegStream
{
public:
    // Reads the header and takes the pixel memory before it returns, with the refusals and
    // errors of decode_jpeg_rgb (DocumentError); nothing for colour spaces left to the
    // toolkit's reader, or when `accept`, shown the frame before any row is decoded, declines.
    static std::unique_ptr<JpegStream> start(QByteArray data,
                                             std::function<void(QSize)> check_size,
                                             std::function<bool(const JpegFrame &)> accept = {});
    // Stops the decode and waits for its thread.
    ~JpegStream();
    JpegStream(const JpegStream &) = delete;
    JpegStream &operator=(const JpegStream &) = delete;

    // Its image's rows hold their pixels only once wait_rows has said so.
    const JpegFrame &frame() const { return frame_; }
    // Waits until rows 0 … rows - 1 are final. Raises DocumentError, with decode_jpeg_rgb's
    // message, once the decode has failed. The last row becomes final only after the whole
    // data was read to its end, so a picture whose last row arrived is undamaged.
    void wait_rows(int rows) const;
    // The decode's error message once it has failed.
    std::optional<QString> failure() const;

private:
    JpegStream() = default;
    void publish(int rows);
    void fail(const QString &message);

    QByteArray data_;
    JpegFrame frame_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int final_rows_ = 0;
    // The rows each waiter waits for: a batch of rows wakes the waiters only when one of them
    // has its rows, not at every batch of the decode.
    mutable std::vector<int> wanted_;
    std::optional<QString> error_;
    std::atomic<bool> stop_{ false };
    std::thread thread_;
};

// What a PDF reader needs to show a JPEG file as it is (DCTDecode). Only for files every reader
// takes: 8-bit, Huffman-coded, one (grey) or three components.
struct JpegHeader
{
    QSize size; // as stored
    int components = 3;
    bool ycc = true; // three components stored as YCbCr (else as RGB)
    QByteArray exif; // as in JpegFrame
};

// Reads the header of the JPEG data alone; nothing when it is damaged or not such a file.
std::optional<JpegHeader> read_jpeg_header(const QByteArray &data);

} // namespace orvane
