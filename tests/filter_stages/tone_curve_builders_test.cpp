// Table builders: two points, spline, stroke, gamma, type changes and the orientation flip.
#include "filter/pipeline/tone_curve_builders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "filter/pipeline/parameter_block.h"

namespace {

// Tests for functions that fill 256-byte tone tables, mapping an input byte to an output byte. The
// table-level builders are checked on a plain Table against hand-computed values or the same
// integer arithmetic. The record-level functions then work on a curve record from DefaultRecord,
// and their tables are compared with what the table-level builders give for the same parameters.
// Many tables are prefilled with a known byte, so an entry that should have been written, or
// should have been left alone, shows up in the comparison.
struct Table {
    BYTE e[256];
};

Table Filled(BYTE value)
{
    Table t;
    std::memset(t.e, value, sizeof t.e);
    return t;
}

Table Identity()
{
    Table t;
    for (int i = 0; i < 256; ++i) {
        t.e[i] = static_cast<BYTE>(i);
    }
    return t;
}

bool Same(const Table& a, const Table& b) { return std::memcmp(a.e, b.e, 256) == 0; }

// The tests lean on the state after the reset: point-type channels, identity tables and light
// orientation. The reset must come before the setters, which change single fields of an already
// valid record.
std::vector<BYTE> DefaultRecord()
{
    std::vector<BYTE> record(kToneCurveRecordSize);
    ToneCurveRecordReset(record.data());
    return record;
}

TEST(ToneTableFromPoints, TwoPointCases)
{
    struct Case { int x0, y0, x1, y1; };
    // A full falling line, a line with flat ends on both sides, the identity, a steep drop between
    // neighbouring inputs, and a level pair one input apart.
    for (Case c : {Case{0, 255, 255, 0}, Case{10, 40, 200, 220}, Case{0, 0, 255, 255}, Case{30, 200, 31, 10},
                   Case{100, 7, 101, 7}}) {
        Table t = Filled(0x5A);
        const int x[] = {c.x0, c.x1};
        const int y[] = {c.y0, c.y1};
        ASSERT_TRUE(ToneTableFromPoints(t.e, x, y, 2));
        for (int i = 0; i < 256; ++i) {
            int expected;
            if (i < c.x0) {
                expected = c.y0;
            } else if (i > c.x1) {
                expected = c.y1;
            } else {
                // Multiplying before dividing keeps the fraction until the last step, and integer
                // division then truncates toward zero. For the points 10,40 and 200,220, entry 11
                // is 40 + 180 * 1 / 190 = 40 and entry 12 is 40 + 360 / 190 = 41.
                expected = c.y0 + (c.y1 - c.y0) * (i - c.x0) / (c.x1 - c.x0);
            }
            ASSERT_EQ(t.e[i], expected) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1 << " entry " << i;
        }
    }
    // The worked cases as numbers.
    Table t;
    const int x[] = {0, 255}, y[] = {255, 0};
    ToneTableFromPoints(t.e, x, y, 2);
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(t.e[i], 255 - i);
    }
    const int x2[] = {10, 200}, y2[] = {40, 220};
    ToneTableFromPoints(t.e, x2, y2, 2);
    EXPECT_EQ(t.e[0], 40);
    EXPECT_EQ(t.e[9], 40);
    EXPECT_EQ(t.e[201], 220);
    EXPECT_EQ(t.e[255], 220);
}

TEST(ToneTableFromPoints, SplineThroughThreePoints)
{
    Table t = Filled(0);
    const int x[] = {0, 128, 255};
    const int y[] = {0, 200, 255};
    ASSERT_TRUE(ToneTableFromPoints(t.e, x, y, 3));
    EXPECT_EQ(t.e[0], 0);
    // Straight segments would give 100 here. A cubic spline with zero second derivative at both
    // ends gives about 113.6, so the result is also rounded to nearest rather than truncated;
    // entry 200 likewise comes from about 243.7.
    EXPECT_EQ(t.e[64], 114);
    EXPECT_EQ(t.e[128], 200);
    EXPECT_EQ(t.e[200], 244);
    EXPECT_EQ(t.e[255], 255);
    // The three points rise, and for these values the spline must rise with them, without a dip
    // between points.
    for (int i = 1; i < 256; ++i) {
        ASSERT_GE(t.e[i], t.e[i - 1]) << i;
    }
}

