#include "thermal/engine2/tank_kernels.h"

#include <algorithm>

#if CALORIX2_HAS_VECTOR_BUILDS
#include <immintrin.h>
#endif

#if defined(__GNUC__) && !defined(__clang__)
// GCC 12's AVX-512 intrinsics pass an "undefined" placeholder vector to their builtins, which
// its uninitialised-value warnings then report in every caller.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace calorix2 {
namespace {

// Every kernel loop starts at cell 2 or level 0, which the work area puts on a 64-byte boundary,
// so that the vector stores never split a cache line.

// Runs only where CorrectionFitsIn32Bits holds. With kSplitProduct, heat x scale >> 16 is taken
// as (heat >> 16) x scale plus the low 16 bits' product >> 16: the same value, whose parts stay
// below 2^31 because every scale is below 32768 (time constants from 1022 up). Without it the
// product itself is known to stay below 2^31.
template <bool kSplitProduct>
CALORIX2_KERNEL void CorrectKernel(const CorrectionWeights& w, std::int32_t* __restrict row0,
                                   std::int32_t* __restrict row1, std::int32_t* __restrict row2,
                                   WORD* __restrict level, int dots, std::int32_t written[3]) {
    auto equivalent = [](std::int32_t heat, std::int32_t scale) {
        if constexpr (kSplitProduct) return (heat >> 16) * scale + (((heat & 0xFFFF) * scale) >> 16);
        else return (heat * scale) >> 16;
    };
    // Locals, so that the stores into the rows cannot be taken to change the weights.
    const std::int32_t scale0 = w.scale[0], scale1 = w.scale[1], scale2 = w.scale[2];
    const std::int32_t rise0 = w.rise[0], rise1 = w.rise[1], rise2 = w.rise[2];
    const std::int32_t fall0 = w.fall[0], fall1 = w.fall[1], fall2 = w.fall[2];
    std::int32_t max0 = 0, max1 = 0, max2 = 0;
    row0 += kFirstDotCell;
    row1 += kFirstDotCell;
    row2 += kFirstDotCell;
    for (int j = 0; j < dots; ++j) {
        const std::int32_t g = level[j];
        const std::int32_t h0 = row0[j], h1 = row1[j], h2 = row2[j];
        const std::int32_t d0 = g - equivalent(h0, scale0);
        const std::int32_t d1 = g - equivalent(h1, scale1);
        const std::int32_t d2 = g - equivalent(h2, scale2);
        row0[j] = h0 + d0;
        row1[j] = h1 + d1;
        row2[j] = h2 + d2;
        max0 = std::max(max0, h0 + d0);
        max1 = std::max(max1, h1 + d1);
        max2 = std::max(max2, h2 + d2);
        const std::int32_t weighted = (d0 >= 0 ? rise0 : fall0) * d0 + (d1 >= 0 ? rise1 : fall1) * d1 +
                                      (d2 >= 0 ? rise2 : fall2) * d2;
        const std::int32_t v = g + (weighted >> 9);
        level[j] = static_cast<WORD>(v < 0 ? 0 : v > kMaxLevel ? kMaxLevel : v);
    }
    written[0] = max0;
    written[1] = max1;
    written[2] = max2;
}

// With every heat in 0 .. kSmoothingFastHeatLimit (4 million) and h at most 63: |S| is at most
// 126 x 4 million and 2 S(j) - S(j - 1) - S(j + 1) at most 2.016 x 10^9, below 2^31; the new heat
// is below 5 x 4 million.
CALORIX2_KERNEL std::int32_t SmoothKernel(std::int32_t h, std::int32_t q, std::int32_t* __restrict row,
                                          int dots, std::int32_t* __restrict second) {
    second[kFirstDotCell - 1] = h * (row[0] - 2 * row[1] + row[2]);
    for (int p = kFirstDotCell; p <= dots + 2; ++p)
        second[p] = h * (row[p - 1] - 2 * row[p] + row[p + 1]);
    std::int32_t written = 0;
    for (int j = kFirstDotCell; j <= dots + 1; ++j) {
        std::int32_t v = row[j] + (second[j] >> 6) -
                         ((h * ((2 * second[j] - second[j - 1] - second[j + 1]) >> 7)) >> 7) - q;
        v = v < 0 ? 0 : v;
        row[j] = v;
        written = std::max(written, v);
    }
    return written;
}

// With every heat in 0 .. kFlowFastHeatLimit (16 million) and h at most 63 every product is below
// 1.01 x 10^9 and the new heat below twice the old.
CALORIX2_KERNEL std::int32_t FlowKernel(std::int32_t h, std::int32_t q, std::int32_t* __restrict row,
                                        int dots, std::int32_t* __restrict flow) {
    flow[kFirstDotCell - 1] = 0;
    for (int j = kFirstDotCell; j <= dots + 1; ++j) flow[j] = ((row[j] - row[j + 1]) * h) >> 7;
    std::int32_t written = 0;
    for (int j = kFirstDotCell; j <= dots + 1; ++j) {
        std::int32_t v = row[j] - flow[j] + flow[j - 1] - q;
        v = v < 0 ? 0 : v;
        row[j] = v;
        written = std::max(written, v);
    }
    return written;
}

// ---- One build per vector unit ---------------------------------------------------------------

void CorrectDirectBaseline(const CorrectionWeights& w, std::int32_t* r0, std::int32_t* r1,
                           std::int32_t* r2, WORD* level, int dots, std::int32_t* written) {
    CorrectKernel<false>(w, r0, r1, r2, level, dots, written);
}
void CorrectSplitBaseline(const CorrectionWeights& w, std::int32_t* r0, std::int32_t* r1,
                          std::int32_t* r2, WORD* level, int dots, std::int32_t* written) {
    CorrectKernel<true>(w, r0, r1, r2, level, dots, written);
}
std::int32_t SmoothBaseline(std::int32_t h, std::int32_t q, std::int32_t* row, int dots, std::int32_t* s) {
    return SmoothKernel(h, q, row, dots, s);
}
std::int32_t FlowBaseline(std::int32_t h, std::int32_t q, std::int32_t* row, int dots, std::int32_t* s) {
    return FlowKernel(h, q, row, dots, s);
}

#if CALORIX2_HAS_VECTOR_BUILDS
CALORIX2_AVX2 void CorrectDirectAvx2(const CorrectionWeights& w, std::int32_t* r0, std::int32_t* r1,
                                     std::int32_t* r2, WORD* level, int dots, std::int32_t* written) {
    CorrectKernel<false>(w, r0, r1, r2, level, dots, written);
}
CALORIX2_AVX2 void CorrectSplitAvx2(const CorrectionWeights& w, std::int32_t* r0, std::int32_t* r1,
                                    std::int32_t* r2, WORD* level, int dots, std::int32_t* written) {
    CorrectKernel<true>(w, r0, r1, r2, level, dots, written);
}
CALORIX2_AVX2 std::int32_t SmoothAvx2(std::int32_t h, std::int32_t q, std::int32_t* row, int dots,
                                      std::int32_t* s) {
    return SmoothKernel(h, q, row, dots, s);
}
CALORIX2_AVX2 std::int32_t FlowAvx2(std::int32_t h, std::int32_t q, std::int32_t* row, int dots,
                                    std::int32_t* s) {
    return FlowKernel(h, q, row, dots, s);
}
CALORIX2_AVX512 void CorrectDirectAvx512(const CorrectionWeights& w, std::int32_t* r0, std::int32_t* r1,
                                         std::int32_t* r2, WORD* level, int dots, std::int32_t* written) {
    CorrectKernel<false>(w, r0, r1, r2, level, dots, written);
}
CALORIX2_AVX512 void CorrectSplitAvx512(const CorrectionWeights& w, std::int32_t* r0, std::int32_t* r1,
                                        std::int32_t* r2, WORD* level, int dots, std::int32_t* written) {
    CorrectKernel<true>(w, r0, r1, r2, level, dots, written);
}

// The 512-bit spreading passes work each row in one sweep of aligned 16-cell blocks: the
// neighbours of a block are shifted in from the blocks beside it, which are still the heats
// before the pass because a block is stored only after the block after it has been read. The
// last block stores only the cells of the line; lanes past it compute unused values (vector
// arithmetic wraps, it cannot fault).
// Lanes kLanes .. 15 of low followed by lanes 0 .. kLanes - 1 of high.
template <int kLanes>
CALORIX2_AVX512 __m512i AlignRight(__m512i high, __m512i low) {
    return _mm512_alignr_epi32(high, low, kLanes);
}

CALORIX2_AVX512 __mmask16 LineLanes(int c, int dots) {
    const int left = dots + 2 - c;  // cells c .. dots + 1 still to write
    return left >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << left) - 1);
}

