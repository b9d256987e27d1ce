// Filtering lines: the model's edge cases, the engine's choices where the formulas leave their
// ground, and whole pages against the reference model.
#include "tests/calorix/calorix_library.h"

namespace calorix_test {
namespace {

// An engine of `type` with the given tanks and a started page of `dots`.
HANDLE Engine(INT type, const std::vector<TankValues>& tanks, int dots) {
    CalorixLibrary& lib = Calorix();
    SHORT status = -1;
    HANDLE engine = lib.InitEx(type, nullptr, &status);
    EXPECT_NE(engine, nullptr);
    for (std::size_t c = 0; c < tanks.size(); ++c) lib.Give(engine, static_cast<int>(c), tanks[c]);
    EXPECT_EQ(lib.SetDotsPerLine(engine, dots), 0);
    lib.PreFilter(engine);
    return engine;
}

// Runs `lines` of a page through TankDllFilter and through the reference, and compares.
void ExpectFilterMatches(INT type, const std::vector<TankValues>& tanks, int dots, int lines,
                         const std::vector<std::uint8_t>& page, BranchTally* tally = nullptr) {
    CalorixLibrary& lib = Calorix();
    HANDLE engine = Engine(type, tanks, dots);
    std::vector<std::uint8_t> out(page.size());
    const std::size_t lineBytes = static_cast<std::size_t>(dots) * type;
    for (int y = 0; y < lines; ++y) lib.Filter(engine, page.data() + y * lineBytes, out.data() + y * lineBytes);
    lib.Fin(engine);
    const auto expected = ReferencePage(tanks, dots, lines, type, page, tally);
    const long at = FirstDifference(out, expected);
    EXPECT_EQ(at, -1) << "line " << (at < 0 ? 0 : at / lineBytes) << " dot "
                      << (at < 0 ? 0 : (at % lineBytes) / type) << " byte "
                      << (at < 0 ? 0 : at % type);
}

TEST(CalorixFilter, PagesMatchTheReferenceAndReachEveryBranch) {
    // Sets chosen to drive heat both ways: fast rise (small ceiling), strong spread, carries
    // (cut limits that are not multiples of 128 and below the densities printed).
    const std::vector<TankValues> sets{
        {16384, 2048, 80, 64, 40, 12}, {16384, 2048, 88, 64, 40, 12},
        {16384, 2048, 96, 72, 40, 12}, {700, 350, 255, 97, 128, 25},
        {300, 0, 130, 33, 64, 40},     {5000, 4000, 17, 201, 90, 3},
    };
    BranchTally tally;
    std::mt19937 rng(99);
    for (INT type = 1; type <= 4; ++type) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE("type " + std::to_string(type) + " round " + std::to_string(round));
            std::vector<TankValues> tanks;
            for (INT c = 0; c < type; ++c) tanks.push_back(sets[rng() % sets.size()]);
            const int dots = 1 + static_cast<int>(rng() % 300);
            const int lines = 90;
            ExpectFilterMatches(type, tanks, dots, lines, TestPage(dots, lines, type, rng()), &tally);
        }
    }
    EXPECT_GT(tally.raised, 0);
    EXPECT_GT(tally.lowered, 0);
    EXPECT_GT(tally.carried, 0);
    EXPECT_GT(tally.spreadBoth, 0);
    EXPECT_GT(tally.spreadLeft, 0);
    EXPECT_GT(tally.spreadRight, 0);
    EXPECT_GT(tally.spreadNone, 0);
}

TEST(CalorixFilter, ZeroLimitsPassEveryByte) {
    const TankValues still{2000, 1500, 0, 0, 60, 9};
    const int dots = 97, lines = 40;
    const auto page = TestPage(dots, lines, 3, 3);
    HANDLE engine = Engine(3, {still, still, still}, dots);
    std::vector<std::uint8_t> out(dots * 3);
    for (int y = 0; y < lines; ++y) {
        Calorix().Filter(engine, page.data() + y * dots * 3, out.data());
        ASSERT_EQ(out, std::vector<std::uint8_t>(page.begin() + y * dots * 3, page.begin() + (y + 1) * dots * 3)) << y;
    }
    Calorix().Fin(engine);
}

