/*
 * Writes an RGB buffer to a PNG file through libpng, turning the library's jump-style errors into
 * a false return with a message. The error callback stores the text in a state struct on the
 * writer's stack and jumps back to the setjmp point, which frees the libpng structs and closes the
 * file. A failed write can leave a partial file, which the caller has to remove.
 */
#include "tools/common/png_preview.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

// libpng reports a fatal error by longjmp; the message is kept for the caller first.
struct PngErrorState {
    char message[200];
};

// libpng requires that an error handler does not return, hence the jump. Messages longer than the
// buffer are cut.
void OnPngError(png_structp png, png_const_charp message) {
    auto* state = static_cast<PngErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings do not stop the write, so they are dropped rather than reported.
void OnPngWarning(png_structp, png_const_charp) {}

}  // namespace

bool WriteRgbPng(const std::string& path, const BYTE* rgb, DWORD width, DWORD height,
                 std::string* error) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    PngErrorState state{};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, OnPngError, OnPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Whichever creation failed, info is null here, so there is no info struct to pass.
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        *error = "cannot write " + path + ": out of memory";
        return false;
    }
    // Nothing with a destructor lives between here and the end, so the longjmp is safe.
    if (setjmp(png_jmpbuf(png))) {
        // Reached by the jump from a failing libpng call further down, with state.message already
        // filled.
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        *error = "cannot write " + path + ": " + state.message;
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Printer dots are 300 per inch: 11811 per metre.
    png_set_pHYs(png, info, 11811, 11811, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    for (DWORD y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<size_t>(y) * width * 3));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // The last buffered bytes are written on closing, so success is known after this call and not
    // before.
    if (std::fclose(file) != 0) {
        *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
