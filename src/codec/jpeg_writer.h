#pragma once
// A JPEG writer that takes the picture band by band and hands each band's rows to libjpeg as
// they arrive, writing the compressed bytes straight to the device: the picture never has to
// exist whole. Its settings are those the toolkit's encoder uses for our saves (baseline,
// 4:2:0, quality scaled as libjpeg does, optimised Huffman tables, JFIF density from the
// resolution), so the bytes are the same as the toolkit's for the same pixels.

#include <QString>

class QIODevice;

namespace orvane {

class RowSource;

struct JpegOptions
{
    int quality = 95;
    bool optimize = true; // Huffman tables made for the picture
    // With optimised tables: strips compressed in parallel and re-coded with the picture's
    // tables (same bytes), instead of libjpeg keeping every DCT coefficient of the picture.
    bool in_strips = true;
    int strip_rows = 0; // rows per strip, a multiple of 16; 0 picks about 1 MB of pixels
    int threads = 0;    // 0: as many as the process may use
};

// Returns false and sets `error` (libjpeg's message, or empty when the device failed) when
// encoding or a write fails. Exceptions of the source (out of memory while making rows)
// pass through.
bool write_jpeg(const RowSource &rows,
                QIODevice &device,
                const JpegOptions &options = {},
                QString *error = nullptr);

} // namespace orvane
