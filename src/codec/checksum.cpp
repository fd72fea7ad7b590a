/*
 * Extends a running CRC-32 through libdeflate, so data may come in pieces.
 */
#include "codec/checksum.h"

#include <libdeflate.h>

namespace orvane {

quint32 crc32_update(quint32 crc, const void *data, std::size_t size)
{
    return libdeflate_crc32(crc, data, size);
}

} // namespace orvane
