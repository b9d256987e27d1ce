// One half of a colour world: the lookup-table element of the intent, or the matrix/TRC form
// when that element is missing or unusable.
#include "colour/profile_transform.h"

#include <cstring>

#include "colour/double_conversion.h"
#include "colour/icc_signatures.h"
#include "colour/pcs_conversion.h"

namespace {

// Intent 3 has no elements of its own in the profiles this engine is used with; it takes those
// of intent 1.
constexpr DWORD kSourceElements[kMaxIntentIndex + 1] = {kIccTagA2B0, kIccTagA2B1, kIccTagA2B2,
                                                        kIccTagA2B1};
constexpr DWORD kDestinationElements[kMaxIntentIndex + 1] = {kIccTagB2A0, kIccTagB2A1,
                                                             kIccTagB2A2, kIccTagB2A1};

// The table that undoes a tone curve: entry v is the device value whose curve entry lies
// closest to v (the smaller one on a tie). Turning the curve around by point reflection,
// 255 - curve[255 - v], undoes only a straight line: for a gamma of 2.2 it is off by a quarter of
// the range in the shadows, which put matrix-to-matrix matches 15 to 20 delta E away from where
// the profiles say. Searching the table works for any curve, rising, falling or flat in places.
void InvertCurve(const BYTE curve[256], BYTE inverse[256]) {
    for (int v = 0; v < 256; ++v) {
        int best = 0;
        int bestDistance = 256;
        for (int d = 0; d < 256; ++d) {
            int distance = curve[d] > v ? curve[d] - v : v - curve[d];
            if (distance < bestDistance) {
                best = d;
                bestDistance = distance;
            }
        }
        inverse[v] = static_cast<BYTE>(best);
    }
}

void PrepareMatrixDestination(MatrixStage* stage) {
    InvertMatrix3x3(stage->matrix);
    for (int c = 0; c < 3; ++c) {
        BYTE inverse[256];
        InvertCurve(stage->curves[c], inverse);
        std::memcpy(stage->curves[c], inverse, sizeof inverse);
    }
}

}  // namespace

DWORD SourceElementForIntent(DWORD intent) {
    return intent <= kMaxIntentIndex ? kSourceElements[intent] : 0;
}

DWORD DestinationElementForIntent(DWORD intent) {
    return intent <= kMaxIntentIndex ? kDestinationElements[intent] : 0;
}

bool ReadProfileStage(SDKCM_PROFILE_REF* profile, DWORD intent, StageRole role,
                      ProfileStage* stage) {
    DWORD tag = role == kSourceStage ? SourceElementForIntent(intent)
                                     : DestinationElementForIntent(intent);
    if (tag == 0 || stage == nullptr) return false;
    std::memset(stage, 0, sizeof *stage);
    stage->role = role;

    ProfileElement element;
    if (ReadProfileElement(profile, tag, &element)) {
        bool read = ReadLutStage(element.bytes, element.size, role, &stage->lut);
        bool refused = !read && LutShapeRefused(element.bytes, element.size, role);
        FreeProfileElement(&element);
        if (read) {
            stage->form = kLutForm;
            return true;
        }
        // A table of an impossible shape is the profile's own statement that this half does
        // not fit; the matrix form stands in only for tables that are missing or unreadable.
        if (refused) return false;
    }
    if (!ReadMatrixStage(profile, &stage->matrix)) return false;
    stage->form = kMatrixForm;
    if (role == kDestinationStage) PrepareMatrixDestination(&stage->matrix);
    return true;
}

void FreeProfileStage(ProfileStage* stage) {
    if (stage != nullptr && stage->form == kLutForm) FreeLutStage(&stage->lut);
}

DWORD ProfileStageInputChannels(const ProfileStage* stage) {
    return stage->form == kLutForm ? stage->lut.inputChannels : 3;
}

DWORD ProfileStageOutputChannels(const ProfileStage* stage) {
    return stage->form == kLutForm ? stage->lut.outputChannels : 3;
}

void EvaluateSourceStage(const ProfileStage* stage, const BYTE* device, BYTE pcs[3]) {
    if (stage->form == kLutForm) {
        EvaluateLutStage(&stage->lut, device, pcs);
        return;
    }
    const MatrixStage& m = stage->matrix;
    double linear[3];
    for (int c = 0; c < 3; ++c) linear[c] = m.curves[c][device[c]] / 255.0;
    double xyz[3];
    for (int row = 0; row < 3; ++row) {
        xyz[row] = m.matrix[row][0] * linear[0] + m.matrix[row][1] * linear[1] +
                   m.matrix[row][2] * linear[2];
    }
    double lab[3];
    XyzToLab(xyz, m.white, lab);
    EncodeLab(lab, pcs);
}

void EvaluateDestinationStage(const ProfileStage* stage, const BYTE pcs[3], BYTE* device) {
    if (stage->form == kLutForm) {
        EvaluateLutStage(&stage->lut, pcs, device);
        return;
    }
    const MatrixStage& m = stage->matrix;
    double lab[3];
    double xyz[3];
    DecodeLab(pcs, lab);
    LabToXyz(lab, m.white, xyz);
    for (int c = 0; c < 3; ++c) {
        double v = (xyz[0] * m.matrix[c][0] + xyz[1] * m.matrix[c][1] + xyz[2] * m.matrix[c][2]) * 255.0;
        device[c] = m.curves[c][ClampTruncateToByte(v)];
    }
}
