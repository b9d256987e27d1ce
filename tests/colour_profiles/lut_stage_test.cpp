// Lookup-table stages: layouts, the lut16 high byte, axis order, tables, and every refusal.
#include <gtest/gtest.h>

#include "colour/lut_stage.h"
#include "platform/kernel_testing.h"
#include "profile_fixture.h"

namespace {

using namespace colour_test;

// Passes the vector's real length as the bound that the declared grid and tables are checked
// against. The caller frees the stage only after a true result; the refusal tests check that a
// false one leaves no allocation behind.
bool Read(const Bytes& element, StageRole role, LutStage* stage) {
    return ReadLutStage(element.data(), static_cast<DWORD>(element.size()), role, stage);
}

// A 2-point grid whose output k at a corner depends only on input axis k: low[k] or high[k].
icc_writer::LutContent AxisLut(int inputs, int outputs, const std::uint16_t* low, const std::uint16_t* high) {
    // ConstantLut supplies the shape and the tables; the zeros in its grid are all overwritten
    // below.
    icc_writer::LutContent c = ConstantLut(inputs, outputs, std::vector<std::uint16_t>(outputs, 0));
    for (int node = 0; node < (1 << inputs); ++node) {
        for (int o = 0; o < outputs; ++o) {
            // With more outputs than inputs the axis wraps round: for 3 inputs, output 3 follows
            // axis 0 again.
            int axis = o % inputs;
            // The node number read in binary gives the corner, with channel 0 as its top bit. For
            // 3 inputs, node 4 (100) is high on channel 0 and low on the other two.
            bool up = node & (1 << (inputs - 1 - axis));   // input channel 0 varies slowest
            c.clut[node * outputs + o] = up ? high[o] : low[o];
        }
    }
    return c;
}

TEST(LutStage, Lut16KeepsOnlyTheHighByteOfEachGridValue) {
    LutStage stage;
    // 0x12FF tells dropping the low byte from rounding, which would give 0x13. All grid nodes hold
    // the same values, so the result must not depend on the input.
    ASSERT_TRUE(Read(icc_writer::Lut16Element(ConstantLut(3, 3, {0x12FF, 0x3480, 0xFFFF})), kDestinationStage, &stage));
    const BYTE inputs[][3] = {{0, 0, 0}, {255, 255, 255}, {17, 200, 99}};
    for (const auto& in : inputs) {
        BYTE out[3];
        EvaluateLutStage(&stage, in, out);
        EXPECT_EQ(out[0], 0x12);
        EXPECT_EQ(out[1], 0x34);
        EXPECT_EQ(out[2], 0xFF);
    }
    FreeLutStage(&stage);
}

TEST(LutStage, TwoPointRampIsTheIdentityForEveryByte) {
    // 0xFF00 is 255 x 256, so input v interpolates to v x 256, whose high byte is v again. With
    // 0xFFFF at the top, the ramp would rely on the low byte that the stage drops.
    const std::uint16_t low[3] = {0, 0, 0}, high[3] = {0xFF00, 0xFF00, 0xFF00};
    LutStage stage;
    ASSERT_TRUE(Read(icc_writer::Lut16Element(AxisLut(3, 3, low, high)), kSourceStage, &stage));
    for (int v = 0; v < 256; ++v) {
        // The three channels move differently, so swapped axes or outputs would show as well.
        BYTE in[3] = {static_cast<BYTE>(v), static_cast<BYTE>(255 - v), static_cast<BYTE>(v / 2)};
        BYTE out[3];
        EvaluateLutStage(&stage, in, out);
        ASSERT_EQ(out[0], in[0]) << v;
        ASSERT_EQ(out[1], in[1]) << v;
        ASSERT_EQ(out[2], in[2]) << v;
    }
    FreeLutStage(&stage);
}

TEST(LutStage, InputChannelZeroIsTheSlowestAxisForThreeAndFourInputs) {
    // The eight levels are all different, so an output that follows the wrong axis or takes
    // another output's value cannot pass by chance.
    const std::uint16_t low[4] = {10 << 8, 20 << 8, 30 << 8, 40 << 8};
    const std::uint16_t high[4] = {200 << 8, 150 << 8, 100 << 8, 50 << 8};
    for (int inputs : {3, 4}) {
        // The role decides which channel counts are legal: 4 outputs need a destination stage and
        // 4 inputs a source stage, and the refusal test checks the opposite pairings.
        int outputs = inputs == 3 ? 4 : 3;
        StageRole role = inputs == 3 ? kDestinationStage : kSourceStage;
        LutStage stage;
        ASSERT_TRUE(Read(icc_writer::Lut8Element([&] {
            icc_writer::LutContent c = AxisLut(inputs, outputs, low, high);
            c.inputTables.clear();
            c.outputTables.clear();
            // A lut8 element has no entry counts; its tables always hold 256 bytes per channel.
            // These two loops fill them with identity ramps so that only the grid shapes the
            // result.
            for (int k = 0; k < inputs * 256; ++k) c.inputTables.push_back(k % 256);
            for (int k = 0; k < outputs * 256; ++k) c.outputTables.push_back(k % 256);
            for (auto& v : c.clut) v >>= 8;   // lut8 holds bytes
            return c;
        }()), role, &stage)) << inputs;
        for (int corner = 0; corner < (1 << inputs); ++corner) {
            BYTE in[4], out[4];
            // Here bit k belongs to channel k, the reverse of AxisLut's node numbering. That does
            // no harm, because the check looks at in[axis] and not at the corner number.
            for (int k = 0; k < inputs; ++k) in[k] = (corner >> k) & 1 ? 255 : 0;
            EvaluateLutStage(&stage, in, out);
            for (int o = 0; o < outputs; ++o) {
                int axis = o % inputs;
                // Inputs of 0 and 255 hit grid points exactly, so no blending is involved. With 3
                // inputs, corner 1 is (255, 0, 0) and the outputs are 200, 20, 30 and 50, the last
                // one following axis 0.
                EXPECT_EQ(out[o], in[axis] ? high[o] >> 8 : low[o] >> 8) << inputs << " corner " << corner << " out " << o;
            }
        }
        FreeLutStage(&stage);
    }
}

TEST(LutStage, InputAndOutputTablesApplyAroundTheGrid) {
    const std::uint16_t low[3] = {0, 0, 0}, high[3] = {0xFF00, 0xFF00, 0xFF00};
    icc_writer::LutContent c = AxisLut(3, 3, low, high);
    c.inputTables = {65535, 0, 0, 65535, 0, 65535};   // channel 0 inverted on the way in
    c.outputEntries = 3;
    // Three entries per output channel put the middle one at 127.5. For channel 1, a grid result
    // of 64 lies 0.502 of the way from 0 to 63.75, which gives 32.
    c.outputTables = {0, 0, 65535, 0, 16384, 65535, 0, 65535, 65535};
    LutStage stage;
    ASSERT_TRUE(Read(icc_writer::Lut16Element(c), kSourceStage, &stage));
    BYTE in[3] = {255, 64, 200}, out[3];
    EvaluateLutStage(&stage, in, out);
    EXPECT_EQ(out[0], 0);     // 255 inverted to 0, output table entry 0
    EXPECT_EQ(out[1], 32);    // 64 through a 0, 63.75, 255 table
    EXPECT_EQ(out[2], 255);   // 200 through a 0, 255, 255 table
    FreeLutStage(&stage);
}

TEST(LutStage, RefusesElementsThatCannotMakeAStage) {
    auto lut16 = [](int in, int out, int grid) {
        icc_writer::LutContent c = ConstantLut(in, out, std::vector<std::uint16_t>(out, 0x8000));
        c.gridPoints = static_cast<std::uint8_t>(grid);
        return icc_writer::Lut16Element(c);
    };
    Bytes valid = lut16(3, 3, 2);
    Bytes otherType = valid;
    // Each altered copy changes one field of an element that reads correctly, so that a refusal
    // can be traced to that field.
    otherType[3] = 'B';   // 'mftB'
    Bytes zeroGrid = valid;
    zeroGrid[10] = 0;
    Bytes oneGrid = valid;
    oneGrid[10] = 1;
    Bytes hugeGrid = valid;   // 255^3 nodes declared, 2^3 present
    hugeGrid[10] = 255;
    Bytes fewInputEntries = valid;
    // The word at offset 48 packs two 16-bit counts, input entries in the high half and output
    // entries in the low half. One entry leaves nothing to interpolate between, and 4097 is one
    // more than the format's limit of 4096.
    icc_writer::SetBe32(fewInputEntries, 48, (1u << 16) | 2);   // 1 input entry, 2 output entries
    Bytes manyOutputEntries = valid;
    icc_writer::SetBe32(manyOutputEntries, 48, (2u << 16) | 4097);
    icc_writer::LutContent lut8Content = ConstantLut(3, 3, {1, 2, 3});
    lut8Content.inputTables.assign(3 * 256, 0);
    lut8Content.outputTables.assign(3 * 256, 0);
    Bytes lut8 = icc_writer::Lut8Element(lut8Content);

    // The two shortest cuts stop at the headers: a lut16 header takes 52 bytes, so 51 end inside
    // the output entry count, and a lut8 header takes 48, which leaves no table data.
    const struct { const char* name; Bytes element; StageRole role; } cases[] = {
        {"other table type", otherType, kSourceStage},
        {"source with 4 outputs", lut16(3, 4, 2), kSourceStage},
        {"destination with 4 inputs", lut16(4, 3, 2), kDestinationStage},
        {"source with 2 inputs", lut16(2, 3, 2), kSourceStage},
        {"destination with 1 output", lut16(3, 1, 2), kDestinationStage},
        {"grid of 0 points", zeroGrid, kSourceStage},
        {"grid of 1 point", oneGrid, kSourceStage},
        {"grid larger than the element", hugeGrid, kSourceStage},
        {"lut16 with 1 input-table entry", fewInputEntries, kSourceStage},
        {"lut16 with 4097 output-table entries", manyOutputEntries, kSourceStage},
        {"lut16 one byte short", Bytes(valid.begin(), valid.end() - 1), kSourceStage},
        {"lut16 header only", Bytes(valid.begin(), valid.begin() + 51), kSourceStage},
        {"lut8 one byte short", Bytes(lut8.begin(), lut8.end() - 1), kSourceStage},
        {"lut8 without tables", Bytes(lut8.begin(), lut8.begin() + 48), kSourceStage},
    };
    // The count is taken after the elements are built and compared after the loop, so a refusal
    // that kept any buffer would show.
    SIZE_T live = PlatformLiveAllocationCount();
    for (const auto& c : cases) {
        LutStage stage;
        EXPECT_FALSE(Read(c.element, c.role, &stage)) << c.name;
    }
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
    LutStage stage;
    ASSERT_TRUE(Read(valid, kSourceStage, &stage));   // the unaltered element reads
    FreeLutStage(&stage);
    ASSERT_TRUE(Read(lut8, kDestinationStage, &stage));
    FreeLutStage(&stage);
}

TEST(LutStage, NoMemoryForTheGridMakesNoStage) {
    // The element and the baseline count are prepared before the fault is armed, so that the fault
    // can only strike while the stage is being read.
    Bytes element = icc_writer::Lut16Element(ConstantLut(3, 3, {1, 2, 3}));
    SIZE_T live = PlatformLiveAllocationCount();
    PlatformFailAllocationAfter(1);
    LutStage stage;
    EXPECT_FALSE(Read(element, kSourceStage, &stage));
    // The injected fault is global to the platform layer and has to be cleared here, or it could
    // reach allocations in later tests.
    PlatformResetAllocationFaults();
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
}

}  // namespace
