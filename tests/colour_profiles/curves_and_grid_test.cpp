// Curves to byte tables, grid steps, 16-bit interpolation and the double-to-integer clamp.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "colour/double_conversion.h"
#include "colour/icc_curves.h"
#include "colour/lut_stage.h"
#include "profile_fixture.h"

namespace {

using namespace colour_test;

// Multiplying by 257 repeats the byte in both halves of the word: 18 (0x12) becomes 0x1212 and 255
// becomes 65535, so the 256 entries climb evenly over the full 16-bit range.
std::vector<std::uint16_t> Ramp257() {
    std::vector<std::uint16_t> e(256);
    for (int k = 0; k < 256; ++k) e[k] = static_cast<std::uint16_t>(k * 257);
    return e;
}

TEST(CurveToTable, IdentityCurvesGiveTheIdentityTable) {
    // Four encodings of the same straight line. A curve with no entries means identity, and a
    // single entry is an 8.8 fixed-point exponent, so 0x0100 is 1.0 and not a table value of 256.
    const struct { const char* name; Bytes element; } cases[] = {
        {"no entries", icc_writer::CurveElement({})},
        {"gamma 1.0", icc_writer::CurveElement({0x0100})},
        {"0 and 65535", icc_writer::CurveElement({0, 65535})},
        {"256 entries k x 257", icc_writer::CurveElement(Ramp257())},
    };
    for (const auto& c : cases) {
        BYTE table[256];
        ASSERT_TRUE(CurveElementToTable(c.element.data(), static_cast<DWORD>(c.element.size()), table)) << c.name;
        for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << c.name << " entry " << i;
    }
}

TEST(CurveToTable, HalfRangeAndGammaCurves) {
    // The top entry scales to 32768 / 65535 x 255 = 127.502, so the expected 128 needs rounding to
    // nearest, where truncation would give 127. Input 128 lands on 64.002.
    Bytes half = icc_writer::CurveElement({0, 32768});
    BYTE table[256];
    ASSERT_TRUE(CurveElementToTable(half.data(), static_cast<DWORD>(half.size()), table));
    EXPECT_EQ(table[255], 128);
    EXPECT_EQ(table[128], 64);
    EXPECT_EQ(table[0], 0);

    Bytes zeroGamma = icc_writer::CurveElement({0});   // pow(x, 0) is 1, pow(0, 0) too
    ASSERT_TRUE(CurveElementToTable(zeroGamma.data(), static_cast<DWORD>(zeroGamma.size()), table));
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], 255);

    Bytes gamma2 = icc_writer::CurveElement({0x0200});
    ASSERT_TRUE(CurveElementToTable(gamma2.data(), static_cast<DWORD>(gamma2.size()), table));
    EXPECT_EQ(table[128], 64);   // (128/255)^2 x 255 = 64.25
    EXPECT_EQ(table[255], 255);
}

TEST(CurveToTable, RefusesOtherTypesAndCountsBeyondTheElement) {
    BYTE table[256];
    // The fill value lets the last check show that the refused calls left the sampled entry alone.
    std::fill(table, table + 256, 7);
    Bytes curve = icc_writer::CurveElement({0, 100, 65535});
    Bytes para = curve;
    para[0] = 'p';
    para[1] = 'a';
    para[2] = 'r';
    para[3] = 'a';
    EXPECT_FALSE(CurveElementToTable(para.data(), static_cast<DWORD>(para.size()), table));
    EXPECT_FALSE(CurveElementToTable(curve.data(), static_cast<DWORD>(curve.size() - 1), table));
    Bytes huge = curve;
    // In 32 bits, 12 + 2 x 0xFFFFFFFF wraps to 10, which would seem to fit in this element, so the
    // size check has to survive the overflow.
    icc_writer::SetBe32(huge, 8, 0xFFFFFFFFu);
    EXPECT_FALSE(CurveElementToTable(huge.data(), static_cast<DWORD>(huge.size()), table));
    // The entry count occupies bytes 8 to 11, so 11 bytes end inside it.
    EXPECT_FALSE(CurveElementToTable(curve.data(), 11, table));
    EXPECT_EQ(table[100], 7);
}

