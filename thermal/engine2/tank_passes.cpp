#include "thermal/engine2/tank_passes.h"

#include <algorithm>
#include <climits>

namespace calorix2 {
namespace {

constexpr std::uint32_t kFullLevelScale = 33488896u;  // 511 x 65536: heat x scale >> 16 is a level

// The 32-bit passes get a vector build for wider units beside the baseline one; the loader picks
// the one the processor runs.
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define CALORIX2_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef CALORIX2_VECTOR_CLONES
#define CALORIX2_VECTOR_CLONES
#endif

std::int32_t LevelScale(const TankRecord& tank) {
    return static_cast<std::int32_t>(kFullLevelScale / static_cast<std::uint32_t>(tank.timeConstant));
}

std::int32_t SaturateToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A spreading pass's "or 0 if that is negative", and a ceiling no int32 cell can pass.
std::int32_t ClampHeat(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

WORD ClampLevel(std::int64_t v) {
    return static_cast<WORD>(std::clamp<std::int64_t>(v, 0, kMaxLevel));
}

// The cells a pass reads but never writes: the two left border cells and the two after the line.
std::int32_t BorderHeatMax(const std::int32_t* row, int dots) {
    return std::max({row[0], row[1], row[dots + kFirstDotCell], row[dots + kFirstDotCell + 1]});
}

// ---- Correction -------------------------------------------------------------------------------

void CorrectLevelsWide(const PlaneParameters& p, const PlaneTanks& tanks, WORD* level, int dots,
                       std::int32_t written[kTanksPerPlane]) {
    std::int64_t scale[kTanksPerPlane];
    for (int t = 0; t < kTanksPerPlane; ++t) scale[t] = LevelScale(p.tank[t]);
    for (int j = 0; j < dots; ++j) {
        const std::int64_t g = level[j];
        std::int64_t weighted = 0;
        for (int t = 0; t < kTanksPerPlane; ++t) {
            std::int32_t& cell = tanks.row[t][j + kFirstDotCell];
            const std::int64_t heat = cell;
            const std::int64_t difference = g - ((heat * scale[t]) >> 16);
            cell = SaturateToInt32(heat + difference);
            written[t] = std::max(written[t], cell);
            weighted += (difference >= 0 ? p.tank[t].riseGain : p.tank[t].fallGain) * difference;
        }
        level[j] = ClampLevel(g + (weighted >> 9));
    }
}

// Runs only where CorrectionFitsIn32Bits holds. heat x scale >> 16 is taken as (heat >> 16) x
// scale plus the low 16 bits' product >> 16, the same value, whose parts stay below 2^31 because
// every scale is below 32768 (time constants from 1022 up).
CALORIX2_VECTOR_CLONES
void CorrectLevelsFast(const PlaneParameters& p, std::int32_t* __restrict row0,
                       std::int32_t* __restrict row1, std::int32_t* __restrict row2,
                       WORD* __restrict level, int dots, std::int32_t written[kTanksPerPlane]) {
    const std::int32_t scale0 = LevelScale(p.tank[0]);
    const std::int32_t scale1 = LevelScale(p.tank[1]);
    const std::int32_t scale2 = LevelScale(p.tank[2]);
    const std::int32_t rise0 = p.tank[0].riseGain, fall0 = p.tank[0].fallGain;
    const std::int32_t rise1 = p.tank[1].riseGain, fall1 = p.tank[1].fallGain;
    const std::int32_t rise2 = p.tank[2].riseGain, fall2 = p.tank[2].fallGain;
    std::int32_t max0 = 0, max1 = 0, max2 = 0;
    row0 += kFirstDotCell;
    row1 += kFirstDotCell;
    row2 += kFirstDotCell;
    for (int j = 0; j < dots; ++j) {
        const std::int32_t g = level[j];
        const std::int32_t h0 = row0[j], h1 = row1[j], h2 = row2[j];
        const std::int32_t d0 = g - ((h0 >> 16) * scale0 + (((h0 & 0xFFFF) * scale0) >> 16));
        const std::int32_t d1 = g - ((h1 >> 16) * scale1 + (((h1 & 0xFFFF) * scale1) >> 16));
        const std::int32_t d2 = g - ((h2 >> 16) * scale2 + (((h2 & 0xFFFF) * scale2) >> 16));
        const std::int32_t n0 = h0 + d0, n1 = h1 + d1, n2 = h2 + d2;
        row0[j] = n0;
        row1[j] = n1;
        row2[j] = n2;
        max0 = std::max(max0, n0);
        max1 = std::max(max1, n1);
        max2 = std::max(max2, n2);
        const std::int32_t weighted = (d0 >= 0 ? rise0 : fall0) * d0 +
                                      (d1 >= 0 ? rise1 : fall1) * d1 +
                                      (d2 >= 0 ? rise2 : fall2) * d2;
        const std::int32_t v = g + (weighted >> 9);
        level[j] = static_cast<WORD>(v < 0 ? 0 : v > kMaxLevel ? kMaxLevel : v);
    }
    written[0] = max0;
    written[1] = max1;
    written[2] = max2;
}

// ---- Smoothing --------------------------------------------------------------------------------

// S(p) = h x (H(p - 1) - 2 H(p) + H(p + 1)) from the heats before the pass; cell j then gains
// S(j) >> 6 less the sharpening term and the decay. The heats before the pass are kept in
// S(j + 1), computed before cell j is overwritten.
std::int32_t SmoothWide(std::int64_t h, std::int64_t q, std::int32_t* row, int dots) {
    auto second = [&](int p) -> std::int64_t {
        return h * (std::int64_t{row[p - 1]} - 2 * std::int64_t{row[p]} + row[p + 1]);
    };
    std::int32_t written = 0;
    std::int64_t before = second(kFirstDotCell - 1);
    std::int64_t here = second(kFirstDotCell);
    for (int j = kFirstDotCell; j <= dots + 1; ++j) {
        const std::int64_t after = second(j + 1);
        const std::int64_t v = row[j] + (here >> 6) - ((h * ((2 * here - before - after) >> 7)) >> 7) - q;
        row[j] = ClampHeat(v);
        written = std::max(written, row[j]);
        before = here;
        here = after;
    }
    return written;
}

// With every heat in 0 .. kSmoothingFastHeatLimit (4 million) and h at most 63: |S| is at most
// 126 x 4 million and 2 S(j) - S(j - 1) - S(j + 1) at most 2.016 x 10^9, below 2^31; the new heat
// is below 5 x 4 million.
CALORIX2_VECTOR_CLONES
std::int32_t SmoothFast(std::int32_t h, std::int32_t q, std::int32_t* __restrict row, int dots,
                        std::int32_t* __restrict second) {
    for (int p = kFirstDotCell - 1; p <= dots + 2; ++p)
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

// ---- Flow -------------------------------------------------------------------------------------

// F(j) = (H(j) - H(j + 1)) x h >> 7 moves from cell j to cell j + 1; F(1) = 0, and the flow out
// of the last dot's cell leaves the row.
std::int32_t FlowWide(std::int64_t h, std::int64_t q, std::int32_t* row, int dots) {
    std::int32_t written = 0;
    std::int64_t inflow = 0;
    for (int j = kFirstDotCell; j <= dots + 1; ++j) {
        const std::int64_t outflow = ((std::int64_t{row[j]} - row[j + 1]) * h) >> 7;
        row[j] = ClampHeat(row[j] - outflow + inflow - q);
        written = std::max(written, row[j]);
        inflow = outflow;
    }
    return written;
}

// With every heat in 0 .. kFlowFastHeatLimit (16 million) and h at most 63 every product is below
// 1.01 x 10^9 and the new heat below twice the old.
CALORIX2_VECTOR_CLONES
std::int32_t FlowFast(std::int32_t h, std::int32_t q, std::int32_t* __restrict row, int dots,
                      std::int32_t* __restrict flow) {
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

// The 32-bit correction is exact when no weighted difference can reach 2^31: a difference lies
// between minus the tank's largest equivalent and the largest level 65535, and a cell's new heat
// is its heat plus at most 65535.
bool CorrectionFitsIn32Bits(const PlaneParameters& p, const PlaneTanks& tanks) {
    std::int64_t weighted = 0;
    for (int t = 0; t < kTanksPerPlane; ++t) {
        const std::int64_t bound = *tanks.heatBound[t];
        if (bound > INT32_MAX - 65535) return false;
        const std::int64_t largestEquivalent = (bound * LevelScale(p.tank[t])) >> 16;
        const std::int64_t gain = std::max(p.tank[t].riseGain, p.tank[t].fallGain);
        weighted += gain * std::max<std::int64_t>(65535, largestEquivalent);
    }
    return weighted <= INT32_MAX;
}

}  // namespace

void CorrectLevels(const PlaneParameters& parameters, const PlaneTanks& tanks, WORD* level,
                   int dots, bool plain) {
    const bool fast = !plain && CorrectionFitsIn32Bits(parameters, tanks);
    std::int32_t written[kTanksPerPlane] = {0, 0, 0};
    if (fast) {
        CorrectLevelsFast(parameters, tanks.row[0], tanks.row[1], tanks.row[2], level, dots, written);
    } else {
        CorrectLevelsWide(parameters, tanks, level, dots, written);
    }
    for (int t = 0; t < kTanksPerPlane; ++t)
        *tanks.heatBound[t] = std::max(written[t], BorderHeatMax(tanks.row[t], dots));
}

void SmoothTank(const TankRecord& tank, std::int32_t* row, std::int32_t* heatBound, int dots,
                std::int32_t* scratch, bool plain) {
    const std::int32_t h = tank.spread / 2;
    const std::int32_t written = !plain && *heatBound <= kSmoothingFastHeatLimit
                                     ? SmoothFast(h, tank.decay, row, dots, scratch)
                                     : SmoothWide(h, tank.decay, row, dots);
    *heatBound = std::max(written, BorderHeatMax(row, dots));
}

void FlowTank(const TankRecord& tank, std::int32_t* row, std::int32_t* heatBound, int dots,
              std::int32_t* scratch, bool plain) {
    const std::int32_t h = tank.spread / 2;
    const std::int32_t written = !plain && *heatBound <= kFlowFastHeatLimit
                                     ? FlowFast(h, tank.decay, row, dots, scratch)
                                     : FlowWide(h, tank.decay, row, dots);
    *heatBound = std::max(written, BorderHeatMax(row, dots));
}

}  // namespace calorix2
