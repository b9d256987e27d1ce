/*
 * Turns a picture file into a tightly packed ImageBuffer. ReadImageFile loads the bytes under a
 * size cap and passes them to DecodeImage, which picks a decoder from the leading bytes. DecodeBmp
 * sizes its output through AllocateImage, so the pixel limit applies before pixel memory is taken.
 * A failure along the way returns false with one line in *error and leaves the image empty.
 */
#include "tools/qpx-print/image_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kJpegStart[3] = {0xFF, 0xD8, 0xFF};
constexpr uint8_t kBmpStart[2] = {'B', 'M'};

template <size_t N>
bool StartsWith(const uint8_t* data, size_t size, const uint8_t (&magic)[N]) {
    // The length test comes first, so memcmp never reads past short or empty data.
    return size >= N && std::memcmp(data, magic, N) == 0;
}

}  // namespace

ImageFormat SniffImageFormat(const uint8_t* data, size_t size) {
    if (StartsWith(data, size, kPngSignature)) return ImageFormat::kPng;
    if (StartsWith(data, size, kJpegStart)) return ImageFormat::kJpeg;
    if (StartsWith(data, size, kBmpStart)) return ImageFormat::kBmp;
    return ImageFormat::kUnknown;
}

const char* ImageFormatName(ImageFormat format) {
    switch (format) {
        case ImageFormat::kPng: return "PNG";
        case ImageFormat::kJpeg: return "JPEG";
        case ImageFormat::kBmp: return "BMP";
        case ImageFormat::kUnknown: break;
    }
    return "unknown";
}

bool AllocateImage(int64_t width, int64_t height, uint64_t maxPixels, ImageBuffer* image,
                   std::string* error) {
    *image = ImageBuffer{};
    if (width <= 0 || height <= 0) {
        *error = "the picture has no pixels";
        return false;
    }
    const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // A width of at most 715827882 keeps the stride, width x 3, within int32_t. The two side
    // limits also keep the product well inside 64 bits, so a wrapped product cannot pass as a
    // small one.
    if (width > INT32_MAX / 3 || height > INT32_MAX || pixels > maxPixels) {
        char text[128];
        std::snprintf(text, sizeof text, "the picture is too large (%lld x %lld pixels)",
                      static_cast<long long>(width), static_cast<long long>(height));
        *error = text;
        return false;
    }
    image->width = static_cast<int32_t>(width);
    image->height = static_cast<int32_t>(height);
    image->stride = image->width * 3;
    // Rows carry no padding: 5 pixels take 15 bytes, not 16.
    image->bgr.assign(static_cast<size_t>(pixels) * 3, 0);
    return true;
}

bool DecodeImage(const uint8_t* data, size_t size, uint64_t maxPixels, ImageBuffer* image,
                 std::string* error) {
    *image = ImageBuffer{};
    bool ok = false;
    switch (SniffImageFormat(data, size)) {
        case ImageFormat::kPng: ok = DecodePng(data, size, maxPixels, image, error); break;
        case ImageFormat::kJpeg: ok = DecodeJpeg(data, size, maxPixels, image, error); break;
        case ImageFormat::kBmp: ok = DecodeBmp(data, size, maxPixels, image, error); break;
        case ImageFormat::kUnknown:
            *error = size == 0 ? "the file is empty" : "not a PNG, JPEG or BMP image";
            break;
    }
    // A decoder may fail after sizing or partly filling the buffer; clearing it here keeps a
    // half-decoded picture from the caller.
    if (!ok) *image = ImageBuffer{};
    return ok;
}

bool ReadImageFile(const std::string& path, ImageBuffer* image, std::string* error) {
    *image = ImageBuffer{};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = std::string("cannot open it: ") + std::strerror(errno);
        return false;
    }
    // Sized from the file once, then read until its end (a file may still grow or shrink).
    std::vector<uint8_t> bytes;
    struct stat info;
    // The size only serves as a hint for reserve: a pipe or a failed fstat skips it, and the loop
    // below still enforces the limit.
    if (fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
        static_cast<uint64_t>(info.st_size) <= kMaxImageFileBytes) {
        bytes.reserve(static_cast<size_t>(info.st_size));
    }
    uint8_t chunk[1 << 16];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before the append, so the vector never grows past the limit; a file of exactly
        // that size is accepted.
        if (bytes.size() + n > kMaxImageFileBytes) {
            std::fclose(file);
            *error = "the file is too large for a picture";
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const bool readError = std::ferror(file) != 0;
    const int readErrno = errno;
    std::fclose(file);
    if (readError) {
        *error = std::string("cannot read it: ") + std::strerror(readErrno);
        return false;
    }
    return DecodeImage(bytes.data(), bytes.size(), kMaxImagePixels, image, error);
}
