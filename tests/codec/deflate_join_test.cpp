/*
 * Compresses small data sets with libdeflate, reopens the finished raw stream with
 * continue_deflate_stream, appends a second stream and reads the result back with zlib, a decoder
 * independent of the compressor. The first test goes over pairs of pieces at several levels and
 * checks both the reopened stream alone and the joined one. The second test hands over cut or
 * malformed streams and expects a refusal. The function under test changes the vector it is given,
 * so the tests pass it data they can spare.
 */
#include "codec/deflate_join.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace orvane {
namespace {

std::vector<uchar> deflated(const std::vector<uchar> &data, int level)
{
    libdeflate_compressor *c = libdeflate_alloc_compressor(level);
    // The bound is the largest size this compressor can need for the input, so the call below
    // cannot run out of room; the vector then shrinks to the bytes written.
    std::vector<uchar> out(libdeflate_deflate_compress_bound(c, data.size()));
    out.resize(libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size()));
    libdeflate_free_compressor(c);
    return out;
}

// Inflates a raw stream; empty unless it ends properly after exactly its data.
std::vector<uchar> inflated(const std::vector<uchar> &stream, std::size_t expected)
{
    z_stream z{};
    // Negative window bits select raw deflate without a zlib header or check sum, with the full 32
    // KiB window (2^15).
    inflateInit2(&z, -15);
    // The spare byte makes surplus output visible as a longer result, and leaves room to write to
    // even when no data is expected.
    std::vector<uchar> out(expected + 1);
    z.next_in = const_cast<uchar *>(stream.data());
    z.avail_in = uInt(stream.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    out.resize(z.total_out);
    inflateEnd(&z);
    // Failure gives two marker bytes, because an empty vector is also the right result for a
    // stream without data.
    return whole ? out : std::vector<uchar>{ 0xde, 0xad };
}

// Pieces whose streams hold stored, fixed and dynamic blocks, with codes longer than ten bits.
std::vector<std::vector<uchar>> pieces()
{
    std::vector<std::vector<uchar>> out;
    out.push_back({});
    out.push_back({ 'a' });
    // A stored block holds at most 65535 bytes, so 70000 need more than one at level 0.
    std::vector<uchar> noise(70000);
    quint32 s = 1;
    for (uchar &b : noise)
        b = uchar((s = s * 1664525u + 1013904223u) >> 24);
    out.push_back(noise);
    std::vector<uchar> skewed(300000);
    for (std::size_t i = 0; i < skewed.size(); ++i) {
        // About 15 of 16 bytes come out as 0 to 3; the rest, where the top four bits of s are
        // zero, can take any byte value.
        s = s * 1664525u + 1013904223u;
        // Mostly a few values, some rare ones: long codes for the rare symbols.
        skewed[i] = (s >> 28) ? uchar((s >> 20) & 3) : uchar(s >> 8);
    }
    out.push_back(skewed);
    std::string text;
    for (int i = 0; i < 4000; ++i)
        text += "Zeile " + std::to_string(i * 7919 % 1000) + ": Fenster, Titelleiste\n";
    out.emplace_back(text.begin(), text.end());
    return out;
}

TEST(DeflateJoin, JoinedPiecesInflateAsOneStream)
{
    const std::vector<std::vector<uchar>> data = pieces();
    for (int level : { 0, 1, 2, 6, 7, 9, 12 }) {
        for (std::size_t a = 0; a < data.size(); ++a) {
            // With five pieces the pairs are 0+2, 1+3, 2+4, 3+0 and 4+1, so each piece, the empty
            // one too, is once the head and once the tail.
            const std::size_t b = (a + 2) % data.size();
            SCOPED_TRACE("level " + std::to_string(level) + ", pieces " + std::to_string(a) +
                         " and " + std::to_string(b));
            std::vector<uchar> joined = deflated(data[a], level);
            ASSERT_TRUE(continue_deflate_stream(joined));
            // Still a stream of its own that has not ended.
            z_stream z{};
            inflateInit2(&z, -15);
            std::vector<uchar> sink(data[a].size() + 1);
            z.next_in = joined.data();
            z.avail_in = uInt(joined.size());
            z.next_out = sink.data();
            z.avail_out = uInt(sink.size());
            // Z_OK rather than Z_STREAM_END shows that no final block was met; the spare byte in
            // sink keeps a full output buffer from being the reason.
            EXPECT_EQ(inflate(&z, Z_SYNC_FLUSH), Z_OK);
            EXPECT_EQ(z.total_out, data[a].size());
            EXPECT_EQ(z.avail_in, 0u);
            inflateEnd(&z);

            const std::vector<uchar> tail = deflated(data[b], level);
            joined.insert(joined.end(), tail.begin(), tail.end());
            std::vector<uchar> want = data[a];
            want.insert(want.end(), data[b].begin(), data[b].end());
            EXPECT_EQ(inflated(joined, want.size()), want);
        }
    }
}

TEST(DeflateJoin, RefusesStreamsThatAreNotWhole)
{
    const std::vector<uchar> good = deflated(pieces()[4], 7);
    std::vector<uchar> copy = good;
    ASSERT_TRUE(continue_deflate_stream(copy));
    struct Case
    {
        const char *what;
        std::vector<uchar> data;
    };
    // In the hand-made streams, 0x07 sets the final bit and block type 3, and 0x01 starts a final
    // stored block. Length 5 needs the complement 0xfffa: the fourth case repeats 5 instead, the
    // fifth has it right but brings one byte of five.
    const Case cases[] = {
        { "cut in the middle", std::vector<uchar>(good.begin(), good.begin() + good.size() / 2) },
        { "empty", {} },
        { "reserved block type", { 0x07, 0x00 } },
        { "stored length without its complement", { 0x01, 0x05, 0x00, 0x05, 0x00 } },
        { "stored block longer than the data", { 0x01, 0x05, 0x00, 0xfa, 0xff, 'a' } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uchar> data = c.data;
        EXPECT_FALSE(continue_deflate_stream(data));
    }
}

} // namespace
} // namespace orvane
