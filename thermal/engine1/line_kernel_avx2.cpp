// The vector fast kernel: the same per-dot step as the scalar kernel (line_kernel.cpp states the
// formulas and why each rearrangement is exact), with one channel in each 32-bit lane, so that
// one instruction serves the step of every channel. The chains of the channels are identical in
// shape, so nothing is lost to lanes waiting on each other. Built for AVX2 by a target
// attribute and chosen at run time, so the library still runs on any x86-64.
//
// What differs from the scalar kernel, and why it stays exact:
//   - products of two values below 2^15 use the 16-bit multiply-add (5 cycles, against 10 for
//     the 32-bit multiply): a lane holding a value 0 <= y < 2^15 has a zero upper half, and one
//     holding -255 <= diff < 0 an upper half of -1, which meets the zero upper half of a
//     weight; so each lane's sum of two 16-bit products is the exact 32-bit product. That needs
//     every own heat a = h + gain below 2^15, hence max(ceiling, decay) <= kVectorMaxHeat;
//   - q = (s * ratio) >> 31 is formed with the 32 x 32 -> 64-bit multiply on the even and the
//     odd lanes;
//   - a shift by 7 or 8 per lane is one variable shift by 7 - both (both: -1 or 0);
//   - max(d - t, -255) is a maximum, and a pick between two values by a lane mask m is
//     x ^ ((x ^ y) & m), both shorter on the chain than a blend.
// The heat table is read with one 64-bit load per lane, addressed from the lanes' heats: far
// shorter on the chain than a gather.
#include "thermal/engine1/tank_engine.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define AVX2 [[gnu::target("avx2")]]

namespace calorix {
namespace {

struct Lane {
    const HeatEntry* table;
    const DotWeights* weights;
    LONG* cell;
};

template <int N, bool kGentle>
AVX2 void Run(TankChannel* const* channels, WORD dots, int stride, const BYTE* in, BYTE* out) {
    // Lanes past N repeat channel 0: they compute what lane 0 does and store nothing.
    Lane lane[4];
    alignas(16) int ceiling[4], spread[4], decay[4], left[4], next[4];
    for (int k = 0; k < 4; ++k) {
        TankChannel* c = channels[k < N ? k : 0];
        lane[k] = Lane{c->heatTable, c->weights, c->heat};
        ceiling[k] = c->model.ceiling;
        spread[k] = c->model.spread;
        decay[k] = c->model.decay;
        left[k] = c->heat[0] - decay[k] > 0 ? c->heat[0] - decay[k] : 0;
        next[k] = c->heat[1];
    }
    const __m128i vCeiling = _mm_load_si128(reinterpret_cast<const __m128i*>(ceiling));
    const __m128i vSpread = _mm_load_si128(reinterpret_cast<const __m128i*>(spread));
    const __m128i vDecay = _mm_load_si128(reinterpret_cast<const __m128i*>(decay));
    const __m128i vOutBase = _mm_add_epi32(vDecay, _mm_set1_epi32(255));
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1);
    const __m128i k255 = _mm_set1_epi32(255), kMinus255 = _mm_set1_epi32(-255);
    const __m128i kLow16 = _mm_set1_epi32(0xFFFF), allOnes = _mm_set1_epi32(-1);
    const __m128i seven = _mm_set1_epi32(7);
    __m128i vLeft = _mm_load_si128(reinterpret_cast<const __m128i*>(left));
    __m128i vNext = _mm_load_si128(reinterpret_cast<const __m128i*>(next));

