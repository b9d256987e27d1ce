#include "filter/pipeline/colour_matching_stage.h"

#include "colour/colour_world.h"
#include "colour/icc_signatures.h"
#include "colour/matching_kernels.h"
#include "colour/pixel_map.h"
#include "colour/profile_access.h"
#include "filter/pipeline/filter_api.h"
#include "filter/pipeline/parameter_block.h"

namespace {

// A profile path out of the block, terminated even when the block's field is not.
struct PROFILE_PATH {
    char text[kBlockTextSize + 1];
};

// Opens the profile and keeps it open only when its data colour space is RGB: the raster is RGB
// on both sides of the stage. False with the reference closed otherwise.
bool OpenRgbProfile(const char* path, SDKCM_PROFILE_REF* profile) {
    if (SDKCMOpenProfile(path, profile) != 0) return false;
    // A header that cannot be read leaves the record as it is: zeroed, so it names no RGB space.
    SDKCM_PROFILE_HEADER header{};
    SDKCMGetProfileHeader(profile, &header);
    if (header.colorSpace != kIccSpaceRgb) {
        SDKCMCloseProfile(profile);
        return false;
    }
    return true;
}

}  // namespace

DWORD ColourMatchingIntentIndex(SHORT renderingIntent) {
    switch (renderingIntent) {
        case kIntentRelativeColorimetric: return 1;
        case kIntentSaturation: return 2;
        default: return 0;   // perceptual, absolute colorimetric and anything unknown
    }
}

bool ColourMatchingProfileUsable(const char* path) {
    if (path == nullptr || path[0] == '\0') return false;
    SDKCM_PROFILE_REF profile{};
    if (!OpenRgbProfile(path, &profile)) return false;
    SDKCMCloseProfile(&profile);
    return true;
}

SHORT ColourMatchingBuild(const BYTE* block, const TONE_TABLE* tables, COLOUR_WORLD* world) {
    *world = nullptr;
    PROFILE_PATH input{};
    PROFILE_PATH output{};
    ParameterBlockGetText(block, kInputProfileOffset, input.text, sizeof input.text);
    ParameterBlockGetText(block, kOutputProfileOffset, output.text, sizeof output.text);
    if (!ParameterBlockColorMatchingOn(block) || input.text[0] == '\0' || output.text[0] == '\0') {
        return kFilterInvalid;
    }

    SDKCM_PROFILE_REF source{};
    if (!OpenRgbProfile(input.text, &source)) return kFilterBadProfile;
    SDKCM_PROFILE_REF destination{};
    if (!OpenRgbProfile(output.text, &destination)) {
        SDKCMCloseProfile(&source);
        return kFilterBadProfile;
    }

    // The output tone curve travels into the world; the set is read only while the world is
    // built, so it can live here.
    BYTE curveSet[kToneCurveSetSize];
    const BYTE* outputCurves = nullptr;
    if (ParameterBlockOutputCurveOn(block)) {
        ToneOutputCurveSet(tables, curveSet);
        outputCurves = curveSet;
    }
    DWORD intent = ColourMatchingIntentIndex(ParameterBlockRenderingIntent(block));
    *world = SDKCMCreateColorWorld(intent, &source, nullptr, &destination, outputCurves);
    SDKCMCloseProfile(&source);
    SDKCMCloseProfile(&destination);
    return *world ? kFilterOk : kFilterNoMemory;
}

void ColourMatchingMatch(COLOUR_WORLD world, const BYTE* data, BYTE* output, DWORD width,
                         DWORD lines) {
    // Page extents are at most 65535 dots and lines, so every field fits its signed word.
    const LONG inputComponents = SDKCMGetNumsOfInPixComp(world);
    const LONG outputComponents = SDKCMGetNumsOfOutPixComp(world);
    SDKCM_PIXELMAP source{static_cast<LONG>(width), static_cast<LONG>(lines), inputComponents,
                          inputComponents * static_cast<LONG>(width), const_cast<BYTE*>(data)};
    SDKCM_PIXELMAP destination{static_cast<LONG>(width), static_cast<LONG>(lines),
                               outputComponents, outputComponents * static_cast<LONG>(width),
                               output};
    // Two RGB profiles make a 3-to-3 world, which the engine always accepts for these maps.
    SDKCMMatchPixelMap(world, &source, &destination);
}

void ColourMatchingDispose(COLOUR_WORLD* world) {
    if (*world) SDKCMDisposeColorWorld(*world);
    *world = nullptr;
}