TEST(CalorixFilter, BlankStaysBlankWhenWarmAndSolidStaysSolidWhenCold) {
    CalorixLibrary& lib = Calorix();
    const int dots = 16;
    struct Case {
        TankValues tank;
        std::uint8_t value;
        const char* why;
    } cases[] = {
        // Warm: start heat 900 of 1000 gives t far above 0; the cut weight min(cut, 0) is 0.
        {{1000, 900, 200, 200, 40, 20}, 255, "density 0 on a warm cell"},
        // Cold: start 0, t = 0 < d = 255; the gain weight min(gain, 255 - 255) is 0.
        {{1000, 0, 200, 200, 40, 20}, 0, "density 255 on a cold cell"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HANDLE engine = Engine(1, {c.tank}, dots);
        std::vector<std::uint8_t> in(dots, c.value), out(dots);
        lib.Filter(engine, in.data(), out.data());
        EXPECT_EQ(out, in);
        lib.Fin(engine);
    }
}

TEST(CalorixFilter, SingleChannelFiltersServeTheirChannelOnly) {
    CalorixLibrary& lib = Calorix();
    const TankValues tanks[4] = {{700, 350, 255, 97, 128, 25}, {300, 0, 130, 33, 64, 40},
                                 {5000, 4000, 17, 201, 90, 3}, {900, 600, 200, 180, 100, 30}};
    const int dots = 50, lines = 30;
    HANDLE engine = Engine(3, {tanks[0], tanks[1], tanks[2], tanks[3]}, dots);
    std::vector<std::uint8_t> page = TestPage(dots, lines, 1, 21);
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        lib.PreFilter(engine);
        ReferenceTank reference(tanks[c]);
        reference.StartPage(dots);
        for (int y = 0; y < lines; ++y) {
            // In place, as callers may filter a line over itself.
            std::vector<std::uint8_t> line(page.begin() + y * dots, page.begin() + (y + 1) * dots);
            std::vector<std::uint8_t> expected(dots);
            reference.Filter(line.data(), expected.data(), 1);
            lib.FilterChannel[c](engine, line.data(), line.data());
            ASSERT_EQ(line, expected) << "line " << y;
        }
    }
    // Black is inactive on a type-3 engine: nothing is written.
    std::vector<std::uint8_t> in(dots, 10), out(dots, 0x5A);
    EXPECT_EQ(lib.FilterChannel[3](engine, in.data(), out.data()), 0);
    EXPECT_EQ(out, std::vector<std::uint8_t>(dots, 0x5A));
    lib.Fin(engine);
}

