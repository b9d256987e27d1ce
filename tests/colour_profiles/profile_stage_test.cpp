// Profile stages as the colour world uses them: intent element choice, the matrix/TRC fallback,
// matrix evaluation, and degenerate profiles that must clamp instead of overflowing.
#include <gtest/gtest.h>

#include "colour/icc_signatures.h"
#include "colour/profile_transform.h"
#include "platform/kernel_testing.h"
#include "profile_fixture.h"

namespace {

using namespace colour_test;

// Writes crafted profile bytes to a scratch file, opens it through the engine and checks the
// conversion stages read from it. The bytes go through OpenProfile to a profile reference,
// ReadProfileStage turns that into a stage for one intent and one role, and the Evaluate functions
// push single pixels through it. The source role leads from device bytes to Lab bytes and the
// destination role leads back, so the output of one can feed the other. OpenProfile keeps the file
// and the reference together, and a test has to check opened() before it relies on ref().
class OpenProfile {
public:
    // Members are initialised before the body runs, so the file is already written and closed
    // here. ScratchProfile does not report a file it could not create; that shows only in
    // opened().
    explicit OpenProfile(const Bytes& bytes) : file_(bytes) { opened_ = SDKCMOpenProfile(file_.path(), &ref_) == 0; }
    // The body runs before the members are destroyed, so the profile is closed while its file
    // still exists. A reference that was never opened is not closed.
    ~OpenProfile() {
        if (opened_) SDKCMCloseProfile(&ref_);
    }
    SDKCM_PROFILE_REF* ref() { return &ref_; }
    bool opened() const { return opened_; }

private:
    ScratchProfile file_;
    SDKCM_PROFILE_REF ref_{};
    bool opened_ = false;
};

// Input and output tables are straight lines from 0 to 65535 and all 8 grid nodes are equal, so
// the value comes out whatever goes in. A value of 10 << 8 is expected as byte 10.
Bytes ConstantLut16(std::uint16_t value) {
    return icc_writer::Lut16Element(ConstantLut(3, 3, {value, value, value}));
}

TEST(ProfileStage, IntentThreeUsesTheElementsOfIntentOne) {
    // Each element answers with its own constant, so the answer names the element read.
    OpenProfile p(icc_writer::BuildProfile(RgbHeader(Sig("Lab ")), {
        {Sig("A2B0"), ConstantLut16(10 << 8)}, {Sig("A2B1"), ConstantLut16(11 << 8)},
        {Sig("A2B2"), ConstantLut16(12 << 8)}, {Sig("B2A0"), ConstantLut16(20 << 8)},
        {Sig("B2A1"), ConstantLut16(21 << 8)}, {Sig("B2A2"), ConstantLut16(22 << 8)},
    }));
    ASSERT_TRUE(p.opened());
    // Indexed by intent; entry 3 repeats entry 1. The A2B constants lie at 10 to 12 and the B2A
    // ones at 20 to 22, so a mix-up of direction shows as well as one of intent.
    const BYTE expectedSource[4] = {10, 11, 12, 11};
    const BYTE expectedDestination[4] = {20, 21, 22, 21};
    for (DWORD intent = 0; intent <= 3; ++intent) {
        ProfileStage source, destination;
        ASSERT_TRUE(ReadProfileStage(p.ref(), intent, kSourceStage, &source)) << intent;
        ASSERT_TRUE(ReadProfileStage(p.ref(), intent, kDestinationStage, &destination)) << intent;
        EXPECT_EQ(source.form, kLutForm);
        BYTE in[3] = {30, 140, 250}, pcs[3], device[3];
        EvaluateSourceStage(&source, in, pcs);
        EvaluateDestinationStage(&destination, in, device);
        // All three outputs of an element are equal, so one component tells which element was
        // read.
        EXPECT_EQ(pcs[0], expectedSource[intent]) << intent;
        EXPECT_EQ(device[2], expectedDestination[intent]) << intent;
        FreeProfileStage(&source);
        FreeProfileStage(&destination);
    }
    ProfileStage stage;
    // Intent 3 is the last one accepted; 4 must be refused although the profile has usable
    // elements.
    EXPECT_FALSE(ReadProfileStage(p.ref(), 4, kSourceStage, &stage));
}

TEST(ProfileStage, MatrixTrcIsTheFallbackAndNeedsAllSixTags) {
    Bytes curve = icc_writer::GammaCurveElement(1.0);
    std::vector<icc_writer::Tag> complete = MatrixTrcTags(kColorants, curve);
    std::vector<icc_writer::Tag> brokenLut = complete;   // A2B0 present but cut short
    Bytes lut = ConstantLut16(0x4000);
    // Two bytes are one 16-bit value, so just the last output table entry is missing. There is no
    // B2A0 here, so the source role meets a damaged element and the destination role an absent
    // one.
    brokenLut.push_back({Sig("A2B0"), Bytes(lut.begin(), lut.end() - 2)});
    // A lookup table of a shape no stage can have is not passed over for the matrix form: the
    // profile says it converts this way, and it cannot.
    std::vector<icc_writer::Tag> wrongShapeLut = complete;
    wrongShapeLut.push_back({Sig("A2B0"), icc_writer::Lut16Element(ConstantLut(3, 2, {0x4000, 0x4000}))});
    // The braces copy the element into a temporary tag before the vector grows, so back() is not
    // read after a reallocation. With both tags present, both roles meet the wrong shape.
    wrongShapeLut.push_back({Sig("B2A0"), wrongShapeLut.back().data});
    std::vector<icc_writer::Tag> onePointGridLut = complete;
    Bytes onePoint = lut;
    // Byte 10 of a lut16 element is its grid point count. The data still has the length of a
    // 2-point grid, more than one point needs, so the count itself must cause the refusal and not
    // a short element.
    onePoint[10] = 1;
    onePointGridLut.push_back({Sig("A2B0"), onePoint});
    onePointGridLut.push_back({Sig("B2A0"), onePoint});
    std::vector<icc_writer::Tag> noGreenCurve = complete;
    // MatrixTrcTags lists the three colorants first, then the curves, so index 4 is gTRC.
    noGreenCurve.erase(noGreenCurve.begin() + 4);
    std::vector<icc_writer::Tag> shortColorant = complete;
    // An XYZ element is 8 bytes of type header and three 4-byte numbers, 20 in all; 19 cuts into
    // Z.
    shortColorant[1].data.resize(19);
    std::vector<icc_writer::Tag> curveIsText = complete;
    curveIsText[5].data = icc_writer::TextElement("not a curve");

    const struct { const char* name; std::vector<icc_writer::Tag> tags; bool readable; } cases[] = {
        {"complete matrix/TRC", complete, true},
        {"unreadable lookup table, complete matrix/TRC", brokenLut, true},
        {"lookup table with 2 outputs, complete matrix/TRC", wrongShapeLut, false},
        {"lookup table with a 1-point grid, complete matrix/TRC", onePointGridLut, false},
        {"no gTRC", noGreenCurve, false},
        {"gXYZ shorter than 20 bytes", shortColorant, false},
        {"bTRC of another type", curveIsText, false},
        {"no tags at all", {}, false},
    };
    // Taken before the first profile is opened and compared after the last is closed. Refused
    // stages are not passed to FreeProfileStage, so a failed read has to release whatever it
    // allocated itself.
    SIZE_T live = PlatformLiveAllocationCount();
    for (const auto& c : cases) {
        OpenProfile p(icc_writer::BuildProfile(RgbHeader(), c.tags));
        ASSERT_TRUE(p.opened()) << c.name;
        for (StageRole role : {kSourceStage, kDestinationStage}) {
            ProfileStage stage;
            bool read = ReadProfileStage(p.ref(), 0, role, &stage);
            EXPECT_EQ(read, c.readable) << c.name;
            if (!read) continue;
            EXPECT_EQ(stage.form, kMatrixForm) << c.name;
            EXPECT_EQ(ProfileStageInputChannels(&stage), 3u);
            EXPECT_EQ(ProfileStageOutputChannels(&stage), 3u);
            FreeProfileStage(&stage);
        }
    }
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
}

TEST(ProfileStage, MatrixSourceEncodesLabAndTheRoundTripIsNearTheIdentity) {
    OpenProfile p(icc_writer::BuildProfile(RgbHeader(), MatrixTrcTags(kColorants, icc_writer::GammaCurveElement(1.0))));
    ASSERT_TRUE(p.opened());
    ProfileStage source, destination;
    ASSERT_TRUE(ReadProfileStage(p.ref(), 1, kSourceStage, &source));
    ASSERT_TRUE(ReadProfileStage(p.ref(), 1, kDestinationStage, &destination));
    BYTE pcs[3];
    const BYTE white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    EvaluateSourceStage(&source, white, pcs);
    // The colorant rows add up to 0.9643, 1.0000 and 0.8251, the white of this profile. Device
    // white therefore has L = 100, stored as 255, and a = b = 0, stored as 128.
    EXPECT_EQ(pcs[0], 255);
    EXPECT_EQ(pcs[1], 128);
    EXPECT_EQ(pcs[2], 128);
    EvaluateSourceStage(&source, black, pcs);
    EXPECT_EQ(pcs[0], 0);
    EXPECT_EQ(pcs[1], 128);
    EXPECT_EQ(pcs[2], 128);

    // Only the 8-bit Lab encoding and the final truncation stand between a colour and itself.
    int worst = 0;
    // Steps of 15 reach both 0 and 255: 18 levels per channel, 5832 colours.
    for (int r = 0; r < 256; r += 15) {
        for (int g = 0; g < 256; g += 15) {
            for (int b = 0; b < 256; b += 15) {
                BYTE in[3] = {BYTE(r), BYTE(g), BYTE(b)}, out[3];
                EvaluateSourceStage(&source, in, pcs);
                EvaluateDestinationStage(&destination, pcs, out);
                // The bytes are promoted to int before the subtraction, so a negative difference
                // survives until abs. The limit below applies to the worst single channel, not to
                // an average.
                for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(out[k] - in[k]));
            }
        }
    }
    EXPECT_LE(worst, 8);
    FreeProfileStage(&source);
    FreeProfileStage(&destination);
}

