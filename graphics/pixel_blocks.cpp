#include "graphics/pixel_blocks.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QPX_BLOCK_SHUFFLES 1
#endif

namespace graphics {

#if QPX_BLOCK_SHUFFLES

namespace {

// Twelve bytes in and out through an 8-byte and a 4-byte access, so that nothing past the four
// pixels is read or written.
__attribute__((target("ssse3"))) inline __m128i Load12(const BYTE* p) {
    int tail;
    std::memcpy(&tail, p + 8, 4);
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                              _mm_cvtsi32_si128(tail));
}

__attribute__((target("ssse3"))) inline void Store12(BYTE* p, __m128i v) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
    const int tail = _mm_cvtsi128_si32(_mm_srli_si128(v, 8));
    std::memcpy(p + 8, &tail, 4);
}

// Four 3-byte pixels widened to four 32-bit lanes (in reverse order when asked), turned as a
// 4 x 4 block of lanes, and packed back to twelve bytes. `Groups` neighbouring groups of four
// columns share each pass over the rows.
template <int Groups>
__attribute__((target("ssse3"))) void GatherColumnGroupsSsse3(BYTE* const* out,
                                                              const BYTE* firstRow,
                                                              ptrdiff_t rowStep,
                                                              ptrdiff_t firstColumn,
                                                              bool reverseColumns, DWORD pixels) {
    const __m128i widen = reverseColumns
                              ? _mm_setr_epi8(9, 10, 11, -1, 6, 7, 8, -1, 3, 4, 5, -1, 0, 1, 2, -1)
                              : _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const BYTE* row = firstRow + firstColumn;
    for (DWORD p = 0; p < pixels; p += 4) {
        const size_t at = static_cast<size_t>(p) * 3;
        for (int g = 0; g < Groups; ++g) {
            const BYTE* at0 = row + 12 * g;
            const __m128i r0 = _mm_shuffle_epi8(Load12(at0), widen);
            const __m128i r1 = _mm_shuffle_epi8(Load12(at0 + rowStep), widen);
            const __m128i r2 = _mm_shuffle_epi8(Load12(at0 + 2 * rowStep), widen);
            const __m128i r3 = _mm_shuffle_epi8(Load12(at0 + 3 * rowStep), widen);
            const __m128i t0 = _mm_unpacklo_epi32(r0, r1);
            const __m128i t1 = _mm_unpacklo_epi32(r2, r3);
            const __m128i t2 = _mm_unpackhi_epi32(r0, r1);
            const __m128i t3 = _mm_unpackhi_epi32(r2, r3);
            // Group g holds lines 4g .. 4g + 3, or counted from the other end when reversed.
            BYTE* const* lines = out + 4 * (reverseColumns ? Groups - 1 - g : g);
            Store12(lines[0] + at, _mm_shuffle_epi8(_mm_unpacklo_epi64(t0, t1), pack));
            Store12(lines[1] + at, _mm_shuffle_epi8(_mm_unpackhi_epi64(t0, t1), pack));
            Store12(lines[2] + at, _mm_shuffle_epi8(_mm_unpacklo_epi64(t2, t3), pack));
            Store12(lines[3] + at, _mm_shuffle_epi8(_mm_unpackhi_epi64(t2, t3), pack));
        }
        row += 4 * rowStep;
    }
}

__attribute__((target("ssse3"))) void ReversePixelsSsse3(BYTE* to, const BYTE* from,
                                                         DWORD pixels) {
    const __m128i reverse = _mm_setr_epi8(9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -1, -1, -1, -1);
    const BYTE* src = from + static_cast<size_t>(pixels) * 3;
    for (DWORD p = 0; p < pixels; p += 4) {
        src -= 12;
        Store12(to + static_cast<size_t>(p) * 3, _mm_shuffle_epi8(Load12(src), reverse));
    }
}

}  // namespace

bool HaveBlockShuffles() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

#else

bool HaveBlockShuffles() { return false; }

#endif

void GatherFourColumns(BYTE* const out[4], const BYTE* firstRow, ptrdiff_t rowStep,
                       ptrdiff_t firstColumn, bool reverseColumns, DWORD pixels) {
#if QPX_BLOCK_SHUFFLES
    if (HaveBlockShuffles()) {
        GatherColumnGroupsSsse3<1>(out, firstRow, rowStep, firstColumn, reverseColumns, pixels);
        return;
    }
#endif
    const BYTE* row = firstRow + firstColumn;
    for (DWORD p = 0; p < pixels; ++p) {
        for (int i = 0; i < 4; ++i) {
            const int column = reverseColumns ? 3 - i : i;
            std::memcpy(out[i] + static_cast<size_t>(p) * 3, row + column * 3, 3);
        }
        row += rowStep;
    }
}

void GatherColumnGroups(BYTE* const* out, int groups, const BYTE* firstRow, ptrdiff_t rowStep,
                        ptrdiff_t firstColumn, bool reverseColumns, DWORD pixels) {
#if QPX_BLOCK_SHUFFLES
    if (HaveBlockShuffles()) {
        switch (groups) {
        case 1:
            GatherColumnGroupsSsse3<1>(out, firstRow, rowStep, firstColumn, reverseColumns, pixels);
            return;
        case 2:
            GatherColumnGroupsSsse3<2>(out, firstRow, rowStep, firstColumn, reverseColumns, pixels);
            return;
        case 4:
            GatherColumnGroupsSsse3<4>(out, firstRow, rowStep, firstColumn, reverseColumns, pixels);
            return;
        default:
            break;
        }
    }
#endif
    // Group by group: with reversed columns the rightmost group feeds the first four lines.
    for (int g = 0; g < groups; ++g) {
        const int lines = reverseColumns ? groups - 1 - g : g;
        GatherFourColumns(out + 4 * lines, firstRow, rowStep, firstColumn + 12 * g,
                          reverseColumns, pixels);
    }
}

void ReversePixels(BYTE* to, const BYTE* from, DWORD pixels) {
#if QPX_BLOCK_SHUFFLES
    if (HaveBlockShuffles()) {
        ReversePixelsSsse3(to, from, pixels);
        return;
    }
#endif
    for (DWORD p = 0; p < pixels; ++p) {
        std::memcpy(to + static_cast<size_t>(p) * 3, from + static_cast<size_t>(pixels - 1 - p) * 3, 3);
    }
}

}  // namespace graphics
