/*
 * Converts between three interleaved values per dot and one level line per plane, with the plane
 * order reversed in both directions. LookUpLevels splits the input bytes through the planes'
 * tables, and WriteOutputWords interleaves the levels again as inverted 9-bit words. The output
 * loop is written once, as a kernel, and wrapped once per vector unit; WriteOutputWords picks the
 * wrapper at run time.
 */
#include "thermal/engine2/level_lines.h"

#include "thermal/engine2/vector_build.h"

namespace calorix2 {
namespace {

CALORIX2_KERNEL void OutputKernel(const WORD* __restrict level0, const WORD* __restrict level1,
                                  const WORD* __restrict level2, int dots, WORD* __restrict output) {
    for (int j = 0; j < dots; ++j) {
        // The mask keeps the result in 0 .. 511 even for table entries above 511: a level of 8160
        // becomes 480 and gives 31.
        output[3 * j] = static_cast<WORD>(kMaxLevel - (level2[j] & kMaxLevel));
        output[3 * j + 1] = static_cast<WORD>(kMaxLevel - (level1[j] & kMaxLevel));
        output[3 * j + 2] = static_cast<WORD>(kMaxLevel - (level0[j] & kMaxLevel));
    }
}

using OutputLine = void (*)(const WORD*, const WORD*, const WORD*, int, WORD*);

void OutputBaseline(const WORD* l0, const WORD* l1, const WORD* l2, int dots, WORD* out) {
    OutputKernel(l0, l1, l2, dots, out);
}
#if CALORIX2_HAS_VECTOR_BUILDS
CALORIX2_AVX2 void OutputAvx2(const WORD* l0, const WORD* l1, const WORD* l2, int dots, WORD* out) {
    OutputKernel(l0, l1, l2, dots, out);
}
CALORIX2_AVX512 void OutputAvx512(const WORD* l0, const WORD* l1, const WORD* l2, int dots, WORD* out) {
    OutputKernel(l0, l1, l2, dots, out);
}
#endif

}  // namespace

// A table lookup per byte does not vectorise (the vector units have no 16-bit gather, and
// emulating one is slower than the plain loop), so this loop is kept scalar.
#if defined(__clang__)
#define CALORIX2_SCALAR_LOOP _Pragma("clang loop vectorize(disable)")
#define CALORIX2_SCALAR_FUNCTION
#else
#define CALORIX2_SCALAR_LOOP
// GCC takes this setting per function and clang per loop, so one of the two macros is empty in
// either case.
#define CALORIX2_SCALAR_FUNCTION __attribute__((optimize("no-tree-vectorize")))
#endif

CALORIX2_SCALAR_FUNCTION
void LookUpLevels(const WORD (*levelOfByte)[kToneEntries], const BYTE* input, int dots,
                  WORD (*level)[kMaxDotsPerLine]) {
    // The __restrict pointers promise that the level lines written below do not overlap the
    // tables.
    const WORD* __restrict table0 = levelOfByte[0];
    const WORD* __restrict table1 = levelOfByte[1];
    const WORD* __restrict table2 = levelOfByte[2];
    WORD* __restrict level0 = level[0];
    WORD* __restrict level1 = level[1];
    WORD* __restrict level2 = level[2];
    CALORIX2_SCALAR_LOOP
    for (int j = 0; j < dots; ++j) {
        // Dot 1, for example, reads bytes 3, 4 and 5 for planes 2, 1 and 0.
        level2[j] = table2[input[3 * j]];
        level1[j] = table1[input[3 * j + 1]];
        level0[j] = table0[input[3 * j + 2]];
    }
}

void WriteOutputWords(const WORD (*level)[kMaxDotsPerLine], int dots, WORD* output, VectorUnit unit) {
    // The baseline stays chosen for kBaseline and in builds without vector wrappers. The processor
    // must support the unit passed in, because nothing here checks it.
    OutputLine run = OutputBaseline;
#if CALORIX2_HAS_VECTOR_BUILDS
    switch (unit) {
    case VectorUnit::kAvx512: run = OutputAvx512; break;
    case VectorUnit::kAvx2: run = OutputAvx2; break;
    case VectorUnit::kBaseline: break;
    }
#endif
    run(level[0], level[1], level[2], dots, output);
}

}  // namespace calorix2
