// Reading pixel columns as lines: the landscape turn of the placement and the quarter-turned
// raster orders both read a bitmap down its columns. Reading a whole group of neighbouring columns
// in one pass over the rows keeps every row's bytes in the cache for all the lines they feed.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/win_types.h"

namespace graphics {

inline void CopyPixel(BYTE* to, const BYTE* from) { std::memcpy(to, from, 3); }

// Line i (0 <= i < N) receives `pixels` pixels: the pixel at byte offset columnOffset[i] of the
// rows firstRow, firstRow + rowStep, firstRow + 2 x rowStep, ...
template <int N>
inline void GatherColumns(BYTE* const (&lines)[N], const ptrdiff_t (&columnOffset)[N],
                          const BYTE* firstRow, ptrdiff_t rowStep, DWORD pixels) {
    const BYTE* row = firstRow;
    for (DWORD p = 0; p < pixels; ++p) {
        for (int i = 0; i < N; ++i) CopyPixel(lines[i] + 3 * static_cast<size_t>(p), row + columnOffset[i]);
        row += rowStep;
    }
}

}  // namespace graphics
