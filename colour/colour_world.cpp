// The colour world block: recognising a handle, grid geometry, the weight table, composite
// curves, and the small exports around a finished world.
#include "colour/colour_world.h"

#include <cstring>

namespace {

bool KernelsFitShape(const COLOUR_WORLD_HEADER* w) {
    DWORD pixel = kPixelKernel3To3 + (w->inputComponents - 3) * 2 + (w->outputComponents - 3);
    return w->pixelKernel == pixel && w->planeKernel == pixel + (kPlaneKernel3To3 - kPixelKernel3To3);
}

}  // namespace

const COLOUR_WORLD_HEADER* ColourWorldFromHandle(LPVOID world) {
    if (world == nullptr) return nullptr;
    // GlobalSize refuses anything that is not a live block, so a stale or foreign handle never
    // has its bytes read.
    SIZE_T bytes = GlobalSize(world);
    if (bytes < kWorldHeaderBytes) return nullptr;
    // A world is a fixed block, whose handle is its address; a moveable handle of the right size
    // points at the allocator's record, not at the bytes.
    LPVOID data = GlobalLock(world);
    if (data != world) {
        if (data != nullptr) GlobalUnlock(world);
        return nullptr;
    }
    const auto* w = static_cast<const COLOUR_WORLD_HEADER*>(world);
    if (w->headerSize != kWorldHeaderBytes) return nullptr;
    if (w->outputComponents != 3 && w->outputComponents != 4) return nullptr;
    bool rgb = w->inputComponents == 3 && w->gridPoints == kRgbGridPoints && w->gridBytes == kRgbGridBytes;
    bool cmyk = w->inputComponents == 4 && w->gridPoints == kCmykGridPoints && w->gridBytes == kCmykGridBytes;
    if (!rgb && !cmyk) return nullptr;
    if (bytes != static_cast<SIZE_T>(kWorldHeaderBytes) + w->gridBytes) return nullptr;
    return KernelsFitShape(w) ? w : nullptr;
}

DWORD ColourWorldNodeValue(DWORD gridPoints, DWORD index) {
    if (index + 1 >= gridPoints) return 255;
    return index * (gridPoints == kRgbGridPoints ? 8 : 16);
}

void BuildWorldWeightTable(DWORD gridPoints, DWORD weights[256]) {
    // The last cell is 7 (or 15) wide instead of 8 (or 16), because its upper node is 255.
    const DWORD cell = gridPoints == kRgbGridPoints ? 8 : 16;
    const DWORD lastStart = 256 - cell;
    const DWORD lastWidth = cell - 1;
    for (DWORD v = 0; v < 256; ++v) {
        DWORD w = v >= lastStart ? (v - lastStart) * 256 / lastWidth : (v % cell) * (256 / cell);
        weights[v] = w > 256 ? 256 : w;
    }
}

void CompositeCurve(const BYTE* curveSet, DWORD channel, BYTE table[256]) {
    for (DWORD i = 0; i < 256; ++i) {
        table[i] = curveSet == nullptr ? static_cast<BYTE>(i) : curveSet[256 * (1 + channel) + curveSet[i]];
    }
}

LPVOID WINAPI SDKCMDisposeColorWorld(LPVOID world) {
    return world == nullptr ? nullptr : GlobalFree(world);
}

LONG WINAPI SDKCMGetNumsOfInPixComp(LPVOID world) {
    const COLOUR_WORLD_HEADER* w = ColourWorldFromHandle(world);
    return w == nullptr ? 0 : static_cast<LONG>(w->inputComponents);
}

LONG WINAPI SDKCMGetNumsOfOutPixComp(LPVOID world) {
    const COLOUR_WORLD_HEADER* w = ColourWorldFromHandle(world);
    return w == nullptr ? 0 : static_cast<LONG>(w->outputComponents);
}
