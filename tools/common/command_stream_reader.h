// Reader of the command stream that the graphics driver spools for a print job: per page a
// parameter-block record, a 16-byte page header and the page raster, pages back to back with
// nothing before, between or after them.
//
// The reader pulls bytes from a ByteSource (memory, a file, a pipe), checks every field before
// it is used, bounds every size by what the driver can write, and never reads past its input.
// A fault names the page and the absolute byte offset, and the reader stays failed afterwards.
#pragma once

#include <cstddef>
#include <cstdio>

#include "platform/win_types.h"
#include "tools/common/stream_paper.h"

// ---- Parameter-block record ------------------------------------------------------------------
// Two little-endian words, then, only when the presence word is exactly 1, `length` block bytes.
// The length word is written whatever the presence word says.
namespace block_record {
constexpr size_t kPresence = 0;
constexpr size_t kLength = 4;
constexpr size_t kPrefixSize = 8;
}  // namespace block_record

constexpr DWORD kBlockPresent = 1;
// The devmode's parameter area, the most a page can carry.
constexpr DWORD kMaxBlockLength = 5120;
// The filter parameter block as the user-interface driver stores it.
constexpr DWORD kFilterBlockSize = 4336;

// ---- Page header -----------------------------------------------------------------------------
namespace page_header {
constexpr size_t kMagic = 0;        // ESC "QPX" LF 0x00 0x01
constexpr size_t kMagicSize = 7;
constexpr size_t kCopiesHigh = 7;   // packed decimal: thousands digit, hundreds digit
constexpr size_t kCopiesLow = 8;    // packed decimal: tens digit, units digit
constexpr size_t kLineLength = 9;   // 16-bit big-endian, pixels per line
constexpr size_t kLineCount = 11;   // 16-bit big-endian, lines of the page
constexpr size_t kPaperBytes = 13;  // three bytes naming the paper
constexpr size_t kPaperBytesSize = 3;
constexpr size_t kSize = 16;
}  // namespace page_header
static_assert(page_header::kMagic + page_header::kMagicSize == page_header::kCopiesHigh);
static_assert(page_header::kLineCount + 2 == page_header::kPaperBytes);
static_assert(page_header::kPaperBytes + page_header::kPaperBytesSize == page_header::kSize);

extern const BYTE kPageHeaderMagic[page_header::kMagicSize];

constexpr size_t kRasterBytesPerPixel = 3;  // red, green, blue

struct PageHeader {
    WORD copies;       // decoded from packed decimal, 0 .. 9999
    WORD lineLength;   // 1 .. kMaxStreamLineLength
    WORD lineCount;    // 1 .. kMaxStreamLineCount
    BYTE paperBytes[page_header::kPaperBytesSize];
};

enum class HeaderFault { kNone, kMagic, kCopies, kLineLength, kLineCount };

// Decodes and checks the 16 header bytes. On a fault, *faultOffset (when given) is the offset
// within the header of the first byte that is wrong.
HeaderFault DecodePageHeader(const BYTE bytes[page_header::kSize], PageHeader* header,
                             size_t* faultOffset);

// ---- Byte sources ----------------------------------------------------------------------------

struct ByteSource {
    void* context;
    // Up to `bytes` bytes into `buffer`: the count read, 0 at the end of the input, -1 on a read
    // error. Fewer bytes than asked for are fine (a pipe); the reader asks again.
    ptrdiff_t (*read)(void* context, BYTE* buffer, size_t bytes);
};

struct MemorySource {
    const BYTE* data;
    size_t size;
    size_t position;
};
ByteSource MemoryByteSource(MemorySource* memory, const BYTE* data, size_t size);

// Reads an open stdio stream (a job file, or stdin for a filter); the caller keeps the FILE.
ByteSource StdioByteSource(FILE* file);

// ---- Reader ----------------------------------------------------------------------------------

enum class StreamResult {
    kPage,         // a page's record and header were read; its raster follows
    kEnd,          // the stream ended cleanly after the last page's raster (or was empty)
    kTruncated,    // the input ended inside a page
    kMalformed,    // a field holds what the driver never writes
    kReadError,    // the source reported an error
    kInvalidCall,  // the caller asked for more raster than the page holds
};

struct StreamPage {
    DWORD number;              // 1 for the first page
    ULONGLONG recordOffset;    // absolute offsets in the stream
    ULONGLONG headerOffset;
    ULONGLONG rasterOffset;
    ULONGLONG rasterBytes;     // lineLength x lineCount x 3
    DWORD blockPresence;       // the presence word as written
    DWORD blockLength;         // the length word as written
    BOOL carriesBlock;         // presence word 1: block[0 .. blockLength) came with the page
    BYTE block[kMaxBlockLength];
    BYTE headerBytes[page_header::kSize];
    PageHeader header;
    const StreamPaper* paper;  // the paper of header bytes 9 .. 15; null for another geometry
};

struct StreamFault {
    StreamResult result;
    DWORD page;                // the page the fault lies in
    ULONGLONG offset;          // absolute offset of the bad byte, or where the input ended
    char message[256];         // one line naming both, no trailing newline
};

struct CommandStreamReader {
    ByteSource source;
    ULONGLONG offset;          // bytes consumed so far
    DWORD pages;               // number of the page being read (0 before the first)
    ULONGLONG rasterOffset;    // of the current page
    ULONGLONG rasterBytes;
    ULONGLONG rasterLeft;      // raster bytes of the current page not yet read
    BOOL failed;
    StreamFault fault;         // valid once failed
};

void CommandStreamReaderInit(CommandStreamReader* reader, ByteSource source);

// Reads the next page's parameter-block record and header into *page. Raster of the previous
// page that the caller did not read is skipped. kPage, kEnd or a fault (see reader->fault).
StreamResult CommandStreamNextPage(CommandStreamReader* reader, StreamPage* page);

// Reads the next `bytes` bytes of the current page's raster (line by line or all at once).
StreamResult CommandStreamReadRaster(CommandStreamReader* reader, BYTE* buffer, size_t bytes);

const char* StreamResultName(StreamResult result);
