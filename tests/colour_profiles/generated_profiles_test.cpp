// The generated default profiles: their shape, that the generator is deterministic, and the
// engine's evaluation of them against LittleCMS as an independent reference.
#include <lcms2.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "colour/icc_signatures.h"
#include "colour/pcs_conversion.h"
#include "colour/profile_transform.h"

namespace {

const std::string kSourcePath = std::string(QPX_DRIVER_DIR) + "/R17O50.ICC";
const std::string kPrinterPath = std::string(QPX_DRIVER_DIR) + "/P4410A1.ICC";

// Binary mode keeps the bytes as stored. A file that cannot be opened reads as an empty string, so
// an output the generator failed to write differs from the default profile, which SetUp has
// already opened.
std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Plain Euclidean distance in Lab: (50, 3, 4) against (50, 0, 0) gives 5.
double DeltaE(const double a[3], const double b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// A spread of device values that reaches every grid cell's corners and insides.
std::vector<std::array<BYTE, 3>> Samples() {
    // Steps of 17 give 16 values per channel including both 0 and 255, so 4096 regular samples
    // come first and 2000 scattered ones follow, 6096 in all. The tests use the same triples as
    // RGB and as encoded Lab.
    std::vector<std::array<BYTE, 3>> s;
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 17) {
            for (int b = 0; b < 256; b += 17) s.push_back({BYTE(r), BYTE(g), BYTE(b)});
        }
    }
    unsigned seed = 12345;
    for (int k = 0; k < 2000; ++k) {
        std::array<BYTE, 3> v;
        // A fixed seed and well-defined unsigned wrap-around repeat the same samples on every run.
        // The byte comes from bits 16 to 23 because the low bits of such a generator repeat after
        // short periods.
        for (BYTE& c : v) c = static_cast<BYTE>((seed = seed * 1103515245u + 12345u) >> 16);
        s.push_back(v);
    }
    return s;
}

// Holds each profile open twice, once through the engine and once through LittleCMS, so that both
// evaluate the same file. The Lab profile is the common end of the reference transforms.
class GeneratedProfiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDKCMOpenProfile(kSourcePath.c_str(), &source_), 0);
        ASSERT_EQ(SDKCMOpenProfile(kPrinterPath.c_str(), &printer_), 0);
        // A null white point makes LittleCMS use D50, the white of the ICC connection space.
        lab_ = cmsCreateLab4Profile(nullptr);
        lcmsSource_ = cmsOpenProfileFromFile(kSourcePath.c_str(), "r");
        lcmsPrinter_ = cmsOpenProfileFromFile(kPrinterPath.c_str(), "r");
        ASSERT_TRUE(lab_ && lcmsSource_ && lcmsPrinter_);
    }
    // GoogleTest calls TearDown even when a fatal assertion in SetUp has skipped the test body.
    // The LittleCMS handles may then still be null, which is why they start as nullptr and are
    // checked here.
    void TearDown() override {
        SDKCMCloseProfile(&source_);
        SDKCMCloseProfile(&printer_);
        if (lab_) cmsCloseProfile(lab_);
        if (lcmsSource_) cmsCloseProfile(lcmsSource_);
        if (lcmsPrinter_) cmsCloseProfile(lcmsPrinter_);
    }

    SDKCM_PROFILE_REF source_{}, printer_{};
    cmsHPROFILE lab_ = nullptr, lcmsSource_ = nullptr, lcmsPrinter_ = nullptr;
};

