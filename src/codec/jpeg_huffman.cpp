/*
 * Re-codes the entropy data of a three-component baseline JPEG with other Huffman tables, without
 * rebuilding pixels. parse finds the byte offsets, which read_frame turns into sampling factors
 * and tables; count_symbols and recode then walk the same blocks in the same order, one to gather
 * symbol counts and DC values, the other to write each symbol with a new code and its extra bits
 * unchanged. Only the first DC difference of each component is recomputed, so that a strip can
 * follow another. recode leaves plain bits with an exact bit count, and StuffedWriter joins such
 * runs at any bit position, so finish must come before take.
 */
#include "codec/jpeg_huffman.h"

#include <bit>
#include <cstring>

namespace orvane::jpeg {

namespace {

// Gives -1 when either byte lies outside the data; callers reject that through their
// minimum-length tests.
int be16(const std::vector<uint8_t> &f, std::size_t at)
{
    return at + 1 < f.size() ? (int(f[at]) << 8) | f[at + 1] : -1;
}

// Expects at to be the offset of the segment's 0xff byte. Bounds are checked before the counts are
// read, and the outputs are meaningful only when it returns true.
bool read_table(const std::vector<uint8_t> &f, int at, int &table_class, int &id, Table &t)
{
    const int length = be16(f, std::size_t(at) + 2);
    if (length < 19 || std::size_t(at) + 2 + std::size_t(length) > f.size())
        return false;
    const std::size_t p = std::size_t(at) + 4;
    table_class = f[p] >> 4;
    id = f[p] & 15;
    int count = 0;
    for (int l = 1; l <= 16; ++l) {
        t.bits[l] = f[p + std::size_t(l)];
        count += t.bits[l];
    }
    // The length covers itself (2), the class and id byte (1), 16 counts and the values, so this
    // equality admits exactly one table per segment and also proves that the values copied below
    // lie inside the file.
    if (count > 256 || length != 19 + count || table_class > 1 || id > 1)
        return false;
    t.count = count;
    std::memcpy(t.values, &f[p + 17], std::size_t(count));
    return true;
}

// Fast lookup of codes up to LOOK bits, then code by code length.
constexpr int LOOK = 9;

struct Decoder
{
    uint8_t fast_size[1 << LOOK] = {};
    uint8_t fast_value[1 << LOOK] = {};
    int32_t maxcode[18] = {};
    int32_t mincode[17] = {};
    int valptr[17] = {};
    uint8_t values[256] = {};

    // Assigns canonical codes: consecutive within a length, then doubled on moving to the next.
    // encoder_for must number codes the same way.
    explicit Decoder(const Table &t)
    {
        std::memcpy(values, t.values, sizeof values);
        int code = 0, k = 0;
        for (int l = 1; l <= 16; ++l) {
            valptr[l] = k;
            mincode[l] = code;
            for (int i = 0; i < t.bits[l]; ++i, ++k, ++code) {
                if (l <= LOOK) {
                    // A short code owns every LOOK-bit index that begins with it: the 2-bit code
                    // 01 fills entries 128 to 255, so one lookup finds it whatever bits follow.
                    const int first = code << (LOOK - l);
                    for (int j = 0; j < (1 << (LOOK - l)); ++j) {
                        fast_size[first + j] = uint8_t(l);
                        fast_value[first + j] = t.values[k];
                    }
                }
            }
            // Codes are never negative, so -1 makes the search in decode pass over a length that
            // has no codes.
            maxcode[l] = t.bits[l] ? code - 1 : -1;
            code <<= 1;
        }
        maxcode[17] = 0x7fffffff;
    }
};

// Bits of byte-stuffed data, most significant first; zeros past the end.
struct Reader
{
    const uint8_t *p;
    const uint8_t *end;
    uint64_t buf = 0;
    int bits = 0;