TEST(GridSteps, DocumentedExamples) {
    // With 33 points, x = 8 sits at 8 x 32 / 255 = 1.0039 cells: index 1, fraction 0.0039 x 65536
    // = 257. The last byte gives the last cell with a full fraction of 65536, not the last point
    // with fraction 0, so index + 1 is still a grid point.
    const struct { DWORD grid; DWORD x; DWORD index; DWORD fraction; } cases[] = {
        {33, 8, 1, 257},     {33, 128, 16, 4112}, {33, 255, 31, 65536}, {33, 0, 0, 0},
        {17, 8, 0, 32897},   {17, 255, 15, 65536}, {2, 128, 0, 32897},  {2, 255, 0, 65536},
    };
    for (const auto& c : cases) {
        GridStep steps[256];
        BuildGridStepTable(c.grid, steps);
        EXPECT_EQ(steps[c.x].index, c.index) << c.grid << " points, x = " << c.x;
        EXPECT_EQ(steps[c.x].fraction, c.fraction) << c.grid << " points, x = " << c.x;
    }
}

TEST(GridSteps, EveryGridSizePlacesEveryByteInsideTheGrid) {
    for (DWORD grid = kMinGridPoints; grid <= kMaxGridPoints; ++grid) {
        GridStep steps[256];
        BuildGridStepTable(grid, steps);
        double step = 255.0 / (grid - 1);
        for (DWORD x = 0; x < 256; ++x) {
            ASSERT_LE(steps[x].index, grid - 2) << grid << " " << x;
            ASSERT_LE(steps[x].fraction, 65536u) << grid << " " << x;
            // Turns index and fraction back into a byte value. Rounding to 1/65536 of a cell costs
            // at most half such a unit, and the check allows one.
            double position = (steps[x].index + steps[x].fraction / 65536.0) * step;
            ASSERT_NEAR(position, x, step / 65536.0) << grid << " " << x;
        }
    }
}

TEST(Interpolate16, DocumentedExamplesAndBothDirections) {
    EXPECT_EQ(Interpolate16(0, 65280, 65536), 65280u);
    EXPECT_EQ(Interpolate16(0, 65280, 0), 0u);
    EXPECT_EQ(Interpolate16(0, 65280, 32768), 32640u);
    // Falling pairs are checked too because 0 - 65280 would wrap in unsigned arithmetic.
    EXPECT_EQ(Interpolate16(65280, 0, 32768), 32640u);
    EXPECT_EQ(Interpolate16(65280, 0, 65536), 0u);
    EXPECT_EQ(Interpolate16(256, 512, 128), 257u);   // 256 x 128 / 65536 = 0.5 rounds up
}

TEST(ClampTruncate, NonFiniteAndOutOfRangeValuesAreDefined) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    // Converting a NaN or an out-of-range double to an integer is undefined in C++, so the limits
    // must apply before the cast. NaN takes the low limit, and fractions drop towards zero: -3.9
    // becomes -3, not -4.
    const struct { double v; LONG low; LONG high; LONG expected; } cases[] = {
        {nan, 0, 255, 0},    {nan, 5, 10, 5},      {inf, 0, 255, 255}, {-inf, 0, 255, 0},
        {1e300, -7, 7, 7},   {-1e300, -7, 7, -7},  {-0.7, 0, 255, 0},  {254.99, 0, 255, 254},
        {-3.9, -10, 10, -3}, {3e9, 0, 0x7FFFFFFF, 0x7FFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(ClampTruncate(c.v, c.low, c.high), c.expected) << c.v;
    EXPECT_EQ(ClampTruncateToByte(nan), 0);
    EXPECT_EQ(ClampTruncateToByte(255.5), 255);
}

}  // namespace
