// ICC profiles that nobody here wrote, as Debian ships them (packages icc-profiles-free and
// colord-data): every RGB or CMYK profile with an XYZ or Lab connection space opens whatever its
// version, and with the printer profile or itself either builds a consistent world that converts
// pixels, or builds none, in every direction and intent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "colour/icc_signatures.h"
#include "platform/kernel_testing.h"
#include "world_fixture.h"

namespace {

using namespace world_test;

// The printed names are made by cutting this prefix plus one character off each path, so it must
// stay without a trailing slash.
const char* const kProfileDirectory = "/usr/share/color/icc";

// Gives an empty list when the directory does not exist, which the test turns into a skip.
// Directory iteration has no fixed order, so the paths are sorted to keep the printed table the
// same from run to run.
std::vector<std::string> RealProfiles() {
    std::vector<std::string> paths;
    std::error_code error;
    if (!std::filesystem::is_directory(kProfileDirectory, error)) return paths;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kProfileDirectory, error)) {
        std::string extension = entry.path().extension().string();
        // Lower-casing lets names ending in .ICC or .ICM through the comparison below.
        std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
        if (entry.is_regular_file() && (extension == ".icc" || extension == ".icm")) paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Data colour space and connection space straight from the file's header bytes.
bool HeaderSpaces(const std::string& path, DWORD* space, DWORD* pcs) {
    std::ifstream in(path, std::ios::binary);
    // The two signatures are the big-endian words at bytes 16 and 20, so 24 bytes reach just past
    // the second. A shorter file returns false and leaves both outputs untouched.
    BYTE header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    *space = ReadBigEndian32(header + 16);
    *pcs = ReadBigEndian32(header + 20);
    return true;
}

// A world either is null or is consistent and converts a small image of every node value.
std::string TryWorld(Profile& source, Profile& destination, DWORD intent) {
    // The handle is owned by w and disposed of on every return, which the allocation count at the
    // end of the test relies on.
    World w(SDKCMCreateColorWorld(intent, source.ref(), nullptr, destination.ref(), nullptr));
    if (!w) return "-";
    const LONG in = SDKCMGetNumsOfInPixComp(w.get()), out = SDKCMGetNumsOfOutPixComp(w.get());
    EXPECT_TRUE(in == 3 || in == 4);
    EXPECT_TRUE(out == 3 || out == 4);
    // The size follows the input count alone: 3100 + 33 * 64 * 64 * 4 = 543772 for three inputs,
    // 3100 + 17^4 * 4 = 337184 for four.
    EXPECT_EQ(GlobalSize(w.get()), in == 3 ? 543772u : 337184u);
    // The 0xEE fill makes an output byte that was never written stand out from a plausible zero.
    std::vector<BYTE> pixels(256 * in), result(256 * out, 0xEE);
    for (int i = 0; i < 256; ++i) {
        // Each component steps at its own pace, so the pixels are not greys: for i = 10 the
        // products 370, 740 and 1110 wrap to 114, 228 and 86.
        for (int k = 0; k < in; ++k) pixels[i * in + k] = static_cast<BYTE>(i * (k + 1) * 37);
    }
    SDKCM_PIXELMAP s{256, 1, in, 256 * in, pixels.data()};
    SDKCM_PIXELMAP d{256, 1, out, 256 * out, result.data()};
    EXPECT_EQ(SDKCMMatchPixelMap(w.get(), &s, &d), 0);
    for (int i = 0; i < 256; ++i) {
        BYTE expected[4];
        // The reference reads the same block, so this holds the kernels to the grid that was
        // built, not to any outside idea of the right colour.
        ReferencePixel(w.bytes(), in, out, &pixels[i * in], expected);
        EXPECT_EQ(std::memcmp(&result[i * out], expected, out), 0);
    }
    return std::to_string(in) + ">" + std::to_string(out);
}

TEST(RealProfiles, OpenAndBuildOrFailCleanly) {
    const std::vector<std::string> paths = RealProfiles();
    if (paths.empty()) {
        GTEST_SKIP() << "no ICC profiles under " << kProfileDirectory
                     << ": install the Debian packages icc-profiles-free and colord-data";
    }
    Profile printer(kPrinterPath);
    ASSERT_TRUE(printer.opened());
    // Taken after the printer profile is open, so whatever that profile keeps allocated belongs to
    // the baseline.
    const SIZE_T live = PlatformLiveAllocationCount();
    int opened = 0, built = 0;
    std::printf("%-44s %-6s %-14s %-14s %-14s\n", "profile", "open", "to printer", "from printer", "to itself");
    for (const std::string& path : paths) {
        DWORD space = 0, pcs = 0;
        ASSERT_TRUE(HeaderSpaces(path, &space, &pcs)) << path;
        // Worked out from the raw header, not from the opener's answer. The comparison below cuts
        // both ways: an unsuitable profile has to be refused as well.
        const bool acceptable = (space == kIccSpaceRgb || space == kIccSpaceCmyk) && (pcs == kIccSpaceXyz || pcs == kIccSpaceLab);
        Profile p(path);
        EXPECT_EQ(p.opened(), acceptable) << path;
        std::string name = path.substr(std::strlen(kProfileDirectory) + 1);
        if (!p.opened()) {
            std::printf("%-44s %-6s\n", name.c_str(), "no");
            continue;
        }
        ++opened;
        // A second reference to the same file, so that the build to itself gets separate source
        // and destination references.
        Profile again(path);
        std::string columns[3];
        for (DWORD intent = 0; intent <= 3; ++intent) {
            std::string results[3] = {TryWorld(p, printer, intent), TryWorld(printer, p, intent), TryWorld(p, again, intent)};
            for (int c = 0; c < 3; ++c) {
                columns[c] += results[c] + (intent < 3 ? " " : "");
                built += results[c] != "-";
            }
        }
        std::printf("%-44s %-6s %-14s %-14s %-14s\n", name.c_str(), "yes", columns[0].c_str(), columns[1].c_str(), columns[2].c_str());
    }
    EXPECT_EQ(PlatformLiveAllocationCount(), live) << "a build left memory behind";
    std::printf("%zu profiles, %d opened, %d worlds built\n", paths.size(), opened, built);
    // Without this, a run in which every profile was rightly refused would pass without trying one
    // world. The number built is only reported.
    EXPECT_GT(opened, 0);
}

}  // namespace
