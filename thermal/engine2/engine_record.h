// The second thermal engine's record: three colour planes, each with three heat tanks whose
// rows hold one heat per head element, a level table per plane and the chosen parameter set.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace calorix2 {

constexpr int kPlanes = 3;
constexpr int kTanksPerPlane = 3;
constexpr int kCellsPerRow = 4096;
constexpr int kFirstDotCell = 2;  // dot j uses cell j + 2; cells 0 and 1 are the left border
constexpr WORD kMaxDotsPerLine = 3840;
constexpr int kToneEntries = 256;
constexpr int kMaxLevel = 511;
constexpr int kEngineType = 3;
constexpr int kParameterSetCount = 9;

// 16-bit status codes of the engine.
constexpr SHORT kStatusOk = 0;
constexpr SHORT kStatusNoMemory = 9000;  // also: too many dots per line
constexpr SHORT kStatusBadType = 9003;
constexpr SHORT kStatusBadParameterSet = 9004;

// One tank of one plane, in the order of the built-in tables.
struct TankRecord {
    std::int32_t timeConstant;  // heat that stands for the full level 511
    std::int32_t startHeat;     // heat of every cell when a page starts
    std::int32_t decay;         // heat a cell loses in each spreading pass
    std::int32_t riseGain;      // weight in 1/512 when the level is at or above the tank's
    std::int32_t fallGain;      // weight in 1/512 when it is below
    std::int32_t spread;        // conductance between neighbours; half of it enters the passes
};

struct PlaneParameters {
    TankRecord tank[kTanksPerPlane];
};

struct ParameterSet {
    PlaneParameters plane[kPlanes];
};

// The tank rows, one block of about 148 kB obtained when the engine is created.
struct TankRows {
    std::int32_t cell[kPlanes][kTanksPerPlane][kCellsPerRow];
};
static_assert(sizeof(TankRows) == 3 * 3 * 4096 * 4);

constexpr DWORD kEngineMarker = 0x32584C43;  // tells a live engine from a stray pointer

struct Engine {
    DWORD marker;
    WORD dotsPerLine;
    BYTE parameterSetNo;
    LONG tankSwitch;          // the model runs only while this is 1
    bool plainArithmetic;     // forces the wide reference passes (tests compare both paths)
    WORD toneTable[kPlanes][kToneEntries];
    TankRows* rows;
    // Highest heat any cell of each row may hold: the passes use 32-bit arithmetic while the
    // heats are low enough for it to be exact, and the wide passes otherwise.
    std::int32_t heatCeiling[kPlanes][kTanksPerPlane];
    WORD level[kMaxDotsPerLine];
    std::int32_t scratch[kCellsPerRow];  // the second differences or flows of one pass
};

}  // namespace calorix2
