// The colour world: one block holding the whole source-to-destination transform sampled on a
// grid (33 points per axis for RGB input, 17 for CMYK input), with the correction curves already
// folded in, plus the few tables the matching kernels interpolate it with. The block is built
// once and only read afterwards; its handle is the block's address.
#pragma once

#include <cstddef>

#include "colour/profile_access.h"
#include "platform/module_exports.h"

// The kernels a world selects when it is built; the selector fields hold these numbers. Zero is
// no kernel, so a zeroed block is never taken for a world.
enum ColourWorldKernel : DWORD {
    kNoKernel = 0,
    kPixelKernel3To3 = 1,
    kPixelKernel3To4 = 2,
    kPixelKernel4To3 = 3,
    kPixelKernel4To4 = 4,
    kPlaneKernel3To3 = 5,
    kPlaneKernel3To4 = 6,
    kPlaneKernel4To3 = 7,
    kPlaneKernel4To4 = 8,
};

constexpr DWORD kWorldMaxComponents = 4;

// The block's fixed part, in host byte order (the block never leaves the process). All fields
// are 32-bit words or bytes, so the layout below is the layout in memory on every build.
struct COLOUR_WORLD_HEADER {
    DWORD headerSize;           // 3100: the grid's offset from the start of the block
    DWORD gridBytes;            // 540672 (33 points) or 334084 (17 points)
    DWORD gridPoints;           // per input axis: 33 or 17
    DWORD inputComponents;      // 3 or 4
    DWORD outputComponents;     // 3 or 4
    DWORD weights[256];         // position of each input byte inside its cell, in 1/256 (0 .. 256)
    BYTE inputCurves[kWorldMaxComponents][256];   // composite tables, already in the grid
    BYTE outputCurves[kWorldMaxComponents][256];  // likewise
    DWORD pixelKernel;          // ColourWorldKernel
    DWORD planeKernel;          // ColourWorldKernel
};
static_assert(offsetof(COLOUR_WORLD_HEADER, gridBytes) == 4);
static_assert(offsetof(COLOUR_WORLD_HEADER, gridPoints) == 8);
static_assert(offsetof(COLOUR_WORLD_HEADER, inputComponents) == 12);
static_assert(offsetof(COLOUR_WORLD_HEADER, outputComponents) == 16);
static_assert(offsetof(COLOUR_WORLD_HEADER, weights) == 20);
static_assert(offsetof(COLOUR_WORLD_HEADER, inputCurves) == 1044);
static_assert(offsetof(COLOUR_WORLD_HEADER, outputCurves) == 2068);
static_assert(offsetof(COLOUR_WORLD_HEADER, pixelKernel) == 3092);
static_assert(offsetof(COLOUR_WORLD_HEADER, planeKernel) == 3096);
static_assert(sizeof(COLOUR_WORLD_HEADER) == 3100);

constexpr DWORD kWorldHeaderBytes = 3100;
constexpr DWORD kWorldNodeBytes = 4;   // byte k holds output component k

// RGB input: 33 points per axis, the two inner axes laid out with room for 64 nodes so that a
// node's offset is made of shifts alone.
constexpr DWORD kRgbGridPoints = 33;
constexpr DWORD kRgbGridInnerRoom = 64;
constexpr DWORD kRgbCellShift = 3;     // the cell of input byte v is v >> 3
constexpr DWORD kRgbGridBytes = kRgbGridPoints * kRgbGridInnerRoom * kRgbGridInnerRoom * kWorldNodeBytes;
constexpr DWORD kRgbAxisStep[3] = {kRgbGridInnerRoom * kRgbGridInnerRoom * kWorldNodeBytes,
                                   kRgbGridInnerRoom * kWorldNodeBytes, kWorldNodeBytes};
static_assert(kRgbGridBytes == 540672);
static_assert(kRgbAxisStep[0] == 1u << 14 && kRgbAxisStep[1] == 1u << 8 && kRgbAxisStep[2] == 1u << 2);

