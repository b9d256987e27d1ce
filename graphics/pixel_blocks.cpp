/*
 * Copies a run of 3-byte pixels in reverse order, keeping the bytes within each pixel in place. On
 * x86 a processor check picks SSSE3 shuffles of four pixels at a time; otherwise a plain loop
 * moves one pixel per step. Source and target must not overlap, as early writes could destroy
 * pixels still to be read.
 */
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

__attribute__((target("ssse3"))) void ReversePixelsSsse3(BYTE* to, const BYTE* from,
                                                         DWORD pixels) {
    // Pixels A B C D come out as D C B A; each -1 zeroes a byte that Store12 never writes.
    const __m128i reverse = _mm_setr_epi8(9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2, -1, -1, -1, -1);
    const BYTE* src = from + static_cast<size_t>(pixels) * 3;
    // The count must be a multiple of 4: with 6, the second step would read from 6 bytes before
    // `from` and write 6 bytes past the target's end.
    for (DWORD p = 0; p < pixels; p += 4) {
        src -= 12;
        Store12(to + static_cast<size_t>(p) * 3, _mm_shuffle_epi8(Load12(src), reverse));
    }
}

}  // namespace

bool HaveBlockShuffles() {
    // The static is set on the first call, so later calls skip the processor query.
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}

#else

bool HaveBlockShuffles() { return false; }

#endif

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
