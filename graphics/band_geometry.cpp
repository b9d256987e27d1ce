#include "graphics/band_geometry.h"

#include <cstring>

namespace graphics {

namespace {

LONG CeilDiv(LONG a, LONG b) { return (a + b - 1) / b; }

// The largest page is 7376 x 10960 pixels (6 x 9 inch at 400 %); anything far beyond that is a
// caller's mistake and would overflow the stride arithmetic.
constexpr LONG kMaxPageSide = 65535;

}  // namespace

LONG PageRowStride(LONG pageWidth) { return 4 * CeilDiv(3 * pageWidth, 4); }

LONG MinimumBandCount(LONG pageWidth, LONG pageHeight) {
    const ULONGLONG bytes =
        static_cast<ULONGLONG>(PageRowStride(pageWidth)) * static_cast<ULONGLONG>(pageHeight);
    ULONGLONG count = (bytes + kBandBitmapBudget - 1) / kBandBitmapBudget;
    if (count < 1) count = 1;
    if (count > kMaxBandCount) count = kMaxBandCount;
    return static_cast<LONG>(count);
}

bool BuildBandTable(BandTable* table, LONG pageWidth, LONG pageHeight, bool strips,
                    LONG bandCount) {
    if (!table) return false;
    std::memset(table, 0, sizeof(*table));
    if (pageWidth < 1 || pageHeight < 1 || pageWidth > kMaxPageSide ||
        pageHeight > kMaxPageSide || bandCount < 1 || bandCount > kMaxBandCount) {
        return false;
    }

    if (bandCount == 1) {
        BandRecord& b = table->bands[0];
        b.bitmapWidth = pageWidth;
        b.bitmapHeight = pageHeight;
        b.usedWidth = pageWidth;
        b.usedHeight = pageHeight;
        b.rowStride = PageRowStride(pageWidth);
        b.render = 1;
        table->count = 1;
        return true;
    }

    if (!strips) {
        const LONG stride = PageRowStride(pageWidth);
        const LONG rows = CeilDiv(pageHeight, bandCount);
        const LONG count = CeilDiv(pageHeight, rows);
        for (LONG j = 0; j < count; ++j) {
            BandRecord& b = table->bands[j];
            b.x = 0;
            b.y = j * rows;
            b.bitmapWidth = stride / 3;
            b.bitmapHeight = rows;
            b.usedWidth = pageWidth;
            b.usedHeight = (j == count - 1) ? pageHeight - j * rows : rows;
            b.rowStride = stride;
            b.render = 1;
        }
        table->count = count;
        return true;
    }

    // Strips are listed from the right edge of the page to the left, so that a landscape page's
    // columns come out right to left across the whole page.
    const LONG stride = 4 * CeilDiv(CeilDiv(3 * pageWidth, bandCount), 4);
    const LONG columns = stride / 3;
    const LONG count = CeilDiv(pageWidth, columns);
    // Rounding the stride to whole pixels can leave one strip more than asked for.
    if (count > kMaxBandCount) return false;
    for (LONG j = 0; j < count; ++j) {
        BandRecord& b = table->bands[j];
        b.x = columns * (count - 1 - j);
        b.y = 0;
        b.bitmapWidth = columns;
        b.bitmapHeight = pageHeight;
        b.usedWidth = (j == 0) ? pageWidth - b.x : columns;
        b.usedHeight = pageHeight;
        b.rowStride = stride;
        b.render = 1;
    }
    table->count = count;
    return true;
}

}  // namespace graphics
