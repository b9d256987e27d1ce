// A model of the QPX-P4410's dye-ribbon print: three transparent dye layers (yellow, magenta,
// cyan) over a glossy receiver paper, seen through a clear overcoat. It maps the printer's RGB
// device values to media-relative CIELAB and back; the profile generator samples it into the
// printer profile's tables. README.md beside this file documents the numbers.
#pragma once

namespace print_model {

struct DyePrintModel {
    double paper[3];            // receiver reflectance in the red, green and blue bands
    double dyeDensity[3][3];    // [dye: cyan, magenta, yellow][band: red, green, blue] at full transfer
    double dotGain;             // midtone gain of the head's transfer: e = a (1 + g) / (1 + g a)
    double flare;               // overcoat surface reflection, added to every band
    double bandToXyz[3][3];     // band reflectances to D50 XYZ; (1, 1, 1) gives the D50 white
    double xyzToBand[3][3];
    double densityToDye[3][3];  // inverse of the band-by-dye density matrix
    double paperXyz[3];         // the printed white (no dye), the media white point
};

DyePrintModel MakeDyePrintModel();

// Device RGB (0 .. 1; 1 means no dye) to media-relative Lab (paper white is L* 100).
void DeviceToLab(const DyePrintModel& m, const double rgb[3], double lab[3]);

// Media-relative Lab to device RGB by the model's exact inverse. Dye amounts that the colour
// would need outside 0 .. 1 are clamped; the result says whether none had to be.
bool LabToDevice(const DyePrintModel& m, const double lab[3], double rgb[3]);

// Largest chroma at this lightness and hue (radians) that the print reaches, by bisection.
double MaxChroma(const DyePrintModel& m, double lightness, double hue);

// Darkest neutral the print reaches: the lightness of the black point.
double NeutralBlackLightness(const DyePrintModel& m);

// D50 CIELAB with the exact CIE constants.
void XyzToLabD50(const double xyz[3], double lab[3]);
void LabToXyzD50(const double lab[3], double xyz[3]);

constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

}  // namespace print_model
