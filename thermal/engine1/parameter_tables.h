// The library's process-wide tables: four colour tables of 16 parameter sets each, shared by
// every engine of the process, and the 256 x 256 table of byte products the heat model uses.
#pragma once

#include "platform/win_types.h"

namespace calorix {

constexpr int kChannelCount = 4;  // yellow, magenta, cyan, black
constexpr int kTableSets = 16;
constexpr int kValuesPerSet = 6;
constexpr int kSetBytes = kValuesPerSet * 4;

// The six values of one tank, in file and argument order.
struct TankParameterSet {
    LONG ceiling;    // highest heat a cell holds; divisor of the heat ratio
    LONG startHeat;  // heat of every cell when a page starts
    LONG gainLimit;  // upper bound of the weight that raises a density, in 1/256
    LONG cutLimit;   // upper bound of the weight that lowers a density, in 1/256
    LONG spread;     // share of a heat difference flowing to a cooler neighbour, in 1/256
    LONG decay;      // heat lost per line; also the density-independent heat a dot adds
};

// Row `set` of the table of `channel` (0 yellow .. 3 black); both must be in range.
TankParameterSet& ParameterTableRow(int channel, int set);

// Fills the product table the first time it is called; later calls do nothing.
void FillByteProducts();

// products[a * 256 + b] == a * b for bytes a and b.
const WORD* ByteProducts();

}  // namespace calorix