TEST(ToneTableFromPoints, SplinePassesThroughItsPointsAndHoldsItsEnds)
{
    // A fixed seed repeats the same rounds on each run, so the round number in a failure message
    // leads back to the same points.
    std::mt19937 random(21);
    for (int round = 0; round < 300; ++round) {
        // Gives 3 to 20 points: enough to leave the two-point case, and no more than the twenty a
        // record may hold.
        const int n = 3 + static_cast<int>(random() % 18);
        // n distinct inputs, rising.
        std::vector<int> pool(256);
        for (int i = 0; i < 256; ++i) {
            pool[i] = i;
        }
        // Taking the first n values of a shuffled 0 to 255 gives distinct inputs without retries.
        // Sorting them afterwards gives the rising order the builder demands.
        std::shuffle(pool.begin(), pool.end(), random);
        std::vector<int> x(pool.begin(), pool.begin() + n);
        std::sort(x.begin(), x.end());
        std::vector<int> y(n);
        for (int& v : y) {
            v = static_cast<int>(random() % 256);
        }
        Table t = Filled(0x33);
        ASSERT_TRUE(ToneTableFromPoints(t.e, x.data(), y.data(), static_cast<DWORD>(n)));
        // The outputs are random, so the curve between points has no simple expected value. What
        // must hold exactly is the output at each point and the flat runs outside the first and
        // last point.
        for (int j = 0; j < n; ++j) {
            ASSERT_EQ(t.e[x[j]], y[j]) << "round " << round << " point " << j;
        }
        for (int i = 0; i < x[0]; ++i) {
            ASSERT_EQ(t.e[i], y[0]);
        }
        for (int i = x[n - 1] + 1; i < 256; ++i) {
            ASSERT_EQ(t.e[i], y[n - 1]);
        }
    }
    // Points on one line: every second derivative is zero and the table is the line itself.
    Table t;
    const int x[] = {0, 51, 102, 153, 204, 255};
    const int y[] = {0, 51, 102, 153, 204, 255};
    ToneTableFromPoints(t.e, x, y, 6);
    EXPECT_TRUE(Same(t, Identity()));
}

TEST(ToneTableFromPoints, UnusablePointsLeaveTheTableAlone)
{
    const Table before = Filled(0x42);
    struct Case { std::vector<int> x, y; };
    const Case cases[] = {
        {{0, 50, 50, 255}, {0, 10, 20, 255}},    // equal inputs
        {{0, 60, 40, 255}, {0, 10, 20, 255}},    // falling inputs
        {{0, 256}, {0, 255}},                    // input beyond the table
        {{-1, 255}, {0, 255}},
        {{0, 255}, {0, 300}},                    // output beyond a byte
        {{0, 128, 255}, {0, -5, 255}},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so a refusal that came after some entries were
        // written would be caught. Points have to be checked before the first write.
        Table t = before;
        EXPECT_FALSE(ToneTableFromPoints(t.e, c.x.data(), c.y.data(), static_cast<DWORD>(c.x.size())));
        EXPECT_TRUE(Same(t, before));
    }
    // Fewer than two points: nothing to draw, nothing changed.
    Table t = before;
    const int x[] = {9}, y[] = {99};
    // With 1 or 0 points the call reports success though it writes nothing, so a true result
    // doesn't mean the table was filled.
    EXPECT_TRUE(ToneTableFromPoints(t.e, x, y, 1));
    EXPECT_TRUE(ToneTableFromPoints(t.e, x, y, 0));
    EXPECT_TRUE(Same(t, before));

    // A record from outside with a point count above twenty is never evaluated.
    std::vector<BYTE> record = DefaultRecord();
    for (int count : {21, 32767, -1}) {
        ToneCurveSetPointCount(record.data(), 1, static_cast<SHORT>(count));
        // The channel's own table gets the same fill byte as the reference, so the comparison
        // after the refused call shows that it wasn't touched.
        std::memset(ToneCurveLut(record.data(), 1), 0x42, 256);
        EXPECT_FALSE(ToneChannelFromPoints(record.data(), 1)) << count;
        EXPECT_EQ(0, std::memcmp(ToneCurveLut(record.data(), 1), before.e, 256));
    }
}

