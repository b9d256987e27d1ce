/*
 * Writes the 54-byte header of a 24-bit bitmap and reads back the fields needed to locate its
 * rows. Both directions use fixed offsets and the little-endian helpers, so struct padding and
 * host byte order play no part.
 */
#include "thermal/engine1/bitmap_header.h"

#include <cstring>

#include "thermal/engine1/byte_order.h"

namespace calorix {

void WriteBitmapHeader(BYTE* header, WORD width, WORD height) {
    std::memset(header, 0, kBitmapHeaderBytes);
    header[kBmpMagicOffset] = 'B';
    header[kBmpMagicOffset + 1] = 'M';
    // The size counts padded rows: 64 x 40 gives 54 + 192 * 40 = 7734.
    WriteLe32(header + kBmpFileSizeOffset, kBitmapHeaderBytes + BitmapRowBytes(width) * height);
    WriteLe32(header + kBmpReservedOffset, 0);
    WriteLe32(header + kBmpPixelOffsetOffset, kBitmapHeaderBytes);
    WriteLe32(header + kBmpInfoSizeOffset, kBmpInfoHeaderBytes);
    WriteLe32(header + kBmpWidthOffset, width);
    WriteLe32(header + kBmpHeightOffset, height);
    WriteLe16(header + kBmpPlanesOffset, 1);
    WriteLe16(header + kBmpBitCountOffset, 24);
    WriteLe32(header + kBmpCompressionOffset, 0);
    // Zero is allowed here because the rows are uncompressed and their size follows from width and
    // height.
    WriteLe32(header + kBmpImageSizeOffset, 0);
    WriteLe32(header + kBmpXPelsPerMeterOffset, kBmpPelsPerMeter);
    WriteLe32(header + kBmpYPelsPerMeterOffset, kBmpPelsPerMeter);
    WriteLe32(header + kBmpColoursUsedOffset, 0);
    WriteLe32(header + kBmpColoursImportantOffset, 0);
}

BitmapGeometry ReadBitmapGeometry(const BYTE* header) {
    BitmapGeometry g;
    g.width = ReadLe16(header + kBmpWidthOffset);
    g.height = ReadLe16(header + kBmpHeightOffset);
    g.pixelOffset = ReadLe32(header + kBmpPixelOffsetOffset);
    return g;
}

}  // namespace calorix
