// The scalar fast kernel. It computes, per dot, what FilterChannelLinePlain computes:
//   h = max(x - decay, 0)  (x: the own cell, with what the previous dot spread into it)
//   d = 255 - v            t = decay * h / (ceiling - h)
//   o = d + ((d - t) * min(gain, 255 - d) >> 8)           when d > t
//     = d - ((t - d) * min(cut, d) >> 8), carry mark ...   when d < t
//   s = o + decay;  q = h * s / ceiling;  a = h + s - min(q, 255) - carry
//   spread a to the cooler neighbours; the own cell keeps min(a - removed, ceiling)
// The heat that dot i spreads into cell i + 2 is the x of dot i + 1, so each channel is one
// chain of dependent steps; the channels' chains run interleaved in one pass. Each step is
// arranged so that the path from x to the next x is as short as exactness allows:
//   - the table (tank_engine.h) gives t, h and the heat ratio of x in one line of memory, and
//     runs past the ceiling, so the next x is looked up before its clamp;
//   - per input byte the weights, the carry mask and (d + decay) << 8 are looked up ahead of
//     the chain (DotWeights), so that s comes from one product and one add:
//       d > t: s = ((d - t) * gain + base) >> 8                      (= d + decay + floor(p / 256))
//       d < t: s = (max(d - t, -255) * cut + base + 255) >> 8        (-floor(P / 256) ==
//              floor((-P + 255) / 256) for P >= 0: the signed product rounds the same way)
//     and the carry mark is (p & carryMask) != 0, as -P and P are multiples of 128 together;
//   - min(q, 255) is a select on the product, not a branch;
//   - the share that flows right, R + ((spread * (a - R)) >> k) with k = 7 or 8, is
//     ((spread * a - spread * R) + (R << k)) >> k: adding a multiple of 2^k before the shift
//     adds exactly R after it, so only the product of a remains on the chain;
//   - with both neighbours cooler the own cell gives (spread * ((dl + dr) >> 1)) >> 7, which is
//     (mL + mR - (dl + dr odd ? spread : 0)) >> 8 for mL = spread * dl, mR = spread * dr: the
//     numerator is even, so halving it first and shifting by 7 is shifting by 8.
// Every value stays far inside 32 bits: a <= max(ceiling, decay) + 255 < 2^17, products of the
// spread (<= 256) below 2^25.
#include <algorithm>

#include "thermal/engine1/tank_engine.h"

namespace calorix {
namespace {

// a > b ? ifTrue : ifFalse as a conditional move. Which way a select goes depends on the image,
// so a branch mispredicts about every other dot; left to itself the compiler turns some of these
// selects into branches, so on x86-64 they are spelled out.
[[gnu::always_inline]] inline int IfGreater(int a, int b, int ifTrue, int ifFalse) {
#if defined(__x86_64__)
    asm("cmpl %[b], %[a]\n\tcmovgl %[t], %[r]"
        : [r] "+r"(ifFalse)
        : [a] "r"(a), [b] "ri"(b), [t] "r"(ifTrue)
        : "cc");
    return ifFalse;
#else
    return a > b ? ifTrue : ifFalse;
#endif
}

struct Chain {
    const HeatEntry* table;
    const DotWeights* weights;
    LONG* cell;
    int ceiling, spread, decay;
    int left;  // heat of cell i: the decayed left border, then the previous dot's own cell
    int next;  // heat of cell i + 1 with what the previous dot spread into it, not yet clamped
};

[[gnu::always_inline]] inline void StartChain(Chain& c, TankChannel* channel) {
    const TankModel& m = channel->model;
    c.table = channel->heatTable;
    c.weights = channel->weights;
    c.cell = channel->heat;
    c.ceiling = m.ceiling;
    c.spread = m.spread;
    c.decay = m.decay;
    c.left = std::max(c.cell[0] - m.decay, 0);
    c.next = c.cell[1];
}

template <bool kGentle>
[[gnu::always_inline]] inline BYTE StepDot(Chain& c, DWORD i, int v) {
    const DotWeights& w = c.weights[v];
    const int right = c.cell[i + 2];
    const int d = 255 - v;

    const HeatEntry& e = c.table[c.next];
    const int t = e.t;
    const int h = e.h;
    const int diff = IfGreater(t, d + 255, -255, d - t);
    const int weight = IfGreater(t, d, w.cut, w.gain);
    const int bias = IfGreater(t, d, w.base + 255, w.base);
    const int mask = IfGreater(t, d, w.carryMask, 0);
    const int p = diff * weight;
    const int s = (p + bias) >> 8;
    const int carry = (p & mask) != 0;

    const int q = static_cast<int>(
        (static_cast<ULONGLONG>(static_cast<unsigned>(s)) * e.ratio) >> kHeatRatioBits);
    int hs;
    if constexpr (kGentle) hs = h + s - carry;
    else hs = h + s - (carry & (s != q));
    const int a = IfGreater(q, 255, hs - 255, hs - q);

    const int dl = a - c.left, dr = a - right;
    const int both = (dl > 0) & (dr > 0);
    const int spreadA = c.spread * a;
    const int spreadR = c.spread * right;
    const int mR = IfGreater(dr, 0, spreadA - spreadR, 0);
    const int mL = IfGreater(dl, 0, spreadA - c.spread * c.left, 0);
    const int shift = 7 + both;
    const int toRightOne = (spreadA - spreadR + (right << 7)) >> 7;
    const int toRightBoth = (spreadA - spreadR + (right << 8)) >> 8;
    const int odd = both & (dl + dr);
    const int removed = (mL + mR - (c.spread & -odd)) >> shift;

    const int toLeft = c.left + (mL >> shift);
    c.cell[i] = IfGreater(toLeft, c.ceiling, c.ceiling, toLeft);
    const int own = a - removed;
    if constexpr (kGentle) c.left = IfGreater(own, c.ceiling, c.ceiling, own);
    else c.left = IfGreater(own, c.ceiling, c.ceiling, IfGreater(0, own, 0, own));
    c.next = IfGreater(dr, 0, IfGreater(both, 0, toRightBoth, toRightOne), right);
    return static_cast<BYTE>(255 - (s - c.decay));
}

inline void EndChain(Chain& c, DWORD dots) {
    c.cell[dots] = c.left;
    c.cell[dots + 1] = std::max(std::min(c.next, c.ceiling) - c.decay, 0);
}

template <int N, bool kGentle>
void Interleaved(TankChannel* const* channels, WORD dots, int stride, const BYTE* in, BYTE* out) {
    Chain chains[N];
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

// With a decay above 0 a cell never reaches the ceiling when its dot comes, so q < s, the gain
// is never negative and s - q is never 0; with a spread of at most 128 no cell gives away more
// than its lead over the cooler neighbour. Together they keep every own cell at 0 or above
// without the floor, and the carry mark applies without the test s != q.
bool KernelIsGentle(const TankModel& m) { return m.decay > 0 && m.spread <= 128; }

void FilterLineScalar(TankChannel* const* channels, int count, WORD dots, int stride,
                      const BYTE* in, BYTE* out) {
    bool gentle = true;
    for (int k = 0; k < count; ++k) gentle = gentle && KernelIsGentle(channels[k]->model);
    if (gentle) Dispatch<true>(channels, count, dots, stride, in, out);
    else Dispatch<false>(channels, count, dots, stride, in, out);
}

}  // namespace calorix