TEST(ToneTableStroke, SegmentsAsTheEditorDrawsThem)
{
    Table t = Filled(200);
    // The slope is held in whole hundredths: 100 * 100 / 3 = 3333. Entry 12 is 6666 / 100 = 66 and
    // entry 13 is 9999 / 100 = 99, so the right end can fall one short of the requested output.
    ToneTableStroke(t.e, 10, 0, 13, 100);
    EXPECT_EQ(t.e[9], 200);
    EXPECT_EQ(t.e[10], 0);
    EXPECT_EQ(t.e[11], 33);
    EXPECT_EQ(t.e[12], 66);
    EXPECT_EQ(t.e[13], 99);
    EXPECT_EQ(t.e[14], 200);

    // The same segment drawn right to left starts from its left end just the same.
    Table back = Filled(200);
    ToneTableStroke(back.e, 13, 100, 10, 0);
    EXPECT_TRUE(Same(t, back));

    // Falling: slope -3333 hundredths, each step truncated toward zero.
    Table fall = Filled(0);
    // The third step is -9999 / 100 = -99, which leaves 1 rather than 0 at the right end.
    ToneTableStroke(fall.e, 0, 100, 3, 0);
    EXPECT_EQ(fall.e[0], 100);
    EXPECT_EQ(fall.e[1], 67);
    EXPECT_EQ(fall.e[2], 34);
    EXPECT_EQ(fall.e[3], 1);

    // A press (or a vertical move) sets the one entry to the current position's output.
    Table dot = Filled(0);
    // Start and end share one input, so there is no width to divide by; the second output, 250,
    // wins over the first.
    ToneTableStroke(dot.e, 77, 5, 77, 250);
    EXPECT_EQ(dot.e[77], 250);
    EXPECT_EQ(dot.e[76], 0);
    EXPECT_EQ(dot.e[78], 0);

    // Coordinates off the table write only the entries that exist.
    Table edge = Filled(1);
    // The slope runs from the real left end, even off the table: 15000 / 15 = 1000 hundredths per
    // step, so entry 0 is already ten steps along at 100. Clamping the start to 0 first would give
    // a different line.
    ToneTableStroke(edge.e, -10, 0, 5, 150);
    ToneTableStroke(edge.e, 250, 0, 400, 150);
    EXPECT_EQ(edge.e[0], 0 + (0 + 10) * (150 * 100 / 15) / 100);
    EXPECT_EQ(edge.e[5], 150);
    EXPECT_EQ(edge.e[6], 1);
    EXPECT_EQ(edge.e[255], (255 - 250) * (150 * 100 / 150) / 100);
}

TEST(ToneTableGamma, ValuesOrientationAndLimits)
{
    Table t;
    ToneTableGamma(t.e, 1.0, 1);
    EXPECT_TRUE(Same(t, Identity()));
    ToneTableGamma(t.e, 2.2, 1);
    // 255 * (128 / 255)^2.2 is about 55.98, rounded to 56.
    EXPECT_EQ(t.e[128], 56);
    EXPECT_EQ(t.e[0], 0);
    EXPECT_EQ(t.e[255], 255);

    Table ink;
    ToneTableGamma(ink.e, 2.2, 2);
    for (int i = 0; i < 256; ++i) {
        // Orientation 2 is the light table reflected on both axes: entry 127 must be 255 - 56 =
        // 199.
        ASSERT_EQ(ink.e[i], 255 - t.e[255 - i]);
    }

    // Not a curve: limited to full value (no ink in ink orientation).
    for (double g : {0.0, -1.5, std::nan("")}) {
        // Zero, a negative value and NaN have no usable curve. NaN fails every ordered comparison,
        // so a range check has to be written so that it also lands in the limited case.
        Table light, inverted;
        ToneTableGamma(light.e, g, 1);
        ToneTableGamma(inverted.e, g, 2);
        EXPECT_TRUE(Same(light, Filled(255))) << g;
        EXPECT_TRUE(Same(inverted, Filled(0))) << g;
    }
    // Extreme but valid gammas stay inside the byte range.
    ToneTableGamma(t.e, 1e-9, 1);
    EXPECT_EQ(t.e[0], 0);
    EXPECT_EQ(t.e[1], 255);
    // With a huge exponent anything below full value drops to 0, while 1 to any power stays 1, so
    // entry 255 holds.
    ToneTableGamma(t.e, 1e9, 1);
    EXPECT_EQ(t.e[254], 0);
    EXPECT_EQ(t.e[255], 255);
}

