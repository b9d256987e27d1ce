// The command-stream reader on arbitrary bytes: it must never read outside the input, and what
// it reports must agree with the bytes it consumed.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/common/command_stream_reader.h"

namespace {

// Walks a byte stream page by page and aborts when the reader's report contradicts the input. For
// each page it checks the header ranges and offsets, tries one oversized raster read, then takes
// some of the lines and compares them with the input bytes. A proper end returns from inside the
// loop; every other result leaves the loop and must come with a recorded fault.
void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemorySource memory;
    CommandStreamReader reader;
    CommandStreamReaderInit(&reader, MemoryByteSource(&memory, data, size));
    static StreamPage page;
    std::vector<BYTE> line;
    // The first byte picks how the raster is taken: whole, line by line, or partly and skipped.
    const unsigned style = size > 0 ? data[0] % 3 : 0;
    for (;;) {
        StreamResult r = CommandStreamNextPage(&reader, &page);
        if (r == StreamResult::kEnd) {
            Require(reader.offset == size);
            return 0;
        }
        if (r != StreamResult::kPage) break;

        const PageHeader& h = page.header;
        Require(h.lineLength >= 1 && h.lineLength <= kMaxStreamLineLength);
        Require(h.lineCount >= 1 && h.lineCount <= kMaxStreamLineCount);
        Require(h.copies <= 9999);
        Require(page.rasterBytes == 3ull * h.lineLength * h.lineCount);
        Require(page.headerOffset ==
                page.recordOffset + block_record::kPrefixSize + (page.carriesBlock ? page.blockLength : 0));
        Require(!page.carriesBlock || page.blockLength <= kMaxBlockLength);
        Require(page.rasterOffset == page.headerOffset + page_header::kSize);
        Require(page.rasterOffset <= size);

        size_t lineBytes = 3u * h.lineLength;
        line.resize(lineBytes + 1);
        // One byte more than the whole raster must be refused before anything is written, since
        // the buffer holds only one line plus a byte. The refusal must also leave the reader
        // usable, because the loop goes on with it.
        Require(CommandStreamReadRaster(&reader, line.data(), static_cast<size_t>(page.rasterBytes) + 1) ==
                StreamResult::kInvalidCall);
        // Style 0 reads no lines and style 2 reads half, rounded down (5 lines give 2, 1 gives 0);
        // the next CommandStreamNextPage call has to get past the unread rest.
        DWORD linesToRead = style == 0 ? 0 : style == 1 ? h.lineCount : h.lineCount / 2;
        for (DWORD y = 0; y < linesToRead && r == StreamResult::kPage; ++y) {
            r = CommandStreamReadRaster(&reader, line.data(), lineBytes);
            if (r == StreamResult::kPage) {
                Require(std::memcmp(line.data(), data + reader.offset - lineBytes, lineBytes) == 0);
            }
        }
        if (r != StreamResult::kPage) break;
    }
    Require(reader.failed);
    Require(reader.fault.offset <= size);
    Require(reader.fault.page >= 1);
    Require(std::strncmp(reader.fault.message, "page ", 5) == 0);
    return 0;
}