    // Leaves at least 57 valid bits in buf. The word path needs bits to be below 57, otherwise n
    // would be 0 and the shift by 64 undefined; decode calls it only below 32.
    void refill()
    {
        // Whole bytes at once where the next eight hold no 0xff, so no stuffing to undo.
        if (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            if constexpr (std::endian::native == std::endian::little)
                word = __builtin_bswap64(word);
            // Inverting turns 0xff bytes into zero bytes, which the subtract-and-mask test then
            // detects anywhere in the word.
            const uint64_t inverted = ~word;
            const bool any_ff =
              ((inverted - 0x0101010101010101ull) & ~inverted & 0x8080808080808080ull) != 0;
            if (!any_ff) {
                const int n = (64 - bits) / 8;
                buf |= (word >> (64 - 8 * n)) << (64 - bits - 8 * n);
                bits += 8 * n;
                p += n;
                return;
            }
        }
        while (bits <= 56) {
            uint8_t b = 0;
            if (p < end) {
                b = *p++;
                // The zero stuffed after a 0xff data byte is dropped here, so the bit buffer holds
                // pure code bits.
                if (b == 0xff && p < end && *p == 0)
                    ++p;
            }
            buf |= uint64_t(b) << (56 - bits);
            bits += 8;
        }
    }
    uint32_t peek(int n) const { return uint32_t(buf >> (64 - n)); }
    void skip(int n)
    {
        buf <<= n;
        bits -= n;
    }
    // Does not refill. It relies on the decode just before it, which starts with at least 32 bits
    // and uses at most 16, leaving enough for the 15 extra bits a symbol can ask for. Zero is
    // handled apart because peek(0) would shift by 64.
    uint32_t get(int n)
    {
        if (n == 0)
            return 0;
        const uint32_t v = peek(n);
        skip(n);
        return v;
    }
    int decode(const Decoder &d)
    {
        if (bits < 32)
            refill();
        const uint32_t look = peek(LOOK);
        if (const int size = d.fast_size[look]) {
            skip(size);
            return d.fast_value[look];
        }
        // No code of up to LOOK bits matched, so longer prefixes are tried in turn. The first
        // length whose largest code is not below the prefix is the right one, and the distance
        // from mincode gives the place among that length's values.
        const int32_t code16 = int32_t(peek(16));
        for (int l = LOOK + 1; l <= 16; ++l) {
            const int32_t c = code16 >> (16 - l);
            if (c <= d.maxcode[l]) {
                skip(l);
                return d.values[d.valptr[l] + c - d.mincode[l]];
            }
        }
        // No code matches these 16 bits; callers treat this as damaged data.
        return -1;
    }
};

// Turns the s extra bits of a coefficient into its signed value: a leading 0 bit means negative.
// With s = 3, v = 5 stays 5, while v = 2 gives 2 - 8 + 1 = -5.
int extend(uint32_t v, int s)
{
    return s == 0 ? 0 : (v < (1u << (s - 1)) ? int(v) - (1 << s) + 1 : int(v));
}

// The number of bits in the magnitude, which is the symbol a DC difference is coded under: 0 gives
// 0, and both 5 and -5 give 3.
int category(int value)
{
    const unsigned magnitude = unsigned(value < 0 ? -value : value);
    return magnitude ? 32 - std::countl_zero(magnitude) : 0;
}

// Bits without byte stuffing, gathered in a word and stored four bytes at a time.
struct RawWriter
{
    std::vector<uint8_t> &out;
    uint64_t acc = 0;
    int pending = 0; // bits in acc, < 32 between calls
    int64_t total = 0;

    // Up to 32 bits at once: a Huffman code with the extra bits behind it.
    void put(uint32_t bits, int size)
    {
        // Bits already stored stay above the pending ones and are cut off by the narrowing casts.
        // With fewer than 32 pending and at most 32 added, the unwritten bits always fit in the
        // word.
        acc = (acc << size) | bits;
        pending += size;
        total += size;
        if (pending >= 32) {
            pending -= 32;
            const uint32_t word = uint32_t(acc >> pending);
            const uint8_t bytes[4] = {
                uint8_t(word >> 24), uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)
            };
            out.insert(out.end(), bytes, bytes + 4);
        }
    }
    // Stores the last bits left-aligned with zeros behind them: 101 becomes 10100000. The total
    // does not count that filling, so StuffedWriter::append can tell it from data.
    void finish()
    {
        for (; pending >= 8; pending -= 8)
            out.push_back(uint8_t(acc >> (pending - 8)));
        if (pending)
            out.push_back(uint8_t(acc << (8 - pending)));
    }
};

// Walks every block of the scan in file order; `block(component, reader)` decodes one.
template<typename Block>
bool for_each_block(const std::vector<uint8_t> &file,
                    const Layout &layout,
                    const Frame &frame,
                    Block &&block)
{
    Reader reader{ file.data() + layout.header_end, file.data() + layout.entropy_end };
    // Rounds up to whole MCUs, since edge blocks are coded in full: a width of 17 with hmax 2
    // takes (17 + 15) / 16 = 2 MCUs.
    const int mcus_x = (frame.width + 8 * frame.hmax - 1) / (8 * frame.hmax);
    const int mcus_y = (frame.height + 8 * frame.vmax - 1) / (8 * frame.vmax);
    for (int my = 0; my < mcus_y; ++my)
        for (int mx = 0; mx < mcus_x; ++mx)
            for (int c = 0; c < frame.components; ++c)
                for (int b = 0; b < frame.h[c] * frame.v[c]; ++b)
                    if (!block(c, reader))
                        return false;
    return true;
}

} // namespace

