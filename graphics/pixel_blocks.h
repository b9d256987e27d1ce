// Vector form of the half-turned rows: four pixels at a time, reversed in a register. It gives
// exactly the bytes of the plain pixel-by-pixel copies; the tests hold both paths to the same
// raster. (The column reads are in column_tiles.h.)
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace graphics {

// True when the processor has the byte shuffles the block forms need.
bool HaveBlockShuffles();

// `pixels` pixels (a multiple of 4) from `from` to `to` in reverse order: the last first.
void ReversePixels(BYTE* to, const BYTE* from, DWORD pixels);

}  // namespace graphics
