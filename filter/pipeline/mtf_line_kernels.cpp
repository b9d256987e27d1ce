// Per-line loops of the MTF stage; see mtf_line_kernels.h.
//
// Each loop sums the taps of its path for every output byte in 32-bit unsigned arithmetic
// (which wraps exactly like the two's-complement sum of the plain formula, without undefined
// overflow), scales, limits and stores. The taps are compile-time sets, so the compiler can
// turn the byte loop into vector code; the division by a scale that is not a power of two is
// a multiply-high with a precomputed magic number, exact for every dividend.
#include "filter/pipeline/mtf_line_kernels.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__x86_64__)
// g++ 12 reports its own intrinsics' placeholder operands as possibly uninitialised.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#endif

#include "filter/pipeline/mtf_stage.h"

// The byte loops need an epilogue for widths that are not a multiple of the vector length;
// g++ at -O2 only vectorises loops without one unless its full cost model is on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

namespace {

// The values are the last index of the line tables below, so their order must match QPX_MTF_MODES.
enum ScaleMode { kScaleShift, kScaleDivide, kScaleNegate };

// A tap is an index into the 5 x 5 kernel, row x 5 + column, with 12 the centre. A coefficient
// outside the path's set is never read by the loops, so the path must cover every non-zero one.
template <WORD Path>
constexpr auto TapsOf()
{
    if constexpr (Path == MTF_PATH_NARROW_CROSS) {
        return std::array<int, 5>{7, 11, 12, 13, 17};
    } else if constexpr (Path == MTF_PATH_NARROW_FULL) {
        return std::array<int, 9>{6, 7, 8, 11, 12, 13, 16, 17, 18};
    } else if constexpr (Path == MTF_PATH_WIDE_CROSS) {
        return std::array<int, 9>{2, 7, 10, 11, 12, 13, 14, 17, 22};
    } else {
        return std::array<int, 25>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    }
}

// The masks stand in for branches: ANDing the sum with all ones or zero adds or drops it, which
// keeps the byte loop free of jumps.
struct ScaleParameters {
    std::int32_t shift;         // kScaleShift: the arithmetic shift
    std::int32_t magic;         // kScaleDivide: multiplier ...
    std::int32_t magicShift;    // ... and shift of the high product
    std::uint32_t addMask;      // all ones when the dividend is added to the high product
    std::uint32_t subtractMask; // all ones when it is subtracted
};

// Scales one sum without limiting it; the caller limits the result to 0 .. 255.
template <int Mode>
__attribute__((always_inline)) inline std::int32_t Scale(std::uint32_t sum, const ScaleParameters& p)
{
    const std::int32_t s = static_cast<std::int32_t>(sum);
    if constexpr (Mode == kScaleShift) {
        // Rounds down where a division would truncate toward zero, but the two differ only for
        // negative sums, which end as 0 anyway.
        return s >> p.shift;
    } else if constexpr (Mode == kScaleDivide) {
        const std::int32_t high =
            static_cast<std::int32_t>((static_cast<std::int64_t>(s) * p.magic) >> 32);
        // A multiplier of 2^31 or more is stored as a negative number, 2^32 too small, which
        // leaves the high product short by exactly the sum. For divisor 7 the magic is -1840700269
        // with shift 2: a sum of 100 gives high -43, adjusted 57, and 57 >> 2 = 14.
        const std::uint32_t adjusted = static_cast<std::uint32_t>(high) + (sum & p.addMask) - (sum & p.subtractMask);
        const std::int32_t q = static_cast<std::int32_t>(adjusted) >> p.magicShift;
        // Adding the sign bit turns rounding down into truncation toward zero: for -100 / 7 the
        // shift leaves -15, and the added 1 makes it -14.
        return q + static_cast<std::int32_t>(static_cast<std::uint32_t>(q) >> 31);
    } else {
        // Divisor -1: the quotient of the smallest sum does not fit 32 bits, but it is limited
        // to 255 anyway.
        return s == INT32_MIN ? 255 : -s;
    }
}

template <WORD Path, int Mode, std::size_t... T>
__attribute__((always_inline)) inline void LineBodyTaps(std::index_sequence<T...>, const LONG* kernel,
                                                        const BYTE* const* rows, BYTE* __restrict destination,
                                                        DWORD count, const ScaleParameters& parameters)
{
    constexpr auto taps = TapsOf<Path>();
    // One weight and one source pointer per tap, spelled out so that the byte loop below has
    // no inner loop left and vectorises across bytes.
    const std::uint32_t weight[] = {static_cast<std::uint32_t>(kernel[taps[T]])...};
    // Tap 11 is row 2, column 1, hence rows[2] - 3: the same colour byte of the dot to the left.
    // Offsets reach two dots to either side, which is why each row needs its repeated edge dots.
    const BYTE* const source[] = {
        (rows[taps[T] / 5] + (taps[T] % 5 - 2) * static_cast<int>(kMtfBytesPerDot))...};
    const ScaleParameters p = parameters;
    for (DWORD j = 0; j < count; ++j) {
        // Every j is one colour byte of one dot, and all taps read that same colour, so the
        // colours never mix. Negative weights work through wrap-around: 0xFFFFFFFF x 10 is -10
        // once the sum is read as signed.
        const std::uint32_t sum = (0u + ... + (weight[T] * static_cast<std::uint32_t>(source[T][j])));
        std::int32_t value = Scale<Mode>(sum, p);
        // The limits must come before the narrowing cast, which would otherwise turn 256 into 0.
        value = value < 0 ? 0 : value;
        value = value > 255 ? 255 : value;
        destination[j] = static_cast<BYTE>(value);
    }
}

// Forced inline so that the loop is compiled with the instruction set of the function that calls
// it; this is how one body yields both the portable and the AVX2 version.
template <WORD Path, int Mode>
__attribute__((always_inline)) inline void LineBody(const LONG* kernel, const BYTE* const* rows,
                                                    BYTE* __restrict destination, DWORD count,
                                                    const ScaleParameters& parameters)
{
    LineBodyTaps<Path, Mode>(std::make_index_sequence<TapsOf<Path>().size()>{}, kernel, rows, destination,
                             count, parameters);
}

using LineFunction = void (*)(const LONG*, const BYTE* const*, BYTE*, DWORD, const ScaleParameters&);

template <WORD Path, int Mode>
void LinePortable(const LONG* kernel, const BYTE* const* rows, BYTE* destination, DWORD count,
                  const ScaleParameters& parameters)
{
    LineBody<Path, Mode>(kernel, rows, destination, count, parameters);
}

#if defined(__x86_64__)
// Must only be reached after MtfVectorKernelSupported has returned true; a processor without AVX2
// would stop at an illegal instruction.
template <WORD Path, int Mode>
__attribute__((target("avx2"))) void LineAvx2(const LONG* kernel, const BYTE* const* rows, BYTE* destination,
                                               DWORD count, const ScaleParameters& parameters)
{
    LineBody<Path, Mode>(kernel, rows, destination, count, parameters);
}
#endif

// [kernel variant][path][mode]
#define QPX_MTF_MODES(F, path) {F<path, kScaleShift>, F<path, kScaleDivide>, F<path, kScaleNegate>}
// context->path indexes the tables directly, so the rows must stand in the order of the MTF_PATH
// values.
#define QPX_MTF_PATHS(F)                                                                     \
    {QPX_MTF_MODES(F, MTF_PATH_NARROW_CROSS), QPX_MTF_MODES(F, MTF_PATH_NARROW_FULL),        \
     QPX_MTF_MODES(F, MTF_PATH_WIDE_CROSS), QPX_MTF_MODES(F, MTF_PATH_WIDE_FULL)}

const LineFunction kPortableLines[4][3] = QPX_MTF_PATHS(LinePortable);
#if defined(__x86_64__)
const LineFunction kAvx2Lines[4][3] = QPX_MTF_PATHS(LineAvx2);
#endif

}  // namespace

