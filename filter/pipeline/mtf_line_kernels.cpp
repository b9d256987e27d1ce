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

#include "filter/pipeline/mtf_stage.h"

// The byte loops need an epilogue for widths that are not a multiple of the vector length;
// g++ at -O2 only vectorises loops without one unless its full cost model is on.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("vect-cost-model=dynamic")
#endif

namespace {

enum ScaleMode { kScaleShift, kScaleDivide, kScaleNegate };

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

struct ScaleParameters {
    std::int32_t shift;         // kScaleShift: the arithmetic shift
    std::int32_t magic;         // kScaleDivide: multiplier ...
    std::int32_t magicShift;    // ... and shift of the high product
    std::uint32_t addMask;      // all ones when the dividend is added to the high product
    std::uint32_t subtractMask; // all ones when it is subtracted
};

template <int Mode>
__attribute__((always_inline)) inline std::int32_t Scale(std::uint32_t sum, const ScaleParameters& p)
{
    const std::int32_t s = static_cast<std::int32_t>(sum);
    if constexpr (Mode == kScaleShift) {
        return s >> p.shift;
    } else if constexpr (Mode == kScaleDivide) {
        const std::int32_t high =
            static_cast<std::int32_t>((static_cast<std::int64_t>(s) * p.magic) >> 32);
        const std::uint32_t adjusted = static_cast<std::uint32_t>(high) + (sum & p.addMask) - (sum & p.subtractMask);
        const std::int32_t q = static_cast<std::int32_t>(adjusted) >> p.magicShift;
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
    const BYTE* const source[] = {
        (rows[taps[T] / 5] + (taps[T] % 5 - 2) * static_cast<int>(kMtfBytesPerDot))...};
    const ScaleParameters p = parameters;
    for (DWORD j = 0; j < count; ++j) {
        const std::uint32_t sum = (0u + ... + (weight[T] * static_cast<std::uint32_t>(source[T][j])));
        std::int32_t value = Scale<Mode>(sum, p);
        value = value < 0 ? 0 : value;
        value = value > 255 ? 255 : value;
        destination[j] = static_cast<BYTE>(value);
    }
}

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
template <WORD Path, int Mode>
__attribute__((target("avx2"))) void LineAvx2(const LONG* kernel, const BYTE* const* rows, BYTE* destination,
                                               DWORD count, const ScaleParameters& parameters)
{
    LineBody<Path, Mode>(kernel, rows, destination, count, parameters);
}
#endif

// [kernel variant][path][mode]
#define QPX_MTF_MODES(F, path) {F<path, kScaleShift>, F<path, kScaleDivide>, F<path, kScaleNegate>}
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
    const std::uint32_t ad = divisor < 0 ? 0u - d : d;
    const std::uint32_t t = two31 + (d >> 31);
    const std::uint32_t anc = t - 1 - t % ad;
    int p = 31;
    std::uint32_t q1 = two31 / anc;
    std::uint32_t r1 = two31 - q1 * anc;
    std::uint32_t q2 = two31 / ad;
    std::uint32_t r2 = two31 - q2 * ad;
    std::uint32_t delta;
    do {
        ++p;
        q1 *= 2;
        r1 *= 2;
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
    std::uint32_t magic = q2 + 1;
    if (divisor < 0) {
        magic = 0u - magic;
    }
    return MTF_DIVISION{static_cast<LONG>(magic), static_cast<DWORD>(p - 32)};
}

namespace {

ScaleParameters ParametersFor(LONG divisor, DWORD shift, MTF_DIVISION division)
{
    ScaleParameters p{};
    p.shift = static_cast<std::int32_t>(shift);
    p.magic = division.magic;
    p.magicShift = static_cast<std::int32_t>(division.shift);
    p.addMask = divisor > 0 && division.magic < 0 ? 0xFFFFFFFFu : 0u;
    p.subtractMask = divisor < 0 && division.magic > 0 ? 0xFFFFFFFFu : 0u;
    return p;
}

}  // namespace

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
    if (context->lineKernel == MTF_LINE_KERNEL_AVX2 && MtfVectorKernelSupported()) {
        line = kAvx2Lines[context->path][mode];
    }
#endif
    line(context->kernel, rows, destination, count, parameters);
}
