// What Calorix2 makes of whole lines and pages, through its exports: the edge cases of the tank
// model, and long pages compared with the plain re-computation in reference_model.cpp.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "calorix2_library.h"
#include "reference_model.h"

namespace {

using Table = std::vector<WORD>;

Table IdentityTable() {
    Table t(256);
    for (int i = 0; i < 256; ++i) t[i] = static_cast<WORD>(i);
    return t;
}

// A transfer curve like the module directory's level tables, scaled by a tone percentage.
Table CurveTable(int threshold, int top, int percent) {
    Table t(256, 0);
    for (int i = 1; i < 256; ++i) t[i] = static_cast<WORD>((threshold + (top - threshold) * i / 255) * percent / 100);
    return t;
}

class Calorix2ModelTest : public Calorix2Test {
protected:
    void SetUp() override {
        Calorix2Test::SetUp();
        if (HasFatalFailure()) return;
        engine = lib.Init(nullptr);
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        if (engine) lib.Fin(engine);
        Calorix2Test::TearDown();
    }
    void SetTables(const Table& t0, const Table& t1, const Table& t2) {
        const WORD* a[3] = {t0.data(), t1.data(), t2.data()};
        lib.SetToneTable(engine, a);
    }
    // The filter engine's page set-up order.
    void StartPage(int set, int dots, LONG tankSwitch) {
        ASSERT_EQ(lib.SetParameterTableNo(engine, set), 0);
        ASSERT_EQ(lib.SetDotsPerLine(engine, dots), 0);
        lib.PreFilter(engine);
        lib.SetTankSW(engine, tankSwitch);
    }
    std::vector<WORD> Filter(const std::vector<BYTE>& line) {
        std::vector<WORD> out(line.size());
        lib.Filter(engine, line.data(), out.data());
        return out;
    }
    Tank2Handle engine = nullptr;
};

TEST_F(Calorix2ModelTest, SwitchOffGivesTheLevelTableModulo512) {
    const Table identity = IdentityTable();
    SetTables(identity, identity, identity);
    StartPage(0, 256, 0);
    std::vector<BYTE> line(3 * 256);
    for (int j = 0; j < 256; ++j) line[3 * j] = line[3 * j + 1] = line[3 * j + 2] = static_cast<BYTE>(j);
    for (int repeat = 0; repeat < 3; ++repeat) {  // no heat builds up with the switch off
        std::vector<WORD> out = Filter(line);
        for (int j = 0; j < 256; ++j)
            for (int m = 0; m < 3; ++m) ASSERT_EQ(out[3 * j + m], 256 + j) << "dot " << j << " word " << m;
    }
    EXPECT_EQ(Filter(std::vector<BYTE>(3 * 256, 255))[0], 511) << "input 255";
    EXPECT_EQ(Filter(std::vector<BYTE>(3 * 256, 0))[0], 256) << "input 0";

    // The tables after creation hold 32 x i: entry 255 - 0 is 8160, which is 480 modulo 512.
    Tank2Handle fresh = lib.Init(nullptr);
    ASSERT_NE(fresh, nullptr);
    lib.SetDotsPerLine(fresh, 2);
    lib.PreFilter(fresh);
    lib.SetTankSW(fresh, 0);
    const BYTE two[6] = {0, 0, 0, 250, 250, 250};
    WORD out[6];
    lib.Filter(fresh, two, out);
    lib.Fin(fresh);
    EXPECT_EQ(out[0], 511 - 480);
    EXPECT_EQ(out[3], 511 - 32 * 5);
}

TEST_F(Calorix2ModelTest, AnAllZeroTableKeepsThatPlaneWhiteAndItsTanksCold) {
    const Table zero(256, 0), ramp = CurveTable(20, 480, 100);
    constexpr int kDots = 200;
    std::mt19937 random(7);
    auto randomLine = [&] {
        std::vector<BYTE> line(3 * kDots);
        for (BYTE& b : line) b = static_cast<BYTE>(random());
        return line;
    };
    SetTables(zero, ramp, ramp);
    StartPage(0, kDots, 1);
    for (int n = 0; n < 50; ++n) {
        std::vector<WORD> out = Filter(randomLine());
        for (int j = 0; j < kDots; ++j) ASSERT_EQ(out[3 * j + 2], 511) << "line " << n << " dot " << j;
    }
    // If plane 0's tanks stayed at 0, its next line is what a fresh page's first line gives.
    SetTables(ramp, ramp, ramp);
    const std::vector<BYTE> probe = randomLine();
    std::vector<WORD> after = Filter(probe);
    StartPage(0, kDots, 1);
    std::vector<WORD> fresh = Filter(probe);
    for (int j = 0; j < kDots; ++j) EXPECT_EQ(after[3 * j + 2], fresh[3 * j + 2]) << "dot " << j;
}

TEST_F(Calorix2ModelTest, TheFirstLineIsRaisedByTheSumOfTheRiseGains) {
    // Cold tanks: every difference equals the level, so set 0 raises level g by
    // (255 + 60 + 32) x g >> 9; 400 becomes 671 and is clamped to 511.
    struct Case {
        WORD level;
        WORD word;
    };
    for (const Case& c : {Case{400, 0}, Case{200, 511 - 335}, Case{100, 511 - 167}, Case{0, 511}}) {
        const Table flat(256, c.level), identity = IdentityTable();
        SetTables(flat, identity, identity);
        StartPage(0, 64, 1);
        std::vector<WORD> out = Filter(std::vector<BYTE>(3 * 64, 128));
        for (int j = 0; j < 64; ++j) ASSERT_EQ(out[3 * j + 2], c.word) << "level " << c.level << " dot " << j;
    }
}

TEST_F(Calorix2ModelTest, AUniformLevelSettlesSoThatTheCorrectionVanishes) {
    constexpr int kDots = 600;
    for (int g : {60, 300}) {
        const Table flat(256, static_cast<WORD>(g));
        SetTables(flat, flat, flat);
        StartPage(0, kDots, 1);
        const std::vector<BYTE> line(3 * kDots, 90);
        std::vector<WORD> out;
        int firstCorrection = 0;
        for (int n = 0; n < 4000; ++n) {
            out = Filter(line);
            if (n == 0) firstCorrection = 511 - out[3 * 300] - g;
        }
        EXPECT_GT(firstCorrection, 0) << "level " << g;
        // Away from the ends of the line every tank's equivalent has reached g.
        for (int j = 200; j < 400; ++j)
            for (int m = 0; m < 3; ++m) ASSERT_EQ(out[3 * j + m], 511 - g) << "level " << g << " dot " << j;
    }
}

TEST_F(Calorix2ModelTest, LevelsAboveTheSigned16BitRangeStayDarkest) {
    // A table entry of 40000 would read as a negative 16-bit level; it is kept at full level.
    const Table huge(256, 40000), identity = IdentityTable();
    SetTables(huge, identity, identity);
    StartPage(0, 8, 1);
    for (int n = 0; n < 20; ++n) {
        std::vector<WORD> out = Filter(std::vector<BYTE>(3 * 8, 128));
        for (int j = 0; j < 8; ++j) ASSERT_EQ(out[3 * j + 2], 0) << "line " << n << " dot " << j;
    }
}

// Pages of random lines and flat areas against the plain re-computation.
struct PageCase {
    int set;
    int dots;
    int tables;  // 0 after creation (32 x i), 1 transfer curves at 100 %, 2 at 255 %, 3 random
};

std::string PageCaseName(const ::testing::TestParamInfo<PageCase>& info) {
    static const char* const kTables[] = {"Created", "Curve", "Curve255", "Random"};
    return "Set" + std::to_string(info.param.set) + "Dots" + std::to_string(info.param.dots) +
           kTables[info.param.tables];
}

class Calorix2PageTest : public Calorix2ModelTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(Calorix2PageTest, EqualsThePlainFormulasLineForLine) {
    const PageCase c = GetParam();
    std::mt19937 random(1000 * c.set + c.dots + c.tables);
    ReferenceEngine ref;
    Table tables[3];
    for (int k = 0; k < 3; ++k) {
        if (c.tables == 0) continue;
        if (c.tables == 3) {
            tables[k].resize(256);
            for (WORD& w : tables[k]) w = static_cast<WORD>(random() % 1400);
        } else {
            tables[k] = CurveTable(20 + 4 * k, 488 + 8 * k, c.tables == 1 ? 100 : 255);
        }
        ref.SetTable(k, tables[k].data());
    }
    if (c.tables != 0) SetTables(tables[0], tables[1], tables[2]);
    ref.SetSet(c.set);
    ref.SetDots(c.dots);