TEST_F(GeneratedProfiles, HeadersAndStageForms) {
    SDKCM_PROFILE_HEADER h;
    SDKCMGetProfileHeader(&source_, &h);
    EXPECT_EQ(h.colorSpace, kIccSpaceRgb);
    EXPECT_EQ(h.pcs, kIccSpaceXyz);
    // The major version is the top byte of the field: 0x02100000 gives 2.
    EXPECT_EQ(h.version >> 24, 2u);
    SDKCMGetProfileHeader(&printer_, &h);
    EXPECT_EQ(h.colorSpace, kIccSpaceRgb);
    EXPECT_EQ(h.pcs, kIccSpaceLab);
    EXPECT_EQ(h.deviceClass, IccSignature('p', 'r', 't', 'r'));
    EXPECT_EQ(h.version >> 24, 2u);
    for (DWORD tag : {kIccTagA2B0, kIccTagA2B1, kIccTagA2B2, kIccTagB2A0, kIccTagB2A1, kIccTagB2A2}) {
        BYTE type[4];
        DWORD size = 4;
        ASSERT_EQ(SDKCMGetPartialProfileElement(&printer_, tag, 0, &size, type), 0) << tag;
        // Element reads return the bytes as stored, so the type signature has to be converted from
        // big-endian before the comparison.
        EXPECT_EQ(ReadBigEndian32(type), kIccTypeLut16) << tag;
    }
    // Intent 3, absolute colorimetric, has no table of its own among the tags above, yet it must
    // still produce a stage in both roles.
    for (DWORD intent = 0; intent <= 3; ++intent) {
        ProfileStage s, p;
        ASSERT_TRUE(ReadProfileStage(&source_, intent, kSourceStage, &s));
        ASSERT_TRUE(ReadProfileStage(&printer_, intent, kDestinationStage, &p));
        EXPECT_EQ(s.form, kMatrixForm);
        EXPECT_EQ(p.form, kLutForm);
        EXPECT_EQ(p.lut.gridPoints, 33u);
        FreeProfileStage(&s);
        FreeProfileStage(&p);
    }
}

TEST_F(GeneratedProfiles, GeneratorWritesTheSameBytesEveryRun) {
    // The process id in the name keeps test runs that overlap from sharing a folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("colour_profiles_gen_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string command = std::string(QPX_PROFILE_GENERATOR) + " " + dir.string();
    // This must be fatal: without a successful run there are no new files to compare.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(FileBytes((dir / "R17O50.ICC").string()), FileBytes(kSourcePath));
    EXPECT_EQ(FileBytes((dir / "P4410A1.ICC").string()), FileBytes(kPrinterPath));
    std::filesystem::remove_all(dir);
}

// The engine's 8-bit Lab (1 unit of L* is 0.39, of a* and b* 1.0) plus truncated grid values
// stay within 2.5 Delta E of the 16-bit reference evaluation.
constexpr double kLabTolerance = 2.5;