MTF_DIVISION MtfDivisionFor(LONG divisor)
{
    // Signed magic number for a constant divisor (Granlund and Montgomery; the search as
    // published in Hacker's Delight, figure 10-1). Requires |divisor| >= 2.
    const std::uint32_t two31 = 0x80000000u;
    const std::uint32_t d = static_cast<std::uint32_t>(divisor);
    // Negated as unsigned, because the magnitude of the smallest LONG does not fit a LONG.
    const std::uint32_t ad = divisor < 0 ? 0u - d : d;
    const std::uint32_t t = two31 + (d >> 31);
    // The largest dividend magnitude that matters for exactness: the highest one in range that
    // leaves remainder ad - 1. For divisor 7 it is 2147483645.
    const std::uint32_t anc = t - 1 - t % ad;
    int p = 31;
    std::uint32_t q1 = two31 / anc;
    std::uint32_t r1 = two31 - q1 * anc;
    std::uint32_t q2 = two31 / ad;
    std::uint32_t r2 = two31 - q2 * ad;
    std::uint32_t delta;
    // Looks for the smallest p at which 2^p / ad, rounded up, is precise enough for every
    // dividend. q1, r1 and q2, r2 are quotient and remainder of 2^p by anc and by ad; doubling
    // them each round avoids 64-bit arithmetic. Divisor 7 stops at p = 34, where q1 = 8 exceeds
    // delta = 5.
    do {
        ++p;
        q1 *= 2;
        r1 *= 2;
        // The doubled remainder is below twice the divisor, so one subtraction is enough.
        if (r1 >= anc) {
            ++q1;
            r1 -= anc;
        }
        q2 *= 2;
        r2 *= 2;
        if (r2 >= ad) {
            ++q2;
            r2 -= ad;
        }
        delta = ad - r2;
    } while (q1 < delta || (q1 == delta && r1 == 0));
    // Rounded up: floor(2^34 / 7) + 1 = 2454267027, which reads as -1840700269 once it is a LONG.
    std::uint32_t magic = q2 + 1;
    if (divisor < 0) {
        magic = 0u - magic;
    }
    // Only p - 32 is kept because taking the high half of the product already shifts by 32.
    return MTF_DIVISION{static_cast<LONG>(magic), static_cast<DWORD>(p - 32)};
}

