// Worlds against LittleCMS as an independent reference: the same two profiles and intent, 8-bit
// RGB on both sides, on a test image that covers the cube (every 17th level) and a photo-like
// spread. Both results are taken to Lab through the destination profile (LittleCMS, colorimetric)
// and compared as CIE76 Delta E; the table goes to the test output.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "world_fixture.h"

namespace {

using namespace world_test;

// Converts one image with the engine and with LittleCMS and measures how far the results lie
// apart. Compare opens both profiles in both libraries, runs TestImage through each, takes the two
// results to Lab and reduces the differences to an Agreement; Report prints it and the tests apply
// the limits. Profiles installed on the system are compared only if present, and a test that finds
// none is skipped. LinearCopy adds destinations with straight tone curves, which separates the
// inversion of the curves from the rest of the conversion.
std::vector<BYTE> TestImage() {
    std::vector<BYTE> image;
    for (int r = 0; r < 256; r += 17) {
        for (int g = 0; g < 256; g += 17) {
            // 16 levels per channel make 4096 colours; with the 20000 pixels below the image has
            // 24096.
            for (int b = 0; b < 256; b += 17) image.insert(image.end(), {BYTE(r), BYTE(g), BYTE(b)});
        }
    }
    // A fixed seed, so each call within a run returns the same image.
    std::mt19937 random(4);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (int i = 0; i < 20000; ++i) {
        for (int k = 0; k < 3; ++k) {
            // The slow waves stay between 38 and 218, so neighbouring pixels are close. Noise has
            // no bound, and a double outside the byte range must not reach the cast, hence the
            // clamp.
            double v = 128 + 90 * std::sin(i * 0.0031 + 1.9 * k) * std::cos(i * 0.00077 + k) + noise(random);
            image.push_back(static_cast<BYTE>(std::clamp(v, 0.0, 255.0)));
        }
    }
    return image;
}

// Delta E figures over all pixels. They are zero when built is false, which would pass any upper
// limit, so built has to be checked first.
struct Agreement {
    bool built;
    double mean;
    double p99;
    double worst;
};

Agreement Compare(const std::string& sourcePath, const std::string& destinationPath, DWORD intent) {
    Agreement a{false, 0, 0, 0};
    Profile source(sourcePath), destination(destinationPath);
    if (!source.opened() || !destination.opened()) return a;
    World w(SDKCMCreateColorWorld(intent, source.ref(), nullptr, destination.ref(), nullptr));
    // The buffers below hold 3 bytes per pixel on both sides; a world with 4 output components
    // would need more room.
    if (!w || SDKCMGetNumsOfOutPixComp(w.get()) != 3 || SDKCMGetNumsOfInPixComp(w.get()) != 3) return a;

    const std::vector<BYTE> image = TestImage();
    const LONG pixels = static_cast<LONG>(image.size() / 3);
    std::vector<BYTE> engine(image.size()), reference(image.size());
    // The image is passed as a single row, 24096 pixels or 72288 bytes. The map type has a
    // non-const base pointer for sources as well, hence the cast; the result goes to a separate
    // buffer.
    SDKCM_PIXELMAP s{pixels, 1, 3, pixels * 3, const_cast<BYTE*>(image.data())};
    SDKCM_PIXELMAP d{pixels, 1, 3, pixels * 3, engine.data()};
    EXPECT_EQ(SDKCMMatchPixelMap(w.get(), &s, &d), 0);

    cmsHPROFILE in = cmsOpenProfileFromFile(sourcePath.c_str(), "r");
    cmsHPROFILE out = cmsOpenProfileFromFile(destinationPath.c_str(), "r");
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM t = cmsCreateTransform(in, TYPE_RGB_8, out, TYPE_RGB_8, intent, 0);
    // Both results pass through this one transform, so any difference in Lab comes from the device
    // bytes. Without optimisation LittleCMS evaluates the profile itself instead of a
    // precalculated approximation.
    cmsHTRANSFORM toLab = cmsCreateTransform(out, TYPE_RGB_8, lab, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE);
    if (t != nullptr && toLab != nullptr) {
        cmsDoTransform(t, image.data(), reference.data(), static_cast<cmsUInt32Number>(pixels));
        std::vector<cmsCIELab> labEngine(pixels), labReference(pixels);
        cmsDoTransform(toLab, engine.data(), labEngine.data(), static_cast<cmsUInt32Number>(pixels));
        cmsDoTransform(toLab, reference.data(), labReference.data(), static_cast<cmsUInt32Number>(pixels));
        std::vector<double> errors(pixels);
        double sum = 0;
        for (LONG i = 0; i < pixels; ++i) {
            errors[i] = cmsDeltaE(&labEngine[i], &labReference[i]);
            sum += errors[i];
        }
        std::sort(errors.begin(), errors.end());
        // Multiplying before dividing keeps the index exact in integers: 24096 x 99 / 100 = 23855,
        // with 24095 as the last index. This is the only place that sets built.
        a = {true, sum / pixels, errors[errors.size() * 99 / 100], errors.back()};
    }
    if (t != nullptr) cmsDeleteTransform(t);
    if (toLab != nullptr) cmsDeleteTransform(toLab);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
    cmsCloseProfile(lab);
    return a;
}

void Report(const char* pair, DWORD intent, const Agreement& a) {
    std::printf("%-46s intent %u  mean %5.2f  p99 %5.2f  worst %6.2f\n", pair, intent, a.mean, a.p99, a.worst);
}

TEST(LittleCmsComparison, DefaultProfilesAgreeInEveryIntent) {
    // The same intent number goes to the engine and to LittleCMS, which both count from 0.
    for (DWORD intent = 0; intent <= 2; ++intent) {
        Agreement a = Compare(kSourcePath, kPrinterPath, intent);
        ASSERT_TRUE(a.built) << intent;
        Report("R17O50 -> P4410A1", intent, a);
        EXPECT_LE(a.mean, 2.0) << intent;
        EXPECT_LE(a.p99, 8.0) << intent;
    }
}

// The trailing slash matters: file names are appended by plain concatenation.
const std::string kDebianProfiles = "/usr/share/color/icc/";

// Debian's matrix/TRC RGB profiles into the printer's lookup tables.
TEST(LittleCmsComparison, RealSourcesIntoThePrinterProfile) {
    const char* const sources[] = {"sRGB.icc", "compatibleWithAdobeRGB1998.icc", "colord/Rec709.icc",
                                   "ghostscript/srgb.icc", "ghostscript/a98.icc", "ghostscript/rommrgb.icc"};
    int compared = 0;
    for (const char* source : sources) {
        const std::string path = kDebianProfiles + source;
        // Each profile is optional by itself; the ones that are installed are still compared.
        if (!std::filesystem::exists(path)) continue;
        const std::string name = std::string(source) + " -> P4410A1";
        for (DWORD intent = 0; intent <= 2; ++intent) {
            Agreement a = Compare(path, kPrinterPath, intent);
            ASSERT_TRUE(a.built) << name;
            // Counts runs, not profiles: three for each source found.
            ++compared;
            Report(name.c_str(), intent, a);
            EXPECT_LE(a.mean, 2.0) << name << " intent " << intent;
            EXPECT_LE(a.p99, 8.0) << name << " intent " << intent;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no profiles under " << kDebianProfiles << ": install icc-profiles-free and colord-data";
}

// The same profile with linear tone curves (gamma 1.0): its colorants read through the engine's
// own profile access.
Bytes LinearCopy(const std::string& path) {
    Profile p(path);
    std::vector<icc_writer::Tag> tags;
    for (std::uint32_t tag : {Sig("rXYZ"), Sig("gXYZ"), Sig("bXYZ")}) {
        BYTE element[20];
        DWORD size = sizeof element;
        // An empty result stands for any failure, and the caller has to test for it. The buffer
        // holds exactly one XYZ element, 8 bytes of type header and three 4-byte numbers.
        if (!p.opened() || SDKCMGetPartialProfileElement(p.ref(), tag, 0, &size, element) != 0) return {};
        tags.push_back({tag, Bytes(element, element + 20)});
    }
    for (std::uint32_t tag : {Sig("rTRC"), Sig("gTRC"), Sig("bTRC")}) tags.push_back({tag, icc_writer::GammaCurveElement(1.0)});
    // The header is a fresh RGB one with XYZ as connection space; only the colorants come from the
    // original.
    return icc_writer::BuildProfile(colour_test::RgbHeader(), tags);
}

// A matrix/TRC destination undoes its tone curves by inverting their tables; with the real
// curves and with straight ones it must agree with the reference.
TEST(LittleCmsComparison, MatrixDestinations) {
    const std::pair<const char*, const char*> pairs[] = {
        {"sRGB.icc", "compatibleWithAdobeRGB1998.icc"},
        {"compatibleWithAdobeRGB1998.icc", "ghostscript/srgb.icc"},
        {"ghostscript/rommrgb.icc", "sRGB.icc"},
    };
    int compared = 0;
    for (auto [from, to] : pairs) {
        const std::string source = kDebianProfiles + from, destination = kDebianProfiles + to;
        if (!std::filesystem::exists(source) || !std::filesystem::exists(destination)) continue;
        Bytes linear = LinearCopy(destination);
        ASSERT_FALSE(linear.empty()) << to;
        // Compare opens the profile by path in both libraries, so the file has to outlive the call
        // below. It is removed at the end of each round.
        ScratchProfile linearFile(linear);
        const std::string name = std::string(from) + " -> " + to;
        Agreement asShipped = Compare(source, destination, 0);
        Agreement withLinear = Compare(source, linearFile.path(), 0);
        ASSERT_TRUE(asShipped.built && withLinear.built) << name;
        ++compared;
        Report((name + " (as shipped)").c_str(), 0, asShipped);
        Report((name + " (linear TRC)").c_str(), 0, withLinear);
        // Straight curves leave the inversion next to nothing to undo. If only the shipped profile
        // breaks a limit, look at the curve inversion; if both do, at the matrix or the Lab steps.
        EXPECT_LE(withLinear.mean, 2.0) << name;
        EXPECT_LE(withLinear.p99, 8.0) << name;
        EXPECT_LE(asShipped.mean, 2.0) << name;
        EXPECT_LE(asShipped.p99, 8.0) << name;
    }
    if (compared == 0) GTEST_SKIP() << "no profiles under " << kDebianProfiles << ": install icc-profiles-free and colord-data";
}

}  // namespace
