// Reading the pages of a CUPS raster stream as rastertoqpx needs them: the header checked
// against what the printer takes, the page size matched to a paper of the paper table, where
// the raster lies on the page, and every line read before anything of the page is printed.
#pragma once

#include <cups/raster.h>

#include <string>
#include <vector>

#include "cups/cups_paper.h"
#include "platform/win_types.h"

enum class RasterPageResult {
    kPage,         // a whole page was read
    kEnd,          // no more pages
    kTruncated,    // the stream ended (or failed) inside the page's pixels
    kUnsupported,  // the header asks for what the printer does not take; *error says what
};

struct RasterPage {
    cups_page_header2_t header;
    const CupsPaper* paper;  // the paper of the page size
    bool landscape;          // the page size is the paper turned on its side
    LONG pageWidth;          // page size in dots, as the raster is oriented
    LONG pageHeight;
    LONG left;               // where the raster's top-left pixel lies on the page, in dots
    LONG top;
    LONG width;              // raster size in pixels
    LONG height;
    std::vector<BYTE> bgr;   // the pixels in GDI's order (blue, green, red), rows top first
    LONG stride;             // bytes per row of `bgr`, a multiple of 4
};

// The largest raster the printer can take on any paper, in dots either way.
constexpr LONG kMaxRasterSide = 2740;

RasterPageResult ReadRasterPage(cups_raster_t* raster, RasterPage* page, std::string* error);

// Turns the page a quarter turn clockwise (clockwise = true) or anticlockwise, pixels and
// placement together, so that a page CUPS turned for a landscape job can be handed to the
// driver the way an application draws a landscape page.
void TurnRasterPage(RasterPage* page, bool clockwise);
