// Writes small CUPS raster files as starting points for the raster fuzz target: a picture
// placed on a 4 x 6 page, a landscape page, a gray page and a compressed stream of two pages.
#include <cups/raster.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace {

// Generates raster files with computed pixel patterns, each holding one or two pages at 300 dpi.
// Page fills a header from a size in pixels and a placement in points, then writes the rows; Write
// opens a file, picks its pages by kind and closes it. The pages stay a few pixels wide and high,
// so the files are small.
void Page(cups_raster_t* r, unsigned w, unsigned h, float pw, float ph, unsigned space, float left, float top) {
    cups_page_header2_t hd;
    std::memset(&hd, 0, sizeof hd);
    hd.HWResolution[0] = hd.HWResolution[1] = 300;
    hd.cupsWidth = w;
    hd.cupsHeight = h;
    hd.cupsBitsPerColor = 8;
    bool gray = space == CUPS_CSPACE_SW;
    hd.cupsBitsPerPixel = gray ? 8 : 24;
    hd.cupsBytesPerLine = w * hd.cupsBitsPerPixel / 8;
    hd.cupsColorSpace = static_cast<cups_cspace_t>(space);
    hd.cupsPageSize[0] = pw;
    hd.cupsPageSize[1] = ph;
    hd.PageSize[0] = static_cast<unsigned>(pw);
    hd.PageSize[1] = static_cast<unsigned>(ph);
    // The box holds left, bottom, right and top in points from the bottom left corner, so top is
    // subtracted from the page height. One pixel is 72 / 300 = 0.24 points: kind 0, 8 x 6 pixels
    // at 20, 30 on a page 442.56 high, gives 20, 411.12, 21.92, 412.56.
    hd.cupsImagingBBox[0] = left;
    hd.cupsImagingBBox[3] = ph - top;
    hd.cupsImagingBBox[2] = left + w * 0.24f;
    hd.cupsImagingBBox[1] = ph - top - h * 0.24f;
    cupsRasterWriteHeader2(r, &hd);
    // Holds 64 RGB pixels, which w must not exceed; the widest page here, 16 pixels, needs 48
    // bytes.
    unsigned char line[64 * 3];
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned i = 0; i < hd.cupsBytesPerLine; ++i) line[i] = static_cast<unsigned char>(y * 31 + i);
        cupsRasterWritePixels(r, line, hd.cupsBytesPerLine);
    }
}

void Write(const std::string& path, cups_mode_t mode, int kind) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    cups_raster_t* r = cupsRasterOpen(fd, mode);
    if (kind == 0) Page(r, 8, 6, 297.6f, 442.56f, CUPS_CSPACE_RGB, 20, 30);
    if (kind == 1) Page(r, 16, 4, 442.56f, 297.6f, CUPS_CSPACE_SRGB, 0, 0);
    if (kind == 2) Page(r, 12, 12, 261.12f, 371.52f, CUPS_CSPACE_SW, 100, 100);
    if (kind == 3) {
        Page(r, 8, 6, 371.52f, 513.6f, CUPS_CSPACE_RGB, 10, 10);
        Page(r, 10, 3, 262.08f, 414.24f, CUPS_CSPACE_RGB, 0, 200);
    }
    // cupsRasterClose does not close the descriptor it was given, so close has to follow it.
    cupsRasterClose(r);
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::string dir = argv[1];
    Write(dir + "/placed", CUPS_RASTER_WRITE, 0);
    Write(dir + "/landscape", CUPS_RASTER_WRITE, 1);
    Write(dir + "/gray", CUPS_RASTER_WRITE, 2);
    Write(dir + "/compressed-two-pages", CUPS_RASTER_WRITE_COMPRESSED, 3);
    return 0;
}
