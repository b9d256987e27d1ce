// Gamut mapping of the printer profile, one rule per rendering intent, in media-relative Lab.
#pragma once

#include "dye_print_model.h"

namespace print_model {

enum class Intent { kPerceptual, kRelativeColorimetric, kSaturation };

struct GamutMapper {
    const DyePrintModel* model;
    double blackLightness;   // NeutralBlackLightness of the model
};

GamutMapper MakeGamutMapper(const DyePrintModel& model);

// A connection-space colour to one the print can make (for the B2An tables).
void MapIntoGamut(const GamutMapper& g, Intent intent, const double lab[3], double mapped[3]);

// The perceptual mapping undone, for a colour the print made (for the A2B0 table): the print's
// black goes back to L* 0 and compressed chroma is expanded again.
void UnmapPerceptual(const GamutMapper& g, const double printed[3], double lab[3]);

}  // namespace print_model
