// Resampling along one axis: for every destination pixel, the source pixels it is made of and
// their weights (14-bit fixed point, summing to exactly 1.0 so that flat areas stay exact).
#pragma once

#include "platform/winddi.h"

namespace gdi {

constexpr LONG kWeightBits = 14;
constexpr LONG kWeightOne = 1 << kWeightBits;

enum class ResampleKind {
    Nearest,   // the source pixel under the destination pixel's centre
    Halftone,  // area average when reducing, bilinear when enlarging, copy at the same size
};

struct ResampleAxis {
    LONG first;      // destination index of entry 0 (taps are built for [first, first + count))
    LONG count;
    LONG maxTaps;    // most taps of any destination pixel
    LONG minSource;  // smallest and largest source index used
    LONG maxSource;
    LONG* start;     // count + 1 offsets into index / weight
    LONG* index;     // source pixel, clamped to the surface
    USHORT* weight;
    HGLOBAL memory;
};

// Destination pixels [first, first + count) of a destination run of `destLength` pixels made
// from the source run [sourceStart, sourceStart + sourceLength) of a surface `surfaceLength`
// long; `mirror` reverses the run. False when memory is short (ERROR_NOT_ENOUGH_MEMORY).
bool BuildResampleAxis(ResampleAxis* axis, ResampleKind kind, LONG destLength, LONG sourceStart,
                       LONG sourceLength, LONG surfaceLength, bool mirror, LONG first,
                       LONG count);
void FreeResampleAxis(ResampleAxis* axis);

}  // namespace gdi
