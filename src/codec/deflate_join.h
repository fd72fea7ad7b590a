#pragma once
// Joining separately compressed pieces into one deflate stream, as parallel compressors do:
// each piece but the last gives up its final-block mark and ends on an empty stored block
// (byte-aligned, as a sync flush would), so the next piece's blocks follow on directly.

#include <QtGlobal>

#include <vector>

namespace orvane {

// Turns a complete raw deflate stream into one that continues: clears the final block's mark,
// drops what follows that block and appends an empty stored block. The blocks are walked by
// their codes alone, without producing the data they stand for. False for a stream that is
// not complete and valid; the data is then undefined.
bool continue_deflate_stream(std::vector<uchar> &data);

} // namespace orvane
