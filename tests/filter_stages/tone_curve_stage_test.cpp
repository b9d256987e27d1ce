// The tone-curve stage: preparing the ten tables and mapping rasters through them, every loop
// held equal to the plain two lookups per byte.
#include "filter/pipeline/tone_curve_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "filter/pipeline/parameter_block.h"
#include "filter/pipeline/tone_apply_paths.h"

namespace {

// Tests for preparing ten tone tables from a parameter block and mapping 3-byte dots through them.
// Tables 0 to 4 belong to the input curve and 5 to 9 to the output curve; within each five, the
// first is applied to every byte and the next three serve one byte position each. Preparation has
// to come first, since the apply calls read only the tables. PlainLookups spells out the two
// lookups per byte and is the reference for the faster loops, including the combined-table ones.
std::vector<BYTE> DefaultBlock()
{
    std::vector<BYTE> block(kParameterBlockSize);
    ParameterBlockReset(block.data(), "dir");
    return block;
}

// Random entries make a wrong table or a wrong lookup order show up in the bytes. The generator is
// passed by reference, so successive calls go on with its sequence instead of repeating the same
// tables.
void RandomTables(TONE_TABLE* tables, std::mt19937& random)
{
    for (DWORD t = 0; t < kToneTableCount; ++t) {
        tables[t].direction = 1;
        tables[t].polarity = 1;
        for (BYTE& e : tables[t].entries) {
            e = static_cast<BYTE>(random());
        }
    }
}

std::vector<BYTE> RandomBytes(size_t count, std::mt19937& random)
{
    std::vector<BYTE> bytes(count);
    for (BYTE& b : bytes) {
        b = static_cast<BYTE>(random());
    }
    return bytes;
}

// The plain stage: byte b of every dot becomes table[first + 1 + b][table[first][byte]].
std::vector<BYTE> PlainLookups(const TONE_TABLE* tables, DWORD first, const std::vector<BYTE>& in)
{
    std::vector<BYTE> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        // Dots are three bytes with no padding, so the position modulo 3 picks the component: byte
        // 4 is component 1 and uses table first + 2.
        const DWORD b = static_cast<DWORD>(i % 3);
        // The order matters: the shared table is looked up first and its result indexes the
        // component's table. Swapping the two gives other bytes unless the tables happen to
        // commute.
        out[i] = tables[first + 1 + b].entries[tables[first].entries[in[i]]];
    }
    return out;
}

bool IsIdentity(const TONE_TABLE& table)
{
    for (int i = 0; i < 256; ++i) {
        if (table.entries[i] != i) {
            return false;
        }
    }
    // Direction and polarity count as well: identity entries marked with another orientation would
    // not pass.
    return table.direction == 1 && table.polarity == 1;
}

TEST(ToneCurveStage, ResetGivesIdentityTables)
{
    TONE_TABLE tables[kToneTableCount];
    // Fills entries and header fields alike with a wrong value, so anything the reset fails to
    // write is seen.
    std::memset(tables, 0x77, sizeof tables);
    ToneTablesReset(tables);
    for (const TONE_TABLE& table : tables) {
        EXPECT_TRUE(IsIdentity(table));
    }
}

TEST(ToneCurveStage, PrepareTakesOnlyCurvesThatAreOnAndTurnsInkIntoLight)
{
    std::mt19937 random(11);
    std::vector<BYTE> block = DefaultBlock();
    BYTE* input = ParameterBlockInputCurve(block.data());
    BYTE* output = ParameterBlockOutputCurve(block.data());
    for (BYTE* record : {input, output}) {
        // The five channel tables lie one after another from the table offset, 256 bytes each, so
        // one loop fills them all.
        for (DWORD i = 0; i < 5 * 256; ++i) {
            record[kCurveLutOffset + i] = static_cast<BYTE>(random());
        }
    }
    // One curve is light and the other ink, so a single run covers both the plain copy and the
    // reflection.
    ToneCurveSetPolarity(input, 1);
    ToneCurveSetPolarity(output, 2);

    struct Case { long long inputOn; long long outputOn; };
    // The case with 2 shows that the switch is compared with 1: another nonzero value leaves the
    // curve off.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{0, 1}, Case{1, 1}, Case{2, 1}}) {
        ParameterBlockSetI32(block.data(), kInputCurveOnOffset, static_cast<LONG>(c.inputOn));
        ParameterBlockSetI32(block.data(), kOutputCurveOnOffset, static_cast<LONG>(c.outputOn));
        TONE_TABLE tables[kToneTableCount];
        // Leftover random entries make sure that a curve that is off gets identity tables written,
        // not merely skipped.
        RandomTables(tables, random);
        ToneTablesPrepare(tables, block.data());
        for (DWORD k = 0; k < 5; ++k) {
            const TONE_TABLE& in = tables[k];
            const TONE_TABLE& out = tables[5 + k];
            EXPECT_EQ(in.direction, 1);
            EXPECT_EQ(in.polarity, 1);
            EXPECT_EQ(out.direction, 1);
            EXPECT_EQ(out.polarity, 1);
            if (c.inputOn == 1) {
                EXPECT_EQ(0, std::memcmp(in.entries, ToneCurveLut(input, k), 256));
            } else {
                EXPECT_TRUE(IsIdentity(in));
            }
            if (c.outputOn == 1) {
                const BYTE* ink = ToneCurveLut(output, k);
                for (int i = 0; i < 256; ++i) {
                    // Ink turns into light by reflecting both axes, input and output: entry 0 is
                    // 255 - ink[255].
                    ASSERT_EQ(out.entries[i], 255 - ink[255 - i]) << "table " << 5 + k << " entry " << i;
                }
            } else {
                EXPECT_TRUE(IsIdentity(out));
            }
        }
    }
}

