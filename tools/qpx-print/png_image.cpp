// PNG through libpng's simplified reader: every colour type and bit depth comes out as 8-bit
// blue, green, red, and transparency is laid over white, the colour of the paper.
#include <png.h>

#include "tools/qpx-print/image_file.h"

bool DecodePng(const uint8_t* data, size_t size, uint64_t maxPixels, ImageBuffer* image,
               std::string* error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, data, size)) {
        *error = std::string("corrupt PNG data: ") + png.message;
        png_image_free(&png);
        return false;
    }
    if (!AllocateImage(png.width, png.height, maxPixels, image, error)) {
        png_image_free(&png);
        return false;
    }
    png.format = PNG_FORMAT_BGR;
    const png_color white = {255, 255, 255};
    if (!png_image_finish_read(&png, &white, image->bgr.data(), image->stride, nullptr)) {
        *error = std::string("corrupt PNG data: ") + png.message;
        png_image_free(&png);
        return false;
    }
    png_image_free(&png);
    return true;
}
