/*
 * Streams a page through the engine one row at a time, filtering in place in a single buffer.
 * ConvertPage takes the page size from a bitmap's header, or from the engine for raw input, then
 * checks the heat rows, creates the output and starts the page. Lines run from the top of the page
 * down, because the heat cells in the engine carry over from each line to the next.
 */
#include "thermal/engine1/page_conversion.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel.h"
#include "thermal/engine1/bitmap_header.h"

namespace calorix {
namespace {

constexpr int kPageBytesPerDot = 3;

// Owns the files and the row buffer of one conversion, so that every exit releases them.
struct PageFiles {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE output = INVALID_HANDLE_VALUE;
    BYTE* row = nullptr;
    ~PageFiles() {
        if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
        if (output != INVALID_HANDLE_VALUE) CloseHandle(output);
        if (row) GlobalFree(row);
    }
};

// SetFilePointer returns only the low half of the position, and 0xFFFFFFFF is both its error value
// and a valid low half, as for offset 0x1FFFFFFFF. Only the last error tells them apart, so it is
// cleared first.
bool Seek(HANDLE file, ULONGLONG offset) {
    LONG high = static_cast<LONG>(offset >> 32);
    SetLastError(ERROR_SUCCESS);
    DWORD low = SetFilePointer(file, static_cast<LONG>(static_cast<DWORD>(offset)), &high,
                               FILE_BEGIN);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS);
}

// ReadFile also succeeds at the end of a file, with fewer bytes or none, so the count must be
// compared as well.
bool ReadRow(HANDLE file, BYTE* buffer, DWORD bytes) {
    DWORD got = 0;
    return ReadFile(file, buffer, bytes, &got, nullptr) && got == bytes;
}

bool WriteRow(HANDLE file, const BYTE* buffer, DWORD bytes) {
    DWORD put = 0;
    return WriteFile(file, buffer, bytes, &put, nullptr) && put == bytes;
}

}  // namespace

// The path must not be null. The length test keeps path + n - 4 inside the string.
bool IsBitmapPath(LPCSTR path) {
    const SIZE_T n = std::strlen(path);
    return n >= 4 && (std::strcmp(path + n - 4, ".bmp") == 0 || std::strcmp(path + n - 4, ".BMP") == 0);
}

LONG ConvertPage(TankEngine* engine, LPCSTR inputPath, LPCSTR outputPath) {
    if (!inputPath || !outputPath) return -1;
    const bool bitmapIn = IsBitmapPath(inputPath);
    const bool bitmapOut = IsBitmapPath(outputPath);
    PageFiles files;

    files.input = CreateFileA(inputPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (files.input == INVALID_HANDLE_VALUE) return -1;

    ULONGLONG pixelOffset = 0;
    if (bitmapIn) {
        BYTE header[kBitmapHeaderBytes];
        if (!ReadRow(files.input, header, sizeof header)) return -1;
        const BitmapGeometry g = ReadBitmapGeometry(header);
        engine->linesPerPage = g.height;
        if (SetDotsPerLine(engine, g.width) != kStatusOk) return -1;
        // Rows start where the header says; writers that leave the field 0 mean "after us".
        pixelOffset = std::max<DWORD>(g.pixelOffset, kBitmapHeaderBytes);
    }
    // FilterLine would pass the bytes of a channel without a row through uncorrected, so the page
    // is refused here instead.
    for (const TankChannel& channel : engine->channels) {
        if (channel.active && !ChannelHasRow(channel, engine->dotsPerLine)) return -1;
    }

    const WORD dots = engine->dotsPerLine;
    const WORD lines = engine->linesPerPage;
    const DWORD dataBytes = static_cast<DWORD>(dots) * kPageBytesPerDot;
    const DWORD inRowBytes = bitmapIn ? BitmapRowBytes(dots) : dataBytes;
    const DWORD outRowBytes = bitmapOut ? BitmapRowBytes(dots) : dataBytes;
    files.row = static_cast<BYTE*>(GlobalAlloc(GPTR, std::max(inRowBytes, outRowBytes)));
    if (!files.row) return -1;

    // Created only after the checks above, since CREATE_ALWAYS empties an existing file. The open
    // input shares reading only, so naming the same file twice fails here.
    files.output = CreateFileA(outputPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (files.output == INVALID_HANDLE_VALUE) return -1;
    if (bitmapOut) {
        BYTE header[kBitmapHeaderBytes];
        WriteBitmapHeader(header, dots, lines);
        if (!WriteRow(files.output, header, sizeof header)) return -1;
    }

    // Must follow SetDotsPerLine, which replaces the heat rows with zeroed ones.
    StartPage(engine);
    const int channels = std::min<LONG>(engine->type, kPageBytesPerDot);
    for (DWORD line = 0; line < lines; ++line) {
        // Bitmaps store the bottom row first: the top of the page is the file's last row.
        const ULONGLONG fromBottom = static_cast<ULONGLONG>(lines - 1 - line);
        if (bitmapIn && !Seek(files.input, pixelOffset + fromBottom * inRowBytes)) return -1;
        if (!ReadRow(files.input, files.row, inRowBytes)) return -1;
        FilterLine(engine, 0, channels, kPageBytesPerDot, files.row, files.row);
        // Clears what follows the dots, so bitmap padding is zero rather than left over from the
        // input row.
        std::memset(files.row + dataBytes, 0, std::max(inRowBytes, outRowBytes) - dataBytes);
        if (bitmapOut && !Seek(files.output, kBitmapHeaderBytes + fromBottom * outRowBytes))
            return -1;
        if (!WriteRow(files.output, files.row, outRowBytes)) return -1;
    }
    return 0;
}

}  // namespace calorix
