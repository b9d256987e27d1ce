// Vector kernels for processors with AVX2. The formula is the plain kernels' (see
// matching_kernel_formula.h); only the order of the work differs, so the bytes are identical.
//
// One pixel at a time, with the output components side by side in 32-bit lanes. Along the last
// axis two neighbouring nodes lie next to each other in the grid, so one 8-byte load brings both
// corners of a pair, a byte shuffle spreads them into (low, high) 16-bit pairs per component, and
// one multiply-add with (256 - w, w) gives the exact first step low x 256 + (high - low) x w for
// all components at once. The two halves of a 256-bit register carry the two sides of axis 0, so
// the rounded steps along the middle axes run for both sides in one instruction; the last
// rounded step and the final rounding run on one half.
#include "colour/matching_kernels_vector.h"

#if defined(__x86_64__)

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#define QPX_AVX2 __attribute__((target("avx2")))

namespace {

// (256 - w) in the low and w in the high 16 bits: the multiply-add operand of the exact step.
struct WeightPairs {
    std::uint32_t pair[256];
};

void BuildWeightPairs(const DWORD* weights, WeightPairs* pairs) {
    for (int v = 0; v < 256; ++v) pairs->pair[v] = (256 - weights[v]) | (weights[v] << 16);
}

// Spreads the two nodes of a pair (bytes 0..3 and 4..7 of each half) into one 32-bit lane per
// component holding (low node byte, high node byte) as 16-bit numbers.
QPX_AVX2 inline __m256i PairShuffle() {
    return _mm256_setr_epi8(0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1,
                            0, -1, 4, -1, 1, -1, 5, -1, 2, -1, 6, -1, 3, -1, 7, -1);
}

QPX_AVX2 inline __m256i Rounded(__m256i low, __m256i high, __m256i weight, __m256i half) {
    __m256i product = _mm256_mullo_epi32(_mm256_sub_epi32(high, low), weight);
    return _mm256_add_epi32(low, _mm256_srai_epi32(_mm256_add_epi32(product, half), 8));
}

QPX_AVX2 inline __m128i Rounded(__m128i low, __m128i high, __m128i weight, __m128i half) {
    __m128i product = _mm_mullo_epi32(_mm_sub_epi32(high, low), weight);
    return _mm_add_epi32(low, _mm_srai_epi32(_mm_add_epi32(product, half), 8));
}

// Both corner pairs of one (middle axes) position: axis 0 low in the low half, high in the high
// half. The 33-point grid has room behind every pair (the unused nodes 33 .. 63 of the inner
// axes), so 16 bytes can be read where 8 are needed; the second load then folds into the insert.
QPX_AVX2 inline __m256i LoadPairsWide(const BYTE* low, const BYTE* high) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(low));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// The packed 17-point grid ends right behind its last pair: exactly 8 bytes per pair.
QPX_AVX2 inline __m256i LoadPairs(const BYTE* low, const BYTE* high) {
    __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(low));
    __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// A weight broadcast straight from memory, which costs a load and no shuffle.
QPX_AVX2 inline __m256i Broadcast256(const DWORD* weight) {
    return _mm256_castps_si256(_mm256_broadcast_ss(reinterpret_cast<const float*>(weight)));
}

QPX_AVX2 inline __m128i Broadcast128(const DWORD* weight) {
    return _mm_castps_si128(_mm_broadcast_ss(reinterpret_cast<const float*>(weight)));
}

// The last rounded step (axis 0, across the halves) and the final rounding; every result is
// 0 .. 255, so one byte shuffle collects the four components.
QPX_AVX2 inline std::uint32_t Finish(__m256i sides, const DWORD* w0) {
    const __m128i half = _mm_set1_epi32(128);
    __m128i g = Rounded(_mm256_castsi256_si128(sides), _mm256_extracti128_si256(sides, 1), Broadcast128(w0), half);
    __m128i bytes = _mm_srai_epi32(_mm_add_epi32(g, half), 8);
    bytes = _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(bytes));
}

// Output bytes of one RGB pixel, component k in byte k of the result.
QPX_AVX2 inline std::uint32_t Interpolate3(const BYTE* grid, const DWORD* weights, const WeightPairs& pairs,
                                           unsigned p0, unsigned p1, unsigned p2) {
    const BYTE* n = grid + ((p0 >> 3) << 14) + ((p1 >> 3) << 8) + ((p2 >> 3) << 2);
    const __m256i shuffle = PairShuffle();
    const __m256i exact = Broadcast256(&pairs.pair[p2]);
    __m256i e0 = _mm256_madd_epi16(_mm256_shuffle_epi8(LoadPairsWide(n, n + (1 << 14)), shuffle), exact);
    __m256i e1 = _mm256_madd_epi16(_mm256_shuffle_epi8(LoadPairsWide(n + (1 << 8), n + (1 << 14) + (1 << 8)), shuffle), exact);
    __m256i f = Rounded(e0, e1, Broadcast256(&weights[p1]), _mm256_set1_epi32(128));
    return Finish(f, &weights[p0]);
}

