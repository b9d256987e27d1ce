// Column reads in tiles of 16 rows by 8 columns, for processors with AVX2. The plain formula, for
// every line i of the 4 x groups lines, every pixel p < pixels and every byte b < 3:
//
//     out[i][3p + b] = firstRow[p x rowStep + firstColumn + 3i + b]
//
// Two groups of four columns share a 256-bit register, one per 128-bit half; a group left over
// takes a 128-bit register. Each row's four pixels are widened to 32-bit lanes and at the same
// time rotated by the row's place in its quad, so that a quad of rows turns with eight blends
// instead of eight shuffles (blends run on more ports); the rotation is undone by the shuffles
// that pack each line's pixels back to three bytes.
#include "graphics/column_tiles.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>
#include <array>
#ifndef RUN
#define RUN 1000
#endif

namespace graphics {

namespace {

using Mask = std::array<signed char, 16>;

// Widens the four pixels found `at` bytes into a 16-byte load to 32-bit lanes, pixel m in lane
// (m + rotation) mod 4.
constexpr Mask WidenMask(int at, int rotation) {
    Mask m{};
    for (int lane = 0; lane < 4; ++lane) {
        const int pixel = (lane - rotation + 4) % 4;
        for (int b = 0; b < 3; ++b) m[4 * lane + b] = static_cast<signed char>(at + 3 * pixel + b);
        m[4 * lane + 3] = -1;
    }
    return m;
}

// After the blends, column k of a quad holds the pixel of the quad's row j in lane (k + j) mod 4.
// Bytes of output vector v (bytes 16v .. 16v + 15 of the 48 a line takes from a tile) that come
// from quad q; zero elsewhere.
constexpr Mask PackMask(int k, int v, int q) {
    Mask m{};
    for (int t = 0; t < 16; ++t) {
        const int at = 16 * v + t;
        const int row = (at % 12) / 3;
        m[t] = at / 12 == q ? static_cast<signed char>(4 * ((k + row) % 4) + at % 3) : -1;
    }
    return m;
}

// The six pack masks of each column k: (v, q) = (0, 0), (0, 1), (1, 1), (1, 2), (2, 2), (2, 3).
constexpr std::array<Mask, 24> PackMasks() {
    std::array<Mask, 24> all{};
    const int vq[6][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 2}, {2, 2}, {2, 3}};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 6; ++i) all[6 * k + i] = PackMask(k, vq[i][0], vq[i][1]);
    }
    return all;
}
constexpr std::array<Mask, 24> kPack = PackMasks();

constexpr std::array<Mask, 8> kWiden = {WidenMask(0, 0), WidenMask(0, 1), WidenMask(0, 2),
                                         WidenMask(0, 3), WidenMask(4, 0), WidenMask(4, 1),
                                         WidenMask(4, 2), WidenMask(4, 3)};
inline const Mask& WidenMaskTable(int skew, int rotation) { return kWiden[(skew ? 4 : 0) + rotation]; }

