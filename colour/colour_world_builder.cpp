// Building a colour world: both profile stages read for the intent, then every grid node sent
// through input curves, source stage, connection space, destination stage and output curves.
#include <cstring>

#include "colour/colour_world.h"
#include "colour/profile_transform.h"

namespace {

// The source stage must end in exactly three channels, because SampleNode hands it a three-byte
// connection-space buffer; three or four device channels select the RGB or the CMYK grid.
bool SourceChannelsFit(const ProfileStage* s) {
    DWORD in = ProfileStageInputChannels(s);
    return (in == 3 || in == 4) && ProfileStageOutputChannels(s) == 3;
}

bool DestinationChannelsFit(const ProfileStage* d) {
    DWORD out = ProfileStageOutputChannels(d);
    return ProfileStageInputChannels(d) == 3 && (out == 3 || out == 4);
}

// Must run before any node is sampled: SampleNode takes the component counts and both sets of
// curves from this header.
void FillHeader(COLOUR_WORLD_HEADER* w, DWORD inputs, DWORD outputs, const BYTE* inputCurves,
                const BYTE* outputCurves) {
    const bool rgb = inputs == 3;
    w->headerSize = kWorldHeaderBytes;
    w->gridBytes = rgb ? kRgbGridBytes : kCmykGridBytes;
    w->gridPoints = rgb ? kRgbGridPoints : kCmykGridPoints;
    w->inputComponents = inputs;
    w->outputComponents = outputs;
    BuildWorldWeightTable(w->gridPoints, w->weights);
    // All four tables are filled even for three channels; a null curve set yields identity tables,
    // so sampling needs no special case.
    for (DWORD k = 0; k < kWorldMaxComponents; ++k) {
        CompositeCurve(inputCurves, k, w->inputCurves[k]);
        CompositeCurve(outputCurves, k, w->outputCurves[k]);
    }
    // Numbers the shapes 0 to 3, inputs first: 4 in and 3 out gives 2, hence pixel kernel 3 and
    // plane kernel 7. ColourWorldFromHandle recomputes this and rejects a world whose selectors
    // differ.
    DWORD variant = (inputs - 3) * 2 + (outputs - 3);
    w->pixelKernel = kPixelKernel3To3 + variant;
    w->planeKernel = kPlaneKernel3To3 + variant;
}

// One node: device values through the whole chain into the node's bytes. Four-component data
// carries each ink complemented (255 is no ink), on the way in and on the way out.
void SampleNode(const COLOUR_WORLD_HEADER* w, const ProfileStage* source,
                const ProfileStage* destination, const DWORD* nodeValues, BYTE* node) {
    const DWORD inputs = w->inputComponents;
    BYTE device[kWorldMaxComponents];
    for (DWORD k = 0; k < inputs; ++k) {
        // The curve is applied before the complement here and after it on the way out, so for four
        // components both curve sets work on complemented values. With an identity curve, node
        // value 255 becomes device value 0, no ink.
        BYTE x = w->inputCurves[k][nodeValues[k]];
        device[k] = inputs == 3 ? x : static_cast<BYTE>(255 - x);
    }
    BYTE pcs[3];
    EvaluateSourceStage(source, device, pcs);
    BYTE out[kWorldMaxComponents];
    EvaluateDestinationStage(destination, pcs, out);
    for (DWORD k = 0; k < w->outputComponents; ++k) {
        node[k] = w->outputComponents == 3 ? w->outputCurves[k][out[k]]
                                           : w->outputCurves[k][255 - out[k]];
    }
}

// Fills 33 nodes per axis, though the two inner axes have room for 64; the unused slots keep the
// zeros from the allocation.
void SampleRgbGrid(COLOUR_WORLD_HEADER* w, const ProfileStage* source,
                   const ProfileStage* destination) {
    BYTE* grid = reinterpret_cast<BYTE*>(w) + kWorldHeaderBytes;
    DWORD v[3];
    for (DWORD i0 = 0; i0 < kRgbGridPoints; ++i0) {
        v[0] = ColourWorldNodeValue(kRgbGridPoints, i0);
        for (DWORD i1 = 0; i1 < kRgbGridPoints; ++i1) {
            v[1] = ColourWorldNodeValue(kRgbGridPoints, i1);
            for (DWORD i2 = 0; i2 < kRgbGridPoints; ++i2) {
                v[2] = ColourWorldNodeValue(kRgbGridPoints, i2);
                // Node (1, 2, 3) lies at 16384 + 512 + 12 = 16908 bytes into the grid.
                BYTE* node = grid + i0 * kRgbAxisStep[0] + i1 * kRgbAxisStep[1] + i2 * kRgbAxisStep[2];
                SampleNode(w, source, destination, v, node);
            }
        }
    }
}

void SampleCmykGrid(COLOUR_WORLD_HEADER* w, const ProfileStage* source,
                    const ProfileStage* destination) {
    BYTE* node = reinterpret_cast<BYTE*>(w) + kWorldHeaderBytes;
    DWORD v[4];
    // The packed 17-point grid is visited in storage order, input channel 0 outermost.
    for (DWORD i0 = 0; i0 < kCmykGridPoints; ++i0) {
        v[0] = ColourWorldNodeValue(kCmykGridPoints, i0);
        for (DWORD i1 = 0; i1 < kCmykGridPoints; ++i1) {
            v[1] = ColourWorldNodeValue(kCmykGridPoints, i1);
            for (DWORD i2 = 0; i2 < kCmykGridPoints; ++i2) {
                v[2] = ColourWorldNodeValue(kCmykGridPoints, i2);
                // The pointer advances once per innermost step, so the loop order must match
                // kCmykAxisStep. After 83521 nodes of 4 bytes it has covered exactly the 334084
                // bytes of the grid.
                for (DWORD i3 = 0; i3 < kCmykGridPoints; ++i3, node += kWorldNodeBytes) {
                    v[3] = ColourWorldNodeValue(kCmykGridPoints, i3);
                    SampleNode(w, source, destination, v, node);
                }
            }
        }
    }
}

}  // namespace

