// The 32-bit forms of the line passes, one build per vector unit (vector_build.h). A 32-bit
// pass gives exactly what the wide pass in tank_passes.cpp gives, but only under the heat bounds
// stated with each kernel; tank_passes.cpp checks those bounds before it picks one.
#pragma once

#include <cstdint>

#include "thermal/engine2/engine_record.h"
#include "thermal/engine2/vector_build.h"

namespace calorix2 {

struct CorrectionWeights {
    std::int32_t scale[kTanksPerPlane], rise[kTanksPerPlane], fall[kTanksPerPlane];
};

struct TankKernels {
    // The correction with heat x scale formed directly (the product known to stay below 2^31)
    // or split into its high and low 16 bits.
    void (*correctDirect)(const CorrectionWeights&, std::int32_t* row0, std::int32_t* row1,
                          std::int32_t* row2, WORD* level, int dots, std::int32_t written[3]);
    void (*correctSplit)(const CorrectionWeights&, std::int32_t* row0, std::int32_t* row1,
                         std::int32_t* row2, WORD* level, int dots, std::int32_t written[3]);
    // One smoothing or flow pass with half spread h and decay q; `scratch` holds a row's worth.
    // Each returns the highest heat it wrote (0 for no dots).
    std::int32_t (*smooth)(std::int32_t h, std::int32_t q, std::int32_t* row, int dots,
                           std::int32_t* scratch);
    std::int32_t (*flow)(std::int32_t h, std::int32_t q, std::int32_t* row, int dots,
                         std::int32_t* scratch);
};

const TankKernels& TankKernelsFor(VectorUnit unit);

// Highest heat the 32-bit spreading passes accept as input (derivations in tank_kernels.cpp);
// the correction works its limit out from the tanks' gains and scales.
constexpr std::int32_t kSmoothingFastHeatLimit = 4000000;
constexpr std::int32_t kFlowFastHeatLimit = 16000000;

}  // namespace calorix2
