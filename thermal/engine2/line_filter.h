// One raster line through the engine: level lookup, the tank model and the 9-bit output words.
#pragma once

#include "thermal/engine2/engine_record.h"

namespace calorix2 {

// Input: three bytes per dot (light values); byte m of a dot belongs to plane 2 - m. Output:
// three 16-bit words per dot, word m receiving plane 2 - m as 511 - level.
void FilterLine(Engine* engine, const BYTE* input, WORD* output);

// Every cell of every tank row takes its tank's start heat from the chosen set.
void StartPage(Engine* engine);

}  // namespace calorix2
