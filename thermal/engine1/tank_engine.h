// The engine behind a handle and its four heat tanks.
#pragma once

#include "platform/win_types.h"
#include "thermal/engine1/parameter_tables.h"

namespace calorix {

// Status codes of the creation calls and the set-up calls.
constexpr SHORT kStatusOk = 0;
constexpr SHORT kStatusNoMemory = 9000;
constexpr SHORT kStatusFileNotOpened = 9001;
constexpr SHORT kStatusFileTooShort = 9002;
constexpr SHORT kStatusBadType = 9003;
constexpr SHORT kStatusNoSuchSet = 9004;

// A heat row is dots + 2 cells of 32 bits; the largest count keeps the row below 64 KB.
constexpr LONG kMaxDotsPerLine = 16381;

// Values the model works with, derived once from the six values a channel was given so that no
// parameter set, however absurd, can divide by zero, overflow or index outside a table:
//   ceiling >= 1, 0 <= start heat <= ceiling, 0 <= gain limit <= 255, 0 <= cut limit <= 256,
//   0 <= spread <= 256, decay >= 0.
// Each clamp keeps the result of every in-range set as the plain formulas give it (a gain limit
// above 255 or a cut limit above 256 weighs exactly as the bound does).
struct TankModel {
    LONG ceiling;
    LONG startHeat;
    LONG gainLimit;
    LONG cutLimit;
    LONG spread;
    LONG decay;
};

// The heat equivalent saturates here: any larger value weighs a density by the largest factor
// (255) the product table holds, as the factor is clamped into 0..255.
constexpr LONG kSaturatedHeatEquivalent = 510;

// Per cell heat x in 0..ceiling (before the line decay), the fast path looks up
//   bits 0..31  : ceil(h * 2^31 / ceiling), h = max(x - decay, 0), so that
//                 (s * ratio) >> 31 == (h * s) / ceiling exactly for every s < 2^16 (the
//                 rounding error of the ratio is below one ceiling <= 2^15, and s times it
//                 stays below 2^31, less than one step of the quotient)
//   bits 32..41 : the heat equivalent of h, min(decay * h / (ceiling - h), 510), and 510 at
//                 the ceiling itself.
constexpr int kHeatRatioBits = 31;
constexpr int kHeatEquivalentShift = 32;
constexpr ULONGLONG kHeatRatioMask = 0xFFFFFFFFull;
// Limits within which the table gives exact results: ceiling <= 2^15 - 1 and
// s = o + decay < 2^16.
constexpr LONG kFastMaxCeiling = 32767;
constexpr LONG kFastMaxDecay = 65535 - 255;

// Per input byte v (d = 255 - v), the weights of the fast path: entry v is the gain weight
// min(gain limit, 255 - d); entry 256 + v the cut weight min(cut limit, d), plus 256 when the
// cut limit is at most d (the condition of the carry mark).
constexpr int kWeightEntries = 512;
constexpr WORD kCarryCondition = 256;

struct TankChannel {
    BOOL active;
    LONG* heat;          // dots + 2 cells, null until a row has been obtained
    DWORD heatCells;
    TankParameterSet parameters;  // the six values as given
    TankModel model;
    WORD weights[kWeightEntries];  // fast-path weights, see above
    ULONGLONG* heatTable;         // fast-path table, null when the plain path must serve
    DWORD heatTableEntries;
    LONG heatTableCeiling;        // the model values the table was built for
    LONG heatTableDecay;
};

constexpr DWORD kEngineMarker = 0x54414E4Bu;  // "TANK"

struct TankEngine {
    DWORD marker;
    LONG type;           // 1..4: channels 0 .. type - 1 are active
    WORD dotsPerLine;
    WORD linesPerPage;
    DWORD loadedSets;
    TankChannel channels[kChannelCount];
};

// Creation and release (tank_engine.cpp). CreateEngine gives the status through `status`.
TankEngine* CreateEngine(LONG type, LPCSTR parameterFile, SHORT* status);
void DestroyEngine(TankEngine* engine);
// The handle as an engine, or null when it is not one.
TankEngine* EngineFromHandle(HANDLE handle);

// Set-up (tank_engine.cpp).
SHORT SetDotsPerLine(TankEngine* engine, LONG dots);
SHORT SelectParameterSet(TankEngine* engine, LONG setNumber);
void SetChannelParameters(TankEngine* engine, int channel, const TankParameterSet& set);
void StartPage(TankEngine* engine);

// Channel pieces (tank_channel.cpp).
TankModel ModelFromParameters(const TankParameterSet& set);
void GiveChannelParameters(TankChannel* channel, const TankParameterSet& set);
void ReleaseChannel(TankChannel* channel);
bool ChannelHasRow(const TankChannel& channel, WORD dots);
bool ChannelUsesFastPath(const TankChannel& channel);

// One line of `dots` dots through channels first .. first + count - 1. Each dot occupies
// `stride` bytes of `in` and `out`; channel first + k reads and writes byte k of it. Bytes of a
// channel without a heat row for this dot count pass unchanged. `in` and `out` may be the same.
void FilterLine(TankEngine* engine, int first, int count, int stride, const BYTE* in, BYTE* out);

// The plain formulas, one channel, one line (tank_channel.cpp); also the fallback of the fast
// kernel for ceilings and decays beyond its exact range.
void FilterChannelLinePlain(TankChannel* channel, WORD dots, int stride, const BYTE* in, BYTE* out);

// The table-driven kernel (line_kernel.cpp): `count` channels, all with rows and fast tables.
void FilterLineFast(TankChannel* const* channels, int count, WORD dots, int stride, const BYTE* in,
                    BYTE* out);

}  // namespace calorix
