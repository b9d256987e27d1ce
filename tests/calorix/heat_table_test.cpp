// The fast path's heat table replaces two divisions; these tests show it exact over the whole
// range the fast path accepts (kernel_paths_test.cpp holds the kernels to the plain formulas).
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/kernel.h"
#include "thermal/engine1/tank_engine.h"

namespace calorix {
namespace {

struct Channel {
    TankChannel c{};
    explicit Channel(const TankParameterSet& set) { GiveChannelParameters(&c, set); }
    ~Channel() { ReleaseChannel(&c); }
};

// (s * ratio) >> 31 must equal h * s / ceiling for every s the fast path forms (0 .. 65535),
// the heat equivalent must be the clamped quotient, and entries past the ceiling must repeat it.
void ExpectTableExact(LONG ceiling, LONG decay, bool everyS) {
    Channel ch(TankParameterSet{ceiling, 0, 0, 0, 0, decay});
    ASSERT_TRUE(ChannelUsesFastPath(ch.c)) << ceiling;
    const DWORD entries = ch.c.heatTableEntries;
    ASSERT_EQ(entries, 2u * (static_cast<DWORD>(std::max(ceiling, decay)) + 255) + 1);
    std::mt19937 rng(static_cast<std::uint32_t>(ceiling));
    std::vector<std::uint32_t> someS{0, 1, 255, 256, 32767, 32768, 65279, 65280, 65534, 65535};
    for (int k = 0; k < 16; ++k) someS.push_back(rng() & 0xFFFF);
    for (LONG x = 0; x < static_cast<LONG>(entries); ++x) {
        const HeatEntry& entry = ch.c.heatTable[x];
        const std::uint64_t h = static_cast<std::uint64_t>(std::max<LONG>(std::min(x, ceiling) - decay, 0));
        ASSERT_EQ(entry.h, h) << "x " << x;
        const std::uint64_t ratio = entry.ratio;
        // The rounding error of the ratio stays below one ceiling: that is what makes the
        // products exact for every s below 2^16.
        ASSERT_LT(ratio * static_cast<std::uint64_t>(ceiling) - (h << 31), static_cast<std::uint64_t>(ceiling));
        const long long expectedT = h >= static_cast<std::uint64_t>(ceiling)
            ? 510
            : std::min<long long>(static_cast<long long>(decay * h / (ceiling - h)), 510);
        ASSERT_EQ(entry.t, expectedT) << "x " << x;
        if (x > ceiling + 2) continue;  // the same entry again
        auto check = [&](std::uint64_t s) {
            ASSERT_EQ((s * ratio) >> 31, h * s / static_cast<std::uint64_t>(ceiling))
                << "ceiling " << ceiling << " h " << h << " s " << s;
        };
        if (everyS) {
            for (std::uint64_t s = 0; s <= 65535; ++s) check(s);
        } else {
            for (std::uint32_t s : someS) check(s);
        }
    }
}

TEST(CalorixHeatTable, ExactForEverySmallCeilingAndEveryS) {
    for (LONG ceiling : {1, 2, 3, 7, 255, 256, 641}) ExpectTableExact(ceiling, 0, true);
}

TEST(CalorixHeatTable, ExactForTheLargestCeilings) {
    for (LONG ceiling : {16384, 24576, 30011, 32749, 32767}) ExpectTableExact(ceiling, 12, false);
    ExpectTableExact(32767, kFastMaxDecay, false);
    ExpectTableExact(300, kFastMaxDecay, false);
}

TEST(CalorixHeatTable, OutsideItsRangeThePlainPathServes) {
    for (TankParameterSet set : {TankParameterSet{32768, 0, 0, 0, 0, 1},
                                 TankParameterSet{1000, 0, 0, 0, 0, kFastMaxDecay + 1}}) {
        Channel ch(set);
        EXPECT_FALSE(ChannelUsesFastPath(ch.c));
        EXPECT_EQ(ch.c.heatTable, nullptr);
    }
}

}  // namespace
}  // namespace calorix
