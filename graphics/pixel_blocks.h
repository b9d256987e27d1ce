// Vector forms of the column reads: four lines of four pixels at a time, turned in registers.
// Every function here gives exactly the bytes of the plain pixel-by-pixel copies in
// pixel_columns.h; the tests hold both paths to the same canvas and raster.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace graphics {

// True when the processor has the byte shuffles the block forms need.
bool HaveBlockShuffles();

// Lines out[0..3] receive `pixels` pixels each (pixels a multiple of 4): pixel p of line i is
// the pixel at byte offset firstColumn + 3 x i (reverseColumns: firstColumn + 3 x (3 - i)) of
// row firstRow + p x rowStep. Reads and writes touch only those pixels' bytes.
void GatherFourColumns(BYTE* const out[4], const BYTE* firstRow, ptrdiff_t rowStep,
                       ptrdiff_t firstColumn, bool reverseColumns, DWORD pixels);

// The same for 4 x groups lines and as many neighbouring columns (groups 1, 2 or 4; reversed:
// line i takes column 4 x groups - 1 - i), all in one pass over the rows.
void GatherColumnGroups(BYTE* const* out, int groups, const BYTE* firstRow, ptrdiff_t rowStep,
                        ptrdiff_t firstColumn, bool reverseColumns, DWORD pixels);

// `pixels` pixels (a multiple of 4) from `from` to `to` in reverse order: the last first.
void ReversePixels(BYTE* to, const BYTE* from, DWORD pixels);

}  // namespace graphics
