#pragma once
// A PNG writer for large photos: the rows are filtered (each row's filter picked as libpng's
// adaptive heuristic does) and deflated with libdeflate in bands on several threads, and the
// bands are joined into one valid zlib stream (each band but the last ends on a byte-aligned
// sync point, as pigz does), so any PNG decoder reads the file. Bands are
// written to the device in order as soon as they are done, and only a few are in flight, so
// the memory needed stays small whatever the image's size.

#include <QImage>

class QIODevice;

namespace orvane {

class RowSource;

struct PngOptions
{
    int level = 7;     // libdeflate level (0 to 12)
    int threads = 0;   // 0: as many as the process may use
    int band_rows = 0; // rows per band; 0 picks about 1 MB of pixels per band
};

// Writes the image as 8-bit RGB (opaque formats) or RGBA (formats with alpha, straight
// alpha) with the pHYs resolution and the text keys of the image. Returns false and leaves
// the device's error to the caller when a write fails or memory runs out.
bool write_png(const QImage &image, QIODevice &device, const PngOptions &options = {});

// The same for rows made band by band (8-bit RGB, pHYs and text keys from the source): the
// rows are copied into the bands as they arrive, so the picture need never exist whole.
// Exceptions of the source pass through.
bool write_png(const RowSource &rows, QIODevice &device, const PngOptions &options = {});

} // namespace orvane
