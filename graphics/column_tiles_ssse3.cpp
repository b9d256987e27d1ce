// Column reads in tiles of 16 rows by 4 columns. The plain formula, for every line i of the
// 4 x groups lines, every pixel p < pixels and every byte b < 3:
//
//     out[i][3p + b] = firstRow[p x rowStep + firstColumn + 3i + b]
//
// Each row of a tile is one 16-byte load holding its four pixels, widened to four 32-bit lanes;
// four rows at a time are turned as a 4 x 4 block of lanes, and the sixteen pixels a line takes
// from a tile go out as three whole 16-byte stores, not as twelve-byte pieces.
#include "graphics/column_tiles.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#include <algorithm>
#include <array>

namespace graphics {

namespace {

using Mask = std::array<signed char, 16>;

// Widens the four pixels found `at` bytes into a 16-byte load to one per 32-bit lane.
constexpr Mask WidenMask(int at) {
    Mask m{};
    for (int lane = 0; lane < 4; ++lane) {
        for (int b = 0; b < 3; ++b) m[4 * lane + b] = static_cast<signed char>(at + 3 * lane + b);
        m[4 * lane + 3] = -1;
    }
    return m;
}

// Bytes of output vector v (bytes 16v .. 16v + 15 of a line's 48 bytes from one tile) that come
// from piece q (the line's pixels 4q .. 4q + 3, one per 32-bit lane); zero elsewhere.
constexpr Mask PackMask(int v, int q) {
    Mask m{};
    for (int t = 0; t < 16; ++t) {
        const int at = 16 * v + t;
        const int pixelByte = at % 12;
        m[t] = at / 12 == q ? static_cast<signed char>(4 * (pixelByte / 3) + pixelByte % 3) : -1;
    }
    return m;
}

__attribute__((target("ssse3"))) inline __m128i Vec(const Mask& m) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data()));
}

struct PackMasks {
    __m128i m00, m01, m11, m12, m22, m23;
};

// Pieces q of the four lines of a tile: rows 4q .. 4q + 3 turned.
__attribute__((target("ssse3"))) inline void TurnQuad(const BYTE* row, ptrdiff_t rowStep,
                                                     __m128i widen, __m128i c[4]) {
    const __m128i r0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), widen);
    const __m128i r1 = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + rowStep)), widen);
    const __m128i r2 = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 2 * rowStep)), widen);
    const __m128i r3 = _mm_shuffle_epi8(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 3 * rowStep)), widen);
    const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
    const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
    const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
    const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
    c[0] = _mm_unpacklo_epi64(t0, t1);
    c[1] = _mm_unpackhi_epi64(t0, t1);
    c[2] = _mm_unpacklo_epi64(t2, t3);
    c[3] = _mm_unpackhi_epi64(t2, t3);
}

__attribute__((target("ssse3"))) inline void Store(BYTE* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// One tile: 16 rows from `row` on, four lines receiving 48 bytes each at byte `at`.
__attribute__((target("ssse3"))) inline void Tile(BYTE* const* lines, size_t at, const BYTE* row,
                                                 ptrdiff_t rowStep, __m128i widen,
                                                 const PackMasks& k) {
    __m128i p0[4], p1[4], p2[4], p3[4];
    TurnQuad(row, rowStep, widen, p0);
    TurnQuad(row + 4 * rowStep, rowStep, widen, p1);
    for (int i = 0; i < 4; ++i) {
        Store(lines[i] + at, _mm_or_si128(_mm_shuffle_epi8(p0[i], k.m00), _mm_shuffle_epi8(p1[i], k.m01)));
    }
    TurnQuad(row + 8 * rowStep, rowStep, widen, p2);
    for (int i = 0; i < 4; ++i) {
        Store(lines[i] + at + 16,
              _mm_or_si128(_mm_shuffle_epi8(p1[i], k.m11), _mm_shuffle_epi8(p2[i], k.m12)));
    }
    TurnQuad(row + 12 * rowStep, rowStep, widen, p3);
    for (int i = 0; i < 4; ++i) {
        Store(lines[i] + at + 32,
              _mm_or_si128(_mm_shuffle_epi8(p2[i], k.m22), _mm_shuffle_epi8(p3[i], k.m23)));
    }
}

constexpr Mask kWiden0 = WidenMask(0);
constexpr Mask kWiden4 = WidenMask(4);
constexpr Mask kPack[6] = {PackMask(0, 0), PackMask(0, 1), PackMask(1, 1),
                           PackMask(1, 2), PackMask(2, 2), PackMask(2, 3)};

}  // namespace

__attribute__((target("ssse3"))) void GatherColumnTilesSsse3(BYTE* const* out, int groups,
                                                            const ColumnSource& source,
                                                            DWORD pixels) {
    const PackMasks k = {Vec(kPack[0]), Vec(kPack[1]), Vec(kPack[2]),
                         Vec(kPack[3]), Vec(kPack[4]), Vec(kPack[5])};
    // Each group's load starts at its first pixel, or 4 bytes earlier where 16 bytes from its
    // first pixel would leave the row (with rowBytes >= 24 one of the two stays inside): the
    // loads never touch a byte outside [0, rowBytes).
    const BYTE* start[kMaxTileGroups];
    __m128i widen[kMaxTileGroups];
    for (int g = 0; g < groups; ++g) {
        const ptrdiff_t first = source.firstColumn + 12 * g;
        const bool back = first + 16 > static_cast<ptrdiff_t>(source.rowBytes);
        start[g] = source.firstRow + first - (back ? 4 : 0);
        widen[g] = Vec(back ? kWiden4 : kWiden0);
    }
    const ptrdiff_t step = source.rowStep;
    // Runs of kRunTiles tiles down each group in turn, as the AVX2 kernel does. The last tile of
    // a line ends on its last pixel, overlapping the one before it when the line is not a whole
    // number of tiles: the overlap is written twice with the same bytes.
    const DWORD tiles = (pixels + kTileRows - 1) / kTileRows;
    for (DWORD t0 = 0; t0 < tiles; t0 += kRunTiles) {
        const DWORD t1 = std::min<DWORD>(tiles, t0 + kRunTiles);
        for (int g = 0; g < groups; ++g) {
            for (DWORD t = t0; t < t1; ++t) {
                const DWORD p = std::min<DWORD>(t * kTileRows, pixels - kTileRows);
                Tile(out + 4 * g, static_cast<size_t>(p) * 3,
                     start[g] + static_cast<ptrdiff_t>(p) * step, step, widen[g], k);
            }
        }
    }
}

}  // namespace graphics

#endif
