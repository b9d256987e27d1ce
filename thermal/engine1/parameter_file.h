// The parameter file: a little-endian set count followed by the sets, each holding one
// six-value tank per active colour (yellow, then magenta, cyan, black as the type asks).
#pragma once

#include "platform/win_types.h"

namespace calorix {

constexpr int kParameterFileCountBytes = 4;

// Reads the file into rows 0 .. n - 1 of the colour tables of channels 0 .. type - 1 and gives
// the set count n. Returns 0, 9001 (cannot be opened) or 9002 (ends before the count or before
// the announced sets, or announces more sets than a table holds). The tables change only when
// the whole file is good.
SHORT ReadParameterFile(LPCSTR path, LONG type, DWORD* loadedSets);

}  // namespace calorix
