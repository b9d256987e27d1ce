// The colour-matching stage: the page converted from its source profile to the printer's
// through a colour world that the colour-management engine builds when the page is prepared.
#pragma once

#include "filter/pipeline/tone_curve_stage.h"
#include "platform/win_types.h"

using COLOUR_WORLD = void*;

// Builds the page's colour world from the block's profiles, intent and (when the output curve
// is on) tone tables 5 .. 9. Returns 0 and the world, or 1006 (stage off or a profile path
// empty), 1005 (a profile unusable) or 1000 (no world could be built) with a null world.
SHORT ColourMatchingBuild(const BYTE* block, const TONE_TABLE* tables, COLOUR_WORLD* world);

// Disposes of a world (null is ignored) and clears the handle.
void ColourMatchingDispose(COLOUR_WORLD* world);
