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

// The fast kernels look up, per cell heat x, what the dot of that cell needs from x, with
// h = max(min(x, ceiling) - decay, 0):
//   ratio : ceil(h * 2^31 / ceiling), so that (s * ratio) >> 31 == (h * s) / ceiling exactly for
//           every s < 2^16 (the rounding error of the ratio is below one ceiling <= 2^15, and s
//           times it stays below 2^31, less than one step of the quotient);
//   t     : the heat equivalent min(decay * h / (ceiling - h), 510), and 510 at the ceiling;
//   h     : the decayed heat itself.
// The table runs past the ceiling (entries there repeat the ceiling's), far enough for every heat
// a dot can spread into its right neighbour (kernel files say why), so the kernels index it with
// that heat before clamping it: the clamp leaves the dot-to-dot chain.
struct HeatEntry {
    DWORD ratio;
    WORD t;
    WORD h;
};
static_assert(sizeof(HeatEntry) == 8);
constexpr int kHeatRatioBits = 31;
// Limits within which the table gives exact results: ceiling <= 2^15 - 1 and
// s = o + decay < 2^16.
constexpr LONG kFastMaxCeiling = 32767;
constexpr LONG kFastMaxDecay = 65535 - 255;

// Entries of the table of a set: heats 0 .. 2 * (max(ceiling, decay) + 255). An own cell after
// its dot holds a = h + gain <= max(ceiling, decay) + 255, and a right neighbour R (<= ceiling)
// receives at most (256 * (a - R)) >> 7, so it reaches at most 2a - R.
inline DWORD HeatTableEntries(const TankModel& m) {
    return 2 * (static_cast<DWORD>(m.ceiling > m.decay ? m.ceiling : m.decay) + 255) + 1;
}

// Per input byte v (d = 255 - v), what the fast kernels need of the density, so that the only
// work left on the chain is to pick the raise or the cut column by the sign of d - t:
//   gain, cut : the weights min(gain limit, 255 - d) and min(cut limit, d);
//   carryMask : 127 when the cut limit is at most d (the condition of the carry mark), else 0;
//   base      : (d + decay) << 8, so that s = o + decay = (signed product + base + bias) >> 8.
struct DotWeights {
    LONG gain;
    LONG cut;
    LONG carryMask;
    LONG base;
};
static_assert(sizeof(DotWeights) == 16);

struct TankChannel {
    BOOL active;
    LONG* heat;          // dots + 2 cells, null until a row has been obtained
    DWORD heatCells;
    LONG rowBound;       // no cell of the row holds more heat than this
    TankParameterSet parameters;  // the six values as given
    TankModel model;
    DotWeights weights[256];      // fast-path weights, see above
    HeatEntry* heatTable;         // fast-path table, null when the plain path must serve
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
// kernels for ceilings and decays beyond their exact range.
void FilterChannelLinePlain(TankChannel* channel, WORD dots, int stride, const BYTE* in, BYTE* out);

// The table-driven kernels: `count` (1 to 4) channels, all with rows and fast tables, and no
// cell of their rows above the channel's ceiling. Each computes what FilterChannelLinePlain computes.
void FilterLineScalar(TankChannel* const* channels, int count, WORD dots, int stride,
                      const BYTE* in, BYTE* out);  // line_kernel.cpp
void FilterLineAvx2(TankChannel* const* channels, int count, WORD dots, int stride,
                     const BYTE* in, BYTE* out);   // line_kernel_avx2.cpp
// Whether the processor runs the vector kernel, and whether a set lets it serve: its 16-bit
// products need every own heat below 2^15.
constexpr LONG kVectorMaxHeat = 32767 - 255;
bool Avx2KernelRuns();
bool Avx2KernelServes(const TankModel& m);
// A set with which no own cell can drop below 0 and the carry mark needs no test of s != q
// (line_kernel.cpp says why); the kernels leave out those steps for it.
bool KernelIsGentle(const TankModel& m);

// Which kernel serves a line whose channels can all take a fast kernel. Automatic picks the
// fastest one the processor runs; the others force one, process-wide, so that tests and
// benchmarks can hold each to the plain formulas (kernel_choice.cpp).
enum class KernelChoice { kAutomatic, kPlain, kScalar, kAvx2 };
void ForceKernel(KernelChoice choice);
bool KernelAvailable(KernelChoice choice);
// The kernel that serves such lines now (never kAutomatic).
KernelChoice ActiveKernel();

}  // namespace calorix