TEST_F(GeneratedProfiles, SourceMatrixStageAgreesWithTheReference) {
    ProfileStage stage;
    ASSERT_TRUE(ReadProfileStage(&source_, 1, kSourceStage, &stage));
    // The flags stop LittleCMS from replacing its pipeline with a faster approximation or reusing
    // a cached pixel, so the reference is a full evaluation for each sample. TYPE_Lab_DBL delivers
    // plain L*, a* and b* as doubles, which need no decoding.
    cmsHTRANSFORM t = cmsCreateTransform(lcmsSource_, TYPE_RGB_8, lab_, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(t, nullptr);
    std::vector<double> errors;
    for (const auto& rgb : Samples()) {
        BYTE pcs[3];
        EvaluateSourceStage(&stage, rgb.data(), pcs);
        double engine[3], reference[3];
        // Although this profile connects through XYZ, the stage hands over three encoded Lab
        // bytes, so its result is decoded in the same way as the printer's.
        DecodeLab(pcs, engine);
        cmsCIELab lab;
        cmsDoTransform(t, rgb.data(), &lab, 1);
        reference[0] = lab.L;
        reference[1] = lab.a;
        reference[2] = lab.b;
        errors.push_back(DeltaE(engine, reference));
    }
    cmsDeleteTransform(t);
    FreeProfileStage(&stage);
    // The tone curves become 8-bit linear tables, whose first steps are coarse (input 17 lands
    // on linear 1/255 instead of 1.4/255): a channel near 0 can move a colour by a few Delta E.
    std::sort(errors.begin(), errors.end());
    // The indices below are ranks and need the sorted order. Of 6096 errors, index 3048 is the
    // median and index 6035 leaves 60 larger ones above it.
    EXPECT_LE(errors[errors.size() / 2], 1.0) << "median";
    EXPECT_LE(errors[errors.size() * 99 / 100], kLabTolerance) << "99th percentile";
    EXPECT_LE(errors.back(), 5.0) << "worst";
}

TEST_F(GeneratedProfiles, PrinterLookupTablesAgreeWithTheReference) {
    // Device to Lab through A2B1 (relative colorimetric reads A2B1 in both engines).
    ProfileStage forward;
    // Asking for the printer profile in the source role selects its device-to-Lab direction; the
    // loop further down asks for the destination role to get the opposite one.
    ASSERT_TRUE(ReadProfileStage(&printer_, 1, kSourceStage, &forward));
    cmsHTRANSFORM t = cmsCreateTransform(lcmsPrinter_, TYPE_RGB_8, lab_, TYPE_Lab_DBL,
                                         INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
    ASSERT_NE(t, nullptr);
    double worst = 0.0;
    for (const auto& rgb : Samples()) {
        BYTE pcs[3];
        EvaluateSourceStage(&forward, rgb.data(), pcs);
        double engine[3];
        DecodeLab(pcs, engine);
        cmsCIELab lab;
        cmsDoTransform(t, rgb.data(), &lab, 1);
        double reference[3] = {lab.L, lab.a, lab.b};
        // Only the maximum is kept, so here each sample has to meet the tolerance, unlike the
        // matrix test, which lets one percent exceed it.
        worst = std::max(worst, DeltaE(engine, reference));
    }
    cmsDeleteTransform(t);
    FreeProfileStage(&forward);
    EXPECT_LE(worst, kLabTolerance) << "A2B1";

    // Lab to device through B2A0..2: the same encoded Lab into both, device bytes compared.
    // Device values are steep in dark, saturated corners, so the median and the 99th percentile
    // carry the comparison and the worst case gets a wide bound.
    for (DWORD intent = 0; intent <= 2; ++intent) {
        ProfileStage backward;
        ASSERT_TRUE(ReadProfileStage(&printer_, intent, kDestinationStage, &backward));
        // ICC and LittleCMS number the intents alike (0 perceptual, 1 relative colorimetric, 2
        // saturation), so the loop counter serves both engines.
        cmsHTRANSFORM b = cmsCreateTransform(lab_, TYPE_Lab_DBL, lcmsPrinter_, TYPE_RGB_8,
                                             intent, cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        ASSERT_NE(b, nullptr);
        std::vector<int> differences;
        for (const auto& pcs : Samples()) {
            BYTE engine[3], reference[3];
            EvaluateDestinationStage(&backward, pcs.data(), engine);
            double decoded[3];
            // The sample bytes now stand for encoded Lab. LittleCMS gets the same colour as
            // doubles: an L* byte of 102 decodes to 40, and an a* or b* byte of 0 to -128.
            DecodeLab(pcs.data(), decoded);
            cmsCIELab lab{decoded[0], decoded[1], decoded[2]};
            cmsDoTransform(b, &lab, reference, 1);
            int d = 0;
            // Takes the largest channel difference, so an error in one ink or colour channel is
            // not averaged away by two good ones.
            for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(engine[k] - reference[k]));
            differences.push_back(d);
        }
        cmsDeleteTransform(b);
        FreeProfileStage(&backward);
        std::sort(differences.begin(), differences.end());
        EXPECT_LE(differences[differences.size() / 2], 2) << "B2A" << intent << " median";
        EXPECT_LE(differences[differences.size() * 99 / 100], 6) << "B2A" << intent << " 99th percentile";
        EXPECT_LE(differences.back(), 16) << "B2A" << intent << " worst";
    }
}

}  // namespace
