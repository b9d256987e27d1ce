#include "resample_axis.h"

#include <algorithm>

namespace gdi {
namespace {

struct Builder {
    ResampleAxis* axis;
    LONG n;
    LONG sourceStart;
    LONG surfaceLength;

    void Add(LONGLONG k, LONG w) {
        LONGLONG at = sourceStart + k;
        LONG clamped = static_cast<LONG>(std::clamp<LONGLONG>(at, 0, surfaceLength - 1));
        axis->index[n] = clamped;
        axis->weight[n] = static_cast<USHORT>(w);
        axis->minSource = std::min(axis->minSource, clamped);
        axis->maxSource = std::max(axis->maxSource, clamped);
        ++n;
    }
};

}  // namespace

bool BuildResampleAxis(ResampleAxis* axis, ResampleKind kind, LONG destLength, LONG sourceStart,
                       LONG sourceLength, LONG surfaceLength, bool mirror, LONG first,
                       LONG count) {
    *axis = ResampleAxis{};
    const LONGLONG d = destLength;
    const LONGLONG s = sourceLength;
    bool reduce = kind == ResampleKind::Halftone && s > d;
    // A reducing pixel covers at most s / d + 2 source pixels; any other at most 2.
    LONGLONG perPixel = reduce ? s / d + 2 : 2;
    LONGLONG taps = perPixel * count;
    SIZE_T bytes = static_cast<SIZE_T>((count + 1) * sizeof(LONG) + taps * sizeof(LONG) +
                                       taps * sizeof(USHORT));
    if (taps > (1LL << 28) || (axis->memory = GlobalAlloc(GPTR, bytes)) == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return false;
    }
    axis->first = first;
    axis->count = count;
    axis->start = static_cast<LONG*>(axis->memory);
    axis->index = axis->start + count + 1;
    axis->weight = reinterpret_cast<USHORT*>(axis->index + taps);
    axis->minSource = surfaceLength;
    axis->maxSource = -1;

    Builder b{axis, 0, sourceStart, surfaceLength};
    for (LONG c = 0; c < count; ++c) {
        LONGLONG i = first + c;
        LONGLONG li = mirror ? d - 1 - i : i;
        axis->start[c] = b.n;
        if (kind == ResampleKind::Nearest || s == d) {
            b.Add((2 * li + 1) * s / (2 * d), kWeightOne);
        } else if (reduce) {
            // The destination pixel covers [li * s, (li + 1) * s) in units of 1/d source pixel;
            // each source pixel k covers [k * d, (k + 1) * d) and weighs by its overlap.
            LONGLONG a0 = li * s;
            LONGLONG a1 = a0 + s;
            // Weights are differences of the rounded running total, so they sum to exactly
            // kWeightOne and each stays within one step of its exact share.
            LONG total = 0;
            for (LONGLONG k = a0 / d; k * d < a1; ++k) {
                LONGLONG covered = std::min((k + 1) * d, a1) - a0;
                LONG running = static_cast<LONG>((2 * covered * kWeightOne + s) / (2 * s));
                if (running > total) {
                    b.Add(k, running - total);
                    total = running;
                }
            }
        } else {
            // Enlarging: the centre of destination pixel li lies at ((2 li + 1) s - d) / (2 d)
            // in source pixel coordinates (pixel centres at whole numbers); outside the first
            // and last centre the edge pixel is repeated.
            LONGLONG num = (2 * li + 1) * s - d;
            LONGLONG den = 2 * d;
            if (num <= 0) {
                b.Add(0, kWeightOne);
            } else {
                LONGLONG k = num / den;
                LONGLONG frac = num % den;
                LONG w1 = static_cast<LONG>((frac * kWeightOne + den / 2) / den);
                if (k >= s - 1 || w1 == kWeightOne) {
                    b.Add(std::min(k + (w1 == kWeightOne ? 1 : 0), s - 1), kWeightOne);
                } else if (w1 == 0) {
                    b.Add(k, kWeightOne);
                } else {
                    b.Add(k, kWeightOne - w1);
                    b.Add(k + 1, w1);
                }
            }
        }
        axis->maxTaps = std::max(axis->maxTaps, b.n - axis->start[c]);
    }
    axis->start[count] = b.n;
    return true;
}

void FreeResampleAxis(ResampleAxis* axis) {
    if (axis->memory != nullptr) {
        GlobalFree(axis->memory);
    }
    *axis = ResampleAxis{};
}

}  // namespace gdi
