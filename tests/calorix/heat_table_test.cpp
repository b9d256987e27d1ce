// The fast path's heat table replaces two divisions; these tests show it exact over the whole
// range the fast path accepts, and the fast kernel equal to the plain formulas inside the
// library, on random parameter sets including the odd ones.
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

// (s * ratio) >> 32 must equal h * s / ceiling for every s the fast path forms (0 .. 65535),
// and the heat equivalent must be the clamped quotient.
void ExpectTableExact(LONG ceiling, LONG decay, bool everyS) {
    Channel ch(TankParameterSet{ceiling, 0, 0, 0, 0, decay});
    ASSERT_TRUE(ChannelUsesFastPath(ch.c)) << ceiling;
    ASSERT_EQ(ch.c.heatTableEntries, static_cast<DWORD>(ceiling) + 1);
    std::mt19937 rng(static_cast<std::uint32_t>(ceiling));
    std::vector<std::uint32_t> someS{0, 1, 255, 256, 32767, 32768, 65279, 65280, 65534, 65535};
    for (int k = 0; k < 16; ++k) someS.push_back(rng() & 0xFFFF);
    for (LONG x = 0; x <= ceiling; ++x) {
        const ULONGLONG entry = ch.c.heatTable[x];
        const std::uint64_t h = static_cast<std::uint64_t>(std::max<LONG>(x - decay, 0));
        const std::uint64_t ratio = entry & kHeatRatioMask;
        // The rounding error of the ratio stays below one ceiling: that is what makes the
        // products exact for every s below 2^16.
        ASSERT_LT(ratio * static_cast<std::uint64_t>(ceiling) - (h << 31), static_cast<std::uint64_t>(ceiling));
        const long long t = static_cast<long long>(entry >> kHeatEquivalentShift);
        const long long expectedT = h >= static_cast<std::uint64_t>(ceiling)
            ? 510
            : std::min<long long>(static_cast<long long>(decay * h / (ceiling - h)), 510);
        ASSERT_EQ(t, expectedT) << "x " << x;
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
}

TEST(CalorixHeatTable, OutsideItsRangeThePlainPathServes) {
    for (TankParameterSet set : {TankParameterSet{32768, 0, 0, 0, 0, 1},
                                 TankParameterSet{1000, 0, 0, 0, 0, kFastMaxDecay + 1}}) {
        Channel ch(set);
        EXPECT_FALSE(ChannelUsesFastPath(ch.c));
        EXPECT_EQ(ch.c.heatTable, nullptr);
    }
}

TEST(CalorixHeatTable, FastKernelEqualsPlainFormulas) {
    FillByteProducts();
    std::mt19937 rng(2024);
    auto pick = [&](LONG lo, LONG hi) { return static_cast<LONG>(lo + rng() % static_cast<std::uint32_t>(hi - lo + 1)); };
    for (int round = 0; round < 300; ++round) {
        TankParameterSet set;
        set.ceiling = round % 5 == 0 ? pick(1, 300) : pick(200, kFastMaxCeiling);
        set.startHeat = pick(-10, set.ceiling + 10);
        set.gainLimit = pick(-5, 300);
        set.cutLimit = pick(-5, 300);
        set.spread = pick(-5, round % 3 == 0 ? 400 : 64);
        set.decay = round % 7 == 0 ? 0 : pick(0, round % 11 == 0 ? kFastMaxDecay : 60);
        Channel fast(set), plain(set);
        ASSERT_TRUE(ChannelUsesFastPath(fast.c));
        const WORD dots = static_cast<WORD>(pick(0, 97));
        std::vector<LONG> rowFast(dots + 2, set.ceiling), rowPlain(dots + 2);
        for (LONG& v : rowFast) v = pick(0, std::max<LONG>(set.ceiling, 1));
        rowPlain = rowFast;
        fast.c.heat = rowFast.data();
        plain.c.heat = rowPlain.data();
        std::vector<BYTE> in(dots * 2 + 1), outFast(in.size()), outPlain(in.size());
        for (int line = 0; line < 20; ++line) {
            for (BYTE& b : in) b = static_cast<BYTE>(line % 4 == 0 ? rng() : (rng() % 3) * 127);
            TankChannel* one = &fast.c;
            FilterLineFast(&one, 1, dots, 2, in.data(), outFast.data());
            FilterChannelLinePlain(&plain.c, dots, 2, in.data(), outPlain.data());
            ASSERT_EQ(outFast, outPlain) << "round " << round << " line " << line;
            ASSERT_EQ(rowFast, rowPlain) << "round " << round << " line " << line;
        }
        fast.c.heat = nullptr;
        plain.c.heat = nullptr;
    }
}

}  // namespace
}  // namespace calorix
