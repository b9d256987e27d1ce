#include "graphics/page_placement.h"

#include <algorithm>
#include <cstring>

#include "graphics/column_tiles.h"
#include "graphics/command_stream.h"
#include "graphics/pixel_columns.h"

namespace graphics {

namespace {

// Half of n, rounded up.
LONG Half(LONG n) { return (n + 1) / 2; }

constexpr LONG kMicronsPerInch = 25400;

BYTE* CanvasRow(const PlacementState* s, BYTE* canvas, LONG row) {
    return canvas + static_cast<size_t>(row) * static_cast<size_t>(s->canvasWidth) * kPixelBytes;
}

// ---- Plain path: one source line at a time, exactly as the rules read ------------------------

void CentrePlacement(PlacementState* s, BYTE* canvas, const BYTE* line, DWORD lineBytes) {
    const LONG canvasBytes = s->canvasWidth * 3;
    if (canvasBytes < s->x * 3) return;
    const DWORD n = std::min<DWORD>(lineBytes, static_cast<DWORD>(canvasBytes - s->x * 3));
    // The canvas-height guard keeps a page that did not fit (offsets fell back to 0) inside the
    // canvas; for the papers of the table the first condition alone decides.
    if (s->canvasRow + 1 <= s->lineCount + s->y && s->canvasRow < s->canvasHeight) {
        std::memcpy(CanvasRow(s, canvas, s->canvasRow) + s->x * 3, line, n);
        ++s->canvasRow;
    }
    ++s->sourceCounter;
}

void CropPlacement(PlacementState* s, BYTE* canvas, const BYTE* line, DWORD lineBytes) {
    if (lineBytes < static_cast<DWORD>(s->x * 3)) return;
    if (s->sourceCounter >= s->y && s->sourceCounter + 1 <= s->canvasHeight + s->y &&
        s->canvasRow < s->canvasHeight) {
        const DWORD n = std::min<DWORD>(static_cast<DWORD>(s->canvasWidth * 3),
                                        lineBytes - static_cast<DWORD>(s->x * 3));
        std::memcpy(CanvasRow(s, canvas, s->canvasRow), line + s->x * 3, n);
        ++s->canvasRow;
    }
    ++s->sourceCounter;
}

void PlaceBandPlain(PlacementState* s, const PlacementBuffers& buf, const BYTE* pixels,
                    const BandRecord& band, bool landscape) {
    if (!landscape) {
        const DWORD lineBytes = static_cast<DWORD>(band.usedWidth) * kPixelBytes;
        for (LONG r = 0; r < band.usedHeight; ++r) {
            PlaceSourceLine(s, buf.canvas, pixels + static_cast<size_t>(r) * band.rowStride,
                            lineBytes);
        }
        return;
    }
    // A column never holds more pixels than the gather buffer takes for any paper of the
    // table; a longer one would be cut rather than overrun the buffer.
    if (!buf.gather) return;
    const DWORD pixelsPerLine =
        std::min<DWORD>(static_cast<DWORD>(band.usedHeight), buf.gatherBytes / kPixelBytes);
    for (LONG k = band.usedWidth - 1; k >= 0; --k) {
        const BYTE* from = pixels + static_cast<size_t>(k) * kPixelBytes;
        for (DWORD r = 0; r < pixelsPerLine; ++r) {
            CopyPixel(buf.gather + r * kPixelBytes, from);
            from += band.rowStride;
        }
        PlaceSourceLine(s, buf.canvas, buf.gather, pixelsPerLine * kPixelBytes);
    }
}

// ---- Fast path: the same rules, worked out for a whole band at once --------------------------

// The band's source lines j0 .. j1 - 1 land on consecutive canvas rows from destRow on, each
// taking `bytes` bytes from `skip` bytes into the line to `destPixel` in the row.
struct LineRun {
    LONG j0;
    LONG j1;
    LONG destRow;
    DWORD skip;
    DWORD destPixel;
    DWORD bytes;
};

// False when the band needs the plain path (a line too short for the offsets, which no paper of
// the table gives).
bool PlanRun(const PlacementState* s, LONG lines, DWORD lineBytes, LineRun* run) {
    run->destRow = s->canvasRow;
    if (s->zoom <= 100) {
        const LONG canvasBytes = s->canvasWidth * 3;
        if (canvasBytes < s->x * 3) return false;
        const LONG room = std::min(s->lineCount + s->y, s->canvasHeight) - s->canvasRow;
        run->j0 = 0;
        run->j1 = std::clamp<LONG>(room, 0, lines);
        run->skip = 0;
        run->destPixel = static_cast<DWORD>(s->x);
        run->bytes = std::min<DWORD>(lineBytes, static_cast<DWORD>(canvasBytes - s->x * 3));
        return true;
    }
    if (lineBytes < static_cast<DWORD>(s->x * 3)) return false;
    run->j0 = std::clamp<LONG>(s->y - s->sourceCounter, 0, lines);
    run->j1 = std::clamp<LONG>(s->canvasHeight + s->y - s->sourceCounter, run->j0, lines);
    run->j1 = std::min<LONG>(run->j1, run->j0 + (s->canvasHeight - s->canvasRow));
    if (run->j1 < run->j0) run->j1 = run->j0;
    run->skip = static_cast<DWORD>(s->x * 3);
    run->destPixel = 0;
    run->bytes =
        std::min<DWORD>(static_cast<DWORD>(s->canvasWidth * 3), lineBytes - run->skip);
    return true;
}

// Lines j .. j + n - 1 of the run (n <= 4 x kMaxTileGroups): bitmap columns usedWidth - 1 - j
// leftwards, read downwards, straight into their canvas rows. The columns go to the tiles from
// the left, so the line of the leftmost one is the last of the span.
void GatherLandscapeSpan(const PlacementState* s, const PlacementBuffers& buf, const BYTE* pixels,
                         const BandRecord& band, const LineRun& run, LONG j, int n) {
    BYTE* lines[4 * kMaxTileGroups];
    for (int k = 0; k < n; ++k) {
        lines[k] = CanvasRow(s, buf.canvas, run.destRow + (j - run.j0) + (n - 1 - k)) +
                   run.destPixel * 3;
    }
    const ColumnSource source = {pixels + static_cast<size_t>(run.skip / 3) * band.rowStride,
                                 band.rowStride, 0,
                                 static_cast<DWORD>(band.usedWidth) * kPixelBytes};
    GatherColumnSpan(lines, n, source, band.usedWidth - j - n, buf.gather, run.bytes / 3);
}

void PlaceBandFast(PlacementState* s, const PlacementBuffers& buf, const BYTE* pixels,
                   const BandRecord& band, bool landscape) {
    const LONG lines = landscape ? band.usedWidth : band.usedHeight;
    const DWORD lineBytes =
        static_cast<DWORD>(landscape ? band.usedHeight : band.usedWidth) * kPixelBytes;
    LineRun run;
    if (!PlanRun(s, lines, lineBytes, &run)) {
        PlaceBandPlain(s, buf, pixels, band, landscape);
        return;
    }
    if (!landscape) {
        for (LONG j = run.j0; j < run.j1; ++j) {
            std::memcpy(CanvasRow(s, buf.canvas, run.destRow + (j - run.j0)) + run.destPixel * 3,
                        pixels + static_cast<size_t>(j) * band.rowStride + run.skip, run.bytes);
        }
    } else {
        // The gather buffer takes the lines of columns a tile reads beyond the run; a strip
        // at least one span wide always has whole groups of four columns to read.
        constexpr LONG kSpan = 4 * kMaxTileGroups;
        if (!buf.gather || buf.gatherBytes < run.bytes || band.usedWidth < kSpan) {
            PlaceBandPlain(s, buf, pixels, band, landscape);
            return;
        }
        for (LONG j = run.j0; j < run.j1; j += kSpan) {
            const int n = static_cast<int>(std::min(kSpan, run.j1 - j));
            GatherLandscapeSpan(s, buf, pixels, band, run, j, n);
        }
    }
    s->canvasRow += run.j1 - run.j0;
    s->sourceCounter += lines;
}

}  // namespace

LONG ZoomedResolution(LONG zoom) {
    if (zoom == 100) return 300;
    return zoom * 300 / 100;
}

void PageBitmapSize(LONG widthMicrons, LONG lengthMicrons, LONG zoom, bool landscape,
                    LONG* bitmapWidth, LONG* bitmapHeight) {
    if (landscape) std::swap(widthMicrons, lengthMicrons);
    const LONGLONG dpi = ZoomedResolution(zoom);
    if (bitmapWidth) *bitmapWidth = static_cast<LONG>(widthMicrons * dpi / kMicronsPerInch);
    if (bitmapHeight) *bitmapHeight = static_cast<LONG>(lengthMicrons * dpi / kMicronsPerInch);
}

void PlacementStart(PlacementState* state, LONG zoom, LONG canvasWidth, LONG canvasHeight,
                    LONG lineLength, LONG lineCount) {
    if (!state) return;
    PlacementState& s = *state;
    s.zoom = zoom;
    s.canvasWidth = canvasWidth;
    s.canvasHeight = canvasHeight;
    s.lineLength = lineLength;
    s.lineCount = lineCount;
    s.sourceCounter = 0;
    s.canvasRow = 0;
    s.x = 0;
    s.y = 0;
    if (zoom < 100) {
        if (canvasWidth >= lineLength && canvasHeight >= lineCount) {
            s.x = Half(canvasWidth) - Half(lineLength);
            s.y = Half(canvasHeight) - Half(lineCount);
            s.canvasRow = s.y;
        }
    } else if (zoom > 100) {
        if (lineLength >= canvasWidth && lineCount >= canvasHeight) {
            s.x = Half(lineLength) - Half(canvasWidth);
            s.y = Half(lineCount) - Half(canvasHeight);
        }
    }
}

void PlaceSourceLine(PlacementState* state, BYTE* canvas, const BYTE* line, DWORD lineBytes) {
    if (!state || !canvas || !line) return;
    if (state->zoom <= 100) {
        CentrePlacement(state, canvas, line, lineBytes);
    } else {
        CropPlacement(state, canvas, line, lineBytes);
    }
}

void WhitenUnplaced(const PlacementState* state, BYTE* canvas) {
    if (!state || !canvas || state->canvasWidth <= 0 || state->canvasHeight <= 0) return;
    const PlacementState& s = *state;
    // The columns each placed line covers, and the first row placed.
    LONG left = 0, right = 0, top = 0;
    if (s.zoom <= 100) {
        left = s.x;
        right = s.x + std::min(s.lineLength, s.canvasWidth - s.x);
        top = s.y;
    } else {
        right = std::min(s.canvasWidth, s.lineLength - s.x);
    }
    const LONG bottom = s.canvasRow;
    if (right <= left || bottom <= top) {
        WhitenCanvas(canvas, s.canvasWidth, s.canvasHeight);
        return;
    }
    const size_t rowBytes = static_cast<size_t>(s.canvasWidth) * kPixelBytes;
    std::memset(canvas, 0xFF, rowBytes * top);
    for (LONG r = top; r < bottom; ++r) {
        BYTE* row = CanvasRow(&s, canvas, r);
        std::memset(row, 0xFF, static_cast<size_t>(left) * kPixelBytes);
        std::memset(row + static_cast<size_t>(right) * kPixelBytes, 0xFF,
                    static_cast<size_t>(s.canvasWidth - right) * kPixelBytes);
    }
    std::memset(CanvasRow(&s, canvas, bottom), 0xFF, rowBytes * (s.canvasHeight - bottom));
}

bool PlaceBand(PlacementState* state, const PlacementBuffers& buffers, const BYTE* pixels,
               const BandRecord& band, bool landscape, PlacementPath path) {
    if (!state || !buffers.canvas || !pixels || !band.render) return false;
    PlacementState& s = *state;
    const LONG lines = landscape ? band.usedWidth : band.usedHeight;
    if (s.zoom > 100) {
        const bool inside = s.y < s.sourceCounter + lines && s.y + s.canvasHeight > s.sourceCounter;
        if (!inside) {
            s.sourceCounter += lines;
            return false;
        }
    }
    if (path == PlacementPath::kPlain) {
        PlaceBandPlain(state, buffers, pixels, band, landscape);
    } else {
        PlaceBandFast(state, buffers, pixels, band, landscape);
    }
    return true;
}

}  // namespace graphics