TEST(ProfileStage, MatrixDestinationCurvesUndoTheToneCurves) {
    OpenProfile p(icc_writer::BuildProfile(RgbHeader(), MatrixTrcTags(kColorants, icc_writer::GammaCurveElement(2.2))));
    ASSERT_TRUE(p.opened());
    ProfileStage source, destination;
    ASSERT_TRUE(ReadProfileStage(p.ref(), 0, kSourceStage, &source));
    ASSERT_TRUE(ReadProfileStage(p.ref(), 0, kDestinationStage, &destination));
    for (int c = 0; c < 3; ++c) {
        const BYTE* curve = source.matrix.curves[c];
        const BYTE* inverse = destination.matrix.curves[c];
        for (int v = 0; v < 256; ++v) {
            // No device value comes closer to v through the curve than the one chosen.
            int chosen = std::abs(curve[inverse[v]] - v);
            for (int d = 0; d < 256; ++d) ASSERT_LE(chosen, std::abs(curve[d] - v)) << c << " " << v;
        }
        // The gamma curve rises, so its inverse does too, and covers both ends.
        EXPECT_EQ(inverse[0], 0);
        EXPECT_EQ(inverse[255], 255);
        for (int v = 1; v < 256; ++v) ASSERT_GE(inverse[v], inverse[v - 1]) << c << " " << v;
        // Mid-grey light (0.5 linear) is device 255 x 0.5^(1/2.2) = 186, not the 199 of a
        // point reflection.
        EXPECT_NEAR(inverse[128], 186, 1);
    }
    // Lab is relative to the white, so both directions need the same one for neutral colours to
    // stay neutral.
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(destination.matrix.white[k], source.matrix.white[k]);
}