    for (DWORD i = 0; i < dots; ++i) {
        const BYTE* src = in + static_cast<SIZE_T>(i) * stride;
        BYTE* dst = out + static_cast<SIZE_T>(i) * stride;
        int v[4];
        for (int k = 0; k < 4; ++k) v[k] = src[k < N ? k : 0];

        // Off the chain: the density's weights, transposed into lanes, and the right neighbours.
        const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lane[0].weights[v[0]]));
        const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lane[1].weights[v[1]]));
        const __m128i w2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lane[2].weights[v[2]]));
        const __m128i w3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&lane[3].weights[v[3]]));
        const __m128i gc01 = _mm_unpacklo_epi32(w0, w1), gc23 = _mm_unpacklo_epi32(w2, w3);
        const __m128i mb01 = _mm_unpackhi_epi32(w0, w1), mb23 = _mm_unpackhi_epi32(w2, w3);
        const __m128i gain = _mm_unpacklo_epi64(gc01, gc23), cut = _mm_unpackhi_epi64(gc01, gc23);
        const __m128i gainToCut = _mm_xor_si128(gain, cut);
        const __m128i carryMask = _mm_unpacklo_epi64(mb01, mb23);
        const __m128i base = _mm_unpackhi_epi64(mb01, mb23);
        // base = (d + decay) << 8
        const __m128i d = _mm_sub_epi32(_mm_srai_epi32(base, 8), vDecay);
        __m128i right = _mm_cvtsi32_si128(lane[0].cell[i + 2]);
        right = _mm_insert_epi32(right, lane[1].cell[i + 2], 1);
        right = _mm_insert_epi32(right, lane[2].cell[i + 2], 2);
        right = _mm_insert_epi32(right, lane[3].cell[i + 2], 3);
        const __m128i spreadR = _mm_madd_epi16(right, vSpread);
        const __m128i spreadL = _mm_madd_epi16(vLeft, vSpread);

        // The chain: the table entries of the lanes' heats.
        const __m128i e0 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lane[0].table[_mm_cvtsi128_si32(vNext)]));
        const __m128i e1 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lane[1].table[_mm_extract_epi32(vNext, 1)]));
        const __m128i e2 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lane[2].table[_mm_extract_epi32(vNext, 2)]));
        const __m128i e3 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&lane[3].table[_mm_extract_epi32(vNext, 3)]));
        const __m128 e01 = _mm_castsi128_ps(_mm_unpacklo_epi64(e0, e1));
        const __m128 e23 = _mm_castsi128_ps(_mm_unpacklo_epi64(e2, e3));
        const __m128i ratio = _mm_castps_si128(_mm_shuffle_ps(e01, e23, _MM_SHUFFLE(2, 0, 2, 0)));
        const __m128i th = _mm_castps_si128(_mm_shuffle_ps(e01, e23, _MM_SHUFFLE(3, 1, 3, 1)));
        const __m128i t = _mm_and_si128(th, kLow16);
        const __m128i h = _mm_srli_epi32(th, 16);

        const __m128i lower = _mm_cmpgt_epi32(t, d);
        const __m128i diff = _mm_max_epi32(_mm_sub_epi32(d, t), kMinus255);
        const __m128i weight = _mm_xor_si128(gain, _mm_and_si128(gainToCut, lower));
        const __m128i bias = _mm_add_epi32(base, _mm_and_si128(lower, k255));
        const __m128i p = _mm_madd_epi16(diff, weight);
        const __m128i s = _mm_srai_epi32(_mm_add_epi32(p, bias), 8);
        // -1 in the lanes with the carry mark
        __m128i carry = _mm_xor_si128(
            _mm_cmpeq_epi32(_mm_and_si128(p, _mm_and_si128(lower, carryMask)), zero), allOnes);

        const __m128i qEven = _mm_srli_epi64(_mm_mul_epu32(s, ratio), kHeatRatioBits);
        const __m128i qOdd = _mm_slli_epi64(
            _mm_mul_epu32(_mm_srli_epi64(s, 32), _mm_srli_epi64(ratio, 32)), 32 - kHeatRatioBits);
        const __m128i q = _mm_blend_epi16(qEven, qOdd, 0xCC);
        if constexpr (!kGentle) carry = _mm_andnot_si128(_mm_cmpeq_epi32(s, q), carry);
        const __m128i hs = _mm_add_epi32(_mm_add_epi32(h, s), carry);
        const __m128i a = _mm_sub_epi32(hs, _mm_min_epu32(q, k255));

        const __m128i dl = _mm_sub_epi32(a, vLeft), dr = _mm_sub_epi32(a, right);
        const __m128i coolerL = _mm_cmpgt_epi32(dl, zero), coolerR = _mm_cmpgt_epi32(dr, zero);
        const __m128i both = _mm_and_si128(coolerL, coolerR);
        const __m128i spreadA = _mm_madd_epi16(a, vSpread);
        const __m128i towardR = _mm_sub_epi32(spreadA, spreadR);
        const __m128i shift = _mm_sub_epi32(seven, both);
        // R + ((spread * (a - R)) >> shift) where the right neighbour is cooler, else R
        vNext = _mm_add_epi32(right, _mm_and_si128(coolerR, _mm_srav_epi32(towardR, shift)));

        const __m128i mL = _mm_and_si128(coolerL, _mm_sub_epi32(spreadA, spreadL));
        const __m128i mR = _mm_and_si128(coolerR, towardR);
        const __m128i eLeft = _mm_srav_epi32(mL, shift);
        const __m128i toLeft = _mm_min_epi32(_mm_add_epi32(vLeft, eLeft), vCeiling);
        const __m128i odd = _mm_and_si128(both, _mm_sub_epi32(zero, _mm_and_si128(_mm_add_epi32(dl, dr), one)));
        const __m128i given = _mm_sub_epi32(_mm_add_epi32(mL, mR), _mm_and_si128(odd, vSpread));
        const __m128i removed = _mm_srav_epi32(given, shift);
        __m128i own = _mm_min_epi32(_mm_sub_epi32(a, removed), vCeiling);
        if constexpr (!kGentle) own = _mm_max_epi32(own, zero);
        vLeft = own;

        const __m128i o = _mm_sub_epi32(vOutBase, s);  // 255 - (s - decay)
        lane[0].cell[i] = _mm_cvtsi128_si32(toLeft);
        dst[0] = static_cast<BYTE>(_mm_cvtsi128_si32(o));
        if constexpr (N > 1) {
            lane[1].cell[i] = _mm_extract_epi32(toLeft, 1);
            dst[1] = static_cast<BYTE>(_mm_extract_epi32(o, 1));
        }
        if constexpr (N > 2) {
            lane[2].cell[i] = _mm_extract_epi32(toLeft, 2);
            dst[2] = static_cast<BYTE>(_mm_extract_epi32(o, 2));
        }
        if constexpr (N > 3) {
            lane[3].cell[i] = _mm_extract_epi32(toLeft, 3);
            dst[3] = static_cast<BYTE>(_mm_extract_epi32(o, 3));
        }
    }

    _mm_store_si128(reinterpret_cast<__m128i*>(left), vLeft);
    _mm_store_si128(reinterpret_cast<__m128i*>(next), vNext);
    for (int k = 0; k < N; ++k) {
        lane[k].cell[dots] = left[k];
        const int x = next[k] < ceiling[k] ? next[k] : ceiling[k];
        lane[k].cell[dots + 1] = x - decay[k] > 0 ? x - decay[k] : 0;
    }
}

