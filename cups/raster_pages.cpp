/*
 * Turns one page of a CUPS raster stream into a top-first BGR bitmap with a paper, an orientation
 * and a position in dots. The header is checked in order: pixel format, resolution, paper, raster
 * size, fit on the paper. Only then is the placement worked out and the pixel buffer allocated and
 * filled. A page can afterwards be turned a quarter, which rewrites pixels, sizes and placement
 * together.
 */
#include "cups/raster_pages.h"

#include <cmath>
#include <cstring>

namespace {

constexpr double kPointsPerInch = 72.0;

// A header's sizes are floats from another process: one that is not a number, or far beyond
// any paper, becomes -1, which matches no paper and places nothing.
LONG PointsToDots(double points) {
    // At 300 dots per inch, 288 points become 288 x 300 / 72 = 1200 dots. The limit of 1.0e7
    // either way keeps the rounded value within a 32-bit LONG.
    double dots = points * kCupsResolution / kPointsPerInch;
    if (!std::isfinite(dots) || dots > 1.0e7 || dots < -1.0e7) return -1;
    return static_cast<LONG>(std::lround(dots));
}

// Distances in 64 bits: a header may carry any size, and the difference of two 32-bit values
// can leave their range.
long long Distance(LONG a, LONG b) { return std::llabs(static_cast<long long>(a) - b); }

// Takes the first paper in table order whose two sides both lie within the tolerance, trying
// upright before turned, so a square paper is reported as not landscape. Without a match the
// outputs keep their values, which lets the caller try again with other sizes.
bool NearPaper(LONG w, LONG h, LONG tolerance, const CupsPaper** paper, bool* landscape) {
    for (int i = 0; i < CupsPaperCount(); ++i) {
        const CupsPaper& p = CupsPaperAt(i);
        if (Distance(w, p.widthDots) <= tolerance && Distance(h, p.lengthDots) <= tolerance) {
            *paper = &p;
            *landscape = false;
            return true;
        }
        if (Distance(w, p.lengthDots) <= tolerance && Distance(h, p.widthDots) <= tolerance) {
            *paper = &p;
            *landscape = true;
            return true;
        }
    }
    return false;
}

// The header's enumerations as the numbers the stream holds: a stream may carry any value, and
// loading one the enumeration does not name as the enumeration type is undefined.
unsigned EnumValue(const void* field) {
    unsigned value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

std::string Describe(const cups_page_header2_t& h) {
    return std::to_string(h.cupsBitsPerColor) + " bits a colour, " +
           std::to_string(h.cupsBitsPerPixel) + " bits a pixel, colour space " +
           std::to_string(EnumValue(&h.cupsColorSpace)) + ", colour order " +
           std::to_string(EnumValue(&h.cupsColorOrder));
}

}  // namespace

// Reads the header, then the pixels, in stream order. After kUnsupported the page's pixels are
// still unread, so another call would not find a header next; the caller has to stop there. kEnd
// leaves *error alone.
RasterPageResult ReadRasterPage(cups_raster_t* raster, RasterPage* page, std::string* error) {
    cups_page_header2_t& h = page->header;
    if (!cupsRasterReadHeader2(raster, &h)) return RasterPageResult::kEnd;

    static_assert(sizeof(h.cupsColorSpace) == sizeof(unsigned) && sizeof(h.cupsColorOrder) == sizeof(unsigned));
    const unsigned space = EnumValue(&h.cupsColorSpace);
    const unsigned order = EnumValue(&h.cupsColorOrder);
    bool gray = space == CUPS_CSPACE_W || space == CUPS_CSPACE_SW;
    bool rgb = space == CUPS_CSPACE_RGB || space == CUPS_CSPACE_SRGB || space == CUPS_CSPACE_ADOBERGB;
    unsigned bitsPerPixel = gray ? 8 : 24;
    if ((!gray && !rgb) || h.cupsBitsPerColor != 8 || h.cupsBitsPerPixel != bitsPerPixel ||
        order != CUPS_ORDER_CHUNKED) {
        *error = "the raster has " + Describe(h) + "; the printer takes 8-bit RGB";
        return RasterPageResult::kUnsupported;
    }
    if (h.HWResolution[0] != static_cast<unsigned>(kCupsResolution) ||
        h.HWResolution[1] != static_cast<unsigned>(kCupsResolution)) {
        *error = "the raster is at " + std::to_string(h.HWResolution[0]) + " x " +
                 std::to_string(h.HWResolution[1]) + " dpi; the printer takes 300 dpi";
        return RasterPageResult::kUnsupported;
    }
    // The exact page size in points when the header has it, else the rounded one.
    LONG pageW, pageH, tolerance;
    bool exact = h.cupsPageSize[0] > 0 && h.cupsPageSize[1] > 0;
    if (exact) {
        pageW = PointsToDots(h.cupsPageSize[0]);
        pageH = PointsToDots(h.cupsPageSize[1]);
        tolerance = 1;
    } else {
        // Whole points can be off by almost one point if the fraction was cut: 300 / 72 = 4.17
        // dots, which a tolerance of 5 covers.
        pageW = PointsToDots(h.PageSize[0]);
        pageH = PointsToDots(h.PageSize[1]);
        tolerance = 5;  // whole points are 4.2 dots
    }
    page->paper = nullptr;
    // The second attempt compares the raster's own pixel size, with no tolerance, so a page whose
    // stated size fits nothing is still taken when its raster fills a paper exactly.
    if (!NearPaper(pageW, pageH, tolerance, &page->paper, &page->landscape) &&
        !NearPaper(static_cast<LONG>(h.cupsWidth), static_cast<LONG>(h.cupsHeight), 0,
                   &page->paper, &page->landscape)) {
        *error = "the page size " + std::to_string(pageW) + " x " + std::to_string(pageH) +
                 " dots (" + (h.cupsPageSizeName[0] ? std::string(h.cupsPageSizeName) : std::string("unnamed")) +
                 ") is not one of this printer's papers: " + CupsPaperList();
        return RasterPageResult::kUnsupported;
    }
    // The side limit is tested before the line length, so the product stays small: 2740 x 24 / 8 =
    // 8220 bytes. The equality keeps the pixel loops, which index by width, within the line
    // buffer.
    if (h.cupsWidth == 0 || h.cupsHeight == 0 || h.cupsWidth > static_cast<unsigned>(kMaxRasterSide) ||
        h.cupsHeight > static_cast<unsigned>(kMaxRasterSide) ||
        h.cupsBytesPerLine != h.cupsWidth * bitsPerPixel / 8) {
        *error = "the raster page is " + std::to_string(h.cupsWidth) + " x " +
                 std::to_string(h.cupsHeight) + " pixels of " + std::to_string(h.cupsBytesPerLine) +
                 " bytes a line, which no paper of this printer holds";
        return RasterPageResult::kUnsupported;
    }

    page->pageWidth = page->landscape ? page->paper->lengthDots : page->paper->widthDots;
    page->pageHeight = page->landscape ? page->paper->widthDots : page->paper->lengthDots;
    page->width = static_cast<LONG>(h.cupsWidth);
    page->height = static_cast<LONG>(h.cupsHeight);
    if (page->width > page->pageWidth || page->height > page->pageHeight) {
        *error = "the raster page (" + std::to_string(page->width) + " x " +
                 std::to_string(page->height) + " pixels) is larger than its paper " +
                 page->paper->name;
        return RasterPageResult::kUnsupported;
    }

    // A raster smaller than the page (an image at its own size) says where it goes by its
    // imaging box, in points from the bottom left of the page.
    LONG left = 0, top = 0;
    if (page->width < page->pageWidth || page->height < page->pageHeight) {
        // The box holds left, bottom, right and top. It counts up from the bottom and the bitmap
        // down from the top, so top is the page height less the box's top: 432 - 414 = 18 points,
        // or 75 dots. A box without width is passed over.
        if (exact && h.cupsImagingBBox[2] > h.cupsImagingBBox[0]) {
            left = PointsToDots(h.cupsImagingBBox[0]);
            top = PointsToDots(h.cupsPageSize[1] - h.cupsImagingBBox[3]);
        } else if (h.ImagingBoundingBox[2] > h.ImagingBoundingBox[0]) {
            left = PointsToDots(h.ImagingBoundingBox[0]);
            top = PointsToDots(static_cast<double>(h.PageSize[1]) - h.ImagingBoundingBox[3]);
        } else {
            left = (page->pageWidth - page->width) / 2;
            top = (page->pageHeight - page->height) / 2;
        }
    }
    // Keeps the whole raster on the page. The size check above makes the upper bound zero or more,
    // and the -1 that PointsToDots gives for an unusable number ends up as 0.
    auto clamp = [](LONG v, LONG high) { return v < 0 ? 0 : (v > high ? high : v); };
    page->left = clamp(left, page->pageWidth - page->width);
    page->top = clamp(top, page->pageHeight - page->height);

    // Rounds up to a multiple of 4: 1201 pixels need 3603 bytes and get 3604.
    page->stride = (page->width * 3 + 3) & ~3;
    page->bgr.assign(static_cast<size_t>(page->stride) * page->height, 0);
    std::vector<BYTE> line(h.cupsBytesPerLine);
    for (LONG y = 0; y < page->height; ++y) {
        if (cupsRasterReadPixels(raster, line.data(), h.cupsBytesPerLine) != h.cupsBytesPerLine) {
            *error = "the raster data ends in line " + std::to_string(y + 1) + " of " +
                     std::to_string(page->height);
            return RasterPageResult::kTruncated;
        }
        BYTE* out = page->bgr.data() + static_cast<size_t>(y) * page->stride;
        if (gray) {
            for (LONG x = 0; x < page->width; ++x) out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = line[x];
        } else {
            for (LONG x = 0; x < page->width; ++x) {
                out[3 * x] = line[3 * x + 2];
                out[3 * x + 1] = line[3 * x + 1];
                out[3 * x + 2] = line[3 * x];
            }
        }
    }
    return RasterPageResult::kPage;
}

// Builds the turned bitmap in a second buffer, since writing in place would overwrite pixels not
// yet moved. The paper and header fields stay as read, so the header still describes the unturned
// raster.
void TurnRasterPage(RasterPage* page, bool clockwise) {
    LONG w = page->width, h = page->height;
    LONG stride = (h * 3 + 3) & ~3;
    std::vector<BYTE> turned(static_cast<size_t>(stride) * w, 0);
    for (LONG y = 0; y < h; ++y) {
        const BYTE* row = page->bgr.data() + static_cast<size_t>(y) * page->stride;
        for (LONG x = 0; x < w; ++x) {
            // Clockwise: (x, y) goes to (h - 1 - y, x); anticlockwise: to (y, w - 1 - x).
            LONG nx = clockwise ? h - 1 - y : y;
            // In a raster 3 wide and 2 high, the top-left pixel goes to column 1, row 0 clockwise,
            // and to column 0, row 2 anticlockwise.
            LONG ny = clockwise ? x : w - 1 - x;
            std::memcpy(&turned[static_cast<size_t>(ny) * stride + nx * 3], row + x * 3, 3);
        }
    }
    LONG pageW = page->pageWidth, pageH = page->pageHeight;
    LONG left = page->left, top = page->top;
    // Clockwise, the old bottom margin becomes the left one: page height 1800, top 100 and raster
    // height 1500 leave 200. Anticlockwise, the old right margin becomes the top one. The local
    // copies are needed because the fields are overwritten one by one.
    page->left = clockwise ? pageH - top - h : top;
    page->top = clockwise ? left : pageW - left - w;
    page->pageWidth = pageH;
    page->pageHeight = pageW;
    page->width = h;
    page->height = w;
    page->stride = stride;
    page->bgr.swap(turned);
    page->landscape = !page->landscape;
}
