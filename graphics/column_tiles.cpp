/*
 * Copies pixel columns of a bitmap into separate lines, picking a vector kernel or a plain loop
 * for each call. GatherColumnSpan turns an arbitrary span into whole groups of four columns and
 * hands them to GatherColumnTiles, which checks the sizes and dispatches. The choice rests on one
 * process-wide override and on processor checks, and the scalar loop takes whatever is too small
 * for a tile.
 */
#include "graphics/column_tiles.h"

#include <algorithm>
#include <cstring>

#include "graphics/pixel_blocks.h"

namespace graphics {

namespace {

ColumnKernel g_forced = ColumnKernel::kAutomatic;

// The formula itself, pixel by pixel.
void GatherColumnTilesScalar(BYTE* const* out, int groups, const ColumnSource& source,
                             DWORD pixels) {
    for (int i = 0; i < 4 * groups; ++i) {
        const BYTE* from = source.firstRow + source.firstColumn + 3 * i;
        for (DWORD p = 0; p < pixels; ++p) {
            std::memcpy(out[i] + static_cast<size_t>(p) * 3, from, 3);
            from += source.rowStep;
        }
    }
}

bool HaveAvx2() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
#else
    return false;
#endif
}

ColumnKernel Chosen() {
    if (g_forced != ColumnKernel::kAutomatic) return g_forced;
    if (HaveAvx2()) return ColumnKernel::kAvx2;
    if (HaveBlockShuffles()) return ColumnKernel::kSsse3;
    return ColumnKernel::kScalar;
}

}  // namespace

bool ColumnKernelAvailable(ColumnKernel kernel) {
    switch (kernel) {
    case ColumnKernel::kAutomatic:
    case ColumnKernel::kScalar:
        return true;
    case ColumnKernel::kSsse3:
        return HaveBlockShuffles();
    case ColumnKernel::kAvx2:
        return HaveAvx2();
    }
    return false;
}

void ForceColumnKernel(ColumnKernel kernel) {
    g_forced = ColumnKernelAvailable(kernel) ? kernel : ColumnKernel::kAutomatic;
}

void GatherColumnTiles(BYTE* const* out, int groups, const ColumnSource& source, DWORD pixels) {
    if (!out || groups < 1 || groups > kMaxTileGroups || pixels == 0) return;
#if defined(__x86_64__) || defined(__i386__)
    // A tile writes 16 pixels to each line, so a shorter line would be overrun. This holds for a
    // forced kernel too: 15 pixels go to the scalar loop.
    if (pixels >= static_cast<DWORD>(kTileRows) && source.rowBytes >= kMinTileRowBytes) {
        switch (Chosen()) {
        case ColumnKernel::kAvx2:
            GatherColumnTilesAvx2(out, groups, source, pixels);
            return;
        case ColumnKernel::kSsse3:
            GatherColumnTilesSsse3(out, groups, source, pixels);
            return;
        default:
            break;
        }
    }
#endif
    GatherColumnTilesScalar(out, groups, source, pixels);
}

bool GatherColumnSpan(BYTE* const* lines, int n, const ColumnSource& source, LONG column,
                      BYTE* scratch, DWORD pixels) {
    if (!lines || n < 1 || n > 4 * kMaxTileGroups || !scratch || column < 0) return false;
    const int groups = (n + 3) / 4;
    const LONG rowPixels = static_cast<LONG>(source.rowBytes / 3);
    // Moves the groups left when they would pass the row's end. With 100 pixels a row, column 95
    // and n = 5, two groups start at min(95, 92) = 92 and read columns 92 to 99.
    const LONG first = std::min(column, rowPixels - 4 * groups);
    if (first < 0 || column + n > rowPixels) return false;
    BYTE* out[4 * kMaxTileGroups];
    for (int i = 0; i < 4 * groups; ++i) {
        const LONG k = first + i - column;
        // In that example k runs from -3 to 4: the first three columns go to scratch, overwriting
        // one another, and the rest fill lines[0] to lines[4].
        out[i] = k >= 0 && k < n ? lines[k] : scratch;
    }
    ColumnSource at = source;
    at.firstColumn = static_cast<ptrdiff_t>(first) * 3;
    GatherColumnTiles(out, groups, at, pixels);
    return true;
}

}  // namespace graphics
