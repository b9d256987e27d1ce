// Draws the demo's sample picture and writes it as a 24-bit BMP: a synthetic scene with the
// things a photo print shows faults in: smooth gradients (banding), a colour wheel (hue and
// saturation), skin tones, a grey wedge (grey balance), pure primaries and fine detail
// (sharpening and heat spreading between neighbouring dots).
//
// usage: make_sample_bitmap <output file>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/generators/byte_writer.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
constexpr double kPi = 3.14159265358979323846;

// BMP file and information headers, little-endian, 54 bytes in all.
constexpr std::uint32_t kHeaderBytes = 54;
constexpr std::uint32_t kInfoHeaderBytes = 40;
constexpr std::uint32_t kPixelsPerMetre = 11811;  // 300 dpi, the printer's resolution
constexpr std::uint32_t kRowBytes = (kWidth * 3 + 3) / 4 * 4;

struct Rgb {
    double r, g, b;  // 0 .. 1
};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb FromHsv(double h, double s, double v) {
    double c = v * s;
    double hp = std::fmod(h / 60.0, 6.0);
    double x = c * (1 - std::fabs(std::fmod(hp, 2.0) - 1));
    Rgb p{0, 0, 0};
    if (hp < 1) p = {c, x, 0};
    else if (hp < 2) p = {x, c, 0};
    else if (hp < 3) p = {0, c, x};
    else if (hp < 4) p = {0, x, c};
    else if (hp < 5) p = {x, 0, c};
    else p = {c, 0, x};
    double m = v - c;
    return {p.r + m, p.g + m, p.b + m};
}

bool Inside(int x, int y, int x0, int y0, int x1, int y1) {
    return x >= x0 && x < x1 && y >= y0 && y < y1;
}

// The colour of pixel (x, y), y counted from the top.
Rgb Scene(int x, int y) {
    // Sky fading towards the horizon, then a ground gradient.
    constexpr int kHorizon = 250;
    Rgb c = y < kHorizon ? Mix({0.27, 0.47, 0.80}, {0.82, 0.88, 0.95}, double(y) / kHorizon)
                         : Mix({0.45, 0.58, 0.30}, {0.22, 0.30, 0.14},
                               double(y - kHorizon) / (kHeight - kHorizon));

    // Colour wheel: hue round the centre, saturation out from it.
    double dx = x - 145.0, dy = y - 125.0, r = std::sqrt(dx * dx + dy * dy);
    if (r < 105.0) {
        double hue = std::atan2(-dy, dx) * 180.0 / kPi;
        if (hue < 0) hue += 360.0;
        c = FromHsv(hue, r / 105.0, 1.0);
    }

    // A skin-toned sphere lit from the upper left: the soft shading of a face.
    dx = x - 145.0, dy = y - 318.0, r = std::sqrt(dx * dx + dy * dy);
    if (r < 68.0) {
        double nz = std::sqrt(std::max(0.0, 1 - (r / 68.0) * (r / 68.0)));
        double light = std::clamp(0.25 + 0.75 * ((-dx * 0.45 - dy * 0.55) / 68.0 + nz * 0.7), 0.0, 1.0);
        c = Mix({0.35, 0.20, 0.14}, {0.98, 0.82, 0.70}, light);
    }

    // Four skin tones from fair to deep.
    static const Rgb kSkin[4] = {{0.96, 0.80, 0.69}, {0.88, 0.67, 0.52}, {0.72, 0.50, 0.36},
                                 {0.45, 0.30, 0.21}};
    if (Inside(x, y, 300, 20, 580, 90)) c = kSkin[(x - 300) / 70];

    // Sixteen-step grey wedge, then a smooth grey ramp.
    if (Inside(x, y, 300, 100, 580, 140)) {
        double g = ((x - 300) * 16 / 280) / 15.0;
        c = {g, g, g};
    }
    if (Inside(x, y, 300, 145, 580, 165)) {
        double g = (x - 300) / 279.0;
        c = {g, g, g};
    }

    // Primaries, secondaries, white and black.
    static const Rgb kPatches[8] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 1},
                                    {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {0, 0, 0}};
    if (Inside(x, y, 300, 180, 580, 230)) c = kPatches[(x - 300) / 35];

    // Zone plate: rings getting finer towards the edge.
    if (Inside(x, y, 300, 250, 440, 390)) {
        double zx = x - 370.0, zy = y - 320.0;
        double v = 0.5 + 0.5 * std::cos((zx * zx + zy * zy) * kPi / 280.0);
        c = {v, v, v};
    }

    // Line pairs of 1, 2 and 3 dots, black on white, vertical above and horizontal below.
    if (Inside(x, y, 450, 250, 580, 390)) {
        int band = (x - 450) * 3 / 130;  // 0, 1, 2
        int period = 2 * (band + 1);
        int along = y < 320 ? x - 450 : y - 320;
        double v = (along % period) < period / 2 ? 0.0 : 1.0;
        c = {v, v, v};
    }
    return c;
}

std::uint8_t ToByte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample_bitmap <output file>\n");
        return 2;
    }
    const std::uint32_t imageBytes = kRowBytes * kHeight;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kHeaderBytes + imageBytes);
    bytes.push_back('B');
    bytes.push_back('M');
    qpx_data::PutLe32(bytes, kHeaderBytes + imageBytes);
    qpx_data::PutLe32(bytes, 0);
    qpx_data::PutLe32(bytes, kHeaderBytes);
    qpx_data::PutLe32(bytes, kInfoHeaderBytes);
    qpx_data::PutLe32(bytes, kWidth);
    qpx_data::PutLe32(bytes, kHeight);  // positive: rows stored bottom-up
    qpx_data::PutLe16(bytes, 1);
    qpx_data::PutLe16(bytes, 24);
    qpx_data::PutLe32(bytes, 0);  // no compression
    qpx_data::PutLe32(bytes, imageBytes);
    qpx_data::PutLe32(bytes, kPixelsPerMetre);
    qpx_data::PutLe32(bytes, kPixelsPerMetre);
    qpx_data::PutLe32(bytes, 0);
    qpx_data::PutLe32(bytes, 0);
    if (bytes.size() != kHeaderBytes) {
        std::fprintf(stderr, "make_sample_bitmap: header of %zu bytes\n", bytes.size());
        return 1;
    }
    for (int row = kHeight - 1; row >= 0; --row) {
        for (int x = 0; x < kWidth; ++x) {
            Rgb c = Scene(x, row);
            bytes.push_back(ToByte(c.b));
            bytes.push_back(ToByte(c.g));
            bytes.push_back(ToByte(c.r));
        }
        for (std::uint32_t pad = kWidth * 3; pad < kRowBytes; ++pad) bytes.push_back(0);
    }
    return qpx_data::WriteWholeFile(argv[1], bytes) ? 0 : 1;
}
