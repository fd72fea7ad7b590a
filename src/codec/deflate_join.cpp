/*
 * Walks a raw deflate stream block by block to find where its last block begins and ends, then
 * edits the bytes so that more blocks can follow. continue_deflate_stream() reads each header
 * through Bits; stored blocks are jumped over, and coded ones fill two Code tables that
 * skip_codes() follows to the end-of-block symbol. Reading past the end gives zeros while the
 * position moves on, so the loops check overrun() to stop on truncated data. The bytes change only
 * after the whole walk has succeeded.
 */
#include "codec/deflate_join.h"

#include <cstdint>
#include <cstring>

namespace orvane {

namespace {

// Bits of the stream, least significant first, as deflate packs them.
class Bits
{
public:
    Bits(const uchar *data, std::size_t size)
      : data_(data)
      , size_(size)
    {}
    // The next `n` (at most 32) bits without taking them; zeros past the end.
    quint32 peek(int n) const
    {
        const std::size_t byte = pos_ >> 3;
        std::uint64_t v = 0;
        if (byte + 8 <= size_) {
            std::memcpy(&v, data_ + byte, 8);
        } else if (byte < size_) {
            std::memcpy(&v, data_ + byte, size_ - byte);
        }
        // Up to 7 bits are shifted out, leaving at least 57 of the 64, enough for the 32 allowed.
        v >>= pos_ & 7;
        return quint32(v & ((std::uint64_t(1) << n) - 1));
    }
    quint32 take(int n)
    {
        const quint32 v = peek(n);
        pos_ += std::size_t(n);
        return v;
    }
    void skip(std::size_t n) { pos_ += n; }
    void align() { pos_ = (pos_ + 7) & ~std::size_t(7); }
    std::size_t pos() const { return pos_; }
    bool overrun() const { return pos_ > size_ * 8; }

private:
    const uchar *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// A canonical Huffman code: a table for the codes of up to FAST bits, the counts and sorted
// symbols for the longer ones.
class Code
{
public:
    static constexpr int FAST = 10;