TEST(CalorixFilter, ChoicesWhereTheFormulasLeaveTheirGround) {
    CalorixLibrary& lib = Calorix();
    struct Case {
        TankValues tank;
        std::uint8_t in;
        std::uint8_t out;
        const char* why;
    } cases[] = {
        // Decay 0 and a cell at the ceiling: t counts as saturated, so the density 255 is cut by
        // the full factor 255 with weight min(256, 255) = 255: 255 - (65025 >> 8) = 1.
        {{300, 300, 100, 256, 0, 0}, 0, 254, "cell at the ceiling"},
        // h = 990 - 50 = 940, t = 50 * 940 / 60 = 783; t - d = 683 counts as 255:
        // d = 100 - ((255 * min(200, 100)) >> 8) = 100 - 99 = 1.
        {{1000, 990, 100, 200, 0, 50}, 155, 254, "t - d above 255"},
        // A ceiling of 0 or below counts as 1; start heat clamps to it, decay 1 empties the
        // cell, t = 0 and d = 100 is raised by (100 * min(255, 155)) >> 8 = 60.
        {{0, 5, 300, 0, 0, 1}, 155, 95, "ceiling 0"},
        {{-70, 5, 300, 0, 0, 1}, 155, 95, "negative ceiling"},
        // Negative decay counts as 0, negative limits as 0: the byte passes.
        {{1000, 500, -5, -5, -5, -100}, 77, 77, "negative limits and decay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        HANDLE engine = Engine(1, {c.tank}, 1);
        std::uint8_t out = 0;
        lib.Filter(engine, &c.in, &out);
        EXPECT_EQ(out, c.out);
        lib.Fin(engine);
    }
}

TEST(CalorixFilter, AbsurdParametersStayDefinedAndMatchTheReference) {
    const std::int32_t kMax = 0x7FFFFFFF, kMin = -kMax - 1;
    const std::vector<TankValues> absurd{
        {kMax, kMax, kMax, kMax, kMax, kMax}, {kMin, kMin, kMin, kMin, kMin, kMin},
        {200, 200, 255, 256, 256, 0},    // spread 256 with decay 0: heat swings, floored at 0
        {100, 100, 255, 1, 1000, 0},     // ceiling below one dot's heat, at the ceiling
        {70000, 60000, 90, 90, 40, 12},  // beyond the fast table: the plain path serves
        {30000, 10, 90, 90, 40, 65281},  // decay beyond the fast table
        {kMax, 1 << 30, 128, 128, 128, 1 << 20},
    };
    const int dots = 41, lines = 25;
    for (std::size_t k = 0; k < absurd.size(); ++k) {
        SCOPED_TRACE(k);
        ExpectFilterMatches(1, {absurd[k]}, dots, lines, TestPage(dots, lines, 1, static_cast<std::uint32_t>(k)));
    }
}

TEST(CalorixFilter, ZeroDotsAndInPlaceLinesAreFine) {
    CalorixLibrary& lib = Calorix();
    const TankValues tank{900, 600, 200, 180, 100, 30};
    HANDLE engine = Engine(3, {tank, tank, tank}, 0);
    std::uint8_t byte = 42;
    EXPECT_EQ(lib.Filter(engine, &byte, &byte), 0);
    EXPECT_EQ(byte, 42);

    // Same buffer in and out gives what separate buffers give.
    const int dots = 123, lines = 20;
    const auto page = TestPage(dots, lines, 3, 8);
    ASSERT_EQ(lib.SetDotsPerLine(engine, dots), 0);
    lib.PreFilter(engine);
    std::vector<std::uint8_t> inPlace = page;
    for (int y = 0; y < lines; ++y) lib.Filter(engine, inPlace.data() + y * dots * 3, inPlace.data() + y * dots * 3);
    lib.Fin(engine);
    EXPECT_EQ(FirstDifference(inPlace, ReferencePage({tank, tank, tank}, dots, lines, 3, page)), -1);
}

TEST(CalorixFilter, ALowerCeilingWithinAPageKeepsTheHeatRowsAndMatchesTheReference) {
    // New parameters do not touch the rows: heat filled under the first ceiling is above the
    // second until the lines bring it down, and no cell may index past what the engine holds.
    CalorixLibrary& lib = Calorix();
    const TankValues first{10000, 10000, 90, 70, 40, 12}, second{100, 50, 90, 70, 40, 3};
    const int dots = 77, lines = 30;
    const auto page = TestPage(dots, lines, 1, 12);
    HANDLE engine = Engine(1, {first}, dots);
    ReferenceTank reference(first);
    reference.StartPage(dots);
    std::vector<std::uint8_t> out(dots), expected(dots);
    for (int y = 0; y < lines; ++y) {
        if (y == 2) {
            lib.Give(engine, 0, second);
            reference.Give(second);
        }
        lib.Filter(engine, page.data() + y * dots, out.data());
        reference.Filter(page.data() + y * dots, expected.data(), 1);
        ASSERT_EQ(out, expected) << "line " << y;
    }
    lib.Fin(engine);
}

TEST(CalorixFilter, WithoutItsFastTableAChannelGivesTheSameResults) {
    // The fast table is obtained when parameters are given; if it cannot be had the plain
    // formulas serve the channel.
    CalorixLibrary& lib = Calorix();
    const TankValues tank{16384, 2048, 96, 72, 40, 12};
    const int dots = 200, lines = 60;
    const auto page = TestPage(dots, lines, 3, 4);
    SHORT status = -1;
    HANDLE engine = lib.InitEx(3, nullptr, &status);
    ASSERT_NE(engine, nullptr);
    PlatformFailAllAllocations(TRUE);
    for (int c = 0; c < 3; ++c) lib.Give(engine, c, tank);
    PlatformFailAllAllocations(FALSE);
    ASSERT_EQ(lib.SetDotsPerLine(engine, dots), 0);
    lib.PreFilter(engine);
    std::vector<std::uint8_t> out(page.size());
    for (int y = 0; y < lines; ++y) lib.Filter(engine, page.data() + y * dots * 3, out.data() + y * dots * 3);
    lib.Fin(engine);
    EXPECT_EQ(FirstDifference(out, ReferencePage({tank, tank, tank}, dots, lines, 3, page)), -1);
}

}  // namespace
}  // namespace calorix_test
