#include "graphics/command_stream.h"

#include <cstring>

#include "settings/byte_order.h"

namespace graphics {

namespace {

constexpr BYTE kMagic[kHeaderMagicSize] = {0x1B, 'Q', 'P', 'X', 0x0A, 0x00, 0x01};

// The small papers are printed the long way through the printer: their canvas goes out a
// quarter turn clockwise. 5 x 7 and 6 x 9 go out row by row, a landscape page turned half a turn.
constexpr PaperStreamFormat kStreamFormats[] = {
    {276, 1844, 1240, {0x00, 0x00, 0x00}, RasterOrder::kColumnsBottomUp,
     RasterOrder::kColumnsBottomUp},
    {277, 1548, 1088, {0x01, 0x00, 0x00}, RasterOrder::kColumnsBottomUp,
     RasterOrder::kColumnsBottomUp},
    {278, 1548, 2140, {0x03, 0x00, 0x00}, RasterOrder::kRowsTopDown,
     RasterOrder::kRowsBottomUpRightToLeft},
    {280, 1844, 2740, {0x05, 0x00, 0x00}, RasterOrder::kRowsTopDown,
     RasterOrder::kRowsBottomUpRightToLeft},
    {282, 1726, 1092, {0x00, 0x00, 0x03}, RasterOrder::kColumnsBottomUp,
     RasterOrder::kColumnsBottomUp},
};
constexpr int kDefaultFormat = 1;  // 277, the default paper
static_assert(kStreamFormats[kDefaultFormat].paperCode == 277);

void WriteBe16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

}  // namespace

const PaperStreamFormat& StreamFormatForPaper(LONG paperCode) {
    for (const PaperStreamFormat& f : kStreamFormats) {
        if (f.paperCode == paperCode) return f;
    }
    return kStreamFormats[kDefaultFormat];
}

RasterOrder RasterOrderFor(LONG paperCode, LONG orientation) {
    const PaperStreamFormat& f = StreamFormatForPaper(paperCode);
    return orientation == 2 ? f.landscapeOrder : f.portraitOrder;
}

void PackCopies(LONG copies, BYTE out[2]) {
    const DWORD n = static_cast<DWORD>(copies) & 0xFFFF;
    const DWORD d0 = n % 10;
    const DWORD d1 = (n / 10) % 10;
    const DWORD d2 = (n / 100) % 10;
    const DWORD d3 = (n / 1000) % 10;
    out[0] = static_cast<BYTE>(d3 * 16 + d2);
    out[1] = static_cast<BYTE>(d1 * 16 + d0);
}

void BuildPageHeader(BYTE header[kPageHeaderSize], LONG paperCode, LONG copies) {
    const PaperStreamFormat& f = StreamFormatForPaper(paperCode);
    std::memcpy(header + kHeaderMagic, kMagic, kHeaderMagicSize);
    PackCopies(copies, header + kHeaderCopies);
    WriteBe16(header + kHeaderLineLength, f.lineLength);
    WriteBe16(header + kHeaderLineCount, f.lineCount);
    std::memcpy(header + kHeaderPaperBytes, f.paperBytes, 3);
}

DWORD BlockRecordBytes(LONG blockLength) {
    if (blockLength < 0) return 0;
    if (static_cast<DWORD>(blockLength) > kParameterAreaSize) return kParameterAreaSize;
    return static_cast<DWORD>(blockLength);
}

void WriteParameterBlockRecord(SpoolWriter* writer, LONG blockValid, LONG blockLength,
                               const BYTE parameterArea[kParameterAreaSize]) {
    // The length word always tells the reader how many block bytes follow a present block, so
    // it carries the length actually copied.
    const DWORD length = BlockRecordBytes(blockLength);
    BYTE word[4];
    settings::WriteLe32s(word, blockValid);
    SpoolWrite(writer, word, 4);
    settings::WriteLe32(word, length);
    SpoolWrite(writer, word, 4);
    if (blockValid == kBlockPresent && parameterArea) SpoolWrite(writer, parameterArea, length);
}

void WhitenCanvas(BYTE* canvas, LONG width, LONG height) {
    if (!canvas || width <= 0 || height <= 0) return;
    std::memset(canvas, 0xFF, static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
}

}  // namespace graphics
