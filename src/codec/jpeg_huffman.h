#pragma once
// Re-coding the entropy-coded data of baseline JPEG strips with Huffman tables made for the
// whole picture. Strips of a picture are compressed separately and in parallel with libjpeg's
// standard tables; their symbols are counted, libjpeg's own routine makes the optimal tables
// from the counts, and the strips are re-coded and joined into one scan. The result is the
// file libjpeg's optimised coding gives for the whole picture, without its buffer of every
// DCT coefficient of the image.

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace orvane::jpeg {

// One baseline JPEG as libjpeg writes it: the segments up to and including SOS, then the
// entropy-coded data, then EOI.
struct Layout
{
    int header_end = 0;   // first byte of the entropy-coded data
    int entropy_end = 0;  // the EOI marker
    int sof_height = -1;  // offset of the frame's height field
    std::vector<int> dht; // offsets of the DHT markers, one table each
    bool valid = false;
};
Layout parse(const std::vector<uint8_t> &file);

// Huffman table in the file's form.
struct Table
{
    uint8_t bits[17] = {}; // bits[l]: codes of length l
    uint8_t values[256] = {};
    int count = 0;
};

// The scan's structure, read from the file's SOF and SOS.
struct Frame
{
    int width = 0, height = 0;
    int components = 0;
    int h[4] = {}, v[4] = {};
    int dc_table[4] = {}, ac_table[4] = {};
    Table dc[2], ac[2];
    int hmax = 1, vmax = 1;
};
bool read_frame(const std::vector<uint8_t> &file, const Layout &layout, Frame &frame);

// Symbol counts of one strip, without the first DC difference of each component (that one
// depends on the strip above); its DC values at both ends instead.
struct StripCounts
{
    long dc[2][257] = {};
    long ac[2][257] = {};
    int first_dc[4] = {};
    int last_dc[4] = {};
    bool ok = false;
};
StripCounts count_symbols(const std::vector<uint8_t> &file,
                          const Layout &layout,
                          const Frame &frame);

// Adds the DC difference between strips to the counts of the component's table.
void count_dc_difference(long counts[257], int difference);

// Bits of the re-coded strip, not yet byte-stuffed.
struct Bits
{
    std::vector<uint8_t> bytes; // full bytes, then the last partial byte left-aligned
    int64_t bit_count = 0;
};

struct Encoder
{
    uint32_t code[256] = {};
    uint8_t size[256] = {};
};
Encoder encoder_for(const Table &table);

// Re-codes the strip with the new tables; `dc_before` is the last DC value per component of
// the strip above (0 for the first).
bool recode(const std::vector<uint8_t> &file,
            const Layout &layout,
            const Frame &frame,
            const Encoder dc[2],
            const Encoder ac[2],
            const int dc_before[4],
            Bits &out);

// Joins re-coded strips into byte-stuffed entropy-coded data.
class StuffedWriter
{
public:
    void append(const Bits &bits);
    // Pads the last byte with one bits, as libjpeg does.
    void finish();
    // Takes the bytes written so far.
    std::vector<uint8_t> take();
    std::size_t size() const { return out_.size(); }

private:
    void put_byte(uint8_t byte)
    {
        out_.push_back(byte);
        if (byte == 0xff)
            out_.push_back(0);
    }
    std::vector<uint8_t> out_;
    uint32_t acc_ = 0;
    int acc_bits_ = 0; // pending bits in acc_ (< 8)
};

// A DHT segment for the table.
QByteArray dht_segment(int table_class, int id, const Table &table);

} // namespace orvane::jpeg
