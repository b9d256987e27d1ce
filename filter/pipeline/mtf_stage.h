// The MTF sharpening stage: every colour component convolved with the 5 x 5 kernel of the
// parameter block, divided by its scale (a shift for powers of two), limited to a byte.
//
// Plain formula, which every path below reproduces exactly: for output line y, dot x and
// component b,
//   S = sum over r, c in 0 .. 4 of kernel[5 r + c] x in(clamp(x + c - 2), clamp(y + r - 2), b)
//   (32-bit signed, wrapping), then S >> shift or S / divisor (truncated toward zero),
//   then limited to 0 .. 255. Clamping repeats the first/last dot and the first/last line.
//
// The stage keeps a sliding window of input lines in a line block owned by the caller and
// delays its output by one line (narrow window) or two (wide window), catching up when the
// last page line arrives, so the page comes out with as many lines as went in.
#pragma once

#include "platform/win_types.h"

constexpr DWORD kMtfWindowLines = 7;
constexpr DWORD kMtfBytesPerDot = 3;
constexpr DWORD kMtfOuterRingMask = 0x1f8c63f;      // rows 0 and 4, columns 0 and 4
constexpr DWORD kMtfNarrowCornerMask = 0x50140;     // entries 6, 8, 16, 18
constexpr DWORD kMtfWideOffCrossMask = 0x1bd837b;   // everything but column 2 and row 2

// Which tap set the inner loop sums; all of them give the plain formula's values.
enum MTF_PATH : WORD {
    MTF_PATH_NARROW_CROSS = 0,  // entries 7, 11, 12, 13, 17
    MTF_PATH_NARROW_FULL = 1,   // the inner 3 x 3
    MTF_PATH_WIDE_CROSS = 2,    // column 2 and row 2: entries 2, 7, 10 .. 14, 17, 22
    MTF_PATH_WIDE_FULL = 3,     // all 25
};

// Which compiled form of the line loops runs; both give the same bytes.
enum MTF_LINE_KERNEL : WORD {
    MTF_LINE_KERNEL_PORTABLE = 0,   // any x86-64 (or other) processor
    MTF_LINE_KERNEL_AVX2 = 1,       // 256-bit integer vectors, where the processor has them
    MTF_LINE_KERNEL_AVX2_GROUPED = 2,  // the same with taps grouped by weight (MTF_GROUP_PLAN)
    MTF_LINE_KERNEL_AVX512_GROUPED = 3,  // grouped, with 512-bit vectors
};

// How the vector loops sum a line when every coefficient fits 16 bits: the bytes of taps with
// the same weight are added first (at most 25 x 255, no overflow), then the groups are
// weighted two at a time with 16-bit multiply-adds. The sum is the same integer either way.
struct MTF_GROUP_PLAN {
    WORD usable;                // 1 when every coefficient fits 16 bits
    WORD groupCount;            // even; a last group may be empty with weight 0
    BYTE tapEntries[25];        // kernel entries of the path's non-zero taps, group by group
    BYTE groupEnd[26];          // end of group g in tapEntries
    SHORT groupWeight[26];
    WORD divideBy16;            // 1: scale 2 .. 255 divided exactly by a 16-bit multiply-high
    WORD divide16Multiplier;    // of the sum limited to 0 .. divide16Limit
    WORD divide16Shift;
    LONG divide16Limit;         // 256 x divisor - 1
};

struct MTF_CONTEXT {
    LONG kernel[25];            // entry 5 r + c
    LONG scale;                 // 0 replaced by 1
    DWORD width;                // dots per line
    DWORD lines;                // lines of the page
    DWORD lineCounter;          // input lines consumed on this page
    DWORD coefficientMask;      // bit e set when kernel[e] is not zero
    WORD bytesPerDot;           // 3
    WORD wideWindow;            // 1 when the outer ring is not all zero
    DWORD shift;                // k when the scale is 2^k (k = 0 .. 17)
    LONG divisor;               // the scale
    DWORD divide;               // 1 when the scale is not such a power of two
    DWORD lineStride;           // width x 3 + 12: one window buffer
    BYTE* windowLines[kMtfWindowLines];  // the buffers inside the line block; null without one
    WORD path;                  // MTF_PATH chosen at set-up
    WORD lineKernel;            // MTF_LINE_KERNEL chosen at set-up from the processor
    LONG divideMagic;           // with divideMagicShift: division by the divisor as a multiply
    DWORD divideMagicShift;
    DWORD linesProduced;        // output lines written on this page
    MTF_GROUP_PLAN groups;      // for the vector loops
};

// Bytes of the line block for a page width: seven buffers of width x 3 + 12.
SIZE_T MtfLineBlockBytes(DWORD width);

// Fills the context from the block's kernel for a page of `width` x `lines` dots and starts the
// page (line counter 0). `lineBlock` must hold MtfLineBlockBytes(width) bytes; with a null line
// block the context runs nothing.
void MtfSetup(MTF_CONTEXT* context, const BYTE* block, DWORD width, DWORD lines, BYTE* lineBlock);

// Consumes `lines` input lines (width x 3 bytes each, packed) and writes every line it produces,
// one after another, from `destination` on; returns how many it produced. Over one page the
// calls produce exactly the page's lines in order; lines beyond the page produce nothing.
// `destination` must not overlap `source`.
DWORD MtfRun(MTF_CONTEXT* context, const BYTE* source, DWORD lines, BYTE* destination);
