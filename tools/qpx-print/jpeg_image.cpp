// JPEG through libjpeg-turbo, which converts YCbCr and greyscale pictures straight to blue,
// green, red. CMYK pictures (as image editors save them for print) come out as CMYK and are
// turned into light values here.
// jpeglib.h needs size_t and FILE declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "tools/qpx-print/image_file.h"

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's fatal errors must not return into the library: the message is kept and control
// goes back to DecodeJpeg.
void OnFatalError(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    errors->manager.format_message(info, errors->message);
    std::longjmp(errors->escape, 1);
}

// Warnings keep the picture (stray bytes between markers are common in camera files), except
// the end of the data coming early: libjpeg would fill the rest with grey, and a print of half
// a photo is a wasted sheet.
void OnMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) {
        OnFatalError(info);
    }
}

// Adobe's CMYK JPEGs store the ink values inverted, so each byte already is the light that is
// left: light = stored C x stored K / 255.
void CmykRowToBgr(const uint8_t* cmyk, int32_t width, bool inverted, uint8_t* bgr) {
    for (int32_t x = 0; x < width; ++x) {
        unsigned c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        if (!inverted) {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        bgr[3 * x] = static_cast<uint8_t>((y * k + 127) / 255);
        bgr[3 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
        bgr[3 * x + 2] = static_cast<uint8_t>((c * k + 127) / 255);
    }
}

// The part that may longjmp: no object with a destructor lives in this frame.
bool Decode(jpeg_decompress_struct* info, JpegErrors* errors, const uint8_t* data, size_t size,
            uint64_t maxPixels, ImageBuffer* image, std::vector<uint8_t>* cmykRow,
            std::string* error) {
    if (setjmp(errors->escape)) {
        return false;
    }
    jpeg_mem_src(info, data, static_cast<unsigned long>(size));
    jpeg_read_header(info, TRUE);
    const bool cmyk =
        info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    if (!AllocateImage(info->image_width, info->image_height, maxPixels, image, error)) {
        errors->message[0] = '\0';
        return false;
    }
    if (cmyk) {
        cmykRow->resize(static_cast<size_t>(image->width) * 4);
    }
    jpeg_start_decompress(info);
    while (info->output_scanline < info->output_height) {
        uint8_t* row = image->bgr.data() + static_cast<size_t>(info->output_scanline) * image->stride;
        JSAMPROW rows[1] = {cmyk ? cmykRow->data() : row};
        if (jpeg_read_scanlines(info, rows, 1) != 1) {
            std::snprintf(errors->message, sizeof errors->message, "no data for row %u",
                          info->output_scanline);
            return false;
        }
        if (cmyk) {
            CmykRowToBgr(cmykRow->data(), image->width, info->saw_Adobe_marker != 0, row);
        }
    }
    jpeg_finish_decompress(info);
    return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, uint64_t maxPixels, ImageBuffer* image,
                std::string* error) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnFatalError;
    errors.manager.emit_message = OnMessage;
    jpeg_create_decompress(&info);
    std::vector<uint8_t> cmykRow;
    const bool ok = Decode(&info, &errors, data, size, maxPixels, image, &cmykRow, error);
    jpeg_destroy_decompress(&info);
    if (!ok && errors.message[0] != '\0') {
        *error = std::string("corrupt JPEG data: ") + errors.message;
    }
    return ok;
}