TEST(ProfileStage, DegenerateMatricesClampInsteadOfOverflowing) {
    // All colorants equal: the matrix is singular, its inverse non-finite; every channel then
    // clamps to an end of the range. All colorants zero: the white is zero, every ratio 0 / 0,
    // and NaN encodes as 0.
    const double singular[3][3] = {{0.3, 0.3, 0.3}, {0.4, 0.4, 0.4}, {0.2, 0.2, 0.2}};
    const double zero[3][3] = {};
    Bytes curve = icc_writer::GammaCurveElement(1.0);
    OpenProfile flat(icc_writer::BuildProfile(RgbHeader(), MatrixTrcTags(singular, curve)));
    OpenProfile dark(icc_writer::BuildProfile(RgbHeader(), MatrixTrcTags(zero, curve)));
    ASSERT_TRUE(flat.opened() && dark.opened());
    ProfileStage flatDestination, darkSource, darkDestination;
    ASSERT_TRUE(ReadProfileStage(flat.ref(), 0, kDestinationStage, &flatDestination));
    ASSERT_TRUE(ReadProfileStage(dark.ref(), 0, kSourceStage, &darkSource));
    ASSERT_TRUE(ReadProfileStage(dark.ref(), 0, kDestinationStage, &darkDestination));
    for (int v = 0; v < 256; v += 5) {
        // One channel rises, one falls and one rises slowly; v = 60 gives 60, 195, 20. The same
        // bytes serve as Lab for the destinations and as device values for the source.
        BYTE in[3] = {BYTE(v), BYTE(255 - v), BYTE(v / 3)}, out[3], pcs[3];
        EvaluateDestinationStage(&flatDestination, in, out);
        // Which end a channel lands on depends on the sign of the infinity or on a NaN, so either
        // is accepted, but nothing in between.
        for (BYTE o : out) EXPECT_TRUE(o == 0 || o == 255) << v;
        EvaluateSourceStage(&darkSource, in, pcs);
        EXPECT_EQ(pcs[0], 0);
        // Zero here, not the 128 that black gives with a usable white: a and b are NaN themselves,
        // so the offset for neutral does not show.
        EXPECT_EQ(pcs[1], 0);
        EXPECT_EQ(pcs[2], 0);
        EvaluateDestinationStage(&darkDestination, in, out);
        for (BYTE o : out) EXPECT_TRUE(o == 0 || o == 255) << v;
    }
}

}  // namespace
