/*
 * Runs the heat model over a page, one raster line per call. StartPage sets the rows to their
 * start heat; FilterLine then looks up the levels, corrects them against the heats, spreads the
 * heats and writes the output. Rows and heat bounds carry over between calls, so lines must come
 * in page order after StartPage.
 */
#include "thermal/engine2/line_filter.h"

#include "thermal/engine2/level_lines.h"
#include "thermal/engine2/parameter_sets.h"
#include "thermal/engine2/tank_passes.h"

namespace calorix2 {

void StartPage(Engine* engine) {
    const ParameterSet& set = BuiltInParameterSet(engine->parameterSetNo);
    for (int k = 0; k < kPlanes; ++k) {
        for (int t = 0; t < kTanksPerPlane; ++t) {
            const std::int32_t start = set.plane[k].tank[t].startHeat;
            std::int32_t* row = engine->work->cell[k][t];
            // The whole row is filled, not just the current line width, so the border cells and a
            // line widened later also find defined heats.
            for (int c = 0; c < kCellsPerRow; ++c) row[c] = start;
            engine->heatBound[k][t] = start;
        }
    }
}

void FilterLine(Engine* engine, const BYTE* input, WORD* output) {
    const int dots = engine->dotsPerLine;
    WorkArea* work = engine->work;
    LookUpLevels(engine->levelOfByte, input, dots, work->level);

    if (engine->tankSwitch == 1) {
        // The set is read anew for every line: a set chosen between lines takes effect on the next.
        const ParameterSet& set = BuiltInParameterSet(engine->parameterSetNo);
        const PassArithmetic arithmetic = {engine->wideArithmeticOnly, engine->vectorUnit};
        for (int k = 0; k < kPlanes; ++k) {
            const PlaneParameters& parameters = set.plane[k];
            // Holds pointers only, so the passes work on the engine's own rows and bounds.
            PlaneTanks tanks;
            for (int t = 0; t < kTanksPerPlane; ++t) {
                tanks.row[t] = work->cell[k][t];
                tanks.heatBound[t] = &engine->heatBound[k][t];
            }
            // Correction comes before spreading, so the levels are judged against the heats the
            // previous line left.
            CorrectLevels(parameters, tanks, work->level[k], dots, arithmetic);
            for (int t = 0; t < kTanksPerPlane; ++t) {
                const TankRecord& tank = parameters.tank[t];
                // Each pass starts from the row the one before it left, so their order matters.
                // The tank's decay applies in all three, thus three times per line.
                SmoothTank(tank, tanks.row[t], tanks.heatBound[t], dots, work->scratch, arithmetic);
                SmoothTank(tank, tanks.row[t], tanks.heatBound[t], dots, work->scratch, arithmetic);
                FlowTank(tank, tanks.row[t], tanks.heatBound[t], dots, work->scratch, arithmetic);
            }
        }
    }

    // With the switch off the levels are the table entries, used modulo 512.
    WriteOutputWords(work->level, dots, output, engine->vectorUnit);
}

}  // namespace calorix2