__attribute__((target("avx2"))) inline __m128i Load128(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

__attribute__((target("avx2"))) inline __m256i Broadcast(const Mask& m) {
    return _mm256_broadcastsi128_si256(Load128(reinterpret_cast<const BYTE*>(m.data())));
}

// Blends taking the lanes whose bit is set from y (the pattern repeats in both 128-bit halves).
template <int kLanes>
__attribute__((target("avx2"))) inline __m128i Blend(__m128i x, __m128i y) {
    return _mm_blend_epi32(x, y, kLanes);
}
template <int kLanes>
__attribute__((target("avx2"))) inline __m256i Blend(__m256i x, __m256i y) {
    return _mm256_blend_epi32(x, y, kLanes | kLanes << 4);
}

// Column k (0..3) of the quad w[0..3] (row j rotated by j): lane s from row (s - k) mod 4.
template <typename V>
__attribute__((target("avx2"))) inline void TurnQuad(const V w[4], V col[4]) {
    const V a = Blend<0xA>(w[0], w[1]);  // w0 w1 w0 w1
    const V b = Blend<0xA>(w[2], w[3]);  // w2 w3 w2 w3
    const V c = Blend<0xA>(w[1], w[0]);  // w1 w0 w1 w0
    const V d = Blend<0xA>(w[3], w[2]);  // w3 w2 w3 w2
    col[0] = Blend<0xC>(a, b);
    col[2] = Blend<0xC>(b, a);
    col[1] = Blend<0x6>(d, c);
    col[3] = Blend<0x6>(c, d);
}

// Output vector v of line k from quads v and v + 1 of the tile.
template <typename V>
__attribute__((target("avx2"))) inline V Packed(V fromQuad, V fromNextQuad, int k, int v);

template <>
__attribute__((target("avx2"))) inline __m128i Packed(__m128i fromQuad, __m128i fromNextQuad, int k,
                                                     int v) {
    const Mask* p = &kPack[6 * k + 2 * v];
    return _mm_or_si128(_mm_shuffle_epi8(fromQuad, Load128(reinterpret_cast<const BYTE*>(p[0].data()))),
                        _mm_shuffle_epi8(fromNextQuad, Load128(reinterpret_cast<const BYTE*>(p[1].data()))));
}

template <>
__attribute__((target("avx2"))) inline __m256i Packed(__m256i fromQuad, __m256i fromNextQuad, int k,
                                                     int v) {
    const Mask* p = &kPack[6 * k + 2 * v];
    return _mm256_or_si256(_mm256_shuffle_epi8(fromQuad, Broadcast(p[0])),
                           _mm256_shuffle_epi8(fromNextQuad, Broadcast(p[1])));
}

// Stores output vector v of the four lines (two groups of four for 256 bits).
__attribute__((target("avx2"))) inline void StoreLines(BYTE* const* lines, size_t at, int v,
                                                      const __m128i x[4]) {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lines[k] + at + 16 * v), x[k]);
    }
}

__attribute__((target("avx2"))) inline void StoreLines(BYTE* const* lines, size_t at, int v,
                                                      const __m256i x[4]) {
#pragma GCC unroll 4
    for (int k = 0; k < 4; ++k) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lines[k] + at + 16 * v), _mm256_castsi256_si128(x[k]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lines[4 + k] + at + 16 * v),
                         _mm256_extracti128_si256(x[k], 1));
    }
}

// The rows of quad q, widened: from one 16-byte window per row (128 bits), or from a pair of
// windows per row (256 bits), one 32-byte load when they touch.
struct Windows {
    const BYTE* lo;
    const BYTE* hi;
    ptrdiff_t step;
};

__attribute__((target("avx2"))) inline void LoadQuad(const Windows& r, int q, const __m128i widen[4],
                                                    __m128i w[4]) {
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        w[j] = _mm_shuffle_epi8(Load128(r.lo + (4 * q + j) * r.step), widen[j]);
    }
}

template <bool kTouching>
__attribute__((target("avx2"))) inline void LoadQuad(const Windows& r, int q, const __m256i widen[4],
                                                    __m256i w[4]) {
#pragma GCC unroll 4
    for (int j = 0; j < 4; ++j) {
        const ptrdiff_t at = (4 * q + j) * r.step;
        const __m256i v = kTouching
                              ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(r.lo + at))
                              : _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(r.hi + at),
                                                    reinterpret_cast<const __m128i*>(r.lo + at));
        w[j] = _mm256_shuffle_epi8(v, widen[j]);
    }
}

// Quad q of a tile, loaded, widened and turned.
template <typename V, bool kTouching>
__attribute__((target("avx2"))) inline void TurnRows(const Windows& r, int q, const V widen[4],
                                                    V col[4]) {
    V w[4];
    if constexpr (sizeof(V) == 16) {
        LoadQuad(r, q, widen, w);
    } else {
        LoadQuad<kTouching>(r, q, widen, w);
    }
    TurnQuad(w, col);
}

// One tile: 16 rows, lines[0..3] (and lines[4..7] for 256 bits) receiving 48 bytes each at byte
// `at`. Each output vector goes out as soon as the two quads it needs are turned, so that no
// more than two quads are held at a time.
template <typename V, bool kTouching>
__attribute__((target("avx2"))) inline void Tile(BYTE* const* lines, size_t at, const Windows& r,
                                                const V widen[4]) {
    V previous[4], current[4], x[4];
    TurnRows<V, kTouching>(r, 0, widen, previous);
#pragma GCC unroll 4
    for (int v = 0; v < 3; ++v) {
        TurnRows<V, kTouching>(r, v + 1, widen, current);
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            x[k] = Packed(previous[k], current[k], k, v);
            previous[k] = current[k];
        }
        StoreLines(lines, at, v, x);
    }
}

}  // namespace

