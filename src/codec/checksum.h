#pragma once
// CRC-32 as ZIP and PNG define it, fast enough to run over a whole photo file on every load.

#include <QtGlobal>

#include <cstddef>

namespace orvane {

// The CRC-32 of `size` more bytes after those that gave `crc` (0 for none yet).
quint32 crc32_update(quint32 crc, const void *data, std::size_t size);

} // namespace orvane
