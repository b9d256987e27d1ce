// The matrix/TRC form of an RGB profile: colorants from the 'XYZ ' elements, curves from the
// 'curv' elements.
#include "colour/matrix_stage.h"

#include "colour/icc_byte_order.h"
#include "colour/icc_curves.h"
#include "colour/icc_signatures.h"

namespace {

constexpr DWORD kXyzNumbersOffset = 8;
constexpr DWORD kXyzElementBytes = 20;   // type, reserved, X, Y, Z

constexpr DWORD kColorantTags[3] = {kIccTagRedColorant, kIccTagGreenColorant, kIccTagBlueColorant};
constexpr DWORD kCurveTags[3] = {kIccTagRedTrc, kIccTagGreenTrc, kIccTagBlueTrc};

// The element is freed whether or not the checks pass, and xyz is written only when they do.
bool ReadColorant(SDKCM_PROFILE_REF* profile, DWORD tag, double xyz[3]) {
    ProfileElement element;
    if (!ReadProfileElement(profile, tag, &element)) return false;
    // The size test comes first, so short elements are rejected before the type word or the last
    // number, at bytes 16 to 19, is read.
    bool ok = element.size >= kXyzElementBytes && ReadBigEndian32(element.bytes) == kIccTypeXyz;
    if (ok) {
        for (int k = 0; k < 3; ++k) xyz[k] = ReadS15Fixed16(element.bytes + kXyzNumbersOffset + 4 * k);
    }
    FreeProfileElement(&element);
    return ok;
}

bool ReadCurve(SDKCM_PROFILE_REF* profile, DWORD tag, BYTE table[256]) {
    ProfileElement element;
    if (!ReadProfileElement(profile, tag, &element)) return false;
    bool ok = CurveElementToTable(element.bytes, element.size, table);
    FreeProfileElement(&element);
    return ok;
}

}  // namespace

void MatrixStageWhite(const double matrix[3][3], double white[3]) {
    for (int row = 0; row < 3; ++row) white[row] = matrix[row][0] + matrix[row][1] + matrix[row][2];
}

// Everything is gathered in a local record, so a failure at any channel leaves *stage as it was.
bool ReadMatrixStage(SDKCM_PROFILE_REF* profile, MatrixStage* stage) {
    MatrixStage read{};
    for (int c = 0; c < 3; ++c) {
        double xyz[3];
        if (!ReadColorant(profile, kColorantTags[c], xyz)) return false;
        // Each colorant fills a column, so multiplying by linear red, green and blue gives XYZ.
        for (int row = 0; row < 3; ++row) read.matrix[row][c] = xyz[row];
        if (!ReadCurve(profile, kCurveTags[c], read.curves[c])) return false;
    }
    // The white has to be taken from the forward matrix: PrepareMatrixDestination later inverts
    // the matrix in place, while LabToXyz still scales by this white.
    MatrixStageWhite(read.matrix, read.white);
    *stage = read;
    return true;
}
