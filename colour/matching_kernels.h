// Converting pixels through a colour world: the two exports that check the maps against the
// world, and the eight kernels (pixel or plane layout x 3 or 4 inputs x 3 or 4 outputs) that
// interpolate its grid in fixed point.
#pragma once

#include <cstddef>

#include "colour/colour_world.h"
#include "colour/pixel_map.h"

// 0 converted (also when the width or height is 0); -1 refused with nothing written: the handle
// is not a world, a map's components do not fit the world, a size is negative, a map's row
// bytes are smaller than its row, an address in use is null, or the destination is null for a
// world with 3 inputs and 4 outputs (in place the result would not fit). Without a destination
// the result replaces the source; converting 4 to 3 components in place packs each row's results
// at the start of that row and leaves the row's last quarter as it was.
DRIVER_EXPORT LONG WINAPI SDKCMMatchPixelMap(LPVOID world, const SDKCM_PIXELMAP* source,
                                             const SDKCM_PIXELMAP* destination);
DRIVER_EXPORT LONG WINAPI SDKCMMatchPlaneMap(LPVOID world, const SDKCM_PLANEMAP* source,
                                             const SDKCM_PLANEMAP* destination);

// ---- Engine-internal: one checked run for a kernel -------------------------------------------

// A map reduced to what a kernel walks: rows of pixelsPerRow pixels, each row followed by a skip
// (row bytes minus the bytes of the row's pixels) on each side. A map whose rows are contiguous
// on both sides is one row of width x height pixels.
struct MatchRun {
    const BYTE* source[4];     // pixel map: source[0] only
    BYTE* destination[4];
    std::ptrdiff_t sourceSkip;
    std::ptrdiff_t destinationSkip;
    std::size_t pixelsPerRow;
    std::size_t rows;
};

using MatchKernel = void (*)(const COLOUR_WORLD_HEADER* world, const MatchRun* run);

// The plain kernels: one pixel at a time, with the one-entry cache.
MatchKernel PlainMatchKernel(ColourWorldKernel kernel);
// The kernel the exports run: a vector kernel where this processor has one for the variant,
// otherwise the plain one. Both give identical bytes.
MatchKernel FastMatchKernel(ColourWorldKernel kernel);
