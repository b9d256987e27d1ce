#include "thermal/engine2/line_filter.h"

#include "thermal/engine2/parameter_sets.h"
#include "thermal/engine2/tank_passes.h"

namespace calorix2 {

void StartPage(Engine* engine) {
    const ParameterSet& set = BuiltInParameterSet(engine->parameterSetNo);
    for (int k = 0; k < kPlanes; ++k) {
        for (int t = 0; t < kTanksPerPlane; ++t) {
            const std::int32_t start = set.plane[k].tank[t].startHeat;
            std::int32_t* row = engine->rows->cell[k][t];
            for (int c = 0; c < kCellsPerRow; ++c) row[c] = start;
            engine->heatCeiling[k][t] = start;
        }
    }
}

void FilterLine(Engine* engine, const BYTE* input, WORD* output) {
    const int dots = engine->dotsPerLine;
    // The set is read anew for every line: a set chosen between lines takes effect on the next.
    const ParameterSet& set = BuiltInParameterSet(engine->parameterSetNo);
    WORD* level = engine->level;
    for (int k = 0; k < kPlanes; ++k) {
        const int component = kPlanes - 1 - k;  // the byte and word of a dot that plane k uses
        const WORD* table = engine->toneTable[k];
        for (int j = 0; j < dots; ++j) level[j] = table[255 - input[3 * j + component]];

        if (engine->tankSwitch == 1) {
            const PlaneParameters& parameters = set.plane[k];
            PlaneTanks tanks;
            for (int t = 0; t < kTanksPerPlane; ++t) {
                tanks.row[t] = engine->rows->cell[k][t];
                tanks.heatBound[t] = &engine->heatCeiling[k][t];
            }
            CorrectLevels(parameters, tanks, level, dots, engine->plainArithmetic);
            for (int t = 0; t < kTanksPerPlane; ++t) {
                const TankRecord& tank = parameters.tank[t];
                SmoothTank(tank, tanks.row[t], tanks.heatBound[t], dots, engine->scratch,
                           engine->plainArithmetic);
                SmoothTank(tank, tanks.row[t], tanks.heatBound[t], dots, engine->scratch,
                           engine->plainArithmetic);
                FlowTank(tank, tanks.row[t], tanks.heatBound[t], dots, engine->scratch,
                         engine->plainArithmetic);
            }
        }
        for (int j = 0; j < dots; ++j)
            output[3 * j + component] = static_cast<WORD>(kMaxLevel - (level[j] & kMaxLevel));
    }
}

}  // namespace calorix2