template <bool kGentle>
void Dispatch(TankChannel* const* channels, int count, WORD dots, int stride, const BYTE* in,
              BYTE* out) {
    switch (count) {
        case 1: Run<1, kGentle>(channels, dots, stride, in, out); break;
        case 2: Run<2, kGentle>(channels, dots, stride, in, out); break;
        case 3: Run<3, kGentle>(channels, dots, stride, in, out); break;
        case 4: Run<4, kGentle>(channels, dots, stride, in, out); break;
        default: break;
    }
}

}  // namespace

bool Avx2KernelRuns() { return __builtin_cpu_supports("avx2"); }

bool Avx2KernelServes(const TankModel& m) {
    return (m.ceiling > m.decay ? m.ceiling : m.decay) <= kVectorMaxHeat;
}

void FilterLineAvx2(TankChannel* const* channels, int count, WORD dots, int stride,
                     const BYTE* in, BYTE* out) {
    bool gentle = true;
    for (int k = 0; k < count; ++k) gentle = gentle && KernelIsGentle(channels[k]->model);
    if (gentle) Dispatch<true>(channels, count, dots, stride, in, out);
    else Dispatch<false>(channels, count, dots, stride, in, out);
}

}  // namespace calorix

#else  // not x86-64: the scalar kernel serves

namespace calorix {
bool Avx2KernelRuns() { return false; }
bool Avx2KernelServes(const TankModel&) { return false; }
void FilterLineAvx2(TankChannel* const* channels, int count, WORD dots, int stride,
                     const BYTE* in, BYTE* out) {
    FilterLineScalar(channels, count, dots, stride, in, out);
}
}  // namespace calorix

#endif