// Walks the segments from the start marker to the first scan header. The data must end exactly
// with the end marker, because the entropy data is taken to be everything between that header and
// the last two bytes.
Layout parse(const std::vector<uint8_t> &f)
{
    Layout layout;
    if (f.size() < 4 || f[0] != 0xff || f[1] != 0xd8 || f[f.size() - 2] != 0xff ||
        f[f.size() - 1] != 0xd9)
        return layout;
    std::size_t pos = 2;
    while (pos + 4 <= f.size()) {
        if (f[pos] != 0xff)
            return layout;
        const int marker = f[pos + 1];
        const int length = be16(f, pos + 2);
        if (length < 2 || pos + 2 + std::size_t(length) > f.size())
            return layout;
        if (marker == 0xc4)
            layout.dht.push_back(int(pos));
        else if (marker == 0xc0)
            layout.sof_height = int(pos) + 5;
        else if (marker >= 0xc1 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 &&
                 marker != 0xcc)
            return layout; // not a baseline frame
        if (marker == 0xda) {
            layout.header_end = int(pos) + 2 + length;
            layout.entropy_end = int(f.size()) - 2;
            layout.valid = layout.sof_height > 0 && layout.header_end <= layout.entropy_end;
            return layout;
        }
        pos += 2 + std::size_t(length);
    }
    return layout;
}

bool read_frame(const std::vector<uint8_t> &f, const Layout &layout, Frame &frame)
{
    if (!layout.valid)
        return false;
    // sof_height points at the height field, 5 bytes past the marker: two for the marker, two for
    // the length, one for the precision.
    const std::size_t sof = std::size_t(layout.sof_height) - 5;
    frame.height = be16(f, sof + 5);
    frame.width = be16(f, sof + 7);
    frame.components = f[sof + 9];
    if (frame.components != 3 || frame.width <= 0 || frame.height <= 0)
        return false;
    int ids[3];
    for (int c = 0; c < 3; ++c) {
        const std::size_t p = sof + 10 + 3 * std::size_t(c);
        ids[c] = f[p];
        frame.h[c] = f[p + 1] >> 4;
        frame.v[c] = f[p + 1] & 15;
        if (frame.h[c] < 1 || frame.v[c] < 1 || frame.h[c] > 4 || frame.v[c] > 4)
            return false;
        frame.hmax = std::max(frame.hmax, frame.h[c]);
        frame.vmax = std::max(frame.vmax, frame.v[c]);
    }
    // The scan header: all three components, in frame order.
    const std::size_t sos = std::size_t(layout.header_end) - std::size_t(6 + 2 * 3) - 2;
    // The position was counted back from the header's end assuming three components, so finding
    // the marker there confirms that size.
    if (f[sos] != 0xff || f[sos + 1] != 0xda || f[sos + 4] != 3)
        return false;
    for (int c = 0; c < 3; ++c) {
        const std::size_t p = sos + 5 + 2 * std::size_t(c);
        // for_each_block visits components by frame index, so a scan listing them in another order
        // would be decoded with the wrong tables.
        if (f[p] != ids[c])
            return false;
        frame.dc_table[c] = f[p + 1] >> 4;
        frame.ac_table[c] = f[p + 1] & 15;
        if (frame.dc_table[c] > 1 || frame.ac_table[c] > 1)
            return false;
    }
    // A later segment with the same class and id replaces the earlier table. The flags make sure
    // that each table a component refers to was really defined.
    bool seen[2][2] = {};
    for (int at : layout.dht) {
        int table_class, id;
        Table t;
        if (!read_table(f, at, table_class, id, t))
            return false;
        (table_class == 0 ? frame.dc : frame.ac)[id] = t;
        seen[table_class][id] = true;
    }
    for (int c = 0; c < 3; ++c)
        if (!seen[0][frame.dc_table[c]] || !seen[1][frame.ac_table[c]])
            return false;
    return true;
}

