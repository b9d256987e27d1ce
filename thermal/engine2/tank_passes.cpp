#include "thermal/engine2/tank_passes.h"

#include <algorithm>
#include <climits>

#include "thermal/engine2/tank_kernels.h"

namespace calorix2 {
namespace {

constexpr std::uint32_t kFullLevelScale = 33488896u;  // 511 x 65536: heat x scale >> 16 is a level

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

// The corrected level is clamped at its full width. Storing it as 16 bits and reading it back
// signed would print any level above 32767 white, and the tables an engine starts with (32 x i)
// reach about 57,000 on a first line with sets 1 to 8; inside the 16-bit range both agree.
WORD ClampLevel(std::int64_t v) {
    return static_cast<WORD>(std::clamp<std::int64_t>(v, 0, kMaxLevel));
}

// The cells a pass reads but never writes: the two left border cells and the two after the line.
std::int32_t BorderHeatMax(const std::int32_t* row, int dots) {
    return std::max(std::max(row[0], row[1]),
                    std::max(row[dots + kFirstDotCell], row[dots + kFirstDotCell + 1]));
}

// ---- Wide passes: the formulas in 64-bit arithmetic ------------------------------------------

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

// S(p) = h x (H(p - 1) - 2 H(p) + H(p + 1)) from the heats before the pass; cell j then gains
// S(j) >> 6 less the sharpening term and the decay. S(j + 1) is computed before cell j is
// overwritten, so every S comes from the heats before the pass.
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

// The 32-bit correction is exact when no weighted difference can reach 2^31: a difference lies
// between minus the tank's largest equivalent and the largest level 65535, and a cell's new heat
// is its heat plus at most 65535. *direct tells whether heat x scale itself stays below 2^31.
bool CorrectionFitsIn32Bits(const PlaneParameters& p, const PlaneTanks& tanks, bool* direct) {
    std::int64_t weighted = 0;
    *direct = true;
    for (int t = 0; t < kTanksPerPlane; ++t) {
        const std::int64_t bound = *tanks.heatBound[t];
        if (bound > INT32_MAX - 65535) return false;
        const std::int64_t product = bound * LevelScale(p.tank[t]);
        *direct = *direct && product <= INT32_MAX;
        const std::int64_t gain = std::max(p.tank[t].riseGain, p.tank[t].fallGain);
        weighted += gain * std::max<std::int64_t>(65535, product >> 16);
    }
    return weighted <= INT32_MAX;
}

}  // namespace

void CorrectLevels(const PlaneParameters& parameters, const PlaneTanks& tanks, WORD* level,
                   int dots, PassArithmetic arithmetic) {
    bool direct = false;
    std::int32_t written[kTanksPerPlane] = {0, 0, 0};
    if (!arithmetic.wideOnly && CorrectionFitsIn32Bits(parameters, tanks, &direct)) {
        CorrectionWeights w;
        for (int t = 0; t < kTanksPerPlane; ++t) {
            w.scale[t] = LevelScale(parameters.tank[t]);
            w.rise[t] = parameters.tank[t].riseGain;
            w.fall[t] = parameters.tank[t].fallGain;
        }
        const TankKernels& k = TankKernelsFor(arithmetic.unit);
        (direct ? k.correctDirect : k.correctSplit)(w, tanks.row[0], tanks.row[1], tanks.row[2],
                                                    level, dots, written);
    } else {
        CorrectLevelsWide(parameters, tanks, level, dots, written);
    }
    for (int t = 0; t < kTanksPerPlane; ++t)
        *tanks.heatBound[t] = std::max(written[t], BorderHeatMax(tanks.row[t], dots));
}

void SmoothTank(const TankRecord& tank, std::int32_t* row, std::int32_t* heatBound, int dots,
                std::int32_t* scratch, PassArithmetic arithmetic) {
    const std::int32_t h = tank.spread / 2;
    const std::int32_t written = !arithmetic.wideOnly && *heatBound <= kSmoothingFastHeatLimit
                                     ? TankKernelsFor(arithmetic.unit).smooth(h, tank.decay, row, dots, scratch)
                                     : SmoothWide(h, tank.decay, row, dots);
    *heatBound = std::max(written, BorderHeatMax(row, dots));
}

void FlowTank(const TankRecord& tank, std::int32_t* row, std::int32_t* heatBound, int dots,
              std::int32_t* scratch, PassArithmetic arithmetic) {
    const std::int32_t h = tank.spread / 2;
    const std::int32_t written = !arithmetic.wideOnly && *heatBound <= kFlowFastHeatLimit
                                     ? TankKernelsFor(arithmetic.unit).flow(h, tank.decay, row, dots, scratch)
                                     : FlowWide(h, tank.decay, row, dots);
    *heatBound = std::max(written, BorderHeatMax(row, dots));
}

}  // namespace calorix2
