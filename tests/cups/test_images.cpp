/*
 * Makes test pictures in memory and turns them into JPEG and PDF byte strings. A packed RGB
 * picture filled by formula goes into the JPEG encoder, and the finished JPEG bytes go unchanged
 * into the PDF builder, so the PDF shows exactly the picture the JPEG decodes to. The codec
 * functions work on memory only, and two small helpers move byte vectors to and from disk. No
 * state is shared between calls. Both codecs find row y at y * width * 3, which holds only while
 * rows carry no padding.
 */
#include "test_images.h"

#include <jpeglib.h>

#include <cstdio>
#include <cstring>

RgbPicture TestPattern(int width, int height) {
    RgbPicture p;
    p.width = width;
    p.height = height;
    p.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p.rgb[(static_cast<size_t>(y) * width + x) * 3];
            // Scaling by width - 1 makes the ramp reach both ends: at width 620, x = 0 gives 0 and
            // x = 619 gives 255. A picture one pixel wide divides by 1 instead of 0.
            int r = x * 255 / (width > 1 ? width - 1 : 1);
            int g = y * 255 / (height > 1 ? height - 1 : 1);
            // r + g is at most 510, so b runs from 255 at the top left to 0 at the bottom right
            // and stays in byte range.
            int b = 255 - (r + g) / 2;
            // Flat blocks: a dark one in the top left quarter, a light one lower right, so that
            // a picture placed the wrong way round or off centre is caught.
            if (x < width / 3 && y < height / 4) r = g = b = 30;
            if (x > width * 2 / 3 && y > height * 3 / 4) { r = 240; g = 200; b = 40; }
            px[0] = static_cast<uint8_t>(r);
            px[1] = static_cast<uint8_t>(g);
            px[2] = static_cast<uint8_t>(b);
        }
    }
    return p;
}

std::vector<uint8_t> EncodeJpeg(const RgbPicture& picture, int quality) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 libjpeg allocates the buffer itself and may replace it while
    // it grows, so pointer and size count only after jpeg_finish_compress.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(picture.width);
    c.image_height = static_cast<JDIMENSION>(picture.height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality follows because the
    // defaults would overwrite its tables.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&picture.rgb[static_cast<size_t>(c.next_scanline) * picture.width * 3]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> out(buffer, buffer + size);
    // libjpeg got the buffer from malloc and leaves it to the caller, even after
    // jpeg_destroy_compress.
    free(buffer);
    return out;
}

bool DecodeJpeg(const std::vector<uint8_t>& jpeg, RgbPicture* picture) {
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    // Must stand between reading the header, which picks a default colour space, and the start,
    // which fixes the output size and format.
    d.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d);
    picture->width = static_cast<int>(d.output_width);
    picture->height = static_cast<int>(d.output_height);
    picture->rgb.resize(static_cast<size_t>(picture->width) * picture->height * 3);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = &picture->rgb[static_cast<size_t>(d.output_scanline) * picture->width * 3];
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

std::vector<uint8_t> PdfShowingJpeg(const std::vector<uint8_t>& jpeg, int pixelWidth,
                                    int pixelHeight, const std::string& widthPoints,
                                    const std::string& heightPoints, int pages) {
    std::string out = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    // The object number is the position in offsets, so the calls must follow the numbers written
    // into the references.
    auto object = [&](const std::string& body) {
        offsets.push_back(out.size());
        out += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    // 1 catalog, 2 pages, 3 image, 4 content, then one page object per page.
    std::string kids;
    for (int i = 0; i < pages; ++i) kids += std::to_string(5 + i) + " 0 R ";
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    // The image is written without the helper, so it records its own offset to remain object 3.
    offsets.push_back(out.size());
    out += "3 0 obj\n<< /Type /XObject /Subtype /Image /Width " + std::to_string(pixelWidth) +
           " /Height " + std::to_string(pixelHeight) +
           " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length " +
           std::to_string(jpeg.size()) + " >>\nstream\n";
    out.append(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
    out += "\nendstream\nendobj\n";
    // An image fills the unit square; the matrix stretches it to the same width and height that
    // the MediaBox gets.
    std::string content = "q " + widthPoints + " 0 0 " + heightPoints + " 0 0 cm /Im0 Do Q";
    object("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    for (int i = 0; i < pages; ++i) {
        object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + widthPoints + " " + heightPoints +
               "] /Resources << /XObject << /Im0 3 0 R >> >> /Contents 4 0 R >>");
    }
    size_t xref = out.size();
    out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Each entry must be exactly 20 bytes, with the blank before the newline included, because
        // readers find entries by multiplication.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return std::vector<uint8_t>(out.begin(), out.end());
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Buffered data may fail to reach the disk only at closing, so fclose counts too; it comes
    // first so that a short write still closes the file.
    return std::fclose(f) == 0 && ok;
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes->clear();
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}