// The first DC difference of each component is returned as a value and left out of the counts,
// because recode writes it against another predictor and so perhaps under another symbol. The
// counts are complete only when ok is true.
StripCounts count_symbols(const std::vector<uint8_t> &file,
                          const Layout &layout,
                          const Frame &frame)
{
    StripCounts counts;
    const Decoder dc[2] = { Decoder(frame.dc[0]), Decoder(frame.dc[1]) };
    const Decoder ac[2] = { Decoder(frame.ac[0]), Decoder(frame.ac[1]) };
    int predictor[4] = {};
    bool first[4] = { true, true, true, true };
    counts.ok = for_each_block(file, layout, frame, [&](int c, Reader &r) {
        const int dt = frame.dc_table[c], at = frame.ac_table[c];
        const int s = r.decode(dc[dt]);
        if (s < 0 || s > 11)
            return false;
        predictor[c] += extend(r.get(s), s);
        if (first[c]) {
            first[c] = false;
            counts.first_dc[c] = predictor[c];
        } else {
            ++counts.dc[dt][s];
        }
        for (int k = 1; k < 64;) {
            const int rs = r.decode(ac[at]);
            if (rs < 0)
                return false;
            ++counts.ac[at][rs];
            const int run = rs >> 4, size = rs & 15;
            if (size) {
                k += run + 1;
                r.get(size);
            } else if (run == 15) {
                // Run 15 with size 0 stands for 16 zero coefficients; any other run with size 0
                // ends the block.
                k += 16;
            } else {
                break;
            }
            // Exactly 64 is a full block. From k = 60, a run of 3 lands on 64 and passes, while a
            // run of 4 gives 65 and is refused.
            if (k > 64)
                return false;
        }
        return true;
    });
    for (int c = 0; c < 4; ++c)
        counts.last_dc[c] = predictor[c];
    return counts;
}

void count_dc_difference(long counts[257], int difference)
{
    ++counts[category(difference)];
}

Encoder encoder_for(const Table &t)
{
    Encoder e;
    uint32_t code = 0;
    int k = 0;
    for (int l = 1; l <= 16; ++l) {
        for (int i = 0; i < t.bits[l]; ++i, ++k, ++code) {
            e.code[t.values[k]] = code;
            e.size[t.values[k]] = uint8_t(l);
        }
        code <<= 1;
    }
    return e;
}