// h x (left - 2 here + right) for a block, its neighbours shifted in from the blocks beside it.
CALORIX2_AVX512 __m512i ScaledSecondDifference(__m512i hv, __m512i before, __m512i here, __m512i after) {
    const __m512i left = AlignRight<15>(here, before);
    const __m512i right = AlignRight<1>(after, here);
    return _mm512_mullo_epi32(hv, _mm512_sub_epi32(_mm512_add_epi32(left, right), _mm512_add_epi32(here, here)));
}

CALORIX2_AVX512 std::int32_t SmoothAvx512(std::int32_t h, std::int32_t q, std::int32_t* row, int dots,
                                          std::int32_t*) {
    const __m512i hv = _mm512_set1_epi32(h), qv = _mm512_set1_epi32(q), zero = _mm512_setzero_si512();
    __m512i cur = _mm512_load_si512(row + kFirstDotCell);
    __m512i next = _mm512_load_si512(row + kFirstDotCell + 16);
    __m512i sCur = ScaledSecondDifference(hv, _mm512_set1_epi32(row[1]), cur, next);
    __m512i sPrev = _mm512_set1_epi32(h * (row[0] - 2 * row[1] + row[2]));  // S(1) in lane 15
    __m512i written = zero;
    for (int c = kFirstDotCell; c <= dots + 1; c += 16) {
        const __m512i after = _mm512_load_si512(row + c + 32);
        const __m512i sNext = ScaledSecondDifference(hv, cur, next, after);
        const __m512i sLeft = AlignRight<15>(sCur, sPrev);
        const __m512i sRight = AlignRight<1>(sNext, sCur);
        const __m512i bend = _mm512_sub_epi32(_mm512_add_epi32(sCur, sCur), _mm512_add_epi32(sLeft, sRight));
        const __m512i sharpen = _mm512_srai_epi32(_mm512_mullo_epi32(hv, _mm512_srai_epi32(bend, 7)), 7);
        __m512i v = _mm512_sub_epi32(_mm512_add_epi32(cur, _mm512_srai_epi32(sCur, 6)), _mm512_add_epi32(sharpen, qv));
        v = _mm512_max_epi32(v, zero);
        const __mmask16 lanes = LineLanes(c, dots);
        _mm512_mask_store_epi32(row + c, lanes, v);
        written = _mm512_mask_max_epi32(written, lanes, written, v);
        sPrev = sCur;
        sCur = sNext;
        cur = next;
        next = after;
    }
    return _mm512_reduce_max_epi32(written);
}

