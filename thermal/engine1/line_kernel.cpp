// The fast line kernel: the same per-dot formulas as FilterChannelLinePlain, with the two
// divisions replaced by the channel's heat table (see tank_engine.h for why each entry is exact)
// and every branch turned into selects, because the heat that spreads into the next cell makes
// each dot wait for the one before it. Channels are independent chains, so they run interleaved
// in one pass: while one channel waits on its chain the others proceed.
#include <algorithm>

#include "thermal/engine1/tank_engine.h"

namespace calorix {
namespace {

struct ChainState {
    const ULONGLONG* table;
    LONG* cell;
    int ceiling, decay, spread, gainLimit, cutLimit;
    int left;  // heat of cell i: the decayed left border, then the previous dot's own cell
    int next;  // heat of cell i + 1, with what the previous dot spread into it
};

inline void StartChain(ChainState& c, TankChannel* channel) {
    const TankModel& m = channel->model;
    c.table = channel->heatTable;
    c.cell = channel->heat;
    c.ceiling = m.ceiling;
    c.decay = m.decay;
    c.spread = m.spread;
    c.gainLimit = m.gainLimit;
    c.cutLimit = m.cutLimit;
    c.left = std::max(c.cell[0] - c.decay, 0);
    c.next = c.cell[1];
}

inline BYTE StepDot(ChainState& c, DWORD i, int v) {
    const ULONGLONG entry = c.table[c.next];
    const int h = std::max(c.next - c.decay, 0);
    const int t = static_cast<int>(entry >> kHeatEquivalentShift);
    const int d = 255 - v;

    const int diff = d - t;
    const bool raise = diff > 0;
    const int factor = std::min(raise ? diff : -diff, 255);
    const int weight = raise ? std::min(c.gainLimit, 255 - d) : std::min(c.cutLimit, d);
    const int product = factor * weight;  // both 0..255: the exact byte product
    const int o = raise ? d + (product >> 8) : d - (product >> 8);
    const bool carry = (diff < 0) & (c.cutLimit <= d) & ((product & 127) != 0);

    const unsigned s = static_cast<unsigned>(o + c.decay);
    const unsigned q = static_cast<unsigned>((s * (entry & kHeatRatioMask)) >> kHeatRatioBits);
    const int gain = static_cast<int>(s - std::min(q, 255u)) - static_cast<int>(carry & (s != q));
    const int a = h + gain;

    const int right = c.cell[i + 2];
    const int dl = a - c.left, dr = a - right;
    const bool toLeft = dl > 0, toRight = dr > 0, both = toLeft & toRight;
    const int shift = both ? 8 : 7;
    const int eLeft = toLeft ? (c.spread * dl) >> shift : 0;
    const int eRight = toRight ? (c.spread * dr) >> shift : 0;
    const int removed = both ? (c.spread * ((dl + dr) >> 1)) >> 7 : eLeft + eRight;

    c.cell[i] = std::min(c.left + eLeft, c.ceiling);
    c.left = std::clamp(a - removed, 0, c.ceiling);
    c.next = std::min(right + eRight, c.ceiling);
    return static_cast<BYTE>(255 - o);
}

inline void EndChain(ChainState& c, DWORD dots) {
    c.cell[dots] = c.left;
    c.cell[dots + 1] = std::max(c.next - c.decay, 0);
}

template <int N>
void Interleaved(TankChannel* const* channels, WORD dots, int stride, const BYTE* in, BYTE* out) {
    ChainState chains[N];
    for (int k = 0; k < N; ++k) StartChain(chains[k], channels[k]);
    for (DWORD i = 0; i < dots; ++i) {
        const BYTE* src = in + static_cast<SIZE_T>(i) * stride;
        BYTE* dst = out + static_cast<SIZE_T>(i) * stride;
        BYTE values[N];
        for (int k = 0; k < N; ++k) values[k] = StepDot(chains[k], i, src[k]);
        for (int k = 0; k < N; ++k) dst[k] = values[k];
    }
    for (int k = 0; k < N; ++k) EndChain(chains[k], dots);
}

}  // namespace

void FilterLineFast(TankChannel* const* channels, int count, WORD dots, int stride,
                    const BYTE* in, BYTE* out) {
    switch (count) {
        case 1: Interleaved<1>(channels, dots, stride, in, out); break;
        case 2: Interleaved<2>(channels, dots, stride, in, out); break;
        case 3: Interleaved<3>(channels, dots, stride, in, out); break;
        case 4: Interleaved<4>(channels, dots, stride, in, out); break;
        default: break;
    }
}

}  // namespace calorix
