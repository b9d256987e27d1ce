// Writes the driver's two default profiles into the folder given as the only argument:
//   R17O50.ICC   the source profile: a standard RGB image space (sRGB primaries and tone curve,
//                adapted to D50), version 2, matrix/TRC;
//   P4410A1.ICC  the printer profile: RGB output, version 2, lut16 A2B0-2 and B2A0-2 sampled
//                from the dye-ribbon print model with one gamut mapping per intent.
// The output depends on nothing but this code (fixed creation date), so every build writes the
// same bytes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "dye_print_model.h"
#include "gamut_mapping.h"
#include "icc_writer.h"

namespace {

using icc_writer::Bytes;
using icc_writer::Sig;
using print_model::Intent;

// Builds each profile completely in memory before its file is opened. The source profile is
// computed from primaries and a tone curve, while the printer profile samples the print model over
// regular grids, from device to Lab and from Lab back to device, with gamut mapping where the
// intent calls for it. One model and one mapper serve all the printer tables, so both directions
// describe the same print. The table code relies on a shared 16-bit Lab encoding and on the node
// order the element writer expects.
constexpr const char* kCopyright = "Copyright QPX-P4410 driver package. Free to use with it.";

bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail to reach the disk only at this point.
    return std::fclose(f) == 0 && ok;
}

void Multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c];
        }
    }
}

void Invert(const double m[3][3], double out[3][3]) {
    double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                 m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                 m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // The cyclic indices produce the cofactor signs without a separate sign table, and
            // taking rows from c and columns from r does the transposing. For out[0][1] this gives
            // m[2][1] x m[0][2] - m[2][2] x m[0][1], over det.
            int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            out[r][c] = (m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1]) / det;
        }
    }
}

void Apply(const double m[3][3], const double v[3], double out[3]) {
    for (int r = 0; r < 3; ++r) out[r] = m[r][0] * v[0] + m[r][1] * v[1] + m[r][2] * v[2];
}

// ---- R17O50.ICC --------------------------------------------------------------------------

// sRGB primaries and D65 white, brought to the D50 connection space with the Bradford transform.
void SourceColorants(double colorants[3][3]) {
    constexpr double kPrimaries[3][2] = {{0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}};
    constexpr double kD65[3] = {0.95047, 1.0, 1.08883};
    constexpr double kBradford[3][3] = {
        {0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}};
    double primaries[3][3];
    for (int c = 0; c < 3; ++c) {
        double x = kPrimaries[c][0], y = kPrimaries[c][1];
        primaries[0][c] = x / y;
        primaries[1][c] = 1.0;
        primaries[2][c] = (1.0 - x - y) / y;
    }
    double inverse[3][3], scale[3], rgbToXyz[3][3];
    Invert(primaries, inverse);
    // The scale makes RGB (1, 1, 1) add up to D65, before any adaptation.
    Apply(inverse, kD65, scale);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) rgbToXyz[r][c] = primaries[r][c] * scale[c];
    }
    double src[3], dst[3], adapt[3][3] = {}, bradfordInverse[3][3], t[3][3], chad[3][3];
    Apply(kBradford, kD65, src);
    Apply(kBradford, print_model::kD50, dst);
    // One gain per Bradford response, carrying the D65 white to the D50 white.
    for (int k = 0; k < 3; ++k) adapt[k][k] = dst[k] / src[k];
    Invert(kBradford, bradfordInverse);
    Multiply(adapt, kBradford, t);
    // Read from right to left: into Bradford responses, scale, and back to XYZ. The order matters,
    // since the gains only apply to Bradford responses.
    Multiply(bradfordInverse, t, chad);
    // The columns are the adapted red, green and blue colorants, and together they add up to D50.
    Multiply(chad, rgbToXyz, colorants);
}

Bytes SourceTrc() {
    constexpr int kEntries = 1024;
    std::vector<std::uint16_t> entries(kEntries);
    for (int k = 0; k < kEntries; ++k) {
        double v = k / double(kEntries - 1);
        // The sRGB curve decoded to linear light. Entry 41 (v = 0.0401) is the last on the
        // straight part and becomes 203 of 65535; entry 1023 becomes 65535.
        double linear = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        entries[k] = static_cast<std::uint16_t>(std::lround(linear * 65535.0));
    }
    return icc_writer::CurveElement(entries);
}

