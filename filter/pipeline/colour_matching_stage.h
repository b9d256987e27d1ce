// The colour-matching stage: the page converted from its source profile to the printer's
// through a colour world that the colour-management engine of this library builds when the page
// is prepared. When the output tone curve is on its tables are folded into the world, so matching
// and output curve cost one pass over the page.
#pragma once

#include "filter/pipeline/tone_curve_stage.h"
#include "platform/win_types.h"

using COLOUR_WORLD = void*;

// Rendering intents of the parameter block (and of the colour-matching dialog).
constexpr SHORT kIntentPerceptual = 0;              // "Perceptual (Photographic)"
constexpr SHORT kIntentRelativeColorimetric = 1;    // "Relative Colorimetric (Digital Proofing)"
constexpr SHORT kIntentSaturation = 2;              // "Saturation (CG, Logo Colors)"
constexpr SHORT kIntentAbsoluteColorimetric = 3;    // "Digital Proofing (Absolute Colorimetric)"

// The intent index handed to the colour-management engine for a block's rendering_intent:
// 1 and 2 for themselves, 0 for everything else (absolute colorimetric included).
DWORD ColourMatchingIntentIndex(SHORT renderingIntent);

// True when the path is not empty, the engine opens it and its data colour space is RGB. The
// profile is closed again in every case; nothing is reported, the caller words its own message.
bool ColourMatchingProfileUsable(const char* path);

// Builds the page's colour world from the block's profiles, intent and (when the output curve
// is on) tone tables 5 .. 9, which must be in light orientation. Returns 0 and the world, or
// 1006 (stage off or a profile path empty), 1005 (a profile cannot be opened or is not RGB) or
// 1000 (no world could be built) with a null world. Profiles are open only during the call.
SHORT ColourMatchingBuild(const BYTE* block, const TONE_TABLE* tables, COLOUR_WORLD* world);

// Converts `lines` lines of `width` dots from `data` into `output` through the world. `data` may
// be `output` itself (the page after the MTF stage): the conversion is then in place.
void ColourMatchingMatch(COLOUR_WORLD world, const BYTE* data, BYTE* output, DWORD width,
                         DWORD lines);

// Disposes of a world (null is ignored) and clears the handle.
void ColourMatchingDispose(COLOUR_WORLD* world);
