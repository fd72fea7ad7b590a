#pragma once
// JPEG decoding straight into 3-byte RGB pixels with libjpeg-turbo: one buffer of the final
// format, where the toolkit's reader gives 4-byte pixels that then need converting (two
// full-size buffers for a 100-megapixel photo). A file whose coded data stops before its end
// marker is refused rather than shown with grey or blurred rows.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <functional>
#include <optional>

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