Bytes SourceProfile() {
    icc_writer::Header h;
    h.deviceClass = Sig("mntr");
    h.colorSpace = Sig("RGB ");
    h.pcs = Sig("XYZ ");
    h.manufacturer = Sig("QRVL");
    h.creator = Sig("QRVL");
    double colorants[3][3];
    SourceColorants(colorants);
    // BuildProfile stores the data of each tag separately, so this one curve appears three times
    // in the file.
    Bytes trc = SourceTrc();
    return icc_writer::BuildProfile(h, {
        {Sig("desc"), icc_writer::TextDescriptionElement("R17O50 standard RGB (sRGB primaries and curve, D50)")},
        {Sig("cprt"), icc_writer::TextElement(kCopyright)},
        {Sig("wtpt"), icc_writer::XyzElement(0.95047, 1.0, 1.08883)},
        {Sig("rXYZ"), icc_writer::XyzElement(colorants[0][0], colorants[1][0], colorants[2][0])},
        {Sig("gXYZ"), icc_writer::XyzElement(colorants[0][1], colorants[1][1], colorants[2][1])},
        {Sig("bXYZ"), icc_writer::XyzElement(colorants[0][2], colorants[1][2], colorants[2][2])},
        {Sig("rTRC"), trc},
        {Sig("gTRC"), trc},
        {Sig("bTRC"), trc},
    });
}

// ---- P4410A1.ICC -------------------------------------------------------------------------

constexpr int kA2BGrid = 17;
// With 33 nodes, node 16 sits at 32767.5, which is a* or b* of about -0.002, so neutrals lie
// almost on a grid plane rather than midway between two.
constexpr int kB2AGrid = 33;
// With 256 entries the identity table is exactly k x 257, with no rounding error.
constexpr int kTableEntries = 256;

// Version 2 16-bit Lab: L* 100 is 0xFF00, a* and b* 0 are 0x8000.
void PutLab16(std::vector<std::uint16_t>& out, const double lab[3]) {
    // 652.80 is 65280 / 100, and one unit of a* or b* is 256 steps, with -128 at code 0.
    double v[3] = {lab[0] * 652.80, (lab[1] + 128.0) * 256.0, (lab[2] + 128.0) * 256.0};
    // The clamp must come before the cast: a* = 128 scales to 65536, which would wrap to 0 and
    // turn a strong colour into its opposite. Chroma expanded by UnmapPerceptual can grow to about
    // 1.56 times the gamut boundary, so large values can occur.
    for (double x : v) out.push_back(static_cast<std::uint16_t>(std::lround(std::clamp(x, 0.0, 65535.0))));
}

// Takes doubles so that grid nodes need no rounding first. The top code 65535 decodes to L*
// 100.39, slightly above paper white.
void Lab16ToLab(const double v[3], double lab[3]) {
    lab[0] = v[0] / 652.80;
    lab[1] = v[1] / 256.0 - 128.0;
    lab[2] = v[2] / 256.0 - 128.0;
}

icc_writer::LutContent TableShell(int grid) {
    icc_writer::LutContent c;
    c.inputChannels = 3;
    c.outputChannels = 3;
    // The grid count is stored in one byte, so it must not exceed 255.
    c.gridPoints = static_cast<std::uint8_t>(grid);
    c.inputEntries = kTableEntries;
    c.outputEntries = kTableEntries;
    std::vector<std::uint16_t> identity = icc_writer::IdentityTable16(kTableEntries);
    for (int k = 0; k < 3; ++k) {
        // One copy per channel, back to back. With identity curves on both sides, the CLUT alone
        // does the conversion, and the caller must append grid^3 x 3 values to it.
        c.inputTables.insert(c.inputTables.end(), identity.begin(), identity.end());
        c.outputTables.insert(c.outputTables.end(), identity.begin(), identity.end());
    }
    return c;
}

