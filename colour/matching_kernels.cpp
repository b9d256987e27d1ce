// The matching exports and the plain kernels. A kernel interpolates the world's grid with the
// weight table's 8-bit weights: exactly along the last axis, then rounded along each axis before
// it, all in signed 32-bit arithmetic (>> is an arithmetic shift, so a negative product rounds
// toward minus infinity). Curves and profile data are already in the grid.
#include "colour/matching_kernels.h"

#include <cstdint>
#include <cstring>

#include "colour/matching_kernel_formula.h"

namespace {

template <int In, int Out>
void PlainPixelKernel(const COLOUR_WORLD_HEADER* world, const MatchRun* run) {
    const BYTE* grid = ColourWorldGrid(world);
    const BYTE* s = run->source[0];
    BYTE* d = run->destination[0];
    // One-entry cache: a pixel equal to the one before reuses its result. The key is 64-bit so
    // that the empty state cannot equal any 4-byte pixel.
    std::uint64_t lastKey = ~std::uint64_t{0};
    BYTE last[4] = {};
    for (std::size_t row = 0; row < run->rows; ++row) {
        for (std::size_t i = 0; i < run->pixelsPerRow; ++i) {
            BYTE p[4];
            std::memcpy(p, s, In);
            std::uint64_t key = PixelKey<In>(p);
            if (key != lastKey) {
                InterpolateNode<In, Out>(world->weights, grid, p, last);
                lastKey = key;
            }
            std::memcpy(d, last, Out);
            s += In;
            d += Out;
        }
        s += run->sourceSkip;
        d += run->destinationSkip;
    }
}

template <int In, int Out>
void PlainPlaneKernel(const COLOUR_WORLD_HEADER* world, const MatchRun* run) {
    const BYTE* grid = ColourWorldGrid(world);
    const BYTE* s[4];
    BYTE* d[4];
    for (int k = 0; k < 4; ++k) {
        s[k] = run->source[k];
        d[k] = run->destination[k];
    }
    std::uint64_t lastKey = ~std::uint64_t{0};
    BYTE last[4] = {};
    std::size_t from = 0;
    std::size_t to = 0;
    for (std::size_t row = 0; row < run->rows; ++row) {
        for (std::size_t i = 0; i < run->pixelsPerRow; ++i, ++from, ++to) {
            BYTE p[4];
            for (int k = 0; k < In; ++k) p[k] = s[k][from];
            std::uint64_t key = PixelKey<In>(p);
            if (key != lastKey) {
                InterpolateNode<In, Out>(world->weights, grid, p, last);
                lastKey = key;
            }
            for (int k = 0; k < Out; ++k) d[k][to] = last[k];
        }
        from += static_cast<std::size_t>(run->sourceSkip);
        to += static_cast<std::size_t>(run->destinationSkip);
    }
}

constexpr MatchKernel kPlainKernels[] = {
    nullptr,
    PlainPixelKernel<3, 3>, PlainPixelKernel<3, 4>, PlainPixelKernel<4, 3>, PlainPixelKernel<4, 4>,
    PlainPlaneKernel<3, 3>, PlainPlaneKernel<3, 4>, PlainPlaneKernel<4, 3>, PlainPlaneKernel<4, 4>,
};

// The checks both layouts share. Sizes are computed in 64 bits, so no caller value can overflow
// them. False refuses the call.
struct MapShape {
    LONG width;
    LONG height;
    LONG sourceRowBytes;
    LONG destinationRowBytes;
    DWORD inputs;
    DWORD outputs;
    DWORD unitBytesIn;    // bytes of one pixel in a row: components (pixel map) or 1 (plane map)
    DWORD unitBytesOut;
};

enum ShapeVerdict { kShapeRefused, kShapeEmpty, kShapeRun };

ShapeVerdict PlanRun(const MapShape& m, MatchRun* run) {
    if (m.width < 0 || m.height < 0) return kShapeRefused;
    if (m.width == 0 || m.height == 0) return kShapeEmpty;
    const std::int64_t sourceRow = static_cast<std::int64_t>(m.width) * m.unitBytesIn;
    const std::int64_t destinationRow = static_cast<std::int64_t>(m.width) * m.unitBytesOut;
    // Rows shorter than their pixels would overlap; such a map describes no image.
    if (m.sourceRowBytes < sourceRow || m.destinationRowBytes < destinationRow) return kShapeRefused;
    if (m.sourceRowBytes == sourceRow && m.destinationRowBytes == destinationRow) {
        run->pixelsPerRow = static_cast<std::size_t>(m.width) * static_cast<std::size_t>(m.height);
        run->rows = 1;
        run->sourceSkip = 0;
        run->destinationSkip = 0;
    } else {
        run->pixelsPerRow = static_cast<std::size_t>(m.width);
        run->rows = static_cast<std::size_t>(m.height);
        run->sourceSkip = m.sourceRowBytes - sourceRow;
        run->destinationSkip = m.destinationRowBytes - destinationRow;
    }
    return kShapeRun;
}

// The component checks of both exports: the source must carry the world's inputs, a destination
// its outputs, and in place the outputs must fit where the inputs were.
bool ComponentsFit(const COLOUR_WORLD_HEADER* w, LONG sourceComponents, bool haveDestination,
                   LONG destinationComponents) {
    if (sourceComponents != static_cast<LONG>(w->inputComponents)) return false;
    if (haveDestination) return destinationComponents == static_cast<LONG>(w->outputComponents);
    return w->outputComponents <= w->inputComponents;
}

}  // namespace