TEST(ToneCurveStage, InkReflectionLineStaysAReflectionLine)
{
    std::vector<BYTE> block = DefaultBlock();
    BYTE* record = ParameterBlockInputCurve(block.data());
    ToneCurveSetPolarity(record, 2);
    for (int i = 0; i < 256; ++i) {
        // This falling line is its own reflection: entry 10 becomes 255 - ink[245] = 255 - 10 =
        // 245. Reversing just one axis would turn it into the identity, so the test catches a
        // half-done conversion.
        ToneCurveLut(record, 0)[i] = static_cast<BYTE>(255 - i);
    }
    ParameterBlockSetI32(block.data(), kInputCurveOnOffset, 1);
    TONE_TABLE tables[kToneTableCount];
    ToneTablesPrepare(tables, block.data());
    for (int i = 0; i < 256; ++i) {
        ASSERT_EQ(tables[0].entries[i], 255 - i);
    }
    // The identity channels of an ink curve stay identities in light orientation.
    for (DWORD k = 1; k < 5; ++k) {
        // Reflecting an identity gives 255 - (255 - i) = i, so the result must also carry light
        // polarity to pass as an identity table.
        EXPECT_TRUE(IsIdentity(tables[k]));
    }
}

TEST(ToneCurveStage, DefaultCurvesSwitchedOnLeaveTheRasterUnchanged)
{
    std::mt19937 random(3);
    std::vector<BYTE> block = DefaultBlock();
    ParameterBlockSetStage(block.data(), kStageInputCurve, true);
    ParameterBlockSetStage(block.data(), kStageOutputCurve, true);
    TONE_TABLE tables[kToneTableCount];
    ToneTablesPrepare(tables, block.data());
    // The count 1001 is odd and no multiple of 64, so a loop working in blocks also has a
    // remainder to handle.
    const std::vector<BYTE> raster = RandomBytes(3 * 1001, random);
    std::vector<BYTE> mapped = raster;
    ToneApplyInput(tables, mapped.data(), 1001);
    EXPECT_EQ(mapped, raster);
    std::vector<BYTE> out(raster.size());
    ToneApplyOutput(tables, raster.data(), out.data(), 1001);
    EXPECT_EQ(out, raster);
}

