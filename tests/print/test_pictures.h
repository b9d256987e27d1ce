// Small pictures for the tests, written with libpng and libjpeg as other programs write them,
// and BMP files put together byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
};

// Row-major, top row first.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Picture SolidPicture(int width, int height, Rgb colour);
// Every pixel differs from its neighbours, so a pixel taken from the wrong place shows.
Picture PatternPicture(int width, int height);
// Four quadrants of clearly different colours (for the lossy format, where pixels are only
// close to what was written).
Picture QuadrantPicture(int width, int height);
extern const Rgb kQuadrantColours[4];  // top left, top right, bottom left, bottom right

enum class PngKind { kRgb, kGrey, kRgbaAlpha };
// kGrey writes the red channel as grey; kRgbaAlpha makes the left half fully transparent and the
// right half opaque.
std::vector<uint8_t> PngBytes(const Picture& picture, PngKind kind);
std::vector<uint8_t> JpegBytes(const Picture& picture, int quality, bool grey);
// 24 or 32 bits a pixel, uncompressed, rows bottom first unless topDown.
std::vector<uint8_t> BmpBytes(const Picture& picture, int bits, bool topDown);

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFileBytes(const std::string& path);
