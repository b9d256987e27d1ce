// Reading pixel columns as lines, tile by tile: the landscape turn of the placement and the
// quarter-turned raster read a bitmap down its columns. Every kernel here computes the plain
// formula of column_tiles_ssse3.cpp; which one runs is chosen once from the processor, and tests
// and benchmarks can force each in turn.
#pragma once

#include <cstddef>

#include "platform/win_types.h"

namespace graphics {

constexpr int kTileRows = 16;       // pixels of a line one tile gives
constexpr int kMaxTileGroups = 8;   // groups of four columns one pass over the rows reads
constexpr unsigned kRunTiles = 4;   // tiles one group takes in turn before the next group

// Where the columns are: pixel p of every line lies in the row firstRow + p x rowStep (rowStep
// may be negative), the leftmost column read firstColumn bytes into it. Only the bytes
// [0, rowBytes) of each row are ever read.
struct ColumnSource {
    const BYTE* firstRow;
    ptrdiff_t rowStep;
    ptrdiff_t firstColumn;
    DWORD rowBytes;
};

// Lines out[0 .. 4 x groups - 1] receive `pixels` pixels each: pixel p of line i is the pixel at
// firstColumn + 3 x i of row p. groups is 1..kMaxTileGroups and the columns must lie inside
// rowBytes; lines may point at scratch space for columns the caller does not want.
void GatherColumnTiles(BYTE* const* out, int groups, const ColumnSource& source, DWORD pixels);

// The vector kernels; they need pixels >= kTileRows, rowBytes >= kMinTileRowBytes and the
// processor's SSSE3 or AVX2.
constexpr DWORD kMinTileRowBytes = 24;
void GatherColumnTilesSsse3(BYTE* const* out, int groups, const ColumnSource& source,
                            DWORD pixels);  // column_tiles_ssse3.cpp
void GatherColumnTilesAvx2(BYTE* const* out, int groups, const ColumnSource& source,
                           DWORD pixels);  // column_tiles_avx2.cpp

// Columns column .. column + n - 1 (1 <= n <= 4 x kMaxTileGroups) as lines: lines[k] receives
// column + k. source.firstColumn is not used: the columns are counted from the row's start, and
// a row holds rowBytes / 3 pixels. The tiles read whole groups of four columns, moved left at
// the right edge of the rows; the lines of columns outside the span go to `scratch` (room for
// one line). False, touching nothing, when the rows hold fewer than 4 x ceil(n / 4) pixels or
// the span leaves them.
bool GatherColumnSpan(BYTE* const* lines, int n, const ColumnSource& source, LONG column,
                      BYTE* scratch, DWORD pixels);

enum class ColumnKernel { kAutomatic, kScalar, kSsse3, kAvx2 };
// Process-wide; kAutomatic takes the widest vector kernel the processor runs. Forcing a kernel
// the processor lacks leaves the choice automatic.
void ForceColumnKernel(ColumnKernel kernel);
bool ColumnKernelAvailable(ColumnKernel kernel);

}  // namespace graphics