TEST(ToneTableGamma, StoredHundredths)
{
    struct Case { double g; int hundredths; };
    // The values fit adding one half and truncating toward zero: 223.6 + 0.5 gives 224, but -100 +
    // 0.5 = -99.5 gives -99. Results beyond a SHORT stop at its limits instead of wrapping.
    for (Case c : {Case{1.0, 100}, Case{2.05, 205}, Case{2.236, 224}, Case{2.2, 220}, Case{0.004, 0},
                   Case{-1.0, -99}, Case{1e6, 32767}, Case{-1e6, -32768}}) {
        EXPECT_EQ(ToneGammaX100FromValue(c.g), c.hundredths) << c.g;
    }

    std::vector<BYTE> record = DefaultRecord();
    ToneCurveSetType(record.data(), 2, kCurveTypeGamma);
    // The table is built from the exact 2.236 while the record keeps only 224 hundredths.
    // Rebuilding from the stored value therefore gives the table for 2.24, which the checks below
    // tell apart.
    ToneChannelSetGammaValue(record.data(), 2, 2.236);
    EXPECT_EQ(ToneCurveGammaX100(record.data(), 2), 224);
    Table typed, stored;
    ToneTableGamma(typed.e, 2.236, 1);
    ToneTableGamma(stored.e, 2.24, 1);
    ASSERT_FALSE(Same(typed, stored));  // so the next check tells the two apart
    EXPECT_EQ(0, std::memcmp(ToneCurveLut(record.data(), 2), typed.e, 256));
    ToneChannelGammaFromStored(record.data(), 2);
    EXPECT_EQ(0, std::memcmp(ToneCurveLut(record.data(), 2), stored.e, 256));

    ToneCurveSetPolarity(record.data(), 2);
    ToneChannelGammaFromStored(record.data(), 2);
    // The rebuild must follow the record's polarity, so the expected table, made in light
    // orientation, is reflected before the comparison.
    ToneTableReflect(stored.e);
    EXPECT_EQ(0, std::memcmp(ToneCurveLut(record.data(), 2), stored.e, 256));
}