// Device RGB to media-relative Lab; perceptual undoes the perceptual gamut mapping.
Bytes DeviceToPcsTable(const print_model::GamutMapper& g, Intent intent) {
    icc_writer::LutContent c = TableShell(kA2BGrid);
    // i is red and varies slowest, as LutContent requires; swapping the loops would exchange the
    // device channels.
    for (int i = 0; i < kA2BGrid; ++i) {
        for (int j = 0; j < kA2BGrid; ++j) {
            for (int k = 0; k < kA2BGrid; ++k) {
                double rgb[3] = {i / double(kA2BGrid - 1), j / double(kA2BGrid - 1),
                                 k / double(kA2BGrid - 1)};
                double lab[3], pcs[3];
                print_model::DeviceToLab(*g.model, rgb, lab);
                if (intent == Intent::kPerceptual) {
                    print_model::UnmapPerceptual(g, lab, pcs);
                } else {
                    // The other intents record the colour as printed, so their result does not
                    // depend on which of them is passed.
                    std::copy(lab, lab + 3, pcs);
                }
                PutLab16(c.clut, pcs);
            }
        }
    }
    return icc_writer::Lut16Element(c);
}

// Lab to device RGB through the intent's gamut mapping and the model's inverse.
Bytes PcsToDeviceTable(const print_model::GamutMapper& g, Intent intent) {
    icc_writer::LutContent c = TableShell(kB2AGrid);
    for (int i = 0; i < kB2AGrid; ++i) {
        for (int j = 0; j < kB2AGrid; ++j) {
            for (int k = 0; k < kB2AGrid; ++k) {
                // Nodes are evenly spaced in encoded Lab, about 2048 codes apart, with i for L*, j
                // for a* and k for b*.
                double node[3] = {i * 65535.0 / (kB2AGrid - 1), j * 65535.0 / (kB2AGrid - 1),
                                  k * 65535.0 / (kB2AGrid - 1)};
                double lab[3], mapped[3], rgb[3];
                Lab16ToLab(node, lab);
                print_model::MapIntoGamut(g, intent, lab, mapped);
                // The in-gamut result is not needed here: the colour is already mapped, and
                // LabToDevice fills rgb in either case, clamping any dye amount left outside 0 ..
                // 1.
                print_model::LabToDevice(*g.model, mapped, rgb);
                for (double v : rgb) {
                    c.clut.push_back(static_cast<std::uint16_t>(std::lround(std::clamp(v, 0.0, 1.0) * 65535.0)));
                }
            }
        }
    }
    return icc_writer::Lut16Element(c);
}

Bytes PrinterProfile() {
    print_model::DyePrintModel model = print_model::MakeDyePrintModel();
    // The mapper keeps a pointer to model, so model must outlive every table built through g.
    print_model::GamutMapper g = print_model::MakeGamutMapper(model);
    icc_writer::Header h;
    h.deviceClass = Sig("prtr");
    h.colorSpace = Sig("RGB ");
    h.pcs = Sig("Lab ");
    h.manufacturer = Sig("QRVL");
    h.model = Sig("4410");
    h.creator = Sig("QRVL");
    h.attributes[0] = 0;   // reflective, glossy
    // Sampled once and used for both A2B1 and A2B2, because only the perceptual table undoes a
    // mapping.
    Bytes colorimetric = DeviceToPcsTable(g, Intent::kRelativeColorimetric);
    return icc_writer::BuildProfile(h, {
        {Sig("desc"), icc_writer::TextDescriptionElement("QPX-P4410 dye-ribbon print, glossy overcoat")},
        {Sig("cprt"), icc_writer::TextElement(kCopyright)},
        {Sig("wtpt"), icc_writer::XyzElement(model.paperXyz[0], model.paperXyz[1], model.paperXyz[2])},
        {Sig("A2B0"), DeviceToPcsTable(g, Intent::kPerceptual)},
        {Sig("A2B1"), colorimetric},
        {Sig("A2B2"), colorimetric},
        {Sig("B2A0"), PcsToDeviceTable(g, Intent::kPerceptual)},
        {Sig("B2A1"), PcsToDeviceTable(g, Intent::kRelativeColorimetric)},
        {Sig("B2A2"), PcsToDeviceTable(g, Intent::kSaturation)},
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    // The second profile is computed only if the first was written, so a bad folder fails before
    // the costly table sampling. The folder must already exist, since fopen does not create it.
    if (!WriteFile(folder + "/R17O50.ICC", SourceProfile()) ||
        !WriteFile(folder + "/P4410A1.ICC", PrinterProfile())) {
        std::fprintf(stderr, "cannot write the profiles into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
