// The overlay's pixel kernels: premultiplication, the 2:1 Lanczos-3 reduction and the
// compositing rows. They run over most of a densely marked photo, so they are written for
// the vector units, yet every output byte equals that of the plain per-pixel formulas: each
// sum adds the same float products in the same order, only for several pixels at once.
// This file is compiled with -ffp-contract=off, so no multiply and add fuse into one
// rounding, not even in the AVX-512 variants (which have fused instructions).

#include "render/imaging_kernels.h"

#include "model/geometry.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#define ORVANE_X86_KERNELS 1
#include <immintrin.h>
#else
#define ORVANE_X86_KERNELS 0
#endif

namespace orvane {

namespace {

double sinc(double x)
{
    if (x == 0.0)
        return 1.0;
    x *= PI;
    return std::sin(x) / x;
}

double lanczos3(double x)
{
    return (x > -3.0 && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0;
}

using detail::clamp_byte;

#define ORVANE_INLINE inline __attribute__((always_inline))

typedef float f4 __attribute__((vector_size(16)));
typedef float f8 __attribute__((vector_size(32)));
typedef float f16 __attribute__((vector_size(64)));
typedef double d4 __attribute__((vector_size(32)));
typedef std::int64_t l4 __attribute__((vector_size(32)));
typedef std::int32_t i4 __attribute__((vector_size(16)));
typedef std::int32_t i8 __attribute__((vector_size(32)));
typedef std::int32_t i16 __attribute__((vector_size(64)));
typedef unsigned char b16 __attribute__((vector_size(16)));

// Loads and stores go through memcpy: unaligned, and free of aliasing questions. (Vectors
// are passed by reference, as wide vectors by value would change the calling convention.)
template<typename V>
ORVANE_INLINE void load(V &v, const float *p)
{
    std::memcpy(&v, p, sizeof v);
}

template<typename V>
ORVANE_INLINE void store(float *p, const V &v)
{
    std::memcpy(p, &v, sizeof v);
}

template<typename V>
constexpr int lanes_of = int(sizeof(V) / sizeof(float));

// The taps of an output index in the interior: twelve, from 2x - 5, with the interior
// weights. Such indices are reduced several at a time.
constexpr int TAPS = detail::HalfTaps::MAX_TAPS;

// Finds the weights every interior index shares (the taps table copies one set to all of
// them) and whether index x uses exactly those.
struct InteriorTaps
{
    bool found = false;
    float w[TAPS] = {};

    explicit InteriorTaps(const detail::HalfTaps &t)
    {
        const int n = int(t.first.size());
        for (int x = 0; x < n; ++x)
            if (t.count[x] == TAPS && t.first[x] == 2 * x - 5) {
                std::memcpy(w, &t.weights[std::size_t(x) * TAPS], sizeof w);
                found = true;
                return;
            }
    }
    bool regular(const detail::HalfTaps &t, int x) const
    {
        return found && t.count[x] == TAPS && t.first[x] == 2 * x - 5 &&
               std::memcmp(w, &t.weights[std::size_t(x) * TAPS], sizeof w) == 0;
    }
};

// One output pixel of the horizontal pass, the taps summed in order.
ORVANE_INLINE void h_one(const float *row, int row_x0, const detail::HalfTaps &tx, int x, float *o)
{
    const float *w = &tx.weights[std::size_t(x) * TAPS];
    const float *p = row + std::size_t(tx.first[x] - row_x0) * 4;
    float a0 = 0, a1 = 0, a2 = 0, a3 = 0;
    for (int i = 0; i < tx.count[x]; ++i) {
        a0 += w[i] * p[i * 4 + 0];
        a1 += w[i] * p[i * 4 + 1];
        a2 += w[i] * p[i * 4 + 2];
        a3 += w[i] * p[i * 4 + 3];
    }
    o[0] = a0;
    o[1] = a1;
    o[2] = a2;
    o[3] = a3;
}

// Regular outputs [xa, xb) of one row, G = lanes / 4 pixels per vector. The row is split
// into its even and odd pixels first, so that tap i of G neighbouring outputs (source
// pixels 2x - 5 + i, two apart) is one contiguous load: odd taps read even pixels, even
// taps odd ones.
template<typename V>
ORVANE_INLINE void h_regular(const float *row,
                             int row_x0,
                             int row_width,
                             const float *w,
                             int xa,
                             int xb,
                             float *phase,
                             float *out,
                             int out_x0)
{
    constexpr int L = lanes_of<V>;
    constexpr int G = L / 4;
    // Even pixels 2j and odd pixels 2j + 1 for j in [xa - 3, xb + 3].
    const int jbase = xa - 3;
    const int jn = xb - xa + 7;
    float *even = phase;
    float *odd = phase + std::size_t(jn) * 4;
    // Pairs that lie wholly in the row are copied without tests; the few at its ends (which
    // no tap of these outputs reads past the row) are checked one by one.
    const int k_in = std::clamp((row_x0 - 2 * jbase + 1) / 2, 0, jn);
    const int k_out = std::clamp((row_x0 + row_width - 2 * jbase) / 2, k_in, jn);
    auto split = [&](int k) {
        const int pe = 2 * (jbase + k) - row_x0;
        for (int p : { pe, pe + 1 }) {
            float *dst = (p == pe ? even : odd) + std::size_t(k) * 4;
            if (p >= 0 && p < row_width)
                std::memcpy(dst, row + std::size_t(p) * 4, 16);
            else
                std::memset(dst, 0, 16);
        }
    };
    for (int k = 0; k < k_in; ++k)
        split(k);
    const float *pair = row + std::size_t(2 * (jbase + k_in) - row_x0) * 4;
    int k = k_in;
    if constexpr (L >= 8) {
        // 2 G pixels in two vectors: their even ones into one, the odd ones into the other.
        for (; k + G <= k_out; k += G, pair += 2 * L) {
            V a, b;
            load(a, pair);
            load(b, pair + L);
            if constexpr (L == 16) {
                store(even + std::size_t(k) * 4,
                      __builtin_shufflevector(
                        a, b, 0, 1, 2, 3, 8, 9, 10, 11, 16, 17, 18, 19, 24, 25, 26, 27));
                store(odd + std::size_t(k) * 4,
                      __builtin_shufflevector(
                        a, b, 4, 5, 6, 7, 12, 13, 14, 15, 20, 21, 22, 23, 28, 29, 30, 31));
            } else {
                store(even + std::size_t(k) * 4,
                      __builtin_shufflevector(a, b, 0, 1, 2, 3, 8, 9, 10, 11));
                store(odd + std::size_t(k) * 4,
                      __builtin_shufflevector(a, b, 4, 5, 6, 7, 12, 13, 14, 15));
            }
        }
    }
    for (; k < k_out; ++k, pair += 8) {
        std::memcpy(even + std::size_t(k) * 4, pair, 16);
        std::memcpy(odd + std::size_t(k) * 4, pair + 4, 16);
    }
    for (int k = k_out; k < jn; ++k)
        split(k);
    V wv[TAPS];
    for (int i = 0; i < TAPS; ++i)
        wv[i] = V{} + w[i];
    // Four groups at a time: each sum is still one chain over the taps in order, but four
    // independent chains keep the adder busy instead of waiting on each result.
    auto tap = [&](int k, int i) {
        // Source pixel 2x - 5 + i: even for odd i, at j = x + (i - 5) / 2; odd for even i,
        // at j = x + (i - 6) / 2.
        return (i & 1) ? even + std::size_t(k + (i - 5) / 2) * 4
                       : odd + std::size_t(k + (i - 6) / 2) * 4;
    };
    int x = xa;
    for (; x + 4 * G <= xb; x += 4 * G) {
        const int k = x - jbase;
        V a0 = V{}, a1 = V{}, a2 = V{}, a3 = V{};
        for (int i = 0; i < TAPS; ++i) {
            const float *src = tap(k, i);
            V t0, t1, t2, t3;
            load(t0, src);
            load(t1, src + L);
            load(t2, src + 2 * L);
            load(t3, src + 3 * L);
            a0 += wv[i] * t0;
            a1 += wv[i] * t1;
            a2 += wv[i] * t2;
            a3 += wv[i] * t3;
        }
        float *o = out + std::size_t(x - out_x0) * 4;
        store(o, a0);
        store(o + L, a1);
        store(o + 2 * L, a2);
        store(o + 3 * L, a3);
    }
    for (; x + G <= xb; x += G) {
        const int k = x - jbase;
        V acc = V{};
        for (int i = 0; i < TAPS; ++i) {
            V t;
            load(t, tap(k, i));
            acc += wv[i] * t;
        }
        store(out + std::size_t(x - out_x0) * 4, acc);
    }
    for (; x < xb; ++x) {
        const int k = x - jbase;
        f4 acc = f4{};
        for (int i = 0; i < TAPS; ++i) {
            f4 t;
            load(t, tap(k, i));
            acc += (f4{} + w[i]) * t;
        }
        store(out + std::size_t(x - out_x0) * 4, acc);
    }
}

// Straight-alpha bytes of four pixels from their premultiplied sums s (16 floats, RGBA
// interleaved), as unpremultiply1 does it for one: alpha clamped to 0..255 and rounded,
// colour divided by it in doubles and rounded; all zero where the alpha rounds to zero.
ORVANE_INLINE void unpremultiply4(const float *s, uchar *o)
{
    f16 v;
    load(v, s);
    const f4 r = __builtin_shufflevector(v, v, 0, 4, 8, 12);
    const f4 g = __builtin_shufflevector(v, v, 1, 5, 9, 13);
    const f4 b = __builtin_shufflevector(v, v, 2, 6, 10, 14);
    f4 a = __builtin_shufflevector(v, v, 3, 7, 11, 15);
    a = a < f4{} ? f4{} : a;
    a = a > f4{} + 255.0f ? f4{} + 255.0f : a;
    const d4 ad = __builtin_convertvector(a, d4);
    // For an alpha in 0..255 clamp_byte is a plain round half up.
    const d4 half = d4{} + 0.5;
    const i4 a8 = __builtin_convertvector(ad + half, i4);
    const l4 keep = ad + half >= d4{} + 1.0; // where a8 is not zero
    const d4 div = keep ? ad : d4{} + 1.0;
    const i4 keep4 = a8 != i4{};
    auto channel = [&](f4 c) {
        c = c < f4{} ? f4{} : c;
        d4 q = __builtin_convertvector(c, d4) * 255.0 / div;
        q = q < d4{} + 255.0 ? q : d4{} + 255.0;
        return __builtin_convertvector(q + half, i4) & keep4;
    };
    const i4 r8 = channel(r), g8 = channel(g), b8 = channel(b);
    const i8 rg = __builtin_shufflevector(r8, g8, 0, 1, 2, 3, 4, 5, 6, 7);
    const i8 ba = __builtin_shufflevector(b8, a8, 0, 1, 2, 3, 4, 5, 6, 7);
    const i16 px =
      __builtin_shufflevector(rg, ba, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const b16 bytes = __builtin_convertvector(px, b16);
    std::memcpy(o, &bytes, 16);
}

ORVANE_INLINE void unpremultiply1(const float *s, uchar *o)
{
    const float alpha = std::clamp(s[3], 0.0f, 255.0f);
    const int a8 = clamp_byte(alpha);
    if (a8 == 0)
        return;
    for (int c = 0; c < 3; ++c)
        o[c] = uchar(clamp_byte(double(std::max(s[c], 0.0f)) * 255.0 / alpha));
    o[3] = uchar(a8);
}

// One output row of the vertical pass over columns [lo, hi]: the source rows given (in tap
// order, rows of zeros left out) weighted and summed, then turned into bytes.
template<typename V>
ORVANE_INLINE void
v_row(const float *const *rows, const float *w, int n, int lo, int hi, float *sums, uchar *out)
{
    constexpr int L = lanes_of<V>;
    const int begin = lo * 4;
    const int end = (hi + 1) * 4;
    int k = begin;
    // Four independent chains at a time, as in the horizontal pass.
    for (; k + 4 * L <= end; k += 4 * L) {
        V a0 = V{}, a1 = V{}, a2 = V{}, a3 = V{};
        for (int i = 0; i < n; ++i) {
            const V wi = V{} + w[i];
            const float *src = rows[i] + k;
            V t0, t1, t2, t3;
            load(t0, src);
            load(t1, src + L);
            load(t2, src + 2 * L);
            load(t3, src + 3 * L);
            a0 += wi * t0;
            a1 += wi * t1;
            a2 += wi * t2;
            a3 += wi * t3;
        }
        float *o = sums + (k - begin);
        store(o, a0);
        store(o + L, a1);
        store(o + 2 * L, a2);
        store(o + 3 * L, a3);
    }
    for (; k + L <= end; k += L) {
        V acc = V{};
        for (int i = 0; i < n; ++i) {
            V t;
            load(t, rows[i] + k);
            acc += (V{} + w[i]) * t;
        }
        store(sums + (k - begin), acc);
    }
    for (; k < end; k += 4) {
        f4 acc = f4{};
        for (int i = 0; i < n; ++i) {
            f4 t;
            load(t, rows[i] + k);
            acc += (f4{} + w[i]) * t;
        }
        store(sums + (k - begin), acc);
    }
    int x = lo;
    for (; x + 4 <= hi + 1; x += 4)
        unpremultiply4(sums + std::size_t(x - lo) * 4, out + std::size_t(x) * 4);
    for (; x <= hi; ++x)
        unpremultiply1(sums + std::size_t(x - lo) * 4, out + std::size_t(x) * 4);
}

// The first index in [a, b) where pred is false, pred being true on a prefix.
template<typename P>
ORVANE_INLINE int first_false(int a, int b, P pred)
{
    while (a < b) {
        const int m = a + (b - a) / 2;
        if (pred(m))
            a = m + 1;
        else
            b = m;
    }
    return a;
}

template<typename V>
ORVANE_INLINE void reduce_impl(const detail::PremulWindow &window,
                               const detail::HalfTaps &tx,
                               const detail::HalfTaps &ty,
                               int ox0,
                               int ox1,
                               int oy0,
                               int oy1,
                               uchar *dst,
                               qsizetype dst_stride,
                               detail::ReduceScratch &buffers)
{
    const int ow = ox1 - ox0;
    const int ry0 = ty.first[oy0];
    const int ry1 = ty.first[oy1 - 1] + ty.count[oy1 - 1];
    const int rows = ry1 - ry0;
    if (buffers.tmp.size() < std::size_t(rows) * ow * 4)
        buffers.tmp.resize(std::size_t(rows) * ow * 4);
    float *const tmp = buffers.tmp.data();
    std::vector<int> &row_lo = buffers.row_lo;
    std::vector<int> &row_hi = buffers.row_hi;
    row_lo.assign(rows, ow);
    row_hi.assign(rows, -1);
    // Scratch: the even/odd split of one source row, later the sums of one output row.
    const std::size_t scratch_floats = std::size_t(ow + 8) * 8;
    if (buffers.acc.size() < scratch_floats)
        buffers.acc.resize(scratch_floats);
    float *const scratch = buffers.acc.data();

    // The outputs of this range with the interior taps form one run [reg_a, reg_b).
    const InteriorTaps interior(tx);
    int reg_a = ox0;
    while (reg_a < ox1 && !interior.regular(tx, reg_a))
        ++reg_a;
    int reg_b = reg_a;
    while (reg_b < ox1 && interior.regular(tx, reg_b))
        ++reg_b;

    const bool have_spans = !window.span_lo.empty();
    for (int r = ry0; r < ry1; ++r) {
        const float *row = &window.pixels[(std::size_t(r - window.y0) * window.width) * 4];
        int lo = window.width, hi = -1;
        if (have_spans) {
            lo = window.span_lo[r - window.y0];
            hi = window.span_hi[r - window.y0];
        } else {
            for (int i = 0; i < window.width; ++i)
                if (row[i * 4 + 3] != 0.0f) {
                    lo = std::min(lo, i);
                    hi = i;
                }
        }
        if (hi < lo)
            continue;
        lo += window.x0;
        hi += window.x0;
        // The outputs whose taps reach [lo, hi] form a run, as first and first + count
        // never decrease.
        const int xa =
          first_false(ox0, ox1, [&](int x) { return tx.first[x] + tx.count[x] <= lo; });
        const int xb = first_false(xa, ox1, [&](int x) { return tx.first[x] <= hi; });
        if (xb <= xa)
            continue;
        float *out = &tmp[std::size_t(r - ry0) * ow * 4];
        row_lo[r - ry0] = xa - ox0;
        row_hi[r - ry0] = xb - 1 - ox0;
        // Outside the run the sums are zeros; the vertical pass reads them as such.
        std::fill(out, out + std::size_t(xa - ox0) * 4, 0.0f);
        std::fill(out + std::size_t(xb - ox0) * 4, out + std::size_t(ow) * 4, 0.0f);
        const int ra = std::clamp(reg_a, xa, xb);
        const int rb = std::clamp(reg_b, ra, xb);
        for (int x = xa; x < ra; ++x)
            h_one(row, window.x0, tx, x, out + std::size_t(x - ox0) * 4);
        if (rb > ra)
            h_regular<V>(row, window.x0, window.width, interior.w, ra, rb, scratch, out, ox0);
        for (int x = rb; x < xb; ++x)
            h_one(row, window.x0, tx, x, out + std::size_t(x - ox0) * 4);
    }

    const float *src_rows[TAPS];
    float weights[TAPS];
    for (int y = oy0; y < oy1; ++y) {
        const float *w = &ty.weights[std::size_t(y) * TAPS];
        const int first = ty.first[y] - ry0;
        uchar *out = dst + (y - oy0) * dst_stride;
        std::memset(out, 0, std::size_t(ow) * 4);
        int lo = ow, hi = -1, used = 0;
        for (int i = 0; i < ty.count[y]; ++i) {
            const int j = first + i;
            if (row_hi[j] < row_lo[j])
                continue; // a row of zeros adds nothing to any sum
            lo = std::min(lo, row_lo[j]);
            hi = std::max(hi, row_hi[j]);
            src_rows[used] = &tmp[std::size_t(j) * ow * 4];
            weights[used] = w[i];
            ++used;
        }
        if (hi >= lo)
            v_row<V>(src_rows, weights, used, lo, hi, scratch, out);
    }
}

// The 16 bytes of four pixels as 16 floats. (Generic vector conversions of bytes come out
// as scalar code, so each width says how. The wider ones cannot be forced inline into the
// generic templates; the compiler inlines them once those sit in a function of their width.)
struct BaseIsa
{
};
struct Avx2Isa
{
};
struct Avx512Isa
{
};

ORVANE_INLINE void widen(BaseIsa, const uchar *p, f16 &out)
{
#if defined(__SSE2__)
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const __m128i z = _mm_setzero_si128();
    const __m128i lo = _mm_unpacklo_epi8(b, z), hi = _mm_unpackhi_epi8(b, z);
    const f4 q0 = f4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(lo, z)));
    const f4 q1 = f4(_mm_cvtepi32_ps(_mm_unpackhi_epi16(lo, z)));
    const f4 q2 = f4(_mm_cvtepi32_ps(_mm_unpacklo_epi16(hi, z)));
    const f4 q3 = f4(_mm_cvtepi32_ps(_mm_unpackhi_epi16(hi, z)));
    const f8 h0 = __builtin_shufflevector(q0, q1, 0, 1, 2, 3, 4, 5, 6, 7);
    const f8 h1 = __builtin_shufflevector(q2, q3, 0, 1, 2, 3, 4, 5, 6, 7);
    out = __builtin_shufflevector(h0, h1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
#else
    for (int i = 0; i < 16; ++i)
        out[i] = p[i];
#endif
}

#if ORVANE_X86_KERNELS
__attribute__((target("avx2"))) inline void widen(Avx2Isa, const uchar *p, f16 &out)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    const f8 h0 = f8(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(b)));
    const f8 h1 = f8(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(b, 8))));
    out = __builtin_shufflevector(h0, h1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

__attribute__((target("avx512f,avx512bw"))) inline void widen(Avx512Isa, const uchar *p, f16 &out)
{
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    // The zero-masked forms: the plain ones start from an "undefined" register, which
    // this compiler warns about.
    out = __builtin_convertvector(i16(_mm512_maskz_cvtepu8_epi32(__mmask16(0xffff), b)), f16);
}
#endif

// Four pixels at once, as the scalar loop does one: colour times alpha divided by 255
// (exactly the colour where alpha is 255), alpha itself. With `sparse`, pixels of zero
// alpha keep what out held. Returns a bit per pixel of non-zero alpha.
template<typename Isa>
ORVANE_INLINE unsigned premultiply4(const uchar *rgba, float *out, bool sparse)
{
    const unsigned mask = unsigned(rgba[3] != 0) | unsigned(rgba[7] != 0) << 1 |
                          unsigned(rgba[11] != 0) << 2 | unsigned(rgba[15] != 0) << 3;
    if (sparse && mask == 0)
        return 0;
    f16 c;
    widen(Isa{}, rgba, c);
    const f16 a =
      __builtin_shufflevector(c, c, 3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
    f16 p = c * a / 255.0f;
    p = __builtin_shufflevector(p, a, 0, 1, 2, 19, 4, 5, 6, 23, 8, 9, 10, 27, 12, 13, 14, 31);
    if (sparse && mask != 0xf) {
        f16 old;
        load(old, out);
        p = a != f16{} ? p : old;
    }
    store(out, p);
    return mask;
}

ORVANE_INLINE void premultiply1(const uchar *p, float *o)
{
    const float a = p[3];
    o[0] = p[0] * a / 255.0f;
    o[1] = p[1] * a / 255.0f;
    o[2] = p[2] * a / 255.0f;
    o[3] = a;
}

template<typename Isa>
ORVANE_INLINE void premultiply_sparse_impl(const uchar *rgba,
                                           float *out,
                                           int n,
                                           int offset,
                                           int &lo,
                                           int &hi)
{
    // The alpha bytes of two RGBA pixels read as one word.
    constexpr std::uint64_t alpha_bits = std::endian::native == std::endian::little
                                           ? (0xffull << 24 | 0xffull << 56)
                                           : (0xffull << 32 | 0xffull);
    int x = 0;
    while (x + 4 <= n) {
        // Transparent runs are skipped sixteen pixels at a time.
        if (x + 16 <= n) {
            std::uint64_t words[8];
            std::memcpy(words, rgba + std::size_t(x) * 4, sizeof words);
            std::uint64_t any = 0;
            for (std::uint64_t w : words)
                any |= w;
            if ((any & alpha_bits) == 0) {
                x += 16;
                continue;
            }
        }
        const unsigned mask =
          premultiply4<Isa>(rgba + std::size_t(x) * 4, out + std::size_t(x) * 4, true);
        if (mask) {
            lo = std::min(lo, x + offset + __builtin_ctz(mask));
            hi = std::max(hi, x + offset + 31 - __builtin_clz(mask));
        }
        x += 4;
    }
    for (; x < n; ++x) {
        const uchar *p = rgba + std::size_t(x) * 4;
        if (p[3] == 0)
            continue;
        lo = std::min(lo, x + offset);
        hi = std::max(hi, x + offset);
        premultiply1(p, out + std::size_t(x) * 4);
    }
}

template<typename Isa>
ORVANE_INLINE void premultiply_impl(const uchar *rgba, float *out, int n)
{
    int x = 0;
    for (; x + 4 <= n; x += 4)
        premultiply4<Isa>(rgba + std::size_t(x) * 4, out + std::size_t(x) * 4, false);
    for (; x < n; ++x)
        premultiply1(rgba + std::size_t(x) * 4, out + std::size_t(x) * 4);
}

// Source-over; transparent and opaque pixels, the most common by far, take no arithmetic,
// and four transparent ones take one test.
ORVANE_INLINE void composite1(uchar *rgb, const uchar *rgba)
{
    const int a = rgba[3];
    if (a == 0)
        return;
    if (a == 255) {
        rgb[0] = rgba[0];
        rgb[1] = rgba[1];
        rgb[2] = rgba[2];
        return;
    }
    for (int c = 0; c < 3; ++c)
        rgb[c] = uchar((rgba[c] * a + rgb[c] * (255 - a) + 127) / 255);
}

ORVANE_INLINE void composite_impl(uchar *rgb, const uchar *rgba, int n)
{
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const uchar *s = rgba + std::size_t(i) * 4;
        if ((s[3] | s[7] | s[11] | s[15]) == 0)
            continue;
        for (int k = 0; k < 4; ++k)
            composite1(rgb + std::size_t(i + k) * 3, s + k * 4);
    }
    for (; i < n; ++i)
        composite1(rgb + std::size_t(i) * 3, rgba + std::size_t(i) * 4);
}

// The variants per vector width. Each instantiates the same templates; only the width of
// the vectors (and so how many pixels one instruction handles) differs.
struct Kernels
{
    void (*reduce)(const detail::PremulWindow &,
                   const detail::HalfTaps &,
                   const detail::HalfTaps &,
                   int,
                   int,
                   int,
                   int,
                   uchar *,
                   qsizetype,
                   detail::ReduceScratch &);
    void (*premultiply)(const uchar *, float *, int);
    void (*premultiply_sparse)(const uchar *, float *, int, int, int &, int &);
    void (*composite)(uchar *, const uchar *, int);
};

#define ORVANE_KERNELS(NAME, TARGET, VEC, ISA)                                                     \
    TARGET void NAME##_reduce(const detail::PremulWindow &w,                                       \
                              const detail::HalfTaps &tx,                                          \
                              const detail::HalfTaps &ty,                                          \
                              int ox0,                                                             \
                              int ox1,                                                             \
                              int oy0,                                                             \
                              int oy1,                                                             \
                              uchar *dst,                                                          \
                              qsizetype stride,                                                    \
                              detail::ReduceScratch &s)                                            \
    {                                                                                              \
        reduce_impl<VEC>(w, tx, ty, ox0, ox1, oy0, oy1, dst, stride, s);                           \
    }                                                                                              \
    TARGET void NAME##_premultiply(const uchar *rgba, float *out, int n)                           \
    {                                                                                              \
        premultiply_impl<ISA>(rgba, out, n);                                                       \
    }                                                                                              \
    TARGET void NAME##_premultiply_sparse(                                                         \
      const uchar *rgba, float *out, int n, int offset, int &lo, int &hi)                          \
    {                                                                                              \
        premultiply_sparse_impl<ISA>(rgba, out, n, offset, lo, hi);                                \
    }                                                                                              \
    TARGET void NAME##_composite(uchar *rgb, const uchar *rgba, int n)                             \
    {                                                                                              \
        composite_impl(rgb, rgba, n);                                                              \
    }                                                                                              \
    constexpr Kernels NAME##_kernels{                                                              \
        NAME##_reduce, NAME##_premultiply, NAME##_premultiply_sparse, NAME##_composite             \
    };

