// The second thermal engine's record: three colour planes, each with three heat tanks whose
// rows hold one heat per head element, a level table per plane and the chosen parameter set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win_types.h"
#include "thermal/engine2/vector_build.h"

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

// The engine's working memory, one block of about 190 kB obtained when the engine is created:
// the tank rows (about 148 kB), the scratch row of a pass and a level line per plane. It is
// placed so that cell 2 of every row, scratch value 2 and every level line start on a 64-byte
// boundary, where the passes' vector stores begin.
constexpr int kLevelLinePad = 4;  // keeps the level lines on the boundary
struct WorkArea {
    std::int32_t cell[kPlanes][kTanksPerPlane][kCellsPerRow];
    std::int32_t scratch[kCellsPerRow];  // the second differences or flows of one pass
    WORD pad[kLevelLinePad];
    WORD level[kPlanes][kMaxDotsPerLine];
};
constexpr std::size_t kWorkAlignment = 64;
// Offset of a WorkArea from a 64-byte boundary that puts cell 2 on the next one.
constexpr std::size_t kWorkAreaSkew = kWorkAlignment - kFirstDotCell * sizeof(std::int32_t);
static_assert(sizeof(WorkArea::cell) == 3 * 3 * 4096 * 4);
static_assert((kCellsPerRow * sizeof(std::int32_t)) % kWorkAlignment == 0);
static_assert((kWorkAreaSkew + offsetof(WorkArea, level)) % kWorkAlignment == 0);
static_assert((kMaxDotsPerLine * sizeof(WORD)) % kWorkAlignment == 0);

constexpr DWORD kEngineMarker = 0x32584C43;  // tells a live engine from a stray pointer

struct Engine {
    DWORD marker;
    WORD dotsPerLine;
    BYTE parameterSetNo;
    LONG tankSwitch;          // the model runs only while this is 1
    // Which passes run: the engine takes the processor's widest vector unit; tests force the
    // wide passes or a narrower unit to compare them.
    bool wideArithmeticOnly;
    VectorUnit vectorUnit;
    // Level table k kept by input byte: levelOfByte[k][v] is table k's entry 255 - v, the level
    // of a dot whose byte is v, so that the lookup of a line is one load per byte.
    WORD levelOfByte[kPlanes][kToneEntries];
    void* workBlock;          // as allocated; `work` points into it
    WorkArea* work;
    // Highest heat any cell of each row may hold: the passes use 32-bit arithmetic while the
    // heats are low enough for it to be exact, and the wide passes otherwise.
    std::int32_t heatBound[kPlanes][kTanksPerPlane];
};

}  // namespace calorix2