// CMYK input: 17 points per axis, packed.
constexpr DWORD kCmykGridPoints = 17;
constexpr DWORD kCmykCellShift = 4;    // the cell of input byte v is v >> 4
constexpr DWORD kCmykGridBytes = 17 * 17 * 17 * 17 * kWorldNodeBytes;
constexpr DWORD kCmykAxisStep[4] = {17 * 17 * 17 * kWorldNodeBytes, 17 * 17 * kWorldNodeBytes,
                                    17 * kWorldNodeBytes, kWorldNodeBytes};
static_assert(kCmykGridBytes == 334084);
static_assert(kCmykAxisStep[0] == 19652 && kCmykAxisStep[1] == 1156 && kCmykAxisStep[2] == 68);

constexpr DWORD kRgbWorldBytes = kWorldHeaderBytes + kRgbGridBytes;
constexpr DWORD kCmykWorldBytes = kWorldHeaderBytes + kCmykGridBytes;
static_assert(kRgbWorldBytes == 543772 && kCmykWorldBytes == 337184);

// A curve set: table 0 applied to every channel first, then table 1 + k to channel k.
constexpr DWORD kCurveSetTables = 5;
constexpr DWORD kCurveSetBytes = kCurveSetTables * 256;

// The block behind a handle when it is a complete, consistent world (a live global block of the
// world's size whose header fields agree with each other); null otherwise.
const COLOUR_WORLD_HEADER* ColourWorldFromHandle(LPVOID world);

inline const BYTE* ColourWorldGrid(const COLOUR_WORLD_HEADER* world) {
    return reinterpret_cast<const BYTE*>(world) + kWorldHeaderBytes;
}

// Node value of grid index n: 8 n (33 points) or 16 n (17 points), the last index giving 255.
DWORD ColourWorldNodeValue(DWORD gridPoints, DWORD index);

// Fills the weight table for a grid of 33 or 17 points.
void BuildWorldWeightTable(DWORD gridPoints, DWORD weights[256]);

// The composite table of channel k of a curve set (null: identity).
void CompositeCurve(const BYTE* curveSet, DWORD channel, BYTE table[256]);

// ---- Exports --------------------------------------------------------------------------------

// Builds a world from two open profiles for intent index 0 .. 3, folding in the curve sets (1280
// bytes each, or null). Null when no stage can be made from a profile, the channel counts do not
// fit, or no memory can be had; nothing stays allocated then.
DRIVER_EXPORT LPVOID WINAPI SDKCMCreateColorWorld(DWORD intent, SDKCM_PROFILE_REF* source,
                                                  const BYTE* inputCurves,
                                                  SDKCM_PROFILE_REF* destination,
                                                  const BYTE* outputCurves);
// Null when the block was released; the handle itself when it is not a live block.
DRIVER_EXPORT LPVOID WINAPI SDKCMDisposeColorWorld(LPVOID world);
// 3 or 4; 0 when the handle is not a world.
DRIVER_EXPORT LONG WINAPI SDKCMGetNumsOfInPixComp(LPVOID world);
DRIVER_EXPORT LONG WINAPI SDKCMGetNumsOfOutPixComp(LPVOID world);
// Five gamma curves (gammas in hundredths, each a 16-bit value in a 32-bit slot) into a
// 1280-byte curve set. 0, or -1 with a null set; callers ignore the result.
DRIVER_EXPORT LONG WINAPI SDKCMCreatLUT(LONG gamma0, LONG gamma1, LONG gamma2, LONG gamma3,
                                        LONG gamma4, BYTE* curveSet);
// The 17 x 17 x 17 table block of an RGB-to-RGB world: 29484 bytes written to the buffer (or only
// the size returned when it is null); 0 and nothing written for any other world.
DRIVER_EXPORT LONG WINAPI SDKCMConvertColorWorldToIPB(LPVOID world, LPVOID buffer);
