// Pictures for the CUPS driver tests, made in the test so that the expected pixels are known:
// an RGB test pattern, that pattern as a JPEG, and a one-page PDF that shows the JPEG over a
// whole page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // rows top first, 3 bytes a pixel, no padding
};

// Smooth colour ramps with a few large flat blocks: every feature is many pixels wide, so
// resampling by different filters changes edges only.
RgbPicture TestPattern(int width, int height);

std::vector<uint8_t> EncodeJpeg(const RgbPicture& picture, int quality);
bool DecodeJpeg(const std::vector<uint8_t>& jpeg, RgbPicture* picture);

// A PDF of one page of `widthPoints` x `heightPoints` whose whole page is the JPEG.
std::vector<uint8_t> PdfShowingJpeg(const std::vector<uint8_t>& jpeg, int pixelWidth,
                                    int pixelHeight, const std::string& widthPoints,
                                    const std::string& heightPoints, int pages = 1);

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes);