ORVANE_KERNELS(base, , f4, BaseIsa)
#if ORVANE_X86_KERNELS
ORVANE_KERNELS(avx2, __attribute__((target("avx2"))), f8, Avx2Isa)
ORVANE_KERNELS(avx512, __attribute__((target("avx512f,avx512bw"))), f16, Avx512Isa)
#endif

const Kernels *kernels_for(detail::KernelWidth width)
{
    switch (width) {
        case detail::KernelWidth::Base:
            return &base_kernels;
#if ORVANE_X86_KERNELS
        case detail::KernelWidth::Avx2:
            return __builtin_cpu_supports("avx2") ? &avx2_kernels : nullptr;
        case detail::KernelWidth::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
                     ? &avx512_kernels
                     : nullptr;
#else
        default:
            return nullptr;
#endif
    }
    return nullptr;
}

const Kernels *best_kernels()
{
    for (auto w : { detail::KernelWidth::Avx512, detail::KernelWidth::Avx2 })
        if (const Kernels *k = kernels_for(w))
            return k;
    return &base_kernels;
}

std::atomic<const Kernels *> active_kernels{ best_kernels() };

const Kernels &kernels()
{
    return *active_kernels.load(std::memory_order_relaxed);
}

} // namespace

namespace detail {

bool use_kernel_width(KernelWidth width)
{
    const Kernels *k = kernels_for(width);
    if (k)
        active_kernels.store(k);
    return k != nullptr;
}

HalfTaps half_lanczos_taps(int out_size)
{
    const int in_size = 2 * out_size;
    const double scale = 2.0;
    const double support = 3.0 * scale;
    HalfTaps taps;
    taps.first.resize(out_size);
    taps.count.resize(out_size);
    taps.weights.assign(std::size_t(out_size) * HalfTaps::MAX_TAPS, 0.0f);
    // Away from the edges every output index sees the same twelve tap distances.
    float interior[HalfTaps::MAX_TAPS] = {};
    bool have_interior = false;
    for (int x = 0; x < out_size; ++x) {
        const double centre = (x + 0.5) * scale;
        const int lo = std::max(static_cast<int>(std::floor(centre - support + 0.5)), 0);
        const int hi = std::min(static_cast<int>(std::floor(centre + support + 0.5)), in_size);
        const int n = std::min(hi - lo, HalfTaps::MAX_TAPS);
        float *dst = &taps.weights[std::size_t(x) * HalfTaps::MAX_TAPS];
        const bool is_interior = n == HalfTaps::MAX_TAPS && lo == 2 * x - 5;
        if (is_interior && have_interior) {
            std::copy_n(interior, n, dst);
        } else {
            double w[HalfTaps::MAX_TAPS] = {};
            double sum = 0.0;
            for (int i = 0; i < n; ++i) {
                w[i] = lanczos3((lo + i + 0.5 - centre) / scale);
                sum += w[i];
            }
            for (int i = 0; i < n; ++i)
                dst[i] = float(w[i] / sum);
            if (is_interior) {
                std::copy_n(dst, n, interior);
                have_interior = true;
            }
        }
        taps.first[x] = lo;
        taps.count[x] = n;
    }
    return taps;
}

void reduce_window(const PremulWindow &window,
                   const HalfTaps &tx,
                   const HalfTaps &ty,
                   int ox0,
                   int ox1,
                   int oy0,
                   int oy1,
                   uchar *dst,
                   qsizetype dst_stride,
                   ReduceScratch *scratch)
{
    if (ox1 <= ox0 || oy1 <= oy0)
        return;
    ReduceScratch local;
    kernels().reduce(
      window, tx, ty, ox0, ox1, oy0, oy1, dst, dst_stride, scratch ? *scratch : local);
}

void premultiply_row(const uchar *rgba, float *out, int n)
{
    kernels().premultiply(rgba, out, n);
}

void premultiply_row_sparse(const uchar *rgba, float *out, int n, int offset, int &lo, int &hi)
{
    kernels().premultiply_sparse(rgba, out, n, offset, lo, hi);
}

void composite_row(uchar *rgb, const uchar *rgba, int n)
{
    kernels().composite(rgb, rgba, n);
}

void paste_row(uchar *target, const uchar *picture, int n)
{
    auto mix = [](uchar *t, const uchar *s) {
        const int a = s[3];
        if (a == 0)
            return;
        for (int c = 0; c < 4; ++c)
            t[c] = uchar((s[c] * a + t[c] * (255 - a) + 127) / 255);
    };
    int x = 0;
    // Pictures are mostly transparent around and opaque inside: four pixels of either kind
    // take one test. An opaque pixel gives the picture's own bytes, (s 255 + 127) / 255 = s.
    for (; x + 4 <= n; x += 4) {
        const uchar *s = picture + std::size_t(x) * 4;
        uchar *t = target + std::size_t(x) * 4;
        const unsigned all = unsigned(s[3]) & s[7] & s[11] & s[15];
        const unsigned any = unsigned(s[3]) | s[7] | s[11] | s[15];
        if (any == 0)
            continue;
        if (all == 255) {
            std::memcpy(t, s, 16);
            continue;
        }
        for (int i = 0; i < 4; ++i)
            mix(t + i * 4, s + i * 4);
    }
    for (; x < n; ++x)
        mix(target + std::size_t(x) * 4, picture + std::size_t(x) * 4);
}

void multiply_row(uchar *rgb, const uchar *rgba, int n)
{
    // (1 - d a) in 0..1 terms, scaled by 255²; a = 0 leaves the pixel as it is.
    for (int i = 0; i < n; ++i, rgb += 3, rgba += 4) {
        const int a = rgba[3];
        for (int c = 0; c < 3; ++c) {
            const int keep = 255 * 255 - rgba[c] * a;
            rgb[c] = uchar((rgb[c] * keep + 255 * 255 / 2) / (255 * 255));
        }
    }
}

} // namespace detail

} // namespace orvane