QPX_AVX2 inline std::uint32_t Interpolate4(const BYTE* grid, const DWORD* weights, const WeightPairs& pairs,
                                           unsigned p0, unsigned p1, unsigned p2, unsigned p3) {
    const BYTE* n = grid + (p0 >> 4) * kCmykAxisStep[0] + (p1 >> 4) * kCmykAxisStep[1] +
                    (p2 >> 4) * kCmykAxisStep[2] + (p3 >> 4) * kCmykAxisStep[3];
    constexpr DWORD a = kCmykAxisStep[0], b = kCmykAxisStep[1], c = kCmykAxisStep[2];
    const __m256i shuffle = PairShuffle();
    const __m256i exact = Broadcast256(&pairs.pair[p3]);
    const __m256i half = _mm256_set1_epi32(128);
    auto pairAt = [&](DWORD offset) QPX_AVX2 {
        return _mm256_madd_epi16(_mm256_shuffle_epi8(LoadPairs(n + offset, n + a + offset), shuffle), exact);
    };
    const __m256i w2 = Broadcast256(&weights[p2]);
    __m256i f0 = Rounded(pairAt(0), pairAt(c), w2, half);
    __m256i f1 = Rounded(pairAt(b), pairAt(b + c), w2, half);
    __m256i g = Rounded(f0, f1, Broadcast256(&weights[p1]), half);
    return Finish(g, &weights[p0]);
}

template <int In>
QPX_AVX2 inline std::uint32_t InterpolateAny(const BYTE* grid, const DWORD* weights, const WeightPairs& pairs,
                                             const unsigned* p) {
    if constexpr (In == 3) {
        return Interpolate3(grid, weights, pairs, p[0], p[1], p[2]);
    } else {
        return Interpolate4(grid, weights, pairs, p[0], p[1], p[2], p[3]);
    }
}

template <int Out>
inline void StorePixel(BYTE* d, std::uint32_t bytes) {
    if constexpr (Out == 4) {
        std::memcpy(d, &bytes, 4);
    } else {
        // Exactly three bytes: in place, the fourth belongs to the next source pixel.
        std::uint16_t low = static_cast<std::uint16_t>(bytes);
        std::memcpy(d, &low, 2);
        d[2] = static_cast<BYTE>(bytes >> 16);
    }
}

template <int In, int Out>
QPX_AVX2 void PixelKernelAvx2(const COLOUR_WORLD_HEADER* world, const MatchRun* run) {
    WeightPairs pairs;
    BuildWeightPairs(world->weights, &pairs);
    const BYTE* grid = ColourWorldGrid(world);
    const DWORD* weights = world->weights;
    const BYTE* s = run->source[0];
    BYTE* d = run->destination[0];
    // Locals, so that the stores into the destination cannot make the compiler reload them.
    const std::size_t rows = run->rows, pixelsPerRow = run->pixelsPerRow;
    const std::ptrdiff_t sourceSkip = run->sourceSkip, destinationSkip = run->destinationSkip;
    std::uint64_t lastKey = ~std::uint64_t{0};
    std::uint32_t last = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = 0; i < pixelsPerRow; ++i) {
            unsigned p[4] = {s[0], s[1], s[2], In == 4 ? s[3] : 0u};
            std::uint64_t key = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint64_t>(p[3]) << 24);
            if (key != lastKey) {
                last = InterpolateAny<In>(grid, weights, pairs, p);
                lastKey = key;
            }
            StorePixel<Out>(d, last);
            s += In;
            d += Out;
        }
        s += sourceSkip;
        d += destinationSkip;
    }
}

template <int In, int Out>
QPX_AVX2 void PlaneKernelAvx2(const COLOUR_WORLD_HEADER* world, const MatchRun* run) {
    WeightPairs pairs;
    BuildWeightPairs(world->weights, &pairs);
    const BYTE* grid = ColourWorldGrid(world);
    const DWORD* weights = world->weights;
    const BYTE* s[4] = {run->source[0], run->source[1], run->source[2], run->source[3]};
    BYTE* d[4] = {run->destination[0], run->destination[1], run->destination[2], run->destination[3]};
    std::uint64_t lastKey = ~std::uint64_t{0};
    std::uint32_t last = 0;
    const std::size_t rows = run->rows, pixelsPerRow = run->pixelsPerRow;
    const std::size_t sourceSkip = static_cast<std::size_t>(run->sourceSkip);
    const std::size_t destinationSkip = static_cast<std::size_t>(run->destinationSkip);
    std::size_t from = 0;
    std::size_t to = 0;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = 0; i < pixelsPerRow; ++i, ++from, ++to) {
            unsigned p[4] = {s[0][from], s[1][from], s[2][from], In == 4 ? s[3][from] : 0u};
            std::uint64_t key = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint64_t>(p[3]) << 24);
            if (key != lastKey) {
                last = InterpolateAny<In>(grid, weights, pairs, p);
                lastKey = key;
            }
            for (int k = 0; k < Out; ++k) d[k][to] = static_cast<BYTE>(last >> (8 * k));
        }
        from += sourceSkip;
        to += destinationSkip;
    }
}

}  // namespace

bool Avx2MatchKernelsSupported() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

MatchKernel Avx2MatchKernel(ColourWorldKernel kernel) {
    switch (kernel) {
    case kPixelKernel3To3: return PixelKernelAvx2<3, 3>;
    case kPixelKernel3To4: return PixelKernelAvx2<3, 4>;
    case kPixelKernel4To3: return PixelKernelAvx2<4, 3>;
    case kPixelKernel4To4: return PixelKernelAvx2<4, 4>;
    case kPlaneKernel3To3: return PlaneKernelAvx2<3, 3>;
    case kPlaneKernel3To4: return PlaneKernelAvx2<3, 4>;
    case kPlaneKernel4To3: return PlaneKernelAvx2<4, 3>;
    case kPlaneKernel4To4: return PlaneKernelAvx2<4, 4>;
    default: return nullptr;
    }
}

#else

bool Avx2MatchKernelsSupported() { return false; }
MatchKernel Avx2MatchKernel(ColourWorldKernel) { return nullptr; }

#endif