    for (int page = 0; page < 2; ++page) {
        StartPage(c.set, c.dots, 1);
        ref.StartPage();
        for (int n = 0; n < 150; ++n) {
            // Bands of flat colour with sharp edges, then noise, then a blank band.
            std::vector<BYTE> line(3 * c.dots);
            const int band = n / 25;
            for (int j = 0; j < c.dots; ++j) {
                for (int m = 0; m < 3; ++m) {
                    BYTE v;
                    if (band % 3 == 0) v = ((j / 37 + m) % 3 == 0) ? 20 : 230;
                    else if (band % 3 == 1) v = static_cast<BYTE>(random());
                    else v = 255;
                    line[3 * j + m] = v;
                }
            }
            std::vector<WORD> expected(3 * c.dots);
            ref.Filter(line.data(), expected.data());
            std::vector<WORD> out = Filter(line);
            ASSERT_EQ(out, expected) << "page " << page << " line " << n;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, Calorix2PageTest,
                         ::testing::Values(PageCase{0, 1, 1}, PageCase{0, 7, 0}, PageCase{0, 300, 1},
                                           PageCase{0, 300, 2}, PageCase{0, 1844, 3},
                                           PageCase{1, 64, 1}, PageCase{4, 129, 0}, PageCase{8, 300, 3},
                                           PageCase{8, 3840, 1}),
                         PageCaseName);

TEST_F(Calorix2ModelTest, SetAndDotChangesWithinAPageFollowThePlainFormulas) {
    const Table curve = CurveTable(24, 496, 100);
    SetTables(curve, curve, curve);
    ReferenceEngine ref;
    for (int k = 0; k < 3; ++k) ref.SetTable(k, curve.data());
    StartPage(0, 400, 1);
    ref.SetDots(400);
    ref.StartPage();
    std::mt19937 random(99);
    struct Step {
        int set, dots;
    };
    // The set takes effect on the next line; more dots bring in cells the page has not reached.
    for (const Step& s : {Step{0, 400}, Step{3, 400}, Step{3, 120}, Step{0, 500}, Step{8, 500}}) {
        ASSERT_EQ(lib.SetParameterTableNo(engine, s.set), 0);
        ASSERT_EQ(lib.SetDotsPerLine(engine, s.dots), 0);
        ref.SetSet(s.set);
        ref.SetDots(s.dots);
        for (int n = 0; n < 40; ++n) {
            std::vector<BYTE> line(3 * s.dots);
            for (int j = 0; j < 3 * s.dots; ++j) line[j] = (j / 30) % 2 ? static_cast<BYTE>(random()) : 10;
            std::vector<WORD> expected(3 * s.dots);
            ref.Filter(line.data(), expected.data());
            ASSERT_EQ(Filter(line), expected) << "set " << s.set << " dots " << s.dots << " line " << n;
        }
    }
}

}  // namespace