namespace {

ScaleParameters ParametersFor(LONG divisor, DWORD shift, MTF_DIVISION division)
{
    ScaleParameters p{};
    p.shift = static_cast<std::int32_t>(shift);
    p.magic = division.magic;
    p.magicShift = static_cast<std::int32_t>(division.shift);
    // The correction applies only when the multiplier's sign differs from the divisor's, meaning
    // it overflowed 31 bits. In shift mode the magic is 0 and both masks stay 0.
    p.addMask = divisor > 0 && division.magic < 0 ? 0xFFFFFFFFu : 0u;
    p.subtractMask = divisor < 0 && division.magic > 0 ? 0xFFFFFFFFu : 0u;
    return p;
}

}  // namespace

// Uses the same Scale as the byte loops, so the quotient is what they see before limiting. The
// shift of 0 passed here is not read in divide mode.
LONG MtfDivide(LONG dividend, LONG divisor, MTF_DIVISION division)
{
    return Scale<kScaleDivide>(static_cast<std::uint32_t>(dividend), ParametersFor(divisor, 0, division));
}

bool MtfVectorKernelSupported()
{
#if defined(__x86_64__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

bool MtfWideVectorKernelSupported()
{
#if defined(__x86_64__)
    // AVX2 is required as well because the 512-bit loop hands the end of the line to the 256-bit
    // one.
    static const bool supported =
        MtfVectorKernelSupported() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return supported;
#else
    return false;
#endif
}

namespace {

// Taps of the path in kernel order.
DWORD PathTaps(WORD path, BYTE* entries)
{
    // Each tap array has its own type because the sizes differ, hence the generic lambda. entries
    // needs room for 25 taps.
    auto copy = [entries](const auto& taps) {
        DWORD n = 0;
        for (int e : taps) {
            entries[n++] = static_cast<BYTE>(e);
        }
        return n;
    };
    switch (path) {
    case MTF_PATH_NARROW_CROSS: return copy(TapsOf<MTF_PATH_NARROW_CROSS>());
    case MTF_PATH_NARROW_FULL: return copy(TapsOf<MTF_PATH_NARROW_FULL>());
    case MTF_PATH_WIDE_CROSS: return copy(TapsOf<MTF_PATH_WIDE_CROSS>());
    default: return copy(TapsOf<MTF_PATH_WIDE_FULL>());
    }
}

// floor(n / d) = (n x m) >> (16 + s) for every n in 0 .. 256 d - 1 when m = ceil(2^(16+s) / d)
// fits 16 bits and (256 d - 1) x (m d - 2^(16+s)) < 2^(16+s). Searched, not assumed.
bool FindDivide16(LONG divisor, MTF_GROUP_PLAN* plan)
{
    // Above 255 the largest limited sum, 256 d - 1, would no longer serve a 16-bit division for
    // the divisors that get here: 256 is handled as a shift, and 257 gives 65791.
    if (divisor < 2 || divisor > 255) {
        return false;
    }
    const std::uint64_t d = static_cast<std::uint64_t>(divisor);
    // Takes the smallest shift that proves exact. Divisor 3 succeeds at s = 0 with m = 21846,
    // since 767 x 2 < 65536; divisor 255 needs s = 7 with m = 32897.
    for (DWORD s = 0; s <= 16; ++s) {
        const std::uint64_t power = std::uint64_t{1} << (16 + s);
        const std::uint64_t m = (power + d - 1) / d;
        // The multiplier roughly doubles with each further shift, so no later one would fit
        // either.
        if (m > 0xFFFF) {
            return false;
        }
        const std::uint64_t error = m * d - power;
        if ((256 * d - 1) * error < power) {
            plan->divideBy16 = 1;
            plan->divide16Multiplier = static_cast<WORD>(m);
            plan->divide16Shift = static_cast<WORD>(s);
            // The largest sum whose quotient is still 255, for example 767 for divisor 3. Larger
            // sums can be cut to it without changing the output byte.
            plan->divide16Limit = static_cast<LONG>(256 * d - 1);
            return true;
        }
    }
    return false;
}

}  // namespace

// Must run after kernel, path, divide and divisor are set, since it reads all four. Taps of equal
// weight are gathered into groups so that the vector loops add their bytes first and multiply once
// per group.
void MtfPlanLineKernel(MTF_CONTEXT* context)
{
    MTF_GROUP_PLAN* plan = &context->groups;
    *plan = MTF_GROUP_PLAN{};
    context->lineKernel = MTF_LINE_KERNEL_PORTABLE;
    if (!MtfVectorKernelSupported()) {
        return;
    }
    // The choice that remains when the coefficients do not allow grouping; the plan is then left
    // unusable.
    context->lineKernel = MTF_LINE_KERNEL_AVX2;

    BYTE taps[25];
    const DWORD tapCount = PathTaps(context->path, taps);
    bool fits = true;
    for (DWORD e = 0; e < 25; ++e) {
        // Group weights are stored and multiplied as signed 16-bit values. All 25 coefficients are
        // tested, whatever the path.
        fits = fits && context->kernel[e] >= -32768 && context->kernel[e] <= 32767;
    }
    // A divisor of -1 has no multiply-high form; the ungrouped loops handle it.
    if (!fits || (context->divide != 0 && context->divisor == -1)) {
        return;
    }
    bool placed[25] = {};
    DWORD n = 0;
    DWORD groups = 0;
    // Each tap not yet placed opens a group and collects the later taps of its weight; zero
    // weights add nothing and are dropped. A narrow cross of 12 with four neighbours of -1 gives
    // entries 7, 11, 13, 17, 12 and group ends 4 and 5.
    for (DWORD i = 0; i < tapCount; ++i) {
        const LONG weight = context->kernel[taps[i]];
        if (weight == 0 || placed[i]) {
            continue;
        }
        for (DWORD k = i; k < tapCount; ++k) {
            if (!placed[k] && context->kernel[taps[k]] == weight) {
                plan->tapEntries[n++] = taps[k];
                placed[k] = true;
            }
        }
        plan->groupWeight[groups] = static_cast<SHORT>(weight);
        plan->groupEnd[groups] = static_cast<BYTE>(n);
        ++groups;
    }
    // The loops take groups in pairs. An odd count gets an empty group: its end equals the
    // previous one, so it reads no taps. At most 25 groups become 26, or 13 pairs.
    if (groups % 2 != 0) {
        plan->groupWeight[groups] = 0;
        plan->groupEnd[groups] = static_cast<BYTE>(n);
        ++groups;
    }
    plan->groupCount = static_cast<WORD>(groups);
    plan->usable = 1;
    if (context->divide != 0) {
        // A failed search leaves divideBy16 at 0, and the loops then divide in 32 bits.
        FindDivide16(context->divisor, plan);
    }
    context->lineKernel = MtfWideVectorKernelSupported() ? MTF_LINE_KERNEL_AVX512_GROUPED : MTF_LINE_KERNEL_AVX2_GROUPED;
}

#if defined(__x86_64__)

namespace {

// There is no negating form, because a divisor of -1 never gets a usable plan.
enum GroupedScale { kGroupedShift, kGroupedDivide, kGroupedDivide16 };

// High 32 bits of the signed 64-bit products of every lane with the broadcast `magic`.
__attribute__((target("avx2"))) inline __m256i MultiplyHigh(__m256i value, __m256i magic)
{
    // The multiply reads only the even 32-bit lanes, so the odd ones are moved down for a second
    // multiply.
    const __m256i even = _mm256_mul_epi32(value, magic);
    const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(value, 32), magic);
    // The even products' high halves move down into place; those of the odd products already lie
    // in the odd lanes, which 0xAA selects.
    return _mm256_blend_epi32(_mm256_srli_epi64(even, 32), odd, 0xAA);
}

// The exact signed division of mtf_line_kernels.h, eight lanes at a time.
__attribute__((target("avx2"))) inline __m256i Divide256(__m256i sum, __m256i magic, __m256i addMask,
                                                        __m256i subtractMask, __m128i magicShift)
{
    __m256i q = MultiplyHigh(sum, magic);
    q = _mm256_add_epi32(q, _mm256_and_si256(sum, addMask));
    q = _mm256_sub_epi32(q, _mm256_and_si256(sum, subtractMask));
    q = _mm256_sra_epi32(q, magicShift);
    return _mm256_add_epi32(q, _mm256_srli_epi32(q, 31));
}

// Computes the bytes from `first` to count, so a wider loop can leave its remainder here. It needs
// a usable plan.
template <int Scale>
__attribute__((target("avx2"))) void GroupedLineAvx2(const MTF_CONTEXT* context, const BYTE* const* rows,
                                                     BYTE* destination, DWORD count, const ScaleParameters& p,
                                                     DWORD first = 0)
{
    const MTF_GROUP_PLAN& plan = context->groups;
    const BYTE* source[25];
    // The last group end is the number of taps in use. An all-zero kernel has no groups, and every
    // output byte becomes 0.
    const DWORD tapCount = plan.groupCount ? plan.groupEnd[plan.groupCount - 1] : 0;
    for (DWORD t = 0; t < tapCount; ++t) {
        const int e = plan.tapEntries[t];
        source[t] = rows[e / 5] + (e % 5 - 2) * static_cast<int>(kMtfBytesPerDot);
    }
    __m256i weights[13];
    for (DWORD g = 0; g < plan.groupCount; g += 2) {
        // The even group goes in the low word and the odd one in the high word, matching the
        // unpack of a with b below. Casting to 16 bits first keeps the sign of a negative weight
        // out of its neighbour: -1 and 12 give 0x000CFFFF.
        const std::uint32_t pair = static_cast<std::uint16_t>(plan.groupWeight[g]) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(plan.groupWeight[g + 1])) << 16);
        weights[g / 2] = _mm256_set1_epi32(static_cast<int>(pair));
    }
    const __m256i zero = _mm256_setzero_si256();
    const __m128i shift = _mm_cvtsi32_si128(p.shift);
    const __m128i magicShift = _mm_cvtsi32_si128(p.magicShift);
    const __m256i magic = _mm256_set1_epi32(p.magic);
    const __m256i addMask = _mm256_set1_epi32(static_cast<int>(p.addMask));
    const __m256i subtractMask = _mm256_set1_epi32(static_cast<int>(p.subtractMask));
    const __m256i limit = _mm256_set1_epi32(plan.divide16Limit);
    const __m256i multiplier16 = _mm256_set1_epi16(static_cast<short>(plan.divide16Multiplier));
    const __m128i shift16 = _mm_cvtsi32_si128(plan.divide16Shift);

    DWORD j = first;
    // Only full steps run here, so a load at the widest tap offset ends within the two repeated
    // dots after the line.
    for (; j + 16 <= count; j += 16) {
        __m256i low = zero;
        __m256i high = zero;
        DWORD t = 0;
        // t runs on through all groups and is not reset. A group's byte sum is at most 25 x 255 =
        // 6375, which fits a signed word, and with 16-bit weights the 32-bit totals cannot
        // overflow.
        for (DWORD g = 0; g < plan.groupCount; g += 2) {
            __m256i a = zero;
            for (; t < plan.groupEnd[g]; ++t) {
                a = _mm256_add_epi16(a, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source[t] + j))));
            }
            __m256i b = zero;
            for (; t < plan.groupEnd[g + 1]; ++t) {
                b = _mm256_add_epi16(b, _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source[t] + j))));
            }
            // Both unpacks keep the lanes' order within each half; the packs below restore it.
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weights[g / 2]));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weights[g / 2]));
        }
        __m256i words;
        if constexpr (Scale == kGroupedDivide16) {
            // Limiting comes first here: the values then fit the unsigned 16-bit pack and stay in
            // the range for which the multiplier is exact.
            low = _mm256_min_epi32(_mm256_max_epi32(low, zero), limit);
            high = _mm256_min_epi32(_mm256_max_epi32(high, zero), limit);
            // The high-word multiply is the shift by 16, and shift16 adds the rest. For divisor 3,
            // 100 x 21846 >> 16 = 33.
            words = _mm256_srl_epi16(_mm256_mulhi_epu16(_mm256_packus_epi32(low, high), multiplier16), shift16);
        } else {
            if constexpr (Scale == kGroupedShift) {
                low = _mm256_sra_epi32(low, shift);
                high = _mm256_sra_epi32(high, shift);
            } else {
                low = Divide256(low, magic, addMask, subtractMask, magicShift);
                high = Divide256(high, magic, addMask, subtractMask, magicShift);
            }
            // Saturating packs limit to 0 .. 255 exactly: int32 to int16, then int16 to bytes.
            words = _mm256_packs_epi32(low, high);
        }
        // The pack works within each 128-bit lane and leaves the sixteen results in quadwords 0
        // and 2; 0x08 brings those two together in the low half.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(destination + j), _mm256_castsi256_si128(bytes));
    }
    // Fewer than 16 bytes are left. The rows are advanced by j because the portable loop counts
    // from 0.
    if (j < count) {
        const BYTE* tailRows[5];
        for (int r = 0; r < 5; ++r) {
            tailRows[r] = rows[r] + j;
        }
        // The 16-bit division falls back to the 32-bit one, which gives the same bytes because
        // both are exact within the limits.
        const int mode = Scale == kGroupedShift ? kScaleShift : kScaleDivide;
        kPortableLines[context->path][mode](context->kernel, tailRows, destination + j, count - j, p);
    }
}

