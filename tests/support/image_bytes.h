// Byte-level builders for hand-made image files: PNG chunks with their checksums and the
// Exif block of an orientation tag.
#pragma once

#include <QByteArray>
#include <QtEndian>

namespace orvane::test_bytes {

inline quint32 crc32(const QByteArray &data)
{
    quint32 crc = 0xffffffffu;
    for (char ch : data) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray be32(quint32 v)
{
    char b[4];
    qToBigEndian<quint32>(v, b);
    return QByteArray(b, 4);
}

inline QByteArray png_chunk(const char *type, const QByteArray &data)
{
    const QByteArray typed = QByteArray(type, 4) + data;
    return be32(quint32(data.size())) + typed + be32(crc32(typed));
}

// The Exif block of an orientation tag alone, big-endian TIFF structure.
inline QByteArray exif_tiff(quint16 orientation)
{
    QByteArray tiff("MM\0\x2a\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01", 18);
    tiff.append(char(orientation >> 8));
    tiff.append(char(orientation & 0xff));
    tiff.append(QByteArray(6, '\0'));
    return tiff;
}

} // namespace orvane::test_bytes
