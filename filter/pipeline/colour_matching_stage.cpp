// Pending piece: the colour-management engine is not part of this library yet, so no profile
// can be opened and every build fails as an unusable profile does (1005). Pages with colour
// matching off are not affected; a page with it on is refused at preparation, never converted
// with the stage silently skipped.
#include "filter/pipeline/colour_matching_stage.h"

#include "filter/pipeline/filter_api.h"
#include "filter/pipeline/parameter_block.h"

SHORT ColourMatchingBuild(const BYTE* block, const TONE_TABLE* tables, COLOUR_WORLD* world) {
    *world = nullptr;
    if (!ParameterBlockColorMatchingOn(block) || block[kInputProfileOffset] == 0 ||
        block[kOutputProfileOffset] == 0) {
        return kFilterInvalid;
    }
    return kFilterBadProfile;
}

void ColourMatchingDispose(COLOUR_WORLD* world) {
    // Nothing can have been built yet; the handle is only cleared.
    *world = nullptr;
}
