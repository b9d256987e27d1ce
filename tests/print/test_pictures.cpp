/*
 * Makes small RGB pictures in memory and turns them into PNG, JPEG or BMP bytes, with two helpers
 * that move such bytes to and from disk. The makers fill the pixel vector row by row from the top,
 * and the encoders read it back through Picture::At, so it must hold width times height entries.
 * PNG and JPEG go through the libraries, while the BMP header and rows are written by hand, low
 * byte first.
 */
#include "test_pictures.h"

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

const Rgb kQuadrantColours[4] = {{230, 30, 40}, {20, 200, 60}, {30, 50, 220}, {240, 220, 30}};

Picture SolidPicture(int width, int height, Rgb colour) {
    Picture p{width, height, std::vector<Rgb>(static_cast<size_t>(width) * height, colour)};
    return p;
}

Picture PatternPicture(int width, int height) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so large coordinates stay well defined. The
            // colour depends on x and y alone: two pictures of different sizes agree where they
            // overlap, and pixel (0, 0) is black.
            uint32_t v = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
            v ^= v >> 15;
            v *= 0x2C1B3C6Du;
            v ^= v >> 12;
            p.pixels.push_back(Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                                   static_cast<uint8_t>(v >> 16)});
        }
    }
    return p;
}

Picture QuadrantPicture(int width, int height) {
    Picture p{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // With an odd size the middle row and column fall to the lower and right quadrants: at
            // 5 x 5 the split is at 2, so (2, 1) takes index 1 and (1, 2) index 2.
            p.pixels.push_back(kQuadrantColours[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)]);
        }
    }
    return p;
}

std::vector<uint8_t> PngBytes(const Picture& picture, PngKind kind) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(picture.width);
    png.height = static_cast<png_uint_32>(picture.height);
    std::vector<uint8_t> samples;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.At(x, y);
            switch (kind) {
                case PngKind::kGrey: samples.push_back(c.r); break;
                case PngKind::kRgb: samples.insert(samples.end(), {c.r, c.g, c.b}); break;
                case PngKind::kRgbaAlpha:
                    // The colour is kept under alpha 0, so a reader that drops alpha gives a
                    // different left half from one that blends.
                    samples.insert(samples.end(),
                                   {c.r, c.g, c.b, static_cast<uint8_t>(x < picture.width / 2 ? 0 : 255)});
                    break;
            }
        }
    }
    png.format = kind == PngKind::kGrey ? PNG_FORMAT_GRAY
                 : kind == PngKind::kRgb ? PNG_FORMAT_RGB
                                         : PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // A null buffer makes libpng only work out the size; the second call does the writing. Row
    // stride 0 means tightly packed rows, as samples holds them.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, samples.data(), 0, nullptr)) {
        throw std::runtime_error(png.message);
    }
    std::vector<uint8_t> out(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, samples.data(), 0, nullptr)) {
        throw std::runtime_error(png.message);
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> JpegBytes(const Picture& picture, int quality, bool grey) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer and size 0, libjpeg allocates the output itself, which is why it
    // is released with free below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(picture.width);
    info.image_height = static_cast<JDIMENSION>(picture.height);
    info.input_components = grey ? 1 : 3;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; quality comes after, since the
    // defaults would overwrite it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.At(x, y);
            if (grey) {
                row[x] = c.r;
            } else {
                row[3 * x] = c.r;
                row[3 * x + 1] = c.g;
                row[3 * x + 2] = c.b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only once jpeg_finish_compress has flushed the output.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

namespace {

void Put16(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    (*b)[at] = static_cast<uint8_t>(v);
    (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BmpBytes(const Picture& picture, int bits, bool topDown) {
    // Rows are padded to four bytes: 3 pixels of 24 bits give (72 + 31) / 32 * 4 = 12 bytes, 9 of
    // them pixels.
    const size_t rowBytes = (static_cast<size_t>(picture.width) * bits + 31) / 32 * 4;
    const size_t offset = 54;
    std::vector<uint8_t> b(offset + rowBytes * picture.height, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(&b, 2, static_cast<uint32_t>(b.size()));
    Put32(&b, 10, offset);
    Put32(&b, 14, 40);
    Put32(&b, 18, static_cast<uint32_t>(picture.width));
    // A negative height marks the rows as top first; -2 is stored as 0xFFFFFFFE.
    Put32(&b, 22, static_cast<uint32_t>(topDown ? -picture.height : picture.height));
    Put16(&b, 26, 1);
    Put16(&b, 28, static_cast<uint32_t>(bits));
    Put32(&b, 34, static_cast<uint32_t>(rowBytes * picture.height));
    for (int y = 0; y < picture.height; ++y) {
        const int fileRow = topDown ? y : picture.height - 1 - y;
        uint8_t* row = b.data() + offset + rowBytes * fileRow;
        for (int x = 0; x < picture.width; ++x) {
            const Rgb c = picture.At(x, y);
            uint8_t* p = row + static_cast<size_t>(x) * (bits / 8);
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            if (bits == 32) p[3] = 0x5A;  // unused byte: must not matter
        }
    }
    return b;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that can't be opened yields an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