CALORIX2_AVX512 std::int32_t FlowAvx512(std::int32_t h, std::int32_t q, std::int32_t* row, int dots,
                                        std::int32_t*) {
    const __m512i hv = _mm512_set1_epi32(h), qv = _mm512_set1_epi32(q), zero = _mm512_setzero_si512();
    __m512i cur = _mm512_load_si512(row + kFirstDotCell);
    __m512i next = _mm512_load_si512(row + kFirstDotCell + 16);
    __m512i fPrev = zero;  // F(1) = 0 in lane 15
    __m512i written = zero;
    for (int c = kFirstDotCell; c <= dots + 1; c += 16) {
        const __m512i right = AlignRight<1>(next, cur);
        const __m512i f = _mm512_srai_epi32(_mm512_mullo_epi32(_mm512_sub_epi32(cur, right), hv), 7);
        const __m512i inflow = AlignRight<15>(f, fPrev);
        __m512i v = _mm512_sub_epi32(_mm512_add_epi32(cur, inflow), _mm512_add_epi32(f, qv));
        v = _mm512_max_epi32(v, zero);
        const __mmask16 lanes = LineLanes(c, dots);
        _mm512_mask_store_epi32(row + c, lanes, v);
        written = _mm512_mask_max_epi32(written, lanes, written, v);
        fPrev = f;
        cur = next;
        next = _mm512_load_si512(row + c + 32);
    }
    return _mm512_reduce_max_epi32(written);
}
#endif

}  // namespace

const TankKernels& TankKernelsFor(VectorUnit unit) {
    static const TankKernels kBaseline = {CorrectDirectBaseline, CorrectSplitBaseline, SmoothBaseline,
                                          FlowBaseline};
#if CALORIX2_HAS_VECTOR_BUILDS
    static const TankKernels kAvx2 = {CorrectDirectAvx2, CorrectSplitAvx2, SmoothAvx2, FlowAvx2};
    static const TankKernels kAvx512 = {CorrectDirectAvx512, CorrectSplitAvx512, SmoothAvx512,
                                        FlowAvx512};
    switch (unit) {
    case VectorUnit::kAvx512: return kAvx512;
    case VectorUnit::kAvx2: return kAvx2;
    case VectorUnit::kBaseline: break;
    }
#endif
    return kBaseline;
}

}  // namespace calorix2