__attribute__((target("avx2"))) void GatherColumnTilesAvx2(BYTE* const* out, int groups,
                                                          const ColumnSource& source,
                                                          DWORD pixels) {
    // Each group's 16-byte window starts at its first pixel or 4 bytes earlier, whichever keeps
    // it inside [0, rowBytes) (with rowBytes >= 24 one always does). The low group of a pair
    // prefers the earlier start and the high group its own, so that the two windows touch and
    // the pair loads with one 32-byte read.
    const int pairs = groups / 2;
    const BYTE* start[kMaxTileGroups];
    int skew[kMaxTileGroups];
    for (int g = 0; g < groups; ++g) {
        const ptrdiff_t first = source.firstColumn + 12 * g;
        const bool highOfPair = g % 2 == 1 && g < 2 * pairs;
        skew[g] = highOfPair ? 0 : 4;
        if (first < 4) skew[g] = 0;
        if (first + 16 > static_cast<ptrdiff_t>(source.rowBytes)) skew[g] = 4;
        start[g] = source.firstRow + first - skew[g];
    }
    __m256i pairWiden[kMaxTileGroups / 2][4];
    bool touching[kMaxTileGroups / 2];
    for (int i = 0; i < pairs; ++i) {
        for (int j = 0; j < 4; ++j) {
            pairWiden[i][j] = _mm256_set_m128i(
                Load128(reinterpret_cast<const BYTE*>(WidenMaskTable(skew[2 * i + 1], j).data())),
                Load128(reinterpret_cast<const BYTE*>(WidenMaskTable(skew[2 * i], j).data())));
        }
        touching[i] = start[2 * i + 1] == start[2 * i] + 16;
    }
    // A group left over from the pairs takes a 128-bit register.
    const bool odd = groups % 2 != 0;
    __m128i lastWiden[4];
    for (int j = 0; j < 4; ++j) {
        lastWiden[j] = Load128(reinterpret_cast<const BYTE*>(WidenMaskTable(skew[groups - 1], j).data()));
    }
    const ptrdiff_t step = source.rowStep;
    // The last tile of a line ends on its last pixel, overlapping the one before it when the
    // line is not a whole number of tiles: the overlap is written twice with the same bytes.
    // Tiles go in runs of kRunTiles down each pair of groups before the next pair: every line
    // then receives 192 bytes, three whole cache lines, at a time, which the canvas rows of the
    // placement need to be written at the speed of a copy; the rows of a run stay in the cache
    // for all the groups.
    const DWORD tiles = (pixels + kTileRows - 1) / kTileRows;
    for (DWORD t0 = 0; t0 < tiles; t0 += kRunTiles) {
        const DWORD t1 = std::min<DWORD>(tiles, t0 + kRunTiles);
        for (int i = 0; i < pairs + (odd ? 1 : 0); ++i) {
            for (DWORD t = t0; t < t1; ++t) {
                // The last tile of a line ends on its last pixel, overlapping the one before it
                // when the line is not a whole number of tiles: the overlap is written twice
                // with the same bytes.
                const DWORD p = std::min<DWORD>(t * kTileRows, pixels - kTileRows);
                const size_t at = static_cast<size_t>(p) * 3;
                const ptrdiff_t rowOffset = static_cast<ptrdiff_t>(p) * step;
                if (i == pairs) {
                    const Windows r = {start[groups - 1] + rowOffset, nullptr, step};
                    Tile<__m128i, false>(out + 4 * (groups - 1), at, r, lastWiden);
                } else {
                    const Windows r = {start[2 * i] + rowOffset, start[2 * i + 1] + rowOffset, step};
                    if (touching[i]) {
                        Tile<__m256i, true>(out + 8 * i, at, r, pairWiden[i]);
                    } else {
                        Tile<__m256i, false>(out + 8 * i, at, r, pairWiden[i]);
                    }
                }
            }
        }
    }
}

}  // namespace graphics

#endif