TEST(ToneCurveStage, ApplyEqualsTwoLookupsPerByte)
{
    std::mt19937 random(5);
    std::vector<size_t> counts;
    // Runs each small count from 0, where nothing may be written, up past 64. The larger counts
    // below sit on and beside 128 and 192, where block loops hand over to their remainder.
    for (size_t n = 0; n <= 70; ++n) {
        counts.push_back(n);
    }
    for (size_t n : {127u, 128u, 129u, 191u, 192u, 193u, 1240u, 4097u}) {
        counts.push_back(n);
    }
    for (size_t pixels : counts) {
        TONE_TABLE tables[kToneTableCount];
        RandomTables(tables, random);
        const std::vector<BYTE> raster = RandomBytes(3 * pixels + 8, random);  // 8 guard bytes

        // Input: in place over `pixels` dots; the guard bytes stay as they were.
        std::vector<BYTE> inPlace = raster;
        ToneApplyInput(tables, inPlace.data(), pixels);
        // PlainLookups also maps the eight guard bytes, so the expected copy gets the original
        // ones back before the comparison.
        std::vector<BYTE> expected = PlainLookups(tables, 0, raster);
        std::copy(raster.end() - 8, raster.end(), expected.end() - 8);
        ASSERT_EQ(inPlace, expected) << pixels << " dots, input";

        // Output: into another buffer, and in place.
        std::vector<BYTE> out(raster.size(), 0xCD);
        ToneApplyOutput(tables, raster.data(), out.data(), pixels);
        std::vector<BYTE> expectedOut = PlainLookups(tables, 5, raster);
        std::fill(expectedOut.end() - 8, expectedOut.end(), 0xCD);
        ASSERT_EQ(out, expectedOut) << pixels << " dots, output";
        std::vector<BYTE> outInPlace = raster;
        // Source and destination may be the same buffer, so a loop has to read its input bytes
        // before it overwrites them.
        ToneApplyOutput(tables, outInPlace.data(), outInPlace.data(), pixels);
        // In place, the guard holds raster bytes instead of 0xCD, so the expected tail is replaced
        // to match.
        std::copy(raster.end() - 8, raster.end(), expectedOut.end() - 8);
        ASSERT_EQ(outInPlace, expectedOut) << pixels << " dots, output in place";
    }
}

TEST(ToneCurveStage, EveryLookupLoopGivesTheSameBytes)
{
    std::mt19937 random(8);
    for (size_t pixels : {0u, 1u, 63u, 64u, 65u, 130u, 1844u}) {
        TONE_TABLE tables[kToneTableCount];
        RandomTables(tables, random);
        TONE_COMPONENT_TABLES combined;
        // Folds the two lookups into a single table per component. It is given the start of the
        // array, so the result stands for the input tables and is compared with PlainLookups from
        // table 0.
        ToneCombineTables(tables, &combined);
        const std::vector<BYTE> raster = RandomBytes(3 * pixels, random);
        const std::vector<BYTE> expected = PlainLookups(tables, 0, raster);
        std::vector<BYTE> portable(raster.size());
        ToneApplyCombinedPortable(&combined, raster.data(), portable.data(), pixels);
        EXPECT_EQ(portable, expected) << pixels;
        // The wide loop may run only where the support check says yes. It is called in place here,
        // while the portable loop writes to a second buffer.
        if (ToneWideLookupSupported()) {
            std::vector<BYTE> wide = raster;
            ToneApplyCombinedWide(&combined, wide.data(), wide.data(), pixels);
            EXPECT_EQ(wide, expected) << pixels;
        }
    }
    // Leaves a note in the log, so a pass on such a machine isn't taken as a check of the wide
    // loop.
    if (!ToneWideLookupSupported()) {
        GTEST_LOG_(INFO) << "the wide lookup loop is not supported here; only the portable one ran";
    }
}

TEST(ToneCurveStage, ChannelFourTablesNeverReachThePixels)
{
    std::mt19937 random(9);
    TONE_TABLE tables[kToneTableCount];
    RandomTables(tables, random);
    const std::vector<BYTE> raster = RandomBytes(3 * 200, random);
    std::vector<BYTE> first = raster, firstOut(raster.size());
    ToneApplyInput(tables, first.data(), 200);
    ToneApplyOutput(tables, raster.data(), firstOut.data(), 200);
    for (DWORD t : {4u, 9u}) {
        for (BYTE& e : tables[t].entries) {
            // The complement differs from the old value for each possible byte, so a single lookup
            // through table 4 or 9 would change the mapped bytes.
            e = static_cast<BYTE>(~e);
        }
    }
    std::vector<BYTE> second = raster, secondOut(raster.size());
    ToneApplyInput(tables, second.data(), 200);
    ToneApplyOutput(tables, raster.data(), secondOut.data(), 200);
    EXPECT_EQ(first, second);
    EXPECT_EQ(firstOut, secondOut);
}

TEST(ToneCurveStage, OutputCurveSetIsTablesFiveToNine)
{
    std::mt19937 random(10);
    TONE_TABLE tables[kToneTableCount];
    RandomTables(tables, random);
    // The set is the five output tables back to back without their direction and polarity fields,
    // so channel k starts at 256 * k.
    BYTE set[kToneCurveSetSize];
    ToneOutputCurveSet(tables, set);
    for (DWORD k = 0; k < 5; ++k) {
        EXPECT_EQ(0, std::memcmp(set + 256 * k, tables[5 + k].entries, 256)) << k;
    }
}

}  // namespace
