// Photos to print, decoded into the application bitmap GDI takes: 24 bits a pixel in the order
// blue, green, red, rows top first. PNG and JPEG go through libpng and libjpeg-turbo; 24- and
// 32-bit uncompressed BMP files are read here. The format is told by the file's first bytes,
// not by its name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class ImageFormat { kUnknown, kPng, kJpeg, kBmp };

struct ImageBuffer {
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;          // bytes from one row to the next: width x 3
    std::vector<uint8_t> bgr;    // stride x height bytes
};

// The most pixels a picture may have: a 100-megapixel photo still fits in memory twice (the
// decoded picture and GDI's copy of it), while a header that claims more is refused before
// anything is allocated for it.
constexpr uint64_t kMaxImagePixels = 100u * 1000u * 1000u;

// The largest picture file read: far beyond any photo of kMaxImagePixels, even uncompressed.
constexpr uint64_t kMaxImageFileBytes = uint64_t{1} << 30;

ImageFormat SniffImageFormat(const uint8_t* data, size_t size);
const char* ImageFormatName(ImageFormat format);

// Decodes a whole file held in memory. False with *error set to one line saying what is wrong
// (for example "not a PNG, JPEG or BMP image", "corrupt PNG data: ..."); *image is then empty.
// `maxPixels` bounds width x height.
bool DecodeImage(const uint8_t* data, size_t size, uint64_t maxPixels, ImageBuffer* image,
                 std::string* error);

// Reads and decodes a file; the error names neither the file nor the tool (the caller does).
bool ReadImageFile(const std::string& path, ImageBuffer* image, std::string* error);

// The decoders, each for data already known to be of its format.
bool DecodePng(const uint8_t* data, size_t size, uint64_t maxPixels, ImageBuffer* image,
               std::string* error);
bool DecodeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels, ImageBuffer* image,
                std::string* error);
bool DecodeBmp(const uint8_t* data, size_t size, uint64_t maxPixels, ImageBuffer* image,
               std::string* error);

// Sizes the buffer for width x height, or false (with *error set) when the picture is empty or
// larger than maxPixels.
bool AllocateImage(int64_t width, int64_t height, uint64_t maxPixels, ImageBuffer* image,
                   std::string* error);
