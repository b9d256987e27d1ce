// Per-pixel loops of the tone-curve stage; see tone_apply_paths.h.
#include "filter/pipeline/tone_apply_paths.h"

#include <cstdint>
#include <cstring>

#include "filter/pipeline/tone_curve_stage.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define QPX_TONE_WIDE_LOOKUP 1
#endif

void ToneCombineTables(const TONE_TABLE* firstTable, TONE_COMPONENT_TABLES* combined)
{
    const BYTE* master = firstTable[0].entries;
    for (int b = 0; b < 3; ++b) {
        const BYTE* component = firstTable[1 + b].entries;
        for (int v = 0; v < 256; ++v) {
            combined->component[b][v] = component[master[v]];
        }
    }
}

void ToneApplyCombinedPortable(const TONE_COMPONENT_TABLES* combined, const BYTE* source,
                               BYTE* destination, SIZE_T pixels)
{
    // One byte load, one lookup and one byte store per component: measured faster than
    // assembling words from the lookups. Each dot is read before it is written, so source and
    // destination may be the same buffer.
    const BYTE* c0 = combined->component[0];
    const BYTE* c1 = combined->component[1];
    const BYTE* c2 = combined->component[2];
    for (SIZE_T dot = 0; dot < pixels; ++dot) {
        const BYTE* in = source + 3 * dot;
        BYTE* out = destination + 3 * dot;
        const BYTE b0 = in[0], b1 = in[1], b2 = in[2];
        out[0] = c0[b0];
        out[1] = c1[b1];
        out[2] = c2[b2];
    }
}

#if QPX_TONE_WIDE_LOOKUP

#define QPX_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vbmi")))

bool ToneWideLookupSupported()
{
    static const bool supported = __builtin_cpu_supports("avx512f") &&
                                  __builtin_cpu_supports("avx512bw") &&
                                  __builtin_cpu_supports("avx512vbmi");
    return supported;
}

namespace {

// One byte lookup in a 256-entry table held in four registers: the low seven bits select
// within a 128-byte half, the top bit selects the half.
QPX_WIDE_TARGET inline __m512i Lookup256(const __m512i* table, __m512i index)
{
    const __m512i low = _mm512_permutex2var_epi8(table[0], index, table[1]);
    const __m512i high = _mm512_permutex2var_epi8(table[2], index, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

}  // namespace

QPX_WIDE_TARGET void ToneApplyCombinedWide(const TONE_COMPONENT_TABLES* combined, const BYTE* source,
                                           BYTE* destination, SIZE_T pixels)
{
    __m512i table[3][4];
    for (int b = 0; b < 3; ++b) {
        for (int q = 0; q < 4; ++q) {
            table[b][q] = _mm512_loadu_si512(combined->component[b] + 64 * q);
        }
    }
    // 64 dots are three registers; in register v, byte j belongs to component (64 v + j) % 3.
    __mmask64 masks[3][3];
    for (int v = 0; v < 3; ++v) {
        for (int b = 0; b < 3; ++b) {
            std::uint64_t bits = 0;
            for (int j = 0; j < 64; ++j) {
                if ((64 * v + j) % 3 == b) {
                    bits |= std::uint64_t{1} << j;
                }
            }
            masks[v][b] = static_cast<__mmask64>(bits);
        }
    }
    SIZE_T dot = 0;
    for (; dot + 64 <= pixels; dot += 64) {
        const BYTE* in = source + 3 * dot;
        BYTE* out = destination + 3 * dot;
        __m512i value[3];
        for (int v = 0; v < 3; ++v) {
            value[v] = _mm512_loadu_si512(in + 64 * v);
        }
        for (int v = 0; v < 3; ++v) {
            __m512i result = Lookup256(table[0], value[v]);
            result = _mm512_mask_mov_epi8(result, masks[v][1], Lookup256(table[1], value[v]));
            result = _mm512_mask_mov_epi8(result, masks[v][2], Lookup256(table[2], value[v]));
            _mm512_storeu_si512(out + 64 * v, result);
        }
    }
    ToneApplyCombinedPortable(combined, source + 3 * dot, destination + 3 * dot, pixels - dot);
}

#else

bool ToneWideLookupSupported() { return false; }

void ToneApplyCombinedWide(const TONE_COMPONENT_TABLES* combined, const BYTE* source,
                           BYTE* destination, SIZE_T pixels)
{
    ToneApplyCombinedPortable(combined, source, destination, pixels);
}

#endif

void ToneApplyCombined(const TONE_COMPONENT_TABLES* combined, const BYTE* source,
                       BYTE* destination, SIZE_T pixels)
{
    if (ToneWideLookupSupported()) {
        ToneApplyCombinedWide(combined, source, destination, pixels);
    } else {
        ToneApplyCombinedPortable(combined, source, destination, pixels);
    }
}
