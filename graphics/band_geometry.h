// The page bitmap GDI renders into, cut into bands when one bitmap would be too large: horizontal
// bands from the top down for a portrait page, vertical strips from the right edge to the left for
// a landscape page. The table is rebuilt whenever the surface is created.
#pragma once

#include "platform/win_types.h"

namespace graphics {

constexpr LONG kMaxBandCount = 128;
// One band bitmap needs at most this many bytes at the 4-byte row alignment before the page is
// banded at all.
constexpr ULONGLONG kBandBitmapBudget = 16777216;

struct BandRecord {
    LONG x;             // origin of the band on the page, pixels
    LONG y;
    LONG bitmapWidth;   // size of the surface bitmap
    LONG bitmapHeight;
    LONG usedWidth;     // pixels of the page inside this band
    LONG usedHeight;
    LONG rowStride;     // bytes from one bitmap row to the next
    LONG render;        // a band without it is neither drawn nor read
};
static_assert(sizeof(BandRecord) == 32);

struct BandTable {
    BandRecord bands[kMaxBandCount];
    LONG count;
};

// 3 bytes a pixel, rows rounded up to a multiple of 4 bytes.
LONG PageRowStride(LONG pageWidth);

// The smallest band count whose band bitmap fits the budget, kept within 1..kMaxBandCount.
LONG MinimumBandCount(LONG pageWidth, LONG pageHeight);

// Fills `table` with the bands of a pageWidth x pageHeight bitmap cut into `bandCount` pieces
// (horizontal bands, or vertical strips when `strips`). False, with an empty table, for a size
// or count outside what a page can have.
bool BuildBandTable(BandTable* table, LONG pageWidth, LONG pageHeight, bool strips,
                    LONG bandCount);

}  // namespace graphics
