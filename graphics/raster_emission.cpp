// The page raster: the canvas read out as the printer takes it, line by line, in one of three
// orders. Every line is one write of 3 x line-length bytes.
#include <algorithm>
#include <cstring>

#include "graphics/column_tiles.h"
#include "graphics/command_stream.h"
#include "graphics/pixel_blocks.h"
#include "graphics/pixel_columns.h"

namespace graphics {

namespace {

struct RasterShape {
    LONG lines;
    LONG lineLength;
};

RasterShape ShapeOf(RasterOrder order, LONG width, LONG height) {
    if (order == RasterOrder::kColumnsBottomUp) return {width, height};
    return {height, width};
}

size_t RowBytes(LONG width) { return static_cast<size_t>(width) * 3; }

// Line `line` of the raster, assembled at `out`.
void AssembleLine(BYTE* out, const BYTE* canvas, LONG width, LONG height, RasterOrder order,
                  LONG line) {
    switch (order) {
    case RasterOrder::kColumnsBottomUp: {
        const BYTE* from = canvas + RowBytes(width) * (height - 1) + static_cast<size_t>(line) * 3;
        for (LONG p = 0; p < height; ++p) {
            CopyPixel(out + static_cast<size_t>(p) * 3, from);
            from -= RowBytes(width);
        }
        break;
    }
    case RasterOrder::kRowsTopDown:
        std::memcpy(out, canvas + RowBytes(width) * line, RowBytes(width));
        break;
    case RasterOrder::kRowsBottomUpRightToLeft: {
        const BYTE* row = canvas + RowBytes(width) * (height - 1 - line);
        for (LONG p = 0; p < width; ++p) {
            CopyPixel(out + static_cast<size_t>(p) * 3, row + static_cast<size_t>(width - 1 - p) * 3);
        }
        break;
    }
    }
}

void EmitPlain(SpoolWriter* writer, const BYTE* canvas, LONG width, LONG height,
               RasterOrder order, BYTE* lineBuffer, DWORD lineBufferBytes) {
    const RasterShape shape = ShapeOf(order, width, height);
    const DWORD lineBytes = static_cast<DWORD>(shape.lineLength) * 3;
    if (!lineBuffer || lineBytes > lineBufferBytes) return;
    for (LONG line = 0; line < shape.lines; ++line) {
        AssembleLine(lineBuffer, canvas, width, height, order, line);
        SpoolWrite(writer, lineBuffer, lineBytes);
    }
}

// Lines c .. c + n - 1 of a quarter-turned raster at `out`: canvas columns read bottom to top.
// False when the canvas is too narrow for whole groups of four columns.
bool AssembleColumns(BYTE* out, const BYTE* canvas, LONG width, LONG height, LONG c, LONG n,
                     BYTE* scratch) {
    const ColumnSource bottomUp = {canvas + RowBytes(width) * (height - 1),
                                   -static_cast<ptrdiff_t>(RowBytes(width)), 0,
                                   static_cast<DWORD>(RowBytes(width))};
    const size_t lineBytes = static_cast<size_t>(height) * 3;
    constexpr LONG kSpan = 4 * kMaxTileGroups;
    for (LONG done = 0; done < n; done += kSpan) {
        const int count = static_cast<int>(std::min(kSpan, n - done));
        BYTE* lines[kSpan];
        for (int k = 0; k < count; ++k) lines[k] = out + (done + k) * lineBytes;
        if (!GatherColumnSpan(lines, count, bottomUp, c + done, scratch,
                              static_cast<DWORD>(height))) {
            return false;
        }
    }
    return true;
}

// The row of line `line` turned half a turn: its last pixel first.
void AssembleReversedRow(BYTE* out, const BYTE* canvas, LONG width, LONG height, LONG line) {
    const BYTE* row = canvas + RowBytes(width) * (height - 1 - line);
    const DWORD blocks = static_cast<DWORD>(width) & ~3u;
    const DWORD rest = static_cast<DWORD>(width) - blocks;
    ReversePixels(out, row + static_cast<size_t>(rest) * 3, blocks);
    for (DWORD p = 0; p < rest; ++p) {
        CopyPixel(out + (static_cast<size_t>(blocks) + p) * 3, row + static_cast<size_t>(rest - 1 - p) * 3);
    }
}

void EmitFast(SpoolWriter* writer, const BYTE* canvas, LONG width, LONG height,
              RasterOrder order, BYTE* lineBuffer, DWORD lineBufferBytes) {
    const RasterShape shape = ShapeOf(order, width, height);
    const DWORD lineBytes = static_cast<DWORD>(shape.lineLength) * 3;
    LONG line = 0;
    while (line < shape.lines) {
        DWORD room = 0;
        BYTE* out = SpoolReserveLines(writer, lineBytes,
                                      static_cast<DWORD>(shape.lines - line), &room);
        if (!out) return;
        LONG done = 0;
        if (order == RasterOrder::kColumnsBottomUp) {
            // The lines of a batch in one pass over the canvas rows; one line of the line
            // buffer takes the columns the last group of four reads beyond the batch.
            if (lineBytes <= lineBufferBytes &&
                AssembleColumns(out, canvas, width, height, line, static_cast<LONG>(room),
                                lineBuffer)) {
                done = static_cast<LONG>(room);
            }
            for (; done < static_cast<LONG>(room); ++done) {
                AssembleLine(out + done * static_cast<size_t>(lineBytes), canvas, width, height,
                             order, line + done);
            }
        } else if (order == RasterOrder::kRowsBottomUpRightToLeft) {
            for (; done < static_cast<LONG>(room); ++done) {
                AssembleReversedRow(out + done * static_cast<size_t>(lineBytes), canvas, width,
                                    height, line + done);
            }
        } else {
            for (; done < static_cast<LONG>(room); ++done) {
                AssembleLine(out + done * static_cast<size_t>(lineBytes), canvas, width, height,
                             order, line + done);
            }
        }
        SpoolCommit(writer, room * lineBytes);
        line += static_cast<LONG>(room);
    }
}

}  // namespace

void EmitPageRaster(SpoolWriter* writer, const BYTE* canvas, LONG width, LONG height,
                    RasterOrder order, BYTE* lineBuffer, DWORD lineBufferBytes, RasterPath path) {
    if (!writer || !canvas || width <= 0 || height <= 0) return;
    const RasterShape shape = ShapeOf(order, width, height);
    // Lines longer than the output buffer never occur (at most 1844 pixels); they would have to
    // bypass the buffer, which only the plain path's writes do.
    // Without a buffer to assemble in, the plain path fails the same way, line by line.
    if (path == RasterPath::kPlain || !writer->buffer ||
        static_cast<DWORD>(shape.lineLength) * 3 > writer->capacity) {
        EmitPlain(writer, canvas, width, height, order, lineBuffer, lineBufferBytes);
    } else {
        EmitFast(writer, canvas, width, height, order, lineBuffer, lineBufferBytes);
    }
}

}  // namespace graphics
