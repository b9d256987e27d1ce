// The input is a profile file. When the engine opens it, worlds are built from it into the
// printer profile and from the source profile into it (the intent from the input's last byte),
// and every world converts a few pixels through both layouts; the fast kernels must give the
// plain kernels' bytes, and nothing may stay allocated.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "colour/colour_world.h"
#include "colour/matching_kernels.h"
#include "platform/kernel_testing.h"

namespace {

// Runs colour worlds built from arbitrary profile bytes and aborts on the first broken
// expectation. Each input is written to a scratch file named after the process; if it opens as a
// profile, it serves once as the source and once as the destination of a world. MatchSome then
// compares the normal pixel matching with a direct run of the plain kernel. Worlds are disposed of
// before the profiles are closed, and the allocation count is compared last.
const std::string kSourcePath = std::string(QPX_DRIVER_DIR) + "/R17O50.ICC";
const std::string kPrinterPath = std::string(QPX_DRIVER_DIR) + "/P4410A1.ICC";

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "colour world fuzz: %s\n", what);
        std::abort();
    }
}

void MatchSome(LPVOID world) {
    const LONG in = SDKCMGetNumsOfInPixComp(world), out = SDKCMGetNumsOfOutPixComp(world);
    Check((in == 3 || in == 4) && (out == 3 || out == 4), "component counts");
    constexpr LONG kPixels = 64;
    BYTE pixels[kPixels * 4], fast[kPixels * 4], plain[kPixels * 4];
    for (LONG i = 0; i < kPixels * 4; ++i) pixels[i] = static_cast<BYTE>(i * 73 + (i >> 2) * 11);
    pixels[0] = pixels[1] = pixels[2] = pixels[3] = 255;
    SDKCM_PIXELMAP s{kPixels, 1, in, kPixels * in, pixels};
    SDKCM_PIXELMAP d{kPixels, 1, out, kPixels * out, fast};
    Check(SDKCMMatchPixelMap(world, &s, &d) == 0, "pixel map refused");
    MatchRun run{};
    run.source[0] = pixels;
    run.destination[0] = plain;
    run.pixelsPerRow = kPixels;
    run.rows = 1;
    const auto* header = static_cast<const COLOUR_WORLD_HEADER*>(world);
    // The kernel number comes from the world's own header, so the plain run matches the conversion
    // this world was built for.
    PlainMatchKernel(static_cast<ColourWorldKernel>(header->pixelKernel))(header, &run);
    // Only 64 * out bytes are compared: with 3 components that is 192, and the last 64 bytes of
    // both buffers are not initialised here.
    Check(std::memcmp(fast, plain, static_cast<size_t>(kPixels * out)) == 0, "fast and plain pixel kernels differ");

    BYTE planes[4][kPixels];
    for (LONG k = 0; k < 4; ++k) std::memcpy(planes[k], pixels + k * kPixels, kPixels);
    SDKCM_PLANEMAP p{kPixels, 1, in, kPixels, {planes[0], planes[1], planes[2], planes[3]}};
    // No destination map is passed, so the call is tried only when the output needs no more planes
    // than the input supplies.
    if (out <= in) Check(SDKCMMatchPlaneMap(world, &p, nullptr) == 0, "plane map refused");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/colour_world_fuzz_" + std::to_string(getpid()) + ".icc";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    const SIZE_T live = PlatformLiveAllocationCount();
    SDKCM_PROFILE_REF fuzzed{}, source{}, printer{};
    if (SDKCMOpenProfile(path.c_str(), &fuzzed) == 0) {
        Check(SDKCMOpenProfile(kSourcePath.c_str(), &source) == 0, "default source profile");
        Check(SDKCMOpenProfile(kPrinterPath.c_str(), &printer) == 0, "default printer profile");
        // The low two bits give an intent of 0 to 3, so a last byte of 0x07 gives 3; an empty
        // input gives 0.
        const DWORD intent = size > 0 ? data[size - 1] & 3 : 0;
        for (int direction = 0; direction < 2; ++direction) {
            LPVOID world = direction == 0 ? SDKCMCreateColorWorld(intent, &fuzzed, nullptr, &printer, nullptr)
                                          : SDKCMCreateColorWorld(intent, &source, nullptr, &fuzzed, nullptr);
            // A profile that opens may still yield no world; that is accepted, and the allocation
            // check at the end still applies.
            if (world != nullptr) {
                MatchSome(world);
                BYTE ipb[29484];
                LONG bytes = SDKCMConvertColorWorldToIPB(world, ipb);
                Check(bytes == 0 || bytes == 29484, "IPB size");
                Check(SDKCMDisposeColorWorld(world) == nullptr, "dispose");
            }
        }
        SDKCMCloseProfile(&printer);
        SDKCMCloseProfile(&source);
        SDKCMCloseProfile(&fuzzed);
    }
    Check(PlatformLiveAllocationCount() == live, "memory left allocated");
    return 0;
}