// Reads both stages, checks that they can be joined, then allocates, fills the header and samples
// the grid. The caller owns the returned block and releases it with SDKCMDisposeColorWorld.
LPVOID WINAPI SDKCMCreateColorWorld(DWORD intent, SDKCM_PROFILE_REF* source, const BYTE* inputCurves,
                                    SDKCM_PROFILE_REF* destination, const BYTE* outputCurves) {
    if (source == nullptr || destination == nullptr || intent > kMaxIntentIndex) return nullptr;
    ProfileStage sourceStage;
    if (!ReadProfileStage(source, intent, kSourceStage, &sourceStage)) return nullptr;
    ProfileStage destinationStage;
    if (!ReadProfileStage(destination, intent, kDestinationStage, &destinationStage)) {
        // This early return bypasses the common release at the end, so the source stage already
        // read is freed here.
        FreeProfileStage(&sourceStage);
        return nullptr;
    }

    // Stays null when the channels do not fit or the allocation fails; both cases still pass
    // through the release of the two stages.
    COLOUR_WORLD_HEADER* world = nullptr;
    if (SourceChannelsFit(&sourceStage) && DestinationChannelsFit(&destinationStage)) {
        const DWORD inputs = ProfileStageInputChannels(&sourceStage);
        const DWORD outputs = ProfileStageOutputChannels(&destinationStage);
        // GPTR gives a fixed, zeroed block whose handle is its address, as ColourWorldFromHandle
        // requires. That check also compares the block's size with header plus grid, 3100 + 540672
        // = 543772 for RGB, so the size must be exact.
        world = static_cast<COLOUR_WORLD_HEADER*>(
            GlobalAlloc(GPTR, inputs == 3 ? kRgbWorldBytes : kCmykWorldBytes));
        if (world != nullptr) {
            FillHeader(world, inputs, outputs, inputCurves, outputCurves);
            if (inputs == 3) {
                SampleRgbGrid(world, &sourceStage, &destinationStage);
            } else {
                SampleCmykGrid(world, &sourceStage, &destinationStage);
            }
        }
    }
    // The stages are needed only while sampling; the finished world holds results and no pointers
    // into them.
    FreeProfileStage(&sourceStage);
    FreeProfileStage(&destinationStage);
    return world;
}