// The same with 512-bit vectors, 32 bytes per step.
#define QPX_MTF_WIDE_TARGET __attribute__((target("avx512f,avx512bw")))

// Works as MultiplyHigh does, over sixteen lanes.
QPX_MTF_WIDE_TARGET inline __m512i MultiplyHigh512(__m512i value, __m512i magic)
{
    const __m512i even = _mm512_mul_epi32(value, magic);
    const __m512i odd = _mm512_mul_epi32(_mm512_srli_epi64(value, 32), magic);
    return _mm512_mask_blend_epi32(0xAAAA, _mm512_srli_epi64(even, 32), odd);
}

QPX_MTF_WIDE_TARGET inline __m512i Divide512(__m512i sum, __m512i magic, __m512i addMask, __m512i subtractMask,
                                             __m128i magicShift)
{
    __m512i q = MultiplyHigh512(sum, magic);
    q = _mm512_add_epi32(q, _mm512_and_si512(sum, addMask));
    q = _mm512_sub_epi32(q, _mm512_and_si512(sum, subtractMask));
    q = _mm512_sra_epi32(q, magicShift);
    return _mm512_add_epi32(q, _mm512_srli_epi32(q, 31));
}

template <int Scale>
QPX_MTF_WIDE_TARGET void GroupedLineAvx512(const MTF_CONTEXT* context, const BYTE* const* rows,
                                           BYTE* destination, DWORD count, const ScaleParameters& p)
{
    const MTF_GROUP_PLAN& plan = context->groups;
    const BYTE* source[25];
    const DWORD tapCount = plan.groupCount ? plan.groupEnd[plan.groupCount - 1] : 0;
    for (DWORD t = 0; t < tapCount; ++t) {
        const int e = plan.tapEntries[t];
        source[t] = rows[e / 5] + (e % 5 - 2) * static_cast<int>(kMtfBytesPerDot);
    }
    __m512i weights[13];
    for (DWORD g = 0; g < plan.groupCount; g += 2) {
        const std::uint32_t pair = static_cast<std::uint16_t>(plan.groupWeight[g]) |
                                   (static_cast<std::uint32_t>(static_cast<std::uint16_t>(plan.groupWeight[g + 1])) << 16);
        weights[g / 2] = _mm512_set1_epi32(static_cast<int>(pair));
    }
    const __m512i zero = _mm512_setzero_si512();
    const __m128i shift = _mm_cvtsi32_si128(p.shift);
    const __m128i magicShift = _mm_cvtsi32_si128(p.magicShift);
    const __m512i magic = _mm512_set1_epi32(p.magic);
    const __m512i addMask = _mm512_set1_epi32(static_cast<int>(p.addMask));
    const __m512i subtractMask = _mm512_set1_epi32(static_cast<int>(p.subtractMask));
    const __m512i limit = _mm512_set1_epi32(plan.divide16Limit);
    const __m512i multiplier16 = _mm512_set1_epi16(static_cast<short>(plan.divide16Multiplier));
    const __m128i shift16 = _mm_cvtsi32_si128(plan.divide16Shift);
    // With four 128-bit lanes the packed results lie in quadwords 0, 2, 4 and 6; this order moves
    // them to the front.
    const __m512i laneOrder = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);

    DWORD j = 0;
    for (; j + 32 <= count; j += 32) {
        __m512i low = zero;
        __m512i high = zero;
        DWORD t = 0;
        for (DWORD g = 0; g < plan.groupCount; g += 2) {
            __m512i a = zero;
            for (; t < plan.groupEnd[g]; ++t) {
                a = _mm512_add_epi16(a, _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source[t] + j))));
            }
            __m512i b = zero;
            for (; t < plan.groupEnd[g + 1]; ++t) {
                b = _mm512_add_epi16(b, _mm512_cvtepu8_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source[t] + j))));
            }
            low = _mm512_add_epi32(low, _mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), weights[g / 2]));
            high = _mm512_add_epi32(high, _mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), weights[g / 2]));
        }
        __m512i words;
        if constexpr (Scale == kGroupedDivide16) {
            low = _mm512_min_epi32(_mm512_max_epi32(low, zero), limit);
            high = _mm512_min_epi32(_mm512_max_epi32(high, zero), limit);
            words = _mm512_srl_epi16(_mm512_mulhi_epu16(_mm512_packus_epi32(low, high), multiplier16), shift16);
        } else {
            if constexpr (Scale == kGroupedShift) {
                low = _mm512_sra_epi32(low, shift);
                high = _mm512_sra_epi32(high, shift);
            } else {
                low = Divide512(low, magic, addMask, subtractMask, magicShift);
                high = Divide512(high, magic, addMask, subtractMask, magicShift);
            }
            words = _mm512_packs_epi32(low, high);
        }
        const __m512i bytes = _mm512_permutexvar_epi64(laneOrder, _mm512_packus_epi16(words, words));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + j), _mm512_castsi512_si256(bytes));
    }
    if (j < count) {
        // The AVX2 loop continues at j and may still take one step of 16. A line of 60 bytes is
        // split into 32, 16 and 12, the last part going to the portable loop.
        GroupedLineAvx2<Scale>(context, rows, destination, count, p, j);
    }
}

}  // namespace

