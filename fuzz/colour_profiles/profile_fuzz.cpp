// Fuzzes profile reading: the input bytes become a profile file, which is opened, its header and
// tag table read, a few elements read in part, and both stage halves built for every intent and
// evaluated at a few colours.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "colour/profile_transform.h"

namespace {

std::string ScratchPath() {
    return "/tmp/colour_profiles_fuzz_" + std::to_string(getpid()) + ".icc";
}

void ReadTags(SDKCM_PROFILE_REF* ref, std::uint64_t fileSize) {
    DWORD count = 0;
    SDKCMGetTagTableInfo(ref, &count, nullptr);
    // Only ask for a table the file can hold; the buffer must be as large as the count says.
    if (count == 0 || count > (fileSize / 12) + 1) return;
    std::vector<DWORD> table(1 + 3 * static_cast<std::size_t>(count));
    SDKCMGetTagTableInfo(ref, &count, table.data());
    for (DWORD k = 0; k < count && k < 8; ++k) {
        DWORD signature = table[1 + 3 * k];
        DWORD size = 0;
        if (SDKCMGetPartialProfileElement(ref, signature, 0, &size, nullptr) != 0) continue;
        BYTE buffer[64];
        size = sizeof buffer;
        SDKCMGetPartialProfileElement(ref, signature, k * 4, &size, buffer);
    }
}

void EvaluateStages(SDKCM_PROFILE_REF* ref) {
    static const BYTE kColours[][4] = {{0, 0, 0, 0}, {255, 255, 255, 255}, {12, 200, 99, 3}, {128, 64, 250, 77}};
    for (DWORD intent = 0; intent <= 3; ++intent) {
        ProfileStage source, destination;
        if (ReadProfileStage(ref, intent, kSourceStage, &source)) {
            for (const auto& c : kColours) {
                BYTE pcs[3];
                EvaluateSourceStage(&source, c, pcs);
            }
            FreeProfileStage(&source);
        }
        if (ReadProfileStage(ref, intent, kDestinationStage, &destination)) {
            for (const auto& c : kColours) {
                BYTE device[4];
                EvaluateDestinationStage(&destination, c, device);
            }
            FreeProfileStage(&destination);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    SDKCM_PROFILE_REF ref;
    if (SDKCMOpenProfile(path.c_str(), &ref) == 0) {
        SDKCM_PROFILE_HEADER header;
        SDKCMGetProfileHeader(&ref, &header);
        ReadTags(&ref, size);
        EvaluateStages(&ref);
        SDKCMCloseProfile(&ref);
    }
    return 0;
}
