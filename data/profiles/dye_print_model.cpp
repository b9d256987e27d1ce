// The dye-ribbon print model: additive band densities, a dot-gain curve per dye, paper and
// overcoat flare, and a fixed band-to-XYZ matrix.
#include "dye_print_model.h"

#include <cmath>

namespace print_model {
namespace {

// Turns device RGB into Lab by way of dye amounts, band densities, band reflectances and XYZ, and
// runs the same steps backwards to find the RGB for a wanted Lab. The model struct carries the
// constants and their inverse matrices, so MakeDyePrintModel must fill it before any conversion.
// The backward path also reports whether the colour is printable, and both gamut-limit searches
// use that answer as their test. A change to one direction needs its mirror in the other.
void Invert3x3(const double m[3][3], double out[3][3]) {
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                 m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // The entries are stored while m is still being read, so out must not be m itself, and det
    // must not be 0.
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
}

// out must not be the array v: out[0] is stored before the later rows read v[0].
void Apply(const double m[3][3], const double v[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
}

// Band "primaries" as chromaticities; their mix in equal parts is the D50 white.
constexpr double kBandChromaticity[3][2] = {{0.6800, 0.3100}, {0.2000, 0.7400}, {0.1450, 0.0500}};
constexpr double kD50Chromaticity[2] = {0.3457, 0.3585};

void BandMatrix(double m[3][3]) {
    double primaries[3][3];   // columns: XYZ of each band primary with Y = 1
    for (int c = 0; c < 3; ++c) {
        double x = kBandChromaticity[c][0], y = kBandChromaticity[c][1];
        primaries[0][c] = x / y;
        primaries[1][c] = 1.0;
        primaries[2][c] = (1.0 - x - y) / y;
    }
    double inverse[3][3];
    Invert3x3(primaries, inverse);
    double white[3] = {kD50Chromaticity[0] / kD50Chromaticity[1], 1.0,
                       (1.0 - kD50Chromaticity[0] - kD50Chromaticity[1]) / kD50Chromaticity[1]};
    double scale[3];
    // Solves primaries x scale = white, so the scaled columns add up to the white when all three
    // reflectances are 1.
    Apply(inverse, white, scale);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m[r][c] = primaries[r][c] * scale[c];
    }
}

void BandReflectanceOfDye(const DyePrintModel& m, const double dye[3], double reflectance[3]) {
    for (int band = 0; band < 3; ++band) {
        double density = 0.0;
        for (int d = 0; d < 3; ++d) density += dye[d] * m.dyeDensity[d][band];
        // Densities add, so transmittances multiply. With all dyes at full transfer the red band
        // has density 1.95 + 0.14 + 0.03 = 2.12 and reflects 0.004 + 0.996 x 0.890 x 10^-2.12,
        // about 0.011.
        reflectance[band] = m.flare + (1.0 - m.flare) * m.paper[band] * std::pow(10.0, -density);
    }
}

double LabF(double t) {
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    // Near black a straight line replaces the cube root; the two meet at t = 0.008856, where both
    // give 6/29, so Lab has no jump there.
    return t > e ? std::cbrt(t) : (k * t + 16.0) / 116.0;
}

double LabFInverse(double f) {
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    double f3 = f * f * f;
    return f3 > e ? f3 : (116.0 * f - 16.0) / k;
}

}  // namespace

void XyzToLabD50(const double xyz[3], double lab[3]) {
    double fx = LabF(xyz[0] / kD50[0]), fy = LabF(xyz[1] / kD50[1]), fz = LabF(xyz[2] / kD50[2]);
    lab[0] = 116.0 * fy - 16.0;
    lab[1] = 500.0 * (fx - fy);
    lab[2] = 200.0 * (fy - fz);
}

void LabToXyzD50(const double lab[3], double xyz[3]) {
    double fy = (lab[0] + 16.0) / 116.0;
    double fx = fy + lab[1] / 500.0;
    double fz = fy - lab[2] / 200.0;
    xyz[0] = kD50[0] * LabFInverse(fx);
    xyz[1] = kD50[1] * LabFInverse(fy);
    xyz[2] = kD50[2] * LabFInverse(fz);
}

DyePrintModel MakeDyePrintModel() {
    DyePrintModel m{};
    // Glossy receiver with a little optical brightener: slightly bluish.
    m.paper[0] = 0.890;
    m.paper[1] = 0.900;
    m.paper[2] = 0.925;
    // Full-transfer densities of the three dyes; each also absorbs a little outside its band.
    constexpr double kDensity[3][3] = {
        {1.95, 0.52, 0.16},   // cyan
        {0.14, 1.82, 0.48},   // magenta
        {0.03, 0.13, 1.72},   // yellow
    };
    for (int d = 0; d < 3; ++d) {
        for (int b = 0; b < 3; ++b) m.dyeDensity[d][b] = kDensity[d][b];
    }
    m.dotGain = 0.15;
    m.flare = 0.004;
    BandMatrix(m.bandToXyz);
    Invert3x3(m.bandToXyz, m.xyzToBand);
    double densityByDye[3][3];   // [band][dye]
    for (int b = 0; b < 3; ++b) {
        // Transposed because the inverse must solve density[band] = sum over dyes of
        // densityByDye[band][d] x dye[d].
        for (int d = 0; d < 3; ++d) densityByDye[b][d] = m.dyeDensity[d][b];
    }
    Invert3x3(densityByDye, m.densityToDye);
    double none[3] = {0.0, 0.0, 0.0}, white[3];
    // Needs paper, flare, dyeDensity and bandToXyz already set.
    BandReflectanceOfDye(m, none, white);
    Apply(m.bandToXyz, white, m.paperXyz);
    return m;
}

void DeviceToLab(const DyePrintModel& m, const double rgb[3], double lab[3]) {
    double dye[3];
    for (int d = 0; d < 3; ++d) {
        double a = 1.0 - rgb[d];   // red controls cyan, green magenta, blue yellow
        // Leaves 0 and 1 fixed and lifts the middle: a = 0.5 gives 0.575 / 1.075, about 0.535.
        dye[d] = a * (1.0 + m.dotGain) / (1.0 + m.dotGain * a);
    }
    double reflectance[3], xyz[3];
    BandReflectanceOfDye(m, dye, reflectance);
    Apply(m.bandToXyz, reflectance, xyz);
    // Bare paper lands on kD50 and so on Lab (100, 0, 0); LabToDevice undoes this scaling first.
    for (int k = 0; k < 3; ++k) xyz[k] *= kD50[k] / m.paperXyz[k];   // media-relative
    XyzToLabD50(xyz, lab);
}

bool LabToDevice(const DyePrintModel& m, const double lab[3], double rgb[3]) {
    double xyz[3], reflectance[3], density[3], dye[3];
    LabToXyzD50(lab, xyz);
    for (int k = 0; k < 3; ++k) xyz[k] *= m.paperXyz[k] / kD50[k];
    Apply(m.xyzToBand, xyz, reflectance);
    bool inGamut = true;
    constexpr double kDarkest = 1e-6;   // transmittance floor: density 6
    for (int b = 0; b < 3; ++b) {
        double t = (reflectance[b] - m.flare) / ((1.0 - m.flare) * m.paper[b]);
        // A colour darker than the flare makes t negative, which has no logarithm. The floor keeps
        // the density finite, and rgb is still filled in.
        if (t < kDarkest) {
            t = kDarkest;
            inGamut = false;
        }
        density[b] = -std::log10(t);
    }
    Apply(m.densityToDye, density, dye);
    // Absorbs rounding, so that bare paper or full dye computed a hair outside 0 .. 1 still counts
    // as printable.
    constexpr double kSlack = 1e-9;
    for (int d = 0; d < 3; ++d) {
        if (dye[d] < -kSlack || dye[d] > 1.0 + kSlack) inGamut = false;
        double e = dye[d] < 0.0 ? 0.0 : dye[d] > 1.0 ? 1.0 : dye[d];
        // Solves the gain formula for a: 0.535 gives back 0.5. With e in 0 .. 1 the divisor stays
        // between 1 and 1.15.
        double a = e / (1.0 + m.dotGain - m.dotGain * e);
        rgb[d] = 1.0 - a;
    }
    return inGamut;
}

double MaxChroma(const DyePrintModel& m, double lightness, double hue) {
    double rgb[3];
    double lab[3] = {lightness, 0.0, 0.0};
    // If even the neutral of this lightness cannot be printed, there is no in-gamut starting point
    // for the search.
    if (!LabToDevice(m, lab, rgb)) return 0.0;
    // low stays printable and the interval shrinks to 160 / 2^30. The search assumes that
    // printable chroma runs unbroken from the neutral axis, and it cannot report more than 160.
    double low = 0.0, high = 160.0;
    for (int i = 0; i < 30; ++i) {
        double c = 0.5 * (low + high);
        lab[1] = c * std::cos(hue);
        lab[2] = c * std::sin(hue);
        (LabToDevice(m, lab, rgb) ? low : high) = c;
    }
    return low;
}

double NeutralBlackLightness(const DyePrintModel& m) {
    double low = 0.0, high = 100.0, rgb[3];
    for (int i = 0; i < 40; ++i) {
        double l = 0.5 * (low + high);
        double lab[3] = {l, 0.0, 0.0};
        (LabToDevice(m, lab, rgb) ? high : low) = l;
    }
    // The upper end is the printable side, so perceptual mapping can send L* 0 exactly here and
    // still be in gamut. L* 100 is taken as printable without a test.
    return high;
}

}  // namespace print_model