#endif

// Every kernel gives the same bytes for a given context, so the choice made here affects speed
// only.
void MtfComputeLine(const MTF_CONTEXT* context, const BYTE* const* rows, BYTE* destination)
{
    int mode = kScaleShift;
    if (context->divide != 0) {
        mode = context->divisor == -1 ? kScaleNegate : kScaleDivide;
    }
    const MTF_DIVISION division{context->divideMagic, context->divideMagicShift};
    const ScaleParameters parameters = ParametersFor(context->divisor, context->shift, division);
    const DWORD count = context->width * kMtfBytesPerDot;
    LineFunction line = kPortableLines[context->path][mode];
#if defined(__x86_64__)
    // The processor is asked again, not just the stored choice, so a context naming a kernel it
    // cannot run falls through to a slower one.
    if (context->lineKernel == MTF_LINE_KERNEL_AVX512_GROUPED && context->groups.usable && mode != kScaleNegate &&
        MtfWideVectorKernelSupported()) {
        if (mode == kScaleShift) {
            GroupedLineAvx512<kGroupedShift>(context, rows, destination, count, parameters);
        } else if (context->groups.divideBy16) {
            GroupedLineAvx512<kGroupedDivide16>(context, rows, destination, count, parameters);
        } else {
            GroupedLineAvx512<kGroupedDivide>(context, rows, destination, count, parameters);
        }
        return;
    }
    // The comparison relies on the order of the line kernel values: a context planned for AVX-512
    // also qualifies here.
    if (context->lineKernel >= MTF_LINE_KERNEL_AVX2_GROUPED && context->groups.usable && mode != kScaleNegate &&
        MtfVectorKernelSupported()) {
        if (mode == kScaleShift) {
            GroupedLineAvx2<kGroupedShift>(context, rows, destination, count, parameters);
        } else if (context->groups.divideBy16) {
            GroupedLineAvx2<kGroupedDivide16>(context, rows, destination, count, parameters);
        } else {
            GroupedLineAvx2<kGroupedDivide>(context, rows, destination, count, parameters);
        }
        return;
    }
    // Also takes contexts whose plan is unusable or whose divisor is -1, since the ungrouped loops
    // read the kernel itself and not the plan.
    if (context->lineKernel != MTF_LINE_KERNEL_PORTABLE && MtfVectorKernelSupported()) {
        line = kAvx2Lines[context->path][mode];
    }
#endif
    line(context->kernel, rows, destination, count, parameters);
}
