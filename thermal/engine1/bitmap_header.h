// The 24-bit bitmap file header the page conversion reads and writes: the 14-byte file header
// and the 40-byte information header, little-endian.
#pragma once

#include "platform/win_types.h"

namespace calorix {

constexpr DWORD kBitmapHeaderBytes = 54;
constexpr int kBmpMagicOffset = 0;          // "BM"
constexpr int kBmpFileSizeOffset = 2;
constexpr int kBmpReservedOffset = 6;
constexpr int kBmpPixelOffsetOffset = 10;
constexpr int kBmpInfoSizeOffset = 14;
constexpr int kBmpWidthOffset = 18;
constexpr int kBmpHeightOffset = 22;
constexpr int kBmpPlanesOffset = 26;
constexpr int kBmpBitCountOffset = 28;
constexpr int kBmpCompressionOffset = 30;
constexpr int kBmpImageSizeOffset = 34;
constexpr int kBmpXPelsPerMeterOffset = 38;
constexpr int kBmpYPelsPerMeterOffset = 42;
constexpr int kBmpColoursUsedOffset = 46;
constexpr int kBmpColoursImportantOffset = 50;
static_assert(kBmpColoursImportantOffset + 4 == kBitmapHeaderBytes);

constexpr DWORD kBmpInfoHeaderBytes = 40;
constexpr DWORD kBmpPelsPerMeter = 2834;

// Bytes of one stored row: 3 bytes per dot, padded with zeros to a multiple of 4.
constexpr DWORD BitmapRowBytes(DWORD width) { return (width * 3 + 3) & ~DWORD{3}; }

// The header of a 24-bit, uncompressed, bottom-up bitmap of width x height.
void WriteBitmapHeader(BYTE* header, WORD width, WORD height);

struct BitmapGeometry {
    WORD width;         // low 16 bits of the width field
    WORD height;        // low 16 bits of the height field
    DWORD pixelOffset;  // where the rows start
};

BitmapGeometry ReadBitmapGeometry(const BYTE* header);

}  // namespace calorix
