// Where a picture goes on the page: its source rectangle and the page rectangle it is
// stretched into, in pixels, right and bottom exclusive.
#pragma once

#include <cstdint>

#include "tools/qpx-print/print_options.h"

struct PixelRect {
    int32_t left, top, right, bottom;
};

struct PicturePlacement {
    PixelRect source;  // part of the picture that is drawn
    PixelRect dest;    // where it lands on the page
};

// Fit: the whole picture, scaled to touch two opposite page edges and centred between the
// other two. Fill: the whole page, from the centred part of the picture that has the page's
// aspect. Sizes are rounded to the nearest pixel and never below one pixel.
PicturePlacement PlacePicture(int32_t pictureWidth, int32_t pictureHeight, int32_t pageWidth,
                              int32_t pageHeight, ImagePlacement placement);