MatchKernel PlainMatchKernel(ColourWorldKernel kernel) {
    return kernel <= kPlaneKernel4To4 ? kPlainKernels[kernel] : nullptr;
}

LONG WINAPI SDKCMMatchPixelMap(LPVOID world, const SDKCM_PIXELMAP* source,
                               const SDKCM_PIXELMAP* destination) {
    const COLOUR_WORLD_HEADER* w = ColourWorldFromHandle(world);
    if (w == nullptr || source == nullptr) return -1;
    if (!ComponentsFit(w, source->components, destination != nullptr,
                       destination != nullptr ? destination->components : 0)) {
        return -1;
    }
    BYTE* destinationBase = destination != nullptr ? destination->base : source->base;
    MapShape shape{source->width, source->height, source->rowBytes,
                   destination != nullptr ? destination->rowBytes : source->rowBytes,
                   w->inputComponents, w->outputComponents, w->inputComponents, w->outputComponents};
    MatchRun run{};
    ShapeVerdict verdict = PlanRun(shape, &run);
    if (verdict == kShapeRefused) return -1;
    if (verdict == kShapeEmpty) return 0;
    if (source->base == nullptr || destinationBase == nullptr) return -1;
    run.source[0] = source->base;
    run.destination[0] = destinationBase;
    FastMatchKernel(static_cast<ColourWorldKernel>(w->pixelKernel))(w, &run);
    return 0;
}

LONG WINAPI SDKCMMatchPlaneMap(LPVOID world, const SDKCM_PLANEMAP* source,
                               const SDKCM_PLANEMAP* destination) {
    const COLOUR_WORLD_HEADER* w = ColourWorldFromHandle(world);
    if (w == nullptr || source == nullptr) return -1;
    if (!ComponentsFit(w, source->components, destination != nullptr,
                       destination != nullptr ? destination->components : 0)) {
        return -1;
    }
    const SDKCM_PLANEMAP* out = destination != nullptr ? destination : source;
    MapShape shape{source->width, source->height, source->rowBytes, out->rowBytes,
                   w->inputComponents, w->outputComponents, 1, 1};
    MatchRun run{};
    ShapeVerdict verdict = PlanRun(shape, &run);
    if (verdict == kShapeRefused) return -1;
    if (verdict == kShapeEmpty) return 0;
    for (DWORD k = 0; k < w->inputComponents; ++k) {
        if (source->planes[k] == nullptr) return -1;
        run.source[k] = source->planes[k];
    }
    for (DWORD k = 0; k < w->outputComponents; ++k) {
        if (out->planes[k] == nullptr) return -1;
        run.destination[k] = out->planes[k];
    }
    FastMatchKernel(static_cast<ColourWorldKernel>(w->planeKernel))(w, &run);
    return 0;
}
