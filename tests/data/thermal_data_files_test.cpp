// The thermal data files the build puts into the driver directory: exact layouts, and the
// physical behaviour the parameter values are chosen for.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "file_bytes.h"

namespace {

const std::string kDriverDir = QPX_DRIVER_DIR;

struct Tank {
    std::int64_t ceiling, startHeat, gainLimit, cutLimit, spread, decay;
};

Tank TankAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    auto v = [&](int i) { return static_cast<std::int64_t>(static_cast<std::int32_t>(Le32At(b, at + 4 * i))); };
    return {v(0), v(1), v(2), v(3), v(4), v(5)};
}

// One head element printing density d every line, with the spreading left out: each line it
// loses `decay` and gains (d + decay) x (ceiling - h) / ceiling. Returns the heat after `lines`
// and the highest heat on the way.
struct CellRun {
    std::int64_t last, highest;
};
CellRun RunCell(const Tank& t, std::int64_t heat, std::int64_t density, int lines) {
    std::int64_t h = heat, highest = h;
    for (int i = 0; i < lines; ++i) {
        h = h > t.decay ? h - t.decay : 0;
        std::int64_t s = density + t.decay;
        h += s - h * s / t.ceiling;
        if (h > highest) highest = h;
    }
    return {h, highest};
}

TEST(ThermalDataFiles, TankPramHoldsWholeType3SetsOfPlausibleHeadParameters) {
    auto b = ReadFileBytes(kDriverDir + "/TankPram.bin");
    ASSERT_GE(b.size(), 4u);
    std::uint32_t count = Le32At(b, 0);
    ASSERT_GE(count, 1u);
    ASSERT_LE(count, 16u);
    ASSERT_EQ(b.size(), 4u + count * 72u) << "a type-3 set is three tanks of six 32-bit values";

    const char* colour[3] = {"yellow", "magenta", "cyan"};
    for (std::uint32_t set = 0; set < count; ++set) {
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE("set " + std::to_string(set) + " " + colour[c]);
            Tank t = TankAt(b, 4 + set * 72 + c * 24);
            EXPECT_GT(t.decay, 0) << "heat must leave every line";
            EXPECT_GT(t.ceiling, 255 + t.decay) << "full density must settle below the ceiling";
            EXPECT_LT(t.ceiling * (255 + t.decay), std::int64_t{1} << 31) << "heat products overflow";
            EXPECT_GE(t.startHeat, 0);
            EXPECT_LT(t.startHeat, t.ceiling);
            EXPECT_LE(t.decay * t.startHeat / (t.ceiling - t.startHeat), 255)
                << "a page must not start hotter than the darkest density";
            EXPECT_GE(t.gainLimit, 0);
            EXPECT_LE(t.gainLimit, 255);
            EXPECT_GE(t.cutLimit, 0);
            EXPECT_LE(t.cutLimit, 255);
            EXPECT_GT(t.spread, 0) << "heat must reach the neighbours";
            EXPECT_LE(t.spread, 64) << "spreading must not reverse a difference";

            // Heat rises with the density printed, never reaches the ceiling, and settles where
            // its heat equivalent matches the density, so that flat areas are left alone.
            std::int64_t previous = -1;
            for (std::int64_t d : {0, 32, 128, 255}) {
                CellRun run = RunCell(t, t.startHeat, d, 20000);
                EXPECT_LT(run.highest, t.ceiling) << "density " << d;
                EXPECT_GT(run.last, previous) << "density " << d;
                std::int64_t equivalent = t.decay * run.last / (t.ceiling - run.last);
                EXPECT_NEAR(equivalent, d, 2 + d / 32) << "density " << d;
                previous = run.last;
            }
            // A hot element cools while it prints nothing (down to a remainder worth less than
            // one density step, which the equivalent check above covers).
            EXPECT_LT(RunCell(t, previous, 0, 200).last, previous - 200) << "a blank element cools";
        }
    }
}

TEST(ThermalDataFiles, DatTrnsHoldsThreeRisingLevelTables) {
    auto b = ReadFileBytes(kDriverDir + "/DatTrns.bin");
    ASSERT_EQ(b.size(), 1536u);
    std::uint32_t table[3][256];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i) table[k][i] = Be16At(b, (k * 256 + i) * 2);

    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE("table " + std::to_string(k));
        EXPECT_EQ(table[k][0], 0u) << "no density, no energy";
        for (int i = 1; i < 256; ++i) {
            EXPECT_GT(table[k][i], table[k][i - 1]) << "density " << i;
        }
        EXPECT_LE(table[k][255], 511u) << "levels are 9-bit";
    }
    // One curve per dye layer: the tables are not copies of one another.
    for (int k = 0; k < 3; ++k) {
        int same = 0;
        for (int i = 0; i < 256; ++i) same += table[k][i] == table[(k + 1) % 3][i];
        EXPECT_LT(same, 256) << "tables " << k << " and " << (k + 1) % 3;
    }
}

}  // namespace
