// Uncompressed BMP files with 24 or 32 bits a pixel (the layout the demo's sample and most
// editors write), bottom-up or top-down. The pixels are already blue, green, red.
#include <cstdio>
#include <cstring>

#include "tools/qpx-print/image_file.h"

namespace {

// File header, then the information header right behind it.
namespace bmp {
constexpr size_t kPixelOffset = 10;      // 32-bit: where the pixel rows start
constexpr size_t kInfoHeader = 14;
constexpr size_t kInfoSize = 14;         // 32-bit: size of the information header
constexpr size_t kWidth = 18;            // 32-bit signed
constexpr size_t kHeight = 22;           // 32-bit signed; negative: rows top first
constexpr size_t kPlanes = 26;           // 16-bit, always 1
constexpr size_t kBitsPerPixel = 28;     // 16-bit
constexpr size_t kCompression = 30;      // 32-bit
constexpr size_t kRedMask = 54;          // 32-bit masks of a BI_BITFIELDS picture
constexpr size_t kGreenMask = 58;
constexpr size_t kBlueMask = 62;
constexpr uint32_t kMinInfoSize = 40;    // BITMAPINFOHEADER; the later versions extend it
constexpr uint32_t kUncompressed = 0;    // BI_RGB
constexpr uint32_t kBitFields = 3;       // BI_BITFIELDS
}  // namespace bmp

uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) |
           (uint32_t{p[3]} << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Fail(std::string* error, const char* text) {
    *error = text;
    return false;
}

}  // namespace

bool DecodeBmp(const uint8_t* data, size_t size, uint64_t maxPixels, ImageBuffer* image,
               std::string* error) {
    if (size < bmp::kInfoHeader + 4) return Fail(error, "corrupt BMP data: the header is cut short");
    const uint32_t infoSize = Le32(data + bmp::kInfoSize);
    if (infoSize < bmp::kMinInfoSize) {
        return Fail(error, "unsupported BMP: only Windows BMP files with a 40-byte or longer "
                           "information header are read");
    }
    if (size < bmp::kInfoHeader + uint64_t{infoSize}) {
        return Fail(error, "corrupt BMP data: the header is cut short");
    }
    const int64_t width = static_cast<int32_t>(Le32(data + bmp::kWidth));
    const int64_t signedHeight = static_cast<int32_t>(Le32(data + bmp::kHeight));
    const uint16_t bits = Le16(data + bmp::kBitsPerPixel);
    const uint32_t compression = Le32(data + bmp::kCompression);
    if (Le16(data + bmp::kPlanes) != 1) return Fail(error, "corrupt BMP data: planes is not 1");
    if (bits != 24 && bits != 32) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "unsupported BMP: %u bits a pixel (24 or 32 are read)", unsigned{bits});
        *error = text;
        return false;
    }
    bool standardMasks = compression == bmp::kUncompressed;
    if (compression == bmp::kBitFields && bits == 32 && size >= bmp::kBlueMask + 4) {
        // Masks sit in the information header of the later versions, or right after the
        // 40-byte one; either way at the same place in the file.
        standardMasks = Le32(data + bmp::kRedMask) == 0x00FF0000u &&
                        Le32(data + bmp::kGreenMask) == 0x0000FF00u &&
                        Le32(data + bmp::kBlueMask) == 0x000000FFu;
    }
    if (!standardMasks) {
        return Fail(error, "unsupported BMP: compressed or with unusual colour masks");
    }
    const bool topDown = signedHeight < 0;
    const int64_t height = topDown ? -signedHeight : signedHeight;
    if (!AllocateImage(width, height, maxPixels, image, error)) return false;

    const uint64_t bytesPerPixel = bits / 8u;
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    const uint64_t offset = Le32(data + bmp::kPixelOffset);
    // The last row needs only its pixels, not its padding: some writers leave the padding off.
    const uint64_t needed =
        offset + rowBytes * static_cast<uint64_t>(height - 1) + bytesPerPixel * width;
    if (offset < bmp::kInfoHeader + uint64_t{infoSize} || needed > size) {
        *image = ImageBuffer{};
        return Fail(error, "corrupt BMP data: the pixel rows run past the end of the file");
    }
    for (int64_t y = 0; y < height; ++y) {
        const int64_t fileRow = topDown ? y : height - 1 - y;
        const uint8_t* from = data + offset + rowBytes * static_cast<uint64_t>(fileRow);
        uint8_t* to = image->bgr.data() + static_cast<size_t>(y) * image->stride;
        if (bytesPerPixel == 3) {
            std::memcpy(to, from, static_cast<size_t>(image->stride));
            continue;
        }
        for (int64_t x = 0; x < width; ++x) {
            to[3 * x] = from[4 * x];
            to[3 * x + 1] = from[4 * x + 1];
            to[3 * x + 2] = from[4 * x + 2];
        }
    }
    return true;
}