// dc_before holds, per component, the DC value the output's preceding block ends with. Returns
// false on damaged data or when a needed symbol has no code in the new tables; out then holds just
// the part written so far.
bool recode(const std::vector<uint8_t> &file,
            const Layout &layout,
            const Frame &frame,
            const Encoder dc_enc[2],
            const Encoder ac_enc[2],
            const int dc_before[4],
            Bits &out)
{
    const Decoder dc[2] = { Decoder(frame.dc[0]), Decoder(frame.dc[1]) };
    const Decoder ac[2] = { Decoder(frame.ac[0]), Decoder(frame.ac[1]) };
    out.bytes.clear();
    out.bytes.reserve(std::size_t(layout.entropy_end - layout.header_end));
    RawWriter w{ out.bytes };
    int predictor[4] = {};
    bool first[4] = { true, true, true, true };
    const bool ok = for_each_block(file, layout, frame, [&](int c, Reader &r) {
        const int dt = frame.dc_table[c], at = frame.ac_table[c];
        const int s = r.decode(dc[dt]);
        if (s < 0 || s > 11)
            return false;
        const uint32_t raw = r.get(s);
        if (first[c]) {
            // The difference to the strip above replaces the one to zero.
            first[c] = false;
            predictor[c] += extend(raw, s);
            const int d = predictor[c] - dc_before[c];
            const int n = category(d);
            if (!dc_enc[dt].size[n])
                return false;
            // Negative differences are written as d - 1 cut to n bits, the inverse of extend. A
            // first DC of 10 after 13 gives d = -3, n = 2 and the bits 00, which extend reads back
            // as 0 - 4 + 1 = -3.
            w.put((dc_enc[dt].code[n] << n) | (uint32_t(d < 0 ? d - 1 : d) & ((1u << n) - 1)),
                  dc_enc[dt].size[n] + n);
        } else {
            predictor[c] += extend(raw, s);
            if (!dc_enc[dt].size[s])
                return false;
            // Both blocks of this difference lie in the same strip, so its value holds and the raw
            // bits are copied.
            w.put((dc_enc[dt].code[s] << s) | raw, dc_enc[dt].size[s] + s);
        }
        for (int k = 1; k < 64;) {
            const int rs = r.decode(ac[at]);
            if (rs < 0 || !ac_enc[at].size[rs])
                return false;
            const int run = rs >> 4, size = rs & 15;
            w.put((ac_enc[at].code[rs] << size) | r.get(size), ac_enc[at].size[rs] + size);
            if (size) {
                k += run + 1;
            } else if (run == 15) {
                k += 16;
            } else {
                break;
            }
            if (k > 64)
                return false;
        }
        return true;
    });
    w.finish();
    out.bit_count = w.total;
    return ok;
}

// Between calls acc_ holds the fewer than 8 bits that do not yet fill a byte; the next run
// continues right behind them.
void StuffedWriter::append(const Bits &bits)
{
    const int64_t full = bits.bit_count / 8;
    const int rest = int(bits.bit_count % 8);
    out_.reserve(out_.size() + std::size_t(full) + std::size_t(full) / 64 + 8);
    if (acc_bits_ == 0) {
        for (int64_t i = 0; i < full; ++i)
            put_byte(bits.bytes[std::size_t(i)]);
    } else {
        const uint32_t mask = (1u << acc_bits_) - 1;
        for (int64_t i = 0; i < full; ++i) {
            // With 101 waiting, the byte 11001010 gives 10111001 to write and leaves 010 waiting,
            // so the number of waiting bits stays the same through the loop.
            const uint32_t v = (acc_ << 8) | bits.bytes[std::size_t(i)];
            put_byte(uint8_t(v >> acc_bits_));
            acc_ = v & mask;
        }
    }
    if (rest) {
        // The last partial byte is left-aligned, as RawWriter::finish stores it, so its filling is
        // shifted away here.
        acc_ = (acc_ << rest) | (uint32_t(bits.bytes[std::size_t(full)]) >> (8 - rest));
        acc_bits_ += rest;
        if (acc_bits_ >= 8) {
            acc_bits_ -= 8;
            put_byte(uint8_t(acc_ >> acc_bits_));
            acc_ &= (1u << acc_bits_) - 1;
        }
    }
}

void StuffedWriter::finish()
{
    if (acc_bits_) {
        const int pad = 8 - acc_bits_;
        // The last byte is filled up with 1 bits, as JPEG requires: 101 becomes 10111111.
        put_byte(uint8_t((acc_ << pad) | ((1u << pad) - 1)));
        acc_ = 0;
        acc_bits_ = 0;
    }
}

// Hands the bytes over without copying and leaves the writer's buffer empty. Bits still waiting in
// acc_ are not included.
std::vector<uint8_t> StuffedWriter::take()
{
    std::vector<uint8_t> bytes;
    bytes.swap(out_);
    return bytes;
}

// Writes the one-table layout that read_table accepts. With 256 values the length is 275, so both
// length bytes matter.
QByteArray dht_segment(int table_class, int id, const Table &table)
{
    QByteArray s;
    const int length = 19 + table.count;
    s.append(char(0xff)).append(char(0xc4));
    s.append(char(length >> 8)).append(char(length & 0xff));
    s.append(char((table_class << 4) | id));
    for (int l = 1; l <= 16; ++l)
        s.append(char(table.bits[l]));
    s.append(reinterpret_cast<const char *>(table.values), table.count);
    return s;
}

} // namespace orvane::jpeg
