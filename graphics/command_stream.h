// The byte format of the command stream the driver spools: per page a parameter-block record
// (two little-endian words, then the filter parameter block when the presence word is 1), a
// 16-byte page header, and the page raster. No job header, trailer or end-of-page record.
#pragma once

#include "graphics/spool_writer.h"
#include "platform/win_types.h"

namespace graphics {

constexpr DWORD kParameterAreaSize = 5120;   // privParameterArea of the devmode
constexpr DWORD kCanvasBufferSize = 20971520;  // holds the largest paper, 1844 x 2740 x 3
constexpr DWORD kPageHeaderSize = 16;

// Parameter-block record.
constexpr DWORD kBlockRecordPresence = 0;
constexpr DWORD kBlockRecordLength = 4;
constexpr DWORD kBlockRecordBlock = 8;
constexpr LONG kBlockPresent = 1;

// Page header.
constexpr DWORD kHeaderMagic = 0;        // ESC "QPX" LF 0x00 0x01
constexpr DWORD kHeaderMagicSize = 7;
constexpr DWORD kHeaderCopies = 7;       // packed decimal, two bytes
constexpr DWORD kHeaderLineLength = 9;   // big-endian pixels per raster line
constexpr DWORD kHeaderLineCount = 11;   // big-endian raster lines of the page
constexpr DWORD kHeaderPaperBytes = 13;  // three bytes naming the paper
static_assert(kHeaderMagic + kHeaderMagicSize == kHeaderCopies);
static_assert(kHeaderPaperBytes + 3 == kPageHeaderSize);

// How a canvas becomes raster lines.
enum class RasterOrder {
    kColumnsBottomUp,   // a line per canvas column, left column first, each read bottom to top
    kRowsTopDown,       // a line per canvas row, top row first, left to right
    kRowsBottomUpRightToLeft,  // the canvas turned half a turn
};

// What the stream carries for a paper code: the header's line geometry and paper bytes, and
// the order its raster lines are emitted in (per orientation).
struct PaperStreamFormat {
    LONG paperCode;
    WORD lineLength;
    WORD lineCount;
    BYTE paperBytes[3];
    RasterOrder portraitOrder;
    RasterOrder landscapeOrder;
};

// The row of a paper code; a code outside the table gets the default paper's row (277), as the
// paper table itself does.
const PaperStreamFormat& StreamFormatForPaper(LONG paperCode);
RasterOrder RasterOrderFor(LONG paperCode, LONG orientation);

// The low 16 bits of the count in packed decimal: thousands and hundreds digits, then tens and
// units. A count above 9999 keeps its last four digits.
void PackCopies(LONG copies, BYTE out[2]);

void BuildPageHeader(BYTE header[kPageHeaderSize], LONG paperCode, LONG copies);

// Bytes of the parameter area a record carries. The devmode's length word is trusted only as far
// as the 5120-byte area reaches: a length outside 0..5120 is cut to the area.
DWORD BlockRecordBytes(LONG blockLength);

// Presence word, length word, then (presence exactly 1) the block bytes.
void WriteParameterBlockRecord(SpoolWriter* writer, LONG blockValid, LONG blockLength,
                               const BYTE parameterArea[kParameterAreaSize]);

// Sets the canvas of a width x height page to white.
void WhitenCanvas(BYTE* canvas, LONG width, LONG height);

enum class RasterPath { kPlain, kFast };

// Emits the canvas (width x height pixels, rows of width x 3 bytes) as raster lines in `order`,
// each line one write of its 3 x line-length bytes. The plain path assembles each line in
// `lineBuffer` and writes it; the fast path assembles lines in the writer's buffer, with the same
// bytes and the same spooler calls.
void EmitPageRaster(SpoolWriter* writer, const BYTE* canvas, LONG width, LONG height,
                    RasterOrder order, BYTE* lineBuffer, DWORD lineBufferBytes,
                    RasterPath path = RasterPath::kFast);

}  // namespace graphics
