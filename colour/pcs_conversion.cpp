// Lab encoding, XYZ <-> Lab and the 3 x 3 inversion, with the constants the engine has always
// used (the encoded grids of existing colour worlds depend on them to the last bit).
#include "colour/pcs_conversion.h"

#include <cmath>

#include "colour/double_conversion.h"

namespace {

constexpr double kLabEpsilon = 0.008856;
constexpr double kLabKappa = 903.3;
constexpr double kLabSlope = 7.787;
constexpr double kLabOffset = 16.0 / 116.0;
constexpr double kLabLightnessKnee = 7.9996247999999985;   // kLabKappa x kLabEpsilon
constexpr double kOneOver116 = 0.008620689655172414;
constexpr double kOneOverKappa = 0.0011070519207350825;
constexpr double kLabCubeKnee = 0.2068927064827586;          // cube root of kLabEpsilon
constexpr double kOneOverSlope = 0.1284191601386927;
constexpr double kLightnessPerByte = 0.3921568627450981;     // 100 / 255

// The straight segment replaces the cube root near black, where the root is steepest; a ratio of 0
// gives 16/116, about 0.138.
double LabF(double ratio) {
    return ratio > kLabEpsilon ? std::pow(ratio, 1.0 / 3.0) : kLabSlope * ratio + kLabOffset;
}

double LabFInverse(double f) {
    return f > kLabCubeKnee ? f * f * f : (f - kLabOffset) * kOneOverSlope;
}

}  // namespace

// The added half makes truncation round to nearest: L* 40 gives 102.5 and byte 102, a* 10.6 gives
// 139.1 and byte 139.
void EncodeLab(const double lab[3], BYTE pcs[3]) {
    pcs[0] = ClampTruncateToByte(lab[0] * 2.55 + 0.5);
    pcs[1] = ClampTruncateToByte(lab[1] + 128.5);
    pcs[2] = ClampTruncateToByte(lab[2] + 128.5);
}

void DecodeLab(const BYTE pcs[3], double lab[3]) {
    lab[0] = pcs[0] * kLightnessPerByte;
    lab[1] = static_cast<double>(pcs[1]) - 128.0;
    lab[2] = static_cast<double>(pcs[2]) - 128.0;
}

void XyzToLab(const double xyz[3], const double white[3], double lab[3]) {
    double xr = xyz[0] / white[0];
    double yr = xyz[1] / white[1];
    double zr = xyz[2] / white[2];
    double fx = LabF(xr);
    double fy = LabF(yr);
    double fz = LabF(zr);
    // Dark lightness comes straight from yr, because 116 x kLabSlope is 903.292, not quite
    // kLabKappa.
    lab[0] = yr > kLabEpsilon ? 116.0 * fy - 16.0 : kLabKappa * yr;
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
}

void LabToXyz(const double lab[3], const double white[3], double xyz[3]) {
    double fy;
    double yr;
    // The knee is tested on L* because yr is not known yet; L* 50 gives fy 0.569 and yr 0.184.
    if (lab[0] > kLabLightnessKnee) {
        fy = (lab[0] + 16.0) * kOneOver116;
        yr = fy * fy * fy;
    } else {
        yr = lab[0] * kOneOverKappa;
        // Even on the dark branch fy is needed, since fx and fz are offsets from it.
        fy = kLabSlope * yr + kLabOffset;
    }
    // The factors are 1/500 and -1/200, undoing the a* and b* scaling in XyzToLab.
    double fx = lab[1] * 0.002 + fy;
    double fz = lab[2] * -0.005 + fy;
    xyz[0] = white[0] * LabFInverse(fx);
    xyz[1] = white[1] * yr;
    xyz[2] = white[2] * LabFInverse(fz);
}

void InvertMatrix3x3(double m[3][3]) {
    for (int k = 0; k < 3; ++k) {
        // The pivot is saved because the row division overwrites it.
        double p = m[k][k];
        for (int j = 0; j < 3; ++j) m[k][j] /= p;
        m[k][k] = 1.0 / p;
        for (int i = 0; i < 3; ++i) {
            if (i == k) continue;
            double f = m[i][k];
            for (int j = 0; j < 3; ++j) {
                // Row k is already divided by the pivot here; column k is skipped because it now
                // holds inverse entries and is set separately below.
                if (j != k) m[i][j] -= m[k][j] * f;
            }
            m[i][k] = -f / p;
        }
    }
}
