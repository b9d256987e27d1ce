// One half of a colour world as the world builder uses it: the profile's lookup-table element
// for the intent, or its matrix/TRC form when that element is missing or unusable, prepared for
// evaluation node by node.
#pragma once

#include "colour/lut_stage.h"
#include "colour/matrix_stage.h"

enum ProfileStageForm {
    kLutForm,
    kMatrixForm,
};

struct ProfileStage {
    StageRole role;
    ProfileStageForm form;
    LutStage lut;           // kLutForm
    // kMatrixForm. A destination's matrix holds the inverse of the colorant matrix and its
    // curves the inverses of the tone curves (for each value the device value whose curve
    // entry is closest); `white` is always the row sums of the colorant matrix as read.
    MatrixStage matrix;
};

constexpr DWORD kMaxIntentIndex = 3;

// Tag signatures of the intent index (0 .. 3; 3 uses the elements of 1); 0 for any other index.
DWORD SourceElementForIntent(DWORD intent);
DWORD DestinationElementForIntent(DWORD intent);

// Reads the stage of this role and intent. The element for the intent is read whole; if it is
// missing or cannot make a lookup-table stage, the matrix/TRC form is read instead (3 in, 3 out),
// except for a lookup table whose channel counts or grid size are out of range, which makes no
// stage at all. False when neither works or the intent is out of range; nothing stays allocated
// then.
bool ReadProfileStage(SDKCM_PROFILE_REF* profile, DWORD intent, StageRole role,
                      ProfileStage* stage);
void FreeProfileStage(ProfileStage* stage);

DWORD ProfileStageInputChannels(const ProfileStage* stage);
DWORD ProfileStageOutputChannels(const ProfileStage* stage);

// Source half: device bytes (3 or 4) to the three encoded connection-space bytes.
void EvaluateSourceStage(const ProfileStage* stage, const BYTE* device, BYTE pcs[3]);
// Destination half: three connection-space bytes to device bytes (3 or 4). A matrix destination
// clamps each channel to 0 .. 255 before its inverted curve.
void EvaluateDestinationStage(const ProfileStage* stage, const BYTE pcs[3], BYTE* device);
