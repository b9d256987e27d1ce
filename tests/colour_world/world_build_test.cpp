// Building colour worlds: block shape, weight table, every node against the chain of stages it
// samples (curve sets included), intent elements, the matrix/TRC fallback, refusals, degenerate
// profiles and allocation failures.
#include <gtest/gtest.h>

#include <array>

#include "colour/profile_transform.h"
#include "platform/kernel_testing.h"
#include "world_fixture.h"

namespace {

using namespace world_test;

// A lut16 of the given shape with a 3-point grid of random 16-bit values and identity tables.
Bytes RandomLut16(int inputs, int outputs, std::uint32_t seed) {
    icc_writer::LutContent c;
    c.inputChannels = static_cast<std::uint8_t>(inputs);
    c.outputChannels = static_cast<std::uint8_t>(outputs);
    c.gridPoints = 3;
    // std::mt19937 gives the same sequence for a given seed everywhere, so a failing node can be
    // reproduced.
    std::mt19937 random(seed);
    // Two entries, 0 and 65535, interpolate to a straight line, so the table leaves its channel
    // unchanged.
    for (int k = 0; k < inputs; ++k) c.inputTables.insert(c.inputTables.end(), {0, 65535});
    int nodes = 1;
    for (int k = 0; k < inputs; ++k) nodes *= 3;
    // The grid has 3^inputs nodes with one value per output: 4 inputs and 3 outputs need 81 * 3 =
    // 243 values, 3 inputs and 4 outputs need 27 * 4 = 108. The cast keeps the low 16 bits of each
    // random number.
    for (int v = 0; v < nodes * outputs; ++v) c.clut.push_back(static_cast<std::uint16_t>(random()));
    for (int k = 0; k < outputs; ++k) c.outputTables.insert(c.outputTables.end(), {0, 65535});
    return icc_writer::Lut16Element(c);
}

// Carries only the device-to-connection element, so it can serve as a source but not as a
// destination. The refusal test depends on that, so adding a B2A0 here would break it.
Bytes CmykSourceProfile() {
    return icc_writer::BuildProfile(HeaderFor("CMYK"), {{Sig("A2B0"), RandomLut16(4, 3, 1)}});
}

// The mirror image of the source profile: with B2A0 alone it can only be a destination.
Bytes CmykDestinationProfile() {
    return icc_writer::BuildProfile(HeaderFor("CMYK"), {{Sig("B2A0"), RandomLut16(3, 4, 2)}});
}

Bytes MatrixProfile(const double colorants[3][3], const Bytes& curve) {
    return icc_writer::BuildProfile(colour_test::RgbHeader(), colour_test::MatrixTrcTags(colorants, curve));
}

// Five tables of 256 bytes: the first is applied to every component, then comes one table for each
// of up to four components. Random contents are neither monotonic nor alike, so a swapped table or
// a wrong order of lookups changes the results.
std::array<BYTE, 1280> RandomCurveSet(std::uint32_t seed) {
    std::array<BYTE, 1280> set;
    std::mt19937 random(seed);
    for (BYTE& b : set) b = static_cast<BYTE>(random());
    return set;
}

TEST(WorldBuild, ShapeFollowsTheComponentCounts) {
    struct Case {
        const char* name;
        bool cmykSource;
        bool cmykDestination;
        // With three inputs the second and third axes are padded from 33 to 64 nodes, giving 33 *
        // 64 * 64 * 4 = 540672 bytes; with four there is no padding and 17^4 * 4 = 334084. A node
        // takes 4 bytes even for three outputs, so the output count never alters the size.
        std::uint32_t points, inputs, outputs, gridBytes;
        SIZE_T blockBytes;
    };
    const Case cases[] = {
        {"RGB to RGB", false, false, 33, 3, 3, 540672, 543772},
        {"RGB to CMYK", false, true, 33, 3, 4, 540672, 543772},
        {"CMYK to RGB", true, false, 17, 4, 3, 334084, 337184},
        {"CMYK to CMYK", true, true, 17, 4, 4, 334084, 337184},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Profile can be neither copied nor moved. This compiles because both arms are temporaries
        // of type Profile, built directly in place under C++17; naming one of them first would not
        // work.
        Profile source = c.cmykSource ? Profile(CmykSourceProfile()) : Profile(kSourcePath);
        Profile destination = c.cmykDestination ? Profile(CmykDestinationProfile()) : Profile(kPrinterPath);
        ASSERT_TRUE(source.opened() && destination.opened());
        World w(SDKCMCreateColorWorld(0, source.ref(), nullptr, destination.ref(), nullptr));
        ASSERT_TRUE(w);
        EXPECT_EQ(GlobalSize(w.get()), c.blockBytes);
        // The first word equals kGridOffset, the distance from the start of the block to the grid.
        EXPECT_EQ(Word(w.bytes(), 0), 3100u);
        EXPECT_EQ(Word(w.bytes(), 4), c.gridBytes);
        EXPECT_EQ(Word(w.bytes(), 8), c.points);
        EXPECT_EQ(Word(w.bytes(), 12), c.inputs);
        EXPECT_EQ(Word(w.bytes(), 16), c.outputs);
        EXPECT_EQ(SDKCMGetNumsOfInPixComp(w.get()), static_cast<LONG>(c.inputs));
        EXPECT_EQ(SDKCMGetNumsOfOutPixComp(w.get()), static_cast<LONG>(c.outputs));
    }
}

// A weight is the distance into the cell in 256ths. On the 33-point grid cells are 8 wide, so 100
// lies 4 past node 96 and gets 4 * 32 = 128. The last cell runs from 248 to 255, only 7 wide: 250
// gets 2 * 256 / 7, about 73, and 255 gets 256, which lands exactly on the upper node.
TEST(WorldBuild, WeightTablesPlaceEachByteInItsCell) {
    Profile rgb(kSourcePath), cmyk(CmykSourceProfile()), printer(kPrinterPath);
    World w33(SDKCMCreateColorWorld(0, rgb.ref(), nullptr, printer.ref(), nullptr));
    World w17(SDKCMCreateColorWorld(0, cmyk.ref(), nullptr, printer.ref(), nullptr));
    ASSERT_TRUE(w33 && w17);
    // The last cell is one step narrower (its upper node is 255), so its weights stretch to 256.
    const std::pair<int, std::uint32_t> grid33[] = {{0, 0},     {7, 224},   {8, 0},     {100, 128},
                                                    {247, 224}, {248, 0},   {250, 73},  {254, 219},
                                                    {255, 256}};
    // Cells are 16 wide here: 100 lies 4 past 96 and gets 4 * 16 = 64. The last cell, 240 to 255,
    // is 15 wide, so 241 gets 256 / 15, about 17.
    const std::pair<int, std::uint32_t> grid17[] = {{0, 0},   {15, 240},  {16, 0},   {100, 64},
                                                    {239, 240}, {240, 0}, {241, 17}, {255, 256}};
    for (auto [v, weight] : grid33) EXPECT_EQ(Word(w33.bytes(), kWeightsOffset + 4 * v), weight) << v;
    for (auto [v, weight] : grid17) EXPECT_EQ(Word(w17.bytes(), kWeightsOffset + 4 * v), weight) << v;
}

// Every node of the grid is the chain it samples: composite input curve, source stage,
// destination stage, composite output curve, with inks complemented for four components.
void ExpectNodesFollowTheChain(Profile& source, Profile& destination, DWORD intent) {
    // Different seeds, so that using the input set where the output set belongs, or the reverse,
    // shows up.
    const auto in = RandomCurveSet(11), out = RandomCurveSet(12);
    World w(SDKCMCreateColorWorld(intent, source.ref(), in.data(), destination.ref(), out.data()));
    ASSERT_TRUE(w);
    ProfileStage s, d;
    // The expected values come from the engine's own stage functions. The test therefore checks
    // how the builder samples and joins the stages, not the colour arithmetic inside them.
    ASSERT_TRUE(ReadProfileStage(source.ref(), intent, kSourceStage, &s));
    ASSERT_TRUE(ReadProfileStage(destination.ref(), intent, kDestinationStage, &d));
    const int inputs = static_cast<int>(ProfileStageInputChannels(&s));
    const int outputs = static_cast<int>(ProfileStageOutputChannels(&d));
    const int points = inputs == 3 ? 33 : 17;
    const int step = inputs == 3 ? 8 : 16;
    // The shared first table is looked up first and its result indexes the component's own table:
    // if set[v] is 10, component 2 reads set[768 + 10].
    auto composite = [](const std::array<BYTE, 1280>& set, int k, int v) { return set[256 * (1 + k) + set[v]]; };
    int index[4] = {0, 0, 0, 0};
    int mismatches = 0;
    const int total = inputs == 3 ? 33 * 33 * 33 : 17 * 17 * 17 * 17;
    for (int n = 0; n < total; ++n) {
        // Splits n into grid indices with the last axis running fastest: on 33 points, n = 1000
        // gives (0, 30, 10). With three inputs index[3] stays 0, and the failure message can still
        // print it.
        for (int k = inputs - 1, rest = n; k >= 0; --k, rest /= points) index[k] = rest % points;
        BYTE device[4], pcs[3], result[4];
        for (int k = 0; k < inputs; ++k) {
            // The top node would fall on 32 * 8 or 16 * 16, both 256 and too large for a byte, so
            // it stands for 255.
            int v = index[k] == points - 1 ? 255 : index[k] * step;
            BYTE x = composite(in, k, v);
            // On the way in the ink is complemented after the curve; on the way out, below, it is
            // complemented before the curve. Swapping either order gives different nodes once the
            // curves are not identities.
            device[k] = inputs == 3 ? x : static_cast<BYTE>(255 - x);
        }
        EvaluateSourceStage(&s, device, pcs);
        EvaluateDestinationStage(&d, pcs, result);
        const BYTE* node = w.bytes() + kGridOffset + NodeOffset(inputs, index);
        for (int k = 0; k < outputs; ++k) {
            BYTE expected = composite(out, k, outputs == 3 ? result[k] : 255 - result[k]);
            // Every mismatch is counted, but only the first five are printed, so a systematic
            // error does not flood the log with one line per node.
            if (node[k] != expected && ++mismatches <= 5) {
                ADD_FAILURE() << "node " << index[0] << "," << index[1] << "," << index[2] << "," << index[3]
                              << " component " << k << ": " << int(node[k]) << " != " << int(expected);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // The stages have no owning wrapper here, so they are released by hand.
    FreeProfileStage(&s);
    FreeProfileStage(&d);
}

TEST(WorldBuild, EveryNodeIsTheSampledChainWithBothCurveSets) {
    {
        SCOPED_TRACE("default profiles, matrix source and lut16 printer");
        Profile source(kSourcePath), printer(kPrinterPath);
        ExpectNodesFollowTheChain(source, printer, 0);
    }
    {
        SCOPED_TRACE("printer profile to the source profile: lut16 source, matrix destination");
        Profile printer(kPrinterPath), source(kSourcePath);
        ExpectNodesFollowTheChain(printer, source, 2);
    }
    {
        SCOPED_TRACE("CMYK to CMYK");
        Profile source(CmykSourceProfile()), destination(CmykDestinationProfile());
        // The only pair of the three that uses the 17-point grid and complements inks at both
        // ends.
        ExpectNodesFollowTheChain(source, destination, 0);
    }
}

TEST(WorldBuild, IntentThreeBuildsFromTheElementsOfIntentOne) {
    // Each destination element answers with its own constant, so every node names the element.
    Profile source(kSourcePath);
    // 20 << 8 is 0x1400, whose high byte is 20. With three outputs and no curve sets nothing
    // alters that byte on its way into the node.
    Profile destination(icc_writer::BuildProfile(HeaderFor("RGB "), {
        {Sig("B2A0"), ConstantLut16(3, 3, 20 << 8)},
        {Sig("B2A1"), ConstantLut16(3, 3, 21 << 8)},
        {Sig("B2A2"), ConstantLut16(3, 3, 22 << 8)},
    }));
    const BYTE expected[4] = {20, 21, 22, 21};
    for (DWORD intent = 0; intent <= 3; ++intent) {
        World w(SDKCMCreateColorWorld(intent, source.ref(), nullptr, destination.ref(), nullptr));
        ASSERT_TRUE(w) << intent;
        EXPECT_EQ(Node(w, 3, {0, 0, 0})[0], expected[intent]) << intent;
        EXPECT_EQ(Node(w, 3, {32, 17, 5})[2], expected[intent]) << intent;
    }
    // And with the real profiles intent 3 is byte for byte the world of intent 1.
    Profile printer(kPrinterPath);
    World w1(SDKCMCreateColorWorld(1, source.ref(), nullptr, printer.ref(), nullptr));
    World w3(SDKCMCreateColorWorld(3, source.ref(), nullptr, printer.ref(), nullptr));
    ASSERT_TRUE(w1 && w3);
    // The length is the whole block, so header words and weights are compared along with the grid.
    EXPECT_EQ(std::memcmp(w1.bytes(), w3.bytes(), 543772), 0);
    EXPECT_EQ(SDKCMCreateColorWorld(4, source.ref(), nullptr, printer.ref(), nullptr), nullptr);
}

TEST(WorldBuild, MatrixTrcSourceWithoutLookupTablesAndItsLimits) {
    Profile printer(kPrinterPath);
    // Each block below changes its own copy of this list, so the cases do not affect one another.
    auto tags = colour_test::MatrixTrcTags(colour_test::kColorants, icc_writer::GammaCurveElement(2.2));
    {
        Profile source(icc_writer::BuildProfile(colour_test::RgbHeader(), tags));
        World w(SDKCMCreateColorWorld(0, source.ref(), nullptr, printer.ref(), nullptr));
        ASSERT_TRUE(w);
        EXPECT_EQ(SDKCMGetNumsOfInPixComp(w.get()), 3);
    }
    {
        // An A2B0 of another table type is passed over for the matrix form.
        auto withTable = tags;
        Bytes foreign = icc_writer::TypeHead("mAB ");
        foreign.resize(64, 0);
        withTable.push_back({Sig("A2B0"), foreign});
        Profile source(icc_writer::BuildProfile(colour_test::RgbHeader(), withTable));
        World w(SDKCMCreateColorWorld(0, source.ref(), nullptr, printer.ref(), nullptr));
        EXPECT_TRUE(w);
    }
    {
        // A lookup table that is there but has a shape no source can have builds no world; the
        // matrix form is not tried in its place.
        auto withWrongTable = tags;
        // A source must deliver the three components of the connection space, and this table
        // delivers four.
        withWrongTable.push_back({Sig("A2B0"), ConstantLut16(3, 4, 0x8000)});
        Profile source(icc_writer::BuildProfile(colour_test::RgbHeader(), withWrongTable));
        // Opening succeeds even so; the bad shape is only refused when a world is built from it.
        ASSERT_TRUE(source.opened());
        EXPECT_EQ(SDKCMCreateColorWorld(0, source.ref(), nullptr, printer.ref(), nullptr), nullptr);
        // Nor for a destination: 4 inputs in its B2A0.
        withWrongTable.push_back({Sig("B2A0"), ConstantLut16(4, 3, 0x8000)});
        Profile destination(icc_writer::BuildProfile(colour_test::RgbHeader(), withWrongTable));
        // A source known to work from the other tests, so the refusal below is down to the
        // destination.
        Profile rgb(kSourcePath);
        ASSERT_TRUE(destination.opened() && rgb.opened());
        EXPECT_EQ(SDKCMCreateColorWorld(0, rgb.ref(), nullptr, destination.ref(), nullptr), nullptr);
    }
    {
        auto withoutGreenCurve = tags;
        // Removal is by position: it relies on MatrixTrcTags putting the green curve fifth.
        // Reordering the tags there would make this case drop something else.
        withoutGreenCurve.erase(withoutGreenCurve.begin() + 4);   // gTRC
        Profile source(icc_writer::BuildProfile(colour_test::RgbHeader(), withoutGreenCurve));
        ASSERT_TRUE(source.opened());
        EXPECT_EQ(SDKCMCreateColorWorld(0, source.ref(), nullptr, printer.ref(), nullptr), nullptr);
    }
}

TEST(WorldBuild, LinearMatrixProfileToItselfIsCloseToTheIdentity) {
    // Source and destination share colorants and a straight-line curve, so the destination stage
    // undoes the source stage and each node should come back near its own device value.
    Profile a(MatrixProfile(colour_test::kColorants, icc_writer::GammaCurveElement(1.0)));
    Profile b(MatrixProfile(colour_test::kColorants, icc_writer::GammaCurveElement(1.0)));
    World w(SDKCMCreateColorWorld(1, a.ref(), nullptr, b.ref(), nullptr));
    ASSERT_TRUE(w);
    // The largest of the 33^3 * 3 = 107811 differences is kept and checked once after the loops.
    int worst = 0;
    for (int i0 = 0; i0 < 33; ++i0) {
        for (int i1 = 0; i1 < 33; ++i1) {
            for (int i2 = 0; i2 < 33; ++i2) {
                const int index[3] = {i0, i1, i2};
                const BYTE* node = Node(w, 3, {i0, i1, i2});
                for (int k = 0; k < 3; ++k) {
                    int value = index[k] == 32 ? 255 : index[k] * 8;
                    worst = std::max(worst, std::abs(node[k] - value));
                }
            }
        }
    }
    // 8-bit Lab (0.39 L* per step) and the final truncation cost a few units in dark colours.
    EXPECT_LE(worst, 5);
    // Black has to come back exactly, while white may lose up to two units.
    EXPECT_EQ(Node(w, 3, {0, 0, 0})[0], 0);
    EXPECT_GE(Node(w, 3, {32, 32, 32})[1], 253);
}

TEST(WorldBuild, OutputCurveSetWhoseFirstTableIsZeroFixesEveryNode) {
    // The first table stays all zero, so whatever the destination answers, each component table is
    // read at entry 0. Component tables 1 to 3 hold 50, 60 and 70 there.
    std::array<BYTE, 1280> set{};
    for (int k = 1; k < 5; ++k) {
        // The other entries are 100 higher, so a lookup that skipped the zero table would mostly
        // read 150 rather than 50 for the first component. The largest value, 40 + 40 + 100 = 180,
        // still fits a byte.
        for (int i = 0; i < 256; ++i) set[256 * k + i] = static_cast<BYTE>(40 + 10 * k + (i != 0 ? 100 : 0));
    }
    Profile source(kSourcePath), printer(kPrinterPath);
    World w(SDKCMCreateColorWorld(0, source.ref(), nullptr, printer.ref(), set.data()));
    ASSERT_TRUE(w);
    // Every fourth plane of the first axis is enough, and steps of 4 from 0 still reach the last
    // one, 32.
    for (int i0 = 0; i0 < 33; i0 += 4) {
        for (int i1 = 0; i1 < 33; ++i1) {
            for (int i2 = 0; i2 < 33; ++i2) {
                const BYTE* node = Node(w, 3, {i0, i1, i2});
                ASSERT_EQ(node[0], 50);
                ASSERT_EQ(node[1], 60);
                ASSERT_EQ(node[2], 70);
            }
        }
    }
}

TEST(WorldBuild, RefusesWhatCannotMakeAWorld) {
    Profile rgb(kSourcePath), printer(kPrinterPath), cmykSource(CmykSourceProfile());
    // A CMYK source profile has no way back from the connection space.
    EXPECT_EQ(SDKCMCreateColorWorld(0, rgb.ref(), nullptr, cmykSource.ref(), nullptr), nullptr);
    // A destination-only profile has no way into it.
    Profile cmykDestination(CmykDestinationProfile());
    EXPECT_EQ(SDKCMCreateColorWorld(0, cmykDestination.ref(), nullptr, printer.ref(), nullptr), nullptr);
    EXPECT_EQ(SDKCMCreateColorWorld(0, nullptr, nullptr, printer.ref(), nullptr), nullptr);
    EXPECT_EQ(SDKCMCreateColorWorld(0, rgb.ref(), nullptr, nullptr, nullptr), nullptr);
    // A zeroed reference that no open call has filled in stands for a closed profile.
    SDKCM_PROFILE_REF closed{};
    EXPECT_EQ(SDKCMCreateColorWorld(0, &closed, nullptr, printer.ref(), nullptr), nullptr);
}

TEST(WorldBuild, ZeroColorantsSendNaNToConnectionSpaceZero) {
    // All colorants zero: every XYZ and the white are 0, so Lab is 0/0 everywhere. The byte
    // encoding turns NaN into 0, and every node becomes the destination's answer for (0, 0, 0).
    const double zero[3][3] = {};
    Profile source(MatrixProfile(zero, icc_writer::GammaCurveElement(2.2)));
    Profile printer(kPrinterPath);
    World w(SDKCMCreateColorWorld(0, source.ref(), nullptr, printer.ref(), nullptr));
    ASSERT_TRUE(w);
    ProfileStage d;
    // The expected bytes come straight from the printer's destination stage, since no curve set
    // takes part in this world.
    ASSERT_TRUE(ReadProfileStage(printer.ref(), 0, kDestinationStage, &d));
    const BYTE pcs[3] = {0, 0, 0};
    BYTE expected[3];
    EvaluateDestinationStage(&d, pcs, expected);
    FreeProfileStage(&d);
    // Checks 25 nodes, all with the third index at 32, a device value of 255, so the match cannot
    // come merely from sampling black.
    for (int i0 = 0; i0 < 33; i0 += 8) {
        for (int i1 = 0; i1 < 33; i1 += 8) {
            const BYTE* node = Node(w, 3, {i0, i1, 32});
            EXPECT_EQ(std::memcmp(node, expected, 3), 0) << i0 << "," << i1;
        }
    }
    // A singular destination matrix: the inverse is infinite or NaN, each channel clamps.
    const double singular[3][3] = {{0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}};
    Profile flat(MatrixProfile(singular, icc_writer::GammaCurveElement(1.0)));
    // The zero-colorant source feeds its undefined values into the singular matrix. Both builds
    // only have to finish and return a world; no node values are checked.
    World toFlat(SDKCMCreateColorWorld(0, source.ref(), nullptr, flat.ref(), nullptr));
    World fromDefault(SDKCMCreateColorWorld(0, printer.ref(), nullptr, flat.ref(), nullptr));
    EXPECT_TRUE(toFlat && fromDefault);
}

TEST(WorldBuild, AllocationFailuresBuildNothingAndLeakNothing) {
    Profile source(kSourcePath), printer(kPrinterPath);
    // Counted with both profiles already open, so only what the build itself allocates can change
    // it.
    const SIZE_T live = PlatformLiveAllocationCount();
    bool built = false;
    // Each round puts the injected failure one allocation later, so each step of the build gets
    // its turn to fail. The first round that succeeds ends the loop, and the bound of 64 ends it
    // if none does.
    for (DWORD n = 1; n < 64 && !built; ++n) {
        PlatformFailAllocationAfter(n);
        LPVOID w = SDKCMCreateColorWorld(0, source.ref(), nullptr, printer.ref(), nullptr);
        // Cleared straight after the build, so the fault cannot hit the disposal or the test
        // framework.
        PlatformResetAllocationFaults();
        if (w != nullptr) {
            built = true;
            EXPECT_EQ(SDKCMDisposeColorWorld(w), nullptr);
        }
        // Holds for both outcomes: a failed build must have released its partial work, and a
        // finished world has just been disposed of.
        EXPECT_EQ(PlatformLiveAllocationCount(), live) << "failing allocation " << n;
    }
    // Without this, 63 rounds that all failed tidily would pass, and the last allocations might
    // never have been reached.
    EXPECT_TRUE(built);
}

TEST(WorldBuild, HandlesThatAreNotWorlds) {
    Profile source(kSourcePath), printer(kPrinterPath);
    LPVOID w = SDKCMCreateColorWorld(0, source.ref(), nullptr, printer.ref(), nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(SDKCMDisposeColorWorld(w), nullptr);
    EXPECT_EQ(SDKCMDisposeColorWorld(nullptr), nullptr);
    // A live block that is not a world is not read as one.
    HGLOBAL other = GlobalAlloc(GPTR, 543772);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(SDKCMGetNumsOfInPixComp(other), 0);
    EXPECT_EQ(SDKCMGetNumsOfOutPixComp(other), 0);
    EXPECT_EQ(SDKCMConvertColorWorldToIPB(other, nullptr), 0);
    GlobalFree(other);
    int local = 0;
    // Success is reported as null, so getting the pointer back means nothing was released. A stack
    // variable is no global block and must come back unchanged.
    EXPECT_EQ(SDKCMDisposeColorWorld(&local), &local);
    EXPECT_EQ(SDKCMGetNumsOfInPixComp(&local), 0);
}

}  // namespace