TEST(ToneChannelSetType, ConversionsBetweenTypes)
{
    std::vector<BYTE> record = DefaultRecord();
    BYTE* r = record.data();

    // Same type: nothing at all changes.
    const std::vector<BYTE> before = record;
    ToneChannelSetType(r, 1, kCurveTypePoints);
    // Type values 0 and 4 are ignored in the same way: neither the type nor the table nor the
    // points may change.
    ToneChannelSetType(r, 1, 0);
    ToneChannelSetType(r, 1, 4);
    EXPECT_EQ(record, before);

    // To free-hand: no points, table kept.
    ToneChannelSetType(r, 1, kCurveTypeFreeHand);
    EXPECT_EQ(ToneCurveType(r, 1), kCurveTypeFreeHand);
    EXPECT_EQ(ToneCurvePointCount(r, 1), 0);
    EXPECT_EQ(0, std::memcmp(ToneCurveLut(r, 1), Identity().e, 256));

    // Draw something, then to points: sixteen points on the drawn curve, table from them.
    ToneChannelStroke(r, 1, 0, 255, 255, 0);
    Table drawn;
    std::memcpy(drawn.e, ToneCurveLut(r, 1), 256);
    ToneChannelSetType(r, 1, kCurveTypePoints);
    ASSERT_EQ(ToneCurvePointCount(r, 1), 16);
    int x[16], y[16];
    for (int j = 0; j < 16; ++j) {
        x[j] = ToneCurvePointX(r, 1, j);
        y[j] = ToneCurvePointY(r, 1, j);
        // Sixteen points 17 apart span the table exactly, since 17 * 15 = 255, so both ends are
        // kept.
        EXPECT_EQ(x[j], 17 * j);
        EXPECT_EQ(y[j], drawn.e[17 * j]);
    }
    Table fromPoints = Filled(0);
    // The channel's table must be the one its sampled points produce, not the drawn one. For a
    // less regular drawing the entries between samples may differ from what was drawn.
    ToneTableFromPoints(fromPoints.e, x, y, 16);
    EXPECT_EQ(0, std::memcmp(ToneCurveLut(r, 1), fromPoints.e, 256));

    // To gamma: no points, the stored gamma's table.
    ToneCurveSetGammaX100(r, 1, 220);
    ToneChannelSetType(r, 1, kCurveTypeGamma);
    EXPECT_EQ(ToneCurveType(r, 1), kCurveTypeGamma);
    EXPECT_EQ(ToneCurvePointCount(r, 1), 0);
    Table gamma;
    ToneTableGamma(gamma.e, 2.2, 1);
    EXPECT_EQ(0, std::memcmp(ToneCurveLut(r, 1), gamma.e, 256));

    // Other channels were never touched.
    for (DWORD k : {0u, 2u, 3u, 4u}) {
        EXPECT_EQ(0, std::memcmp(r + kCurveLutOffset + 256 * k, before.data() + kCurveLutOffset + 256 * k, 256));
        EXPECT_EQ(ToneCurveType(r, k), kCurveTypePoints);
    }
}

TEST(ToneCurveFlipOrientation, KeepsTheEffectAndUndoesItself)
{
    std::vector<BYTE> record = DefaultRecord();
    BYTE* r = record.data();
    // Channel 0: three points; channel 1: free-hand; channel 2: gamma; 3 and 4 default.
    ToneCurveSetPointCount(r, 0, 3);
    ToneCurveSetPoint(r, 0, 0, 0, 10);
    ToneCurveSetPoint(r, 0, 1, 100, 180);
    ToneCurveSetPoint(r, 0, 2, 240, 250);
    // Builds channel 0's table from the points just set, so the snapshot taken below holds a table
    // that agrees with its points.
    ToneChannelFromPoints(r, 0);
    ToneChannelSetType(r, 1, kCurveTypeFreeHand);
    ToneChannelStroke(r, 1, 0, 30, 255, 200);
    ToneCurveSetGammaX100(r, 2, 180);
    ToneChannelSetType(r, 2, kCurveTypeGamma);
    // Snapshot of the whole record, used both as the source for the reflected tables and as the
    // target of the second flip.
    const std::vector<BYTE> original = record;

    ToneCurveFlipOrientation(r);
    EXPECT_EQ(ToneCurvePolarity(r), kPolarityInk);
    // Points mirrored and reversed.
    EXPECT_EQ(ToneCurvePointX(r, 0, 0), 255 - 240);
    EXPECT_EQ(ToneCurvePointY(r, 0, 0), 255 - 250);
    EXPECT_EQ(ToneCurvePointX(r, 0, 2), 255);
    EXPECT_EQ(ToneCurvePointY(r, 0, 2), 245);
    // Non-point channels reflected.
    const BYTE* was = original.data() + kCurveLutOffset + 256;
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(ToneCurveLut(r, 1)[i], 255 - was[255 - i]);
    }

    ToneCurveFlipOrientation(r);
    // The entire record is compared, so polarity, points and tables must all return. Reflection
    // undoes itself because 255 - (255 - v) = v.
    EXPECT_EQ(record, original);
}

}  // namespace
