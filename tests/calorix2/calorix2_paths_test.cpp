// Inside the engine: the 32-bit passes against the wide ones on the same pages, including heats
// far beyond any real page, and the heat a uniform level settles at.
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "thermal/engine2/engine_lifecycle.h"
#include "thermal/engine2/line_filter.h"
#include "thermal/engine2/parameter_sets.h"

namespace {

using calorix2::Engine;

struct EngineDeleter {
    void operator()(Engine* e) const { calorix2::DestroyEngine(e); }
};
using EnginePtr = std::unique_ptr<Engine, EngineDeleter>;

using calorix2::VectorUnit;

EnginePtr MakeEngine(int set, int dots, bool wideOnly, VectorUnit unit = calorix2::AvailableVectorUnit()) {
    EnginePtr e(calorix2::CreateEngine(3, nullptr));
    if (!e) return e;
    e->parameterSetNo = static_cast<BYTE>(set);
    e->dotsPerLine = static_cast<WORD>(dots);
    e->wideArithmeticOnly = wideOnly;
    e->vectorUnit = unit;
    calorix2::StartPage(e.get());
    return e;
}

void SetAllTables(Engine* e, WORD value) {
    for (auto& table : e->levelOfByte)
        for (WORD& w : table) w = value;
}

// Every build the processor runs: the baseline one always, the vector ones where present.
std::vector<VectorUnit> RunnableUnits() {
    std::vector<VectorUnit> units = {VectorUnit::kBaseline};
    if (calorix2::AvailableVectorUnit() >= VectorUnit::kAvx2) units.push_back(VectorUnit::kAvx2);
    if (calorix2::AvailableVectorUnit() >= VectorUnit::kAvx512) units.push_back(VectorUnit::kAvx512);
    return units;
}

TEST(Calorix2Paths, ThirtyTwoBitPassesEqualTheWidePassesFromColdToAbsurdHeat) {
    struct Case {
        int set;
        int dots;
        WORD ceilingLevel;  // table entries are drawn from 0 .. ceilingLevel
    };
    // Dot counts around the 16-cell blocks of the vector passes, and heats up to the largest.
    const Case cases[] = {{0, 257, 511}, {0, 1844, 1303}, {5, 333, 8160}, {0, 100, 65535},
                          {8, 100, 65535}, {0, 1, 511}, {1, 14, 900}, {0, 15, 700}, {3, 30, 511},
                          {0, 3840, 511}};
    for (VectorUnit unit : RunnableUnits())
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "unit " << int(unit) << " set " << c.set << " dots " << c.dots
                                          << " levels to " << c.ceilingLevel);
        EnginePtr fast = MakeEngine(c.set, c.dots, false, unit), wide = MakeEngine(c.set, c.dots, true);
        ASSERT_TRUE(fast && wide);
        std::mt19937 random(c.dots);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 256; ++i)
                fast->levelOfByte[k][255 - i] = wide->levelOfByte[k][255 - i] =
                    static_cast<WORD>(std::min<long>(c.ceilingLevel, long(i) * c.ceilingLevel / 200));
        std::vector<BYTE> line(3 * c.dots);
        std::vector<WORD> a(3 * c.dots), b(3 * c.dots);
        const int lines = c.dots > 2000 ? 100 : 600;
        for (int n = 0; n < lines; ++n) {
            // Long dark stretches drive the heat up; noise and blank bands make steep edges.
            for (int j = 0; j < 3 * c.dots; ++j)
                line[j] = n % 200 < 120 ? static_cast<BYTE>((j / 24) % 2 ? 0 : 40)
                                        : static_cast<BYTE>(n % 200 < 170 ? random() : 255);
            calorix2::FilterLine(fast.get(), line.data(), a.data());
            calorix2::FilterLine(wide.get(), line.data(), b.data());
            ASSERT_EQ(a, b) << "line " << n;
            ASSERT_EQ(std::memcmp(fast->work->cell, wide->work->cell, sizeof fast->work->cell), 0) << "heats after line " << n;
        }
    }
}

TEST(Calorix2Paths, HeatsOfAbsurdLevelsStayBoundedAndNonNegative) {
    // Levels of 65535 everywhere: the largest heat any table can cause.
    EnginePtr e = MakeEngine(0, 64, false);
    ASSERT_TRUE(e);
    SetAllTables(e.get(), 65535);
    std::vector<BYTE> line(3 * 64, 0);
    std::vector<WORD> out(3 * 64);
    for (int n = 0; n < 3000; ++n) calorix2::FilterLine(e.get(), line.data(), out.data());
    for (int k = 0; k < 3; ++k)
        for (int t = 0; t < 3; ++t)
            for (int c = 0; c < calorix2::kCellsPerRow; ++c) {
                const std::int32_t h = e->work->cell[k][t][c];
                ASSERT_GE(h, 0);
                // A tank settles where its equivalent is the level: heat near 65535 x 65536 / scale.
                const double settle = 65535.0 * 65536 / (33488896 / calorix2::BuiltInParameterSet(0).plane[k].tank[t].timeConstant);
                ASSERT_LE(h, settle * 1.01) << "plane " << k << " tank " << t << " cell " << c;
            }
    for (WORD w : out) EXPECT_EQ(w, 0);
}

TEST(Calorix2Paths, AUniformLevelFillsEveryTankToItsEquivalent) {
    constexpr int kDots = 600;
    constexpr int g = 300;
    EnginePtr e = MakeEngine(0, kDots, false);
    ASSERT_TRUE(e);
    SetAllTables(e.get(), g);
    std::vector<BYTE> line(3 * kDots, 128);
    std::vector<WORD> out(3 * kDots);
    for (int n = 0; n < 4000; ++n) calorix2::FilterLine(e.get(), line.data(), out.data());
    for (int k = 0; k < 3; ++k)
        for (int t = 0; t < 3; ++t) {
            const double tc = calorix2::BuiltInParameterSet(0).plane[k].tank[t].timeConstant;
            const double expected = g * tc / 511;
            for (int j = 250; j < 350; ++j)
                ASSERT_NEAR(e->work->cell[k][t][j + 2], expected, expected * 0.01 + tc / 511)
                    << "plane " << k << " tank " << t << " dot " << j;
        }
}

}  // namespace
