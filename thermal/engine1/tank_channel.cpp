// One heat tank: its model values, its fast-path table and the plain per-dot formulas.
//
// Per dot (input byte v; divisions truncate, shifts are arithmetic):
//   h = max(cell - decay, 0)            d = 255 - v            t = decay * h / (ceiling - h)
//   o = d + ((d - t) * min(gain, 255 - d) >> 8)   when d > t
//     = d - ((t - d) * min(cut, d) >> 8)          when d < t   (carry: cut <= d and the product
//                                                                is not a multiple of 128)
//   out = 255 - o;  s = o + decay;  q = h * s / ceiling
//   gain = s - q (less 1 with the carry, unless s == q), plus q - 255 when q > 255
//   a = h + gain, spread to the cooler neighbours, cell = min(a, ceiling)
// Where those formulas leave their ground the engine decides:
//   - at the ceiling (h == ceiling, only with decay 0) t counts as saturated;
//   - a factor |d - t| above 255 weighs as 255, keeping the products inside the byte table;
//   - a cell never holds negative heat: the own cell is floored at 0 (a spread above 128 could
//     otherwise swing heat below zero and grow without bound).
#include <algorithm>

#include "platform/kernel.h"
#include "thermal/engine1/tank_engine.h"

namespace calorix {

TankModel ModelFromParameters(const TankParameterSet& set) {
    TankModel m;
    m.ceiling = std::max<LONG>(set.ceiling, 1);
    m.startHeat = std::clamp<LONG>(set.startHeat, 0, m.ceiling);
    m.gainLimit = std::clamp<LONG>(set.gainLimit, 0, 255);
    m.cutLimit = std::clamp<LONG>(set.cutLimit, 0, 256);
    m.spread = std::clamp<LONG>(set.spread, 0, 256);
    m.decay = std::max<LONG>(set.decay, 0);
    return m;
}

namespace {

bool FastRangeHolds(const TankModel& m) {
    return m.ceiling <= kFastMaxCeiling && m.decay <= kFastMaxDecay;
}

void FillHeatTable(HeatEntry* table, DWORD entries, const TankModel& m) {
    const LONGLONG ceiling = m.ceiling;
    for (LONGLONG x = 0; x < static_cast<LONGLONG>(entries); ++x) {
        const LONGLONG h = std::max<LONGLONG>(std::min(x, ceiling) - m.decay, 0);
        const LONGLONG t = h >= ceiling ? kSaturatedHeatEquivalent
                                        : std::min<LONGLONG>(m.decay * h / (ceiling - h),
                                                             kSaturatedHeatEquivalent);
        const ULONGLONG ratio = ((static_cast<ULONGLONG>(h) << kHeatRatioBits) + ceiling - 1) /
                                static_cast<ULONGLONG>(ceiling);
        table[x].ratio = static_cast<DWORD>(ratio);
        table[x].t = static_cast<WORD>(t);
        table[x].h = static_cast<WORD>(h);
    }
}

void FillWeights(DotWeights* weights, const TankModel& m) {
    for (int v = 0; v < 256; ++v) {
        const LONG d = 255 - v;
        weights[v].gain = std::min<LONG>(m.gainLimit, 255 - d);
        weights[v].cut = std::min<LONG>(m.cutLimit, d);
        weights[v].carryMask = m.cutLimit <= d ? 127 : 0;
        // Only read by the fast kernels, whose decay stays below 2^16 - 255.
        weights[v].base = static_cast<LONG>(std::min<LONGLONG>(d + static_cast<LONGLONG>(m.decay), 0xFFFF) << 8);
    }
}

void ReleaseHeatTable(TankChannel* channel) {
    if (channel->heatTable) GlobalFree(channel->heatTable);
    channel->heatTable = nullptr;
    channel->heatTableEntries = 0;
}

}  // namespace

void GiveChannelParameters(TankChannel* channel, const TankParameterSet& set) {
    channel->parameters = set;
    channel->model = ModelFromParameters(set);
    const TankModel& m = channel->model;
    FillWeights(channel->weights, m);
    if (!FastRangeHolds(m)) {
        ReleaseHeatTable(channel);
        return;
    }
    // Pages usually select the same set again: keep a table that already fits.
    if (channel->heatTable && channel->heatTableCeiling == m.ceiling &&
        channel->heatTableDecay == m.decay)
        return;
    ReleaseHeatTable(channel);
    const DWORD entries = HeatTableEntries(m);
    // Without the table the plain formulas serve the channel, with the same results.
    auto* table = static_cast<HeatEntry*>(GlobalAlloc(GPTR, entries * sizeof(HeatEntry)));
    if (!table) return;
    FillHeatTable(table, entries, m);
    channel->heatTable = table;
    channel->heatTableEntries = entries;
    channel->heatTableCeiling = m.ceiling;
    channel->heatTableDecay = m.decay;
}

void ReleaseChannel(TankChannel* channel) {
    if (channel->heat) GlobalFree(channel->heat);
    channel->heat = nullptr;
    channel->heatCells = 0;
    ReleaseHeatTable(channel);
}

bool ChannelHasRow(const TankChannel& channel, WORD dots) {
    return channel.heat && channel.heatCells == static_cast<DWORD>(dots) + 2;
}

bool ChannelUsesFastPath(const TankChannel& channel) {
    return channel.heatTable && channel.heatTableCeiling == channel.model.ceiling &&
           channel.heatTableDecay == channel.model.decay;
}

void FilterChannelLinePlain(TankChannel* channel, WORD dots, int stride, const BYTE* in,
                            BYTE* out) {
    const TankModel& m = channel->model;
    const WORD* products = ByteProducts();
    const LONGLONG ceiling = m.ceiling, decay = m.decay, spread = m.spread;
    LONG* cell = channel->heat;

    cell[0] = static_cast<LONG>(std::max<LONGLONG>(cell[0] - decay, 0));
    for (DWORD i = 0; i < dots; ++i) {
        const LONGLONG h = std::max<LONGLONG>(cell[i + 1] - decay, 0);
        const LONGLONG d = 255 - in[i * stride];
        const bool saturated = h >= ceiling;
        const LONGLONG t = saturated ? 0 : decay * h / (ceiling - h);

        LONGLONG o = d;
        bool carry = false;
        if (saturated || d < t) {
            const LONGLONG factor = saturated ? 255 : std::min<LONGLONG>(t - d, 255);
            const LONGLONG weight = std::min<LONGLONG>(m.cutLimit, d);
            const LONGLONG product = products[factor * 256 + weight];
            o = d - (product >> 8);
            carry = m.cutLimit <= d && (factor * m.cutLimit) % 128 != 0;
        } else if (d > t) {
            const LONGLONG factor = std::min<LONGLONG>(d - t, 255);
            const LONGLONG weight = std::min<LONGLONG>(m.gainLimit, 255 - d);
            o = d + (products[factor * 256 + weight] >> 8);
        }
        out[i * stride] = static_cast<BYTE>(255 - o);

        const LONGLONG s = o + decay;
        const LONGLONG q = static_cast<LONGLONG>(static_cast<ULONGLONG>(h) *
                                                 static_cast<ULONGLONG>(s) /
                                                 static_cast<ULONGLONG>(ceiling));
        LONGLONG gain = s - q;
        if (carry && gain != 0) gain -= 1;
        if (q > 255) gain += q - 255;

        LONGLONG a = h + gain;
        LONGLONG left = cell[i], right = cell[i + 2];
        if (a > left && a > right) {
            const LONGLONG dl = a - left, dr = a - right;
            a -= (spread * ((dl + dr) >> 1)) >> 7;
            left = std::min(left + ((spread * dl) >> 8), ceiling);
            right = std::min(right + ((spread * dr) >> 8), ceiling);
        } else if (a > left) {
            const LONGLONG e = (spread * (a - left)) >> 7;
            a -= e;
            left = std::min(left + e, ceiling);
        } else if (a > right) {
            const LONGLONG e = (spread * (a - right)) >> 7;
            a -= e;
            right = std::min(right + e, ceiling);
        }
        cell[i] = static_cast<LONG>(left);
        cell[i + 2] = static_cast<LONG>(right);
        cell[i + 1] = static_cast<LONG>(std::clamp<LONGLONG>(a, 0, ceiling));
    }
    cell[dots + 1] = static_cast<LONG>(std::max<LONGLONG>(cell[dots + 1] - decay, 0));
}

}  // namespace calorix
