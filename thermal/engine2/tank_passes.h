// The per-line passes of one plane: the correction of its levels against its three tanks, and
// the smoothing and flow passes that spread a tank's heat along the head.
//
// Every pass comes twice. The wide pass works the formulas in 64-bit arithmetic and stores
// heats saturated to 0 .. INT32_MAX, so that no input, however absurd, overflows. The 32-bit
// pass (tank_kernels.h) is the same formulas in the arithmetic the vector units do fastest; it
// runs only while the heats the pass reads are low enough for every intermediate of it to be
// exact, so both give the same result wherever the 32-bit one runs. Heats are never negative:
// start heats are not, the spreading passes clamp at 0, and the correction cannot take more than
// a cell holds, because every built-in time constant is above 511.
#pragma once

#include <cstdint>

#include "thermal/engine2/engine_record.h"
#include "thermal/engine2/vector_build.h"

namespace calorix2 {

// Which passes run: the wide ones only, or the 32-bit build for `unit` wherever heats allow.
struct PassArithmetic {
    bool wideOnly;
    VectorUnit unit;
};

// A heat bound that admits no 32-bit pass: the row's content is not known.
constexpr std::int32_t kUnknownHeatBound = INT32_MAX;

// The three tank rows of one plane with the highest heat each holds in cells 0 .. dots + 3
// (the cells the passes read).
struct PlaneTanks {
    std::int32_t* row[kTanksPerPlane];
    std::int32_t* heatBound[kTanksPerPlane];
};

// Corrects the line's levels (dots of them) against the three tanks, leaves every level in
// 0 .. kMaxLevel and moves each tank's cells by the differences.
void CorrectLevels(const PlaneParameters& parameters, const PlaneTanks& tanks, WORD* level,
                   int dots, PassArithmetic arithmetic);

// One smoothing pass and one flow pass over a tank row; `scratch` holds kCellsPerRow values.
void SmoothTank(const TankRecord& tank, std::int32_t* row, std::int32_t* heatBound, int dots,
                std::int32_t* scratch, PassArithmetic arithmetic);
void FlowTank(const TankRecord& tank, std::int32_t* row, std::int32_t* heatBound, int dots,
              std::int32_t* scratch, PassArithmetic arithmetic);

}  // namespace calorix2
