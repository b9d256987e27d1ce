// Reads an 8-bit RGB PNG back for the tests.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

struct TestPicture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgb;
};

// The first libpng call reads only the header, which gives the size needed for the buffer; the
// second decodes into it. If the first fails, the picture stays unchanged.
inline bool ReadRgbPng(const std::string& path, TestPicture* picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    picture->width = image.width;
    picture->height = image.height;
    picture->rgb.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means packed rows.
    bool ok = png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}
