// The fast line kernel: the same per-dot formulas as FilterChannelLinePlain, with the two
// divisions replaced by the channel's heat table and the density weights by its weight table
// (tank_engine.h says why each is exact), and the branches turned into selects, because the
// heat that spreads into the next cell makes each dot wait for the one before it. Channels are
// independent chains, so they run interleaved in one pass: while one waits on its chain the
// others proceed. The work per dot, not the chain, bounds the speed, so every operation that a
// set cannot need is left out for it (see Gentle).
#include <algorithm>

#include "thermal/engine1/tank_engine.h"

namespace calorix {
namespace {

struct ChainState {
    const ULONGLONG* table;
    const WORD* weights;
    LONG* cell;
    int ceiling, decay, spread;
    int left;  // heat of cell i: the decayed left border, then the previous dot's own cell
    int next;  // heat of cell i + 1, with what the previous dot spread into it
};

// With a decay above 0 a cell never reaches the ceiling when its dot comes, so q < s, the
// gain is never negative and s - q is never 0; with a spread of at most 128 no cell gives
// away more than its lead over the cooler neighbour. Together they keep every own cell at 0 or
// above without the floor.
bool Gentle(const TankModel& m) { return m.decay > 0 && m.spread <= 128; }

[[gnu::always_inline]] inline void StartChain(ChainState& c, TankChannel* channel) {
    const TankModel& m = channel->model;
    c.table = channel->heatTable;
    c.weights = channel->weights;
    c.cell = channel->heat;
    c.ceiling = m.ceiling;
    c.decay = m.decay;
    c.spread = m.spread;
    c.left = std::max(c.cell[0] - c.decay, 0);
    c.next = c.cell[1];
}

template <bool kGentle>
[[gnu::always_inline]] inline BYTE StepDot(ChainState& c, DWORD i, int v) {
    const ULONGLONG entry = c.table[c.next];
    const int h = std::max(c.next - c.decay, 0);
    const int t = static_cast<int>(entry >> kHeatEquivalentShift);
    const unsigned ratio = static_cast<unsigned>(entry);
    const int d = 255 - v;

    const int diff = d - t;
    const int lower = diff >> 31;  // -1 when the density is lowered (d < t), else 0
    const int factor = std::min((diff ^ lower) - lower, 255);
    const int w = c.weights[v + (lower & 256)];
    const int product = factor * (w & 255);  // both 0..255: the exact byte product
    const int o = d + (((product >> 8) ^ lower) - lower);
    const int carry = (w >> 8) & ((product & 127) != 0);  // only cut weights carry the flag

    const unsigned s = static_cast<unsigned>(o + c.decay);
    const unsigned q = static_cast<unsigned>((static_cast<ULONGLONG>(s) * ratio) >> kHeatRatioBits);
    int gain;
    if constexpr (kGentle) gain = static_cast<int>(s - std::min(q, 255u)) - carry;
    else gain = static_cast<int>(s - std::min(q, 255u)) - (carry & (s != q));
    const int a = h + gain;

    const int right = c.cell[i + 2];
    const int dl = a - c.left, dr = a - right;
    const int up = std::max(dl, 0), ur = std::max(dr, 0);
    // Two cooler neighbours take 1/256 each, a single one 1/128. As shift counts rather than
    // selects, so that the compiler cannot turn them into branches random content mispredicts.
    const int both = std::min(dl, dr) > 0;
    const int xl = c.spread * up, xr = c.spread * ur;
    const int eLeft = xl >> (7 + both);
    const int eRight = xr >> (7 + both);
    // With one cooler neighbour the other term is 0, so this is the single share then.
    const int removed = (c.spread * ((up + ur) >> both)) >> 7;

    c.cell[i] = std::min(c.left + eLeft, c.ceiling);
    if constexpr (kGentle) c.left = std::min(a - removed, c.ceiling);
    else c.left = std::clamp(a - removed, 0, c.ceiling);
    c.next = std::min(right + eRight, c.ceiling);
    return static_cast<BYTE>(255 - o);
}

inline void EndChain(ChainState& c, DWORD dots) {
    c.cell[dots] = c.left;
    c.cell[dots + 1] = std::max(c.next - c.decay, 0);
}

template <int N, bool kGentle>
void Interleaved(TankChannel* const* channels, WORD dots, int stride, const BYTE* in, BYTE* out) {
    ChainState chains[N];
    for (int k = 0; k < N; ++k) StartChain(chains[k], channels[k]);
    for (DWORD i = 0; i < dots; ++i) {
        const BYTE* src = in + static_cast<SIZE_T>(i) * stride;
        BYTE* dst = out + static_cast<SIZE_T>(i) * stride;
        BYTE values[N];
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) values[k] = StepDot<kGentle>(chains[k], i, src[k]);
#pragma GCC unroll 4
        for (int k = 0; k < N; ++k) dst[k] = values[k];
    }
    for (int k = 0; k < N; ++k) EndChain(chains[k], dots);
}

template <bool kGentle>
void Dispatch(TankChannel* const* channels, int count, WORD dots, int stride, const BYTE* in,
              BYTE* out) {
    switch (count) {
        case 1: Interleaved<1, kGentle>(channels, dots, stride, in, out); break;
        case 2: Interleaved<2, kGentle>(channels, dots, stride, in, out); break;
        case 3: Interleaved<3, kGentle>(channels, dots, stride, in, out); break;
        case 4: Interleaved<4, kGentle>(channels, dots, stride, in, out); break;
        default: break;
    }
}

}  // namespace

void FilterLineFast(TankChannel* const* channels, int count, WORD dots, int stride,
                    const BYTE* in, BYTE* out) {
    bool gentle = true;
    for (int k = 0; k < count; ++k) gentle = gentle && Gentle(channels[k]->model);
    if (gentle) Dispatch<true>(channels, count, dots, stride, in, out);
    else Dispatch<false>(channels, count, dots, stride, in, out);
}

}  // namespace calorix
