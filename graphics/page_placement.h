// From the rendered page to the paper's dot canvas. GDI renders at 300 x zoom / 100 dpi; the
// printer always prints the paper's fixed dot size. Below 100 % the smaller picture is centred on
// white paper, above 100 % the middle of the enlarged picture is cropped to the paper. A landscape
// page is read column by column, from the rightmost bitmap column to the leftmost, so that it
// lies turned a quarter turn anticlockwise in the canvas.
#pragma once

#include "graphics/band_geometry.h"
#include "platform/win_types.h"

namespace graphics {

constexpr DWORD kPixelBytes = 3;  // red, green, blue

// 300 at 100 %, else zoom x 300 / 100 rounded down.
LONG ZoomedResolution(LONG zoom);

// The page bitmap of a paper row of the given micrometre size at the zoomed resolution; for a
// landscape page width and length are exchanged before the division.
void PageBitmapSize(LONG widthMicrons, LONG lengthMicrons, LONG zoom, bool landscape,
                    LONG* bitmapWidth, LONG* bitmapHeight);

struct PlacementState {
    LONG zoom;
    LONG canvasWidth;     // Wt: the paper's dots
    LONG canvasHeight;    // Ht
    LONG lineLength;      // SW: pixels in each source line
    LONG lineCount;       // SH: source lines of the page
    LONG x;               // placement offsets, pixels
    LONG y;
    LONG sourceCounter;   // source lines seen so far on this page
    LONG canvasRow;       // next canvas row to be written
};

// Computes the offsets of a page and resets its counters; call after the canvas is whitened.
void PlacementStart(PlacementState* state, LONG zoom, LONG canvasWidth, LONG canvasHeight,
                    LONG lineLength, LONG lineCount);

// Where the band's pixels and the page canvas are. The canvas holds canvasWidth x canvasHeight
// pixels, rows of canvasWidth x 3 bytes. `gather` (at least gatherBytes) collects one landscape
// source line on the plain path.
struct PlacementBuffers {
    BYTE* canvas;
    BYTE* gather;
    DWORD gatherBytes;
};

// How the band's lines reach the canvas: kPlain takes every source line on its own exactly as
// the placement rules state them; kFast copies runs of placed lines in blocks. Both give the same
// canvas and counters.
enum class PlacementPath { kPlain, kFast };

// Turns the band's pixels into source lines and places each one. Above 100 % a band that gives
// no line inside the crop window is counted and skipped without reading a pixel. Returns whether
// the band was read.
bool PlaceBand(PlacementState* state, const PlacementBuffers& buffers, const BYTE* pixels,
               const BandRecord& band, bool landscape, PlacementPath path = PlacementPath::kFast);

// Sets to white every canvas pixel the page's lines have not reached. The lines of a page all
// have the same length, so what they reach is one rectangle: the rows placed so far, between the
// columns every line covers. The page canvas is whitened this way just before its raster goes out,
// which gives the same canvas as whitening all of it before the first line.
void WhitenUnplaced(const PlacementState* state, BYTE* canvas);

// The placement rules for one source line of `lineBytes` bytes: centre placement up to 100 %,
// crop placement above.
void PlaceSourceLine(PlacementState* state, BYTE* canvas, const BYTE* line, DWORD lineBytes);

}  // namespace graphics