    // False for lengths that are no prefix code (over-subscribed).
    bool build(const uchar *lengths, int n)
    {
        std::memset(count_, 0, sizeof count_);
        for (int s = 0; s < n; ++s)
            ++count_[lengths[s]];
        count_[0] = 0;
        int left = 1;
        for (int len = 1; len <= 15; ++len) {
            // `left` is how many codes of this length are still free. Three codes of length 1 give
            // 2 - 3 = -1 and fail; a positive rest is let through, as a block with a single
            // distance has an incomplete code.
            left = left * 2 - count_[len];
            if (left < 0)
                return false;
        }
        // Sorts symbols by code length, then by value: the order in which canonical codes are
        // handed out.
        int offset[16] = {};
        for (int len = 1; len < 15; ++len)
            offset[len + 1] = offset[len] + count_[len];
        for (int s = 0; s < n; ++s)
            if (lengths[s])
                symbol_[offset[lengths[s]]++] = short(s);
        std::memset(fast_, 0, sizeof fast_);
        int code = 0, index = 0;
        for (int len = 1; len <= FAST; ++len) {
            for (int i = 0; i < count_[len]; ++i, ++code, ++index) {
                // Codes arrive highest bit first but peek() has the first bit lowest, so the index
                // is reversed. Code 110 of length 3 goes to 011, then to every eighth entry (3,
                // 11, 19 and so on), since the seven bits after it can be anything.
                int reversed = 0;
                for (int b = 0; b < len; ++b)
                    reversed |= ((code >> b) & 1) << (len - 1 - b);
                for (int fill = reversed; fill < (1 << FAST); fill += 1 << len)
                    fast_[fill] = quint16(len << 9 | symbol_[index]);
            }
            code <<= 1;
        }
        return true;
    }
    // The next symbol, or -1 for bits that are no code.
    int decode(Bits &in) const
    {
        const quint16 e = fast_[in.peek(FAST)];
        // An entry holds the length above nine bits of symbol; as the length is at least 1, 0
        // means that no short code matches.
        if (e) {
            in.skip(e >> 9);
            return e & 0x1ff;
        }
        // Starts again from length 1, since peek() took nothing. `first` is the first code of the
        // current length and `index` the number of symbols with shorter codes.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= 15; ++len) {
            code |= int(in.take(1));
            const int count = count_[len];
            if (code - count < first)
                return symbol_[index + (code - first)];
            index += count;
            first = (first + count) << 1;
            code <<= 1;
        }
        return -1;
    }

private:
    quint16 fast_[1 << FAST];
    short count_[16];
    short symbol_[288];
};

constexpr uchar LENGTH_EXTRA[29] = { 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                     2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0 };

bool read_dynamic_codes(Bits &in, Code &lit, Code &dist)
{
    static constexpr uchar ORDER[19] = { 16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                         11, 4,  12, 3, 13, 2, 14, 1, 15 };
    const int nlit = int(in.take(5)) + 257;
    const int ndist = int(in.take(5)) + 1;
    const int ncode = int(in.take(4)) + 4;
    if (nlit > 286 || ndist > 30)
        return false;
    uchar lengths[320] = {};
    for (int i = 0; i < ncode; ++i)
        lengths[ORDER[i]] = uchar(in.take(3));
    Code lencode;
    if (!lencode.build(lengths, 19))
        return false;
    std::memset(lengths, 0, sizeof lengths);
    // Both codes' lengths form one list, so a repeat may run from the literal lengths into the
    // distance ones.
    for (int i = 0; i < nlit + ndist;) {
        const int sym = lencode.decode(in);
        if (sym < 0 || in.overrun())
            return false;
        if (sym < 16) {
            lengths[i++] = uchar(sym);
            continue;
        }
        int repeat = 0;
        uchar value = 0;
        if (sym == 16) {
            if (i == 0)
                return false;
            value = lengths[i - 1];
            repeat = 3 + int(in.take(2));
        } else if (sym == 17) {
            repeat = 3 + int(in.take(3));
        } else {
            repeat = 11 + int(in.take(7));
        }
        if (i + repeat > nlit + ndist)
            return false;
        while (repeat--)
            lengths[i++] = value;
    }
    if (lengths[256] == 0)
        return false; // no end-of-block code
    return lit.build(lengths, nlit) && dist.build(lengths + nlit, ndist);
}

void fixed_codes(Code &lit, Code &dist)
{
    uchar lengths[288];
    std::memset(lengths, 8, 144);
    std::memset(lengths + 144, 9, 112);
    std::memset(lengths + 256, 7, 24);
    std::memset(lengths + 280, 8, 8);
    lit.build(lengths, 288);
    // The 30 distance codes leave two five-bit patterns without a symbol, for which decode() gives
    // -1.
    std::memset(lengths, 5, 30);
    dist.build(lengths, 30);
}

// Skips the coded data of one Huffman block up to and including its end code.
bool skip_codes(Bits &in, const Code &lit, const Code &dist)
{
    for (;;) {
        const int sym = lit.decode(in);
        if (sym < 0 || in.overrun())
            return false;
        if (sym < 256)
            continue;
        if (sym == 256)
            return true;
        if (sym > 285)
            return false;
        in.skip(LENGTH_EXTRA[sym - 257]);
        const int d = dist.decode(in);
        if (d < 0 || d > 29)
            return false;
        // Distance symbols 4 and 5 carry 1 extra bit, 6 and 7 carry 2, up to 13 for 29.
        in.skip(d < 4 ? 0 : std::size_t(d / 2 - 1));
    }
}

} // namespace

bool continue_deflate_stream(std::vector<uchar> &data)
{
    Bits in(data.data(), data.size());
    Code lit, dist;
    std::size_t final_header = 0;
    for (;;) {
        const std::size_t header = in.pos();
        const bool last = in.take(1) != 0;
        const quint32 type = in.take(2);
        if (type == 0) {
            in.align();
            const quint32 len = in.take(16);
            const quint32 nlen = in.take(16);
            // Empty input ends here too: its zeros read as a stored block whose length and
            // complement don't match.
            if ((len ^ 0xffff) != nlen)
                return false;
            in.skip(std::size_t(len) * 8);
        } else if (type == 1) {
            fixed_codes(lit, dist);
            if (!skip_codes(in, lit, dist))
                return false;
        } else if (type == 2) {
            if (!read_dynamic_codes(in, lit, dist) || !skip_codes(in, lit, dist))
                return false;
        } else {
            return false;
        }
        if (in.overrun())
            return false;
        if (last) {
            final_header = header;
            break;
        }
    }
    // Read before the vector changes size, as `in` points into its present memory.
    const std::size_t end_bits = in.pos();
    const std::size_t end = (end_bits + 7) / 8;
    // With 21 bits used, `unused` is 3 and the stored block's header fits into the third byte;
    // with 22 it is 2 and a fourth byte is added.
    const int unused = int(end * 8 - end_bits);
    data.resize(end);
    data[final_header / 8] &= uchar(~(1u << (final_header % 8)));
    // Bits after the final block may hold anything, and the next block's header needs zeros there.
    if (end > 0)
        data[end - 1] &= uchar(0xff >> unused);
    // The stored block's three header bits (zeros) fit into the last byte's unused bits or
    // take one more byte; then the empty block's length and its complement.
    if (unused < 3)
        data.push_back(0);
    const uchar empty_stored[4] = { 0x00, 0x00, 0xff, 0xff };
    data.insert(data.end(), empty_stored, empty_stored + 4);
    return true;
}

} // namespace orvane
