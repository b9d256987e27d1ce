// The nine parameter sets built into the engine.
#pragma once

#include "thermal/engine2/engine_record.h"

namespace calorix2 {

// Set n (0 .. 8) of the built-in table.
const ParameterSet& BuiltInParameterSet(int n);

}  // namespace calorix2
