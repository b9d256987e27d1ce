/*
 * Splits a byte stream into pages, leaving each page's raster for the caller to pull in pieces of
 * its own size. CommandStreamNextPage first discards raster left over from the page before, then
 * reads the record prefix, the optional block and the header, and sets the raster counters that
 * CommandStreamReadRaster counts down. Bytes come through ReadExact, which advances the stream
 * offset used in fault messages. Stream faults pass through Fail, which latches the reader, so
 * later calls return the same result without touching the source. CommandStreamReaderInit must run
 * before either of the two.
 */
#include "tools/common/command_stream_reader.h"

#include <cinttypes>
#include <cstdarg>
#include <cstring>

#include "tools/common/byte_order.h"

const BYTE kPageHeaderMagic[page_header::kMagicSize] = {0x1B, 'Q', 'P', 'X', 0x0A, 0x00, 0x01};

namespace {

// The packed-decimal copy count: one decimal digit per nibble, most significant first.
bool DecodePackedDecimal(BYTE high, BYTE low, WORD* value) {
    // Bytes 0x01 0x25 split into digits 0, 1, 2, 5 and give 125. A nibble above 9, as in 0x1A,
    // rejects the pair and leaves *value untouched. Four digits reach at most 9999, so a WORD
    // cannot overflow.
    const BYTE digits[4] = {static_cast<BYTE>(high >> 4), static_cast<BYTE>(high & 0x0F),
                            static_cast<BYTE>(low >> 4), static_cast<BYTE>(low & 0x0F)};
    WORD n = 0;
    for (BYTE d : digits) {
        if (d > 9) return false;
        n = static_cast<WORD>(n * 10 + d);
    }
    *value = n;
    return true;
}

ptrdiff_t ReadMemory(void* context, BYTE* buffer, size_t bytes) {
    auto* memory = static_cast<MemorySource*>(context);
    // The position never passes the size, so this subtraction cannot wrap. Once nothing is left
    // the function returns 0, which ReadExact takes as the end of the input.
    size_t left = memory->size - memory->position;
    size_t n = bytes < left ? bytes : left;
    // The guard keeps a null data pointer, which always comes with size 0, away from memcpy.
    if (n > 0) std::memcpy(buffer, memory->data + memory->position, n);
    memory->position += n;
    return static_cast<ptrdiff_t>(n);
}

ptrdiff_t ReadStdio(void* context, BYTE* buffer, size_t bytes) {
    auto* file = static_cast<FILE*>(context);
    size_t n = std::fread(buffer, 1, bytes, file);
    // Bytes that arrived before an error are delivered first. The stdio error flag stays set, so a
    // later call that gets nothing reports the error instead of an end of input.
    if (n == 0 && std::ferror(file)) return -1;
    return static_cast<ptrdiff_t>(n);
}

// The attribute sits on a separate declaration because GCC does not accept it in this place on a
// definition. It lets the compiler check the values from argument 5 on against the format in
// argument 4.
StreamResult Fail(CommandStreamReader* reader, StreamResult result, ULONGLONG offset,
                  const char* format, ...) __attribute__((format(printf, 4, 5)));

StreamResult Fail(CommandStreamReader* reader, StreamResult result, ULONGLONG offset,
                  const char* format, ...) {
    StreamFault& fault = reader->fault;
    fault.result = result;
    fault.page = reader->pages;
    fault.offset = offset;
    int used = std::snprintf(fault.message, sizeof fault.message, "page %" PRIu32 ": ",
                             static_cast<uint32_t>(reader->pages));
    if (used < 0) used = 0;
    // snprintf returns the length it wanted, not what fitted, so the remaining size is computed
    // only when it cannot wrap below zero. A message that is too long is cut but still terminated.
    if (static_cast<size_t>(used) < sizeof fault.message) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(fault.message + used, sizeof fault.message - used, format, args);
        va_end(args);
    }
    reader->failed = TRUE;
    return result;
}

// Reads exactly `bytes` bytes, asking the source as often as it takes. *got is what arrived.
StreamResult ReadExact(CommandStreamReader* reader, BYTE* buffer, size_t bytes, size_t* got) {
    *got = 0;
    // A request for 0 bytes succeeds without calling the source, which is how a present block of
    // length 0 passes.
    while (*got < bytes) {
        ptrdiff_t n = reader->source.read(reader->source.context, buffer + *got, bytes - *got);
        if (n < 0) return StreamResult::kReadError;
        // The end is reported as truncated even when nothing arrived. CommandStreamNextPage uses
        // *got to tell a clean end from a cut page.
        if (n == 0) return StreamResult::kTruncated;
        *got += static_cast<size_t>(n);
        reader->offset += static_cast<ULONGLONG>(n);
    }
    return StreamResult::kPage;
}

// An early end or read error inside one part of a page becomes the reader's fault, naming the
// part, where it started and how much of it arrived.
StreamResult PartFault(CommandStreamReader* reader, StreamResult r, const char* part,
                       ULONGLONG start, ULONGLONG got, ULONGLONG bytes) {
    if (r == StreamResult::kReadError) {
        return Fail(reader, r, reader->offset, "read error at byte %" PRIu64 " inside the %s",
                    static_cast<uint64_t>(reader->offset), part);
    }
    return Fail(reader, r, reader->offset,
                "the stream ends at byte %" PRIu64 " inside the %s (%" PRIu64 " of %" PRIu64
                " bytes from byte %" PRIu64 ")",
                static_cast<uint64_t>(reader->offset), part, static_cast<uint64_t>(got),
                static_cast<uint64_t>(bytes), static_cast<uint64_t>(start));
}

bool ReadPart(CommandStreamReader* reader, BYTE* buffer, size_t bytes, const char* part) {
    // Taken before the read, because ReadExact moves the offset by whatever arrives, even when it
    // fails.
    ULONGLONG start = reader->offset;
    size_t got = 0;
    StreamResult r = ReadExact(reader, buffer, bytes, &got);
    if (r == StreamResult::kPage) return true;
    PartFault(reader, r, part, start, got, bytes);
    return false;
}

StreamResult SkipRaster(CommandStreamReader* reader) {
    BYTE scratch[4096];
    while (reader->rasterLeft > 0) {
        // The comparison is made in 64 bits before the cast, so a large remainder is not cut where
        // size_t is narrower. With 10000 bytes left the reads are 4096, 4096 and 1808.
        size_t n = reader->rasterLeft < sizeof scratch ? static_cast<size_t>(reader->rasterLeft)
                                                       : sizeof scratch;
        // Going through the normal raster read keeps offset and rasterLeft in step and needs no
        // seek, so pipes work too.
        StreamResult r = CommandStreamReadRaster(reader, scratch, n);
        if (r != StreamResult::kPage) return r;
    }
    return StreamResult::kPage;
}

}  // namespace

// Fields are checked in header order and the first bad one ends the decoding, so after a fault
// *header may be only partly filled. The fault offset is not set on kNone.
HeaderFault DecodePageHeader(const BYTE bytes[page_header::kSize], PageHeader* header,
                             size_t* faultOffset) {
    size_t unused;
    size_t& at = faultOffset ? *faultOffset : unused;
    for (size_t i = 0; i < page_header::kMagicSize; ++i) {
        if (bytes[page_header::kMagic + i] != kPageHeaderMagic[i]) {
            at = page_header::kMagic + i;
            return HeaderFault::kMagic;
        }
    }
    if (!DecodePackedDecimal(bytes[page_header::kCopiesHigh], bytes[page_header::kCopiesLow],
                             &header->copies)) {
        at = page_header::kCopiesHigh;
        return HeaderFault::kCopies;
    }
    header->lineLength = ReadBigEndian16(bytes + page_header::kLineLength);
    if (header->lineLength == 0 || header->lineLength > kMaxStreamLineLength) {
        at = page_header::kLineLength;
        return HeaderFault::kLineLength;
    }
    header->lineCount = ReadBigEndian16(bytes + page_header::kLineCount);
    if (header->lineCount == 0 || header->lineCount > kMaxStreamLineCount) {
        at = page_header::kLineCount;
        return HeaderFault::kLineCount;
    }
    std::memcpy(header->paperBytes, bytes + page_header::kPaperBytes, page_header::kPaperBytesSize);
    return HeaderFault::kNone;
}

ByteSource MemoryByteSource(MemorySource* memory, const BYTE* data, size_t size) {
    // The source keeps a pointer to *memory, which must therefore outlive the reader that uses it.
    memory->data = data;
    memory->size = data ? size : 0;
    memory->position = 0;
    return ByteSource{memory, ReadMemory};
}

ByteSource StdioByteSource(FILE* file) { return ByteSource{file, ReadStdio}; }

void CommandStreamReaderInit(CommandStreamReader* reader, ByteSource source) {
    // Zeroing leaves rasterLeft at 0, so the first CommandStreamNextPage has nothing to skip, and
    // pages at 0, so the first page becomes number 1.
    std::memset(reader, 0, sizeof *reader);
    reader->source = source;
}

StreamResult CommandStreamNextPage(CommandStreamReader* reader, StreamPage* page) {
    if (reader->failed) return reader->fault.result;
    // Skipping comes before the page count goes up, so a fault in leftover raster is charged to
    // the page it belongs to, and *page is still untouched.
    StreamResult skipped = SkipRaster(reader);
    if (skipped != StreamResult::kPage) return skipped;

    std::memset(page, 0, sizeof *page);
    page->recordOffset = reader->offset;

    // A stream may end only where a page would begin.
    BYTE prefix[block_record::kPrefixSize];
    size_t got = 0;
    StreamResult r = ReadExact(reader, prefix, sizeof prefix, &got);
    if (r == StreamResult::kTruncated && got == 0) return StreamResult::kEnd;
    // Counted before any fault of this page can be reported, because Fail takes the page number
    // from here.
    ++reader->pages;
    page->number = reader->pages;
    if (r != StreamResult::kPage) {
        return PartFault(reader, r, "parameter-block record", page->recordOffset, got,
                         sizeof prefix);
    }
    page->blockPresence = ReadLittleEndian32(prefix + block_record::kPresence);
    page->blockLength = ReadLittleEndian32(prefix + block_record::kLength);
    page->carriesBlock = page->blockPresence == kBlockPresent;
    if (page->carriesBlock) {
        // This check must precede the read, since the length comes from the stream and page->block
        // holds only kMaxBlockLength bytes. Without a block the length word is kept but not
        // checked.
        if (page->blockLength > kMaxBlockLength) {
            return Fail(reader, StreamResult::kMalformed, page->recordOffset + block_record::kLength,
                        "parameter block length %" PRIu32 " at byte %" PRIu64
                        " is more than the %" PRIu32 " bytes a page can carry",
                        static_cast<uint32_t>(page->blockLength),
                        static_cast<uint64_t>(page->recordOffset + block_record::kLength),
                        static_cast<uint32_t>(kMaxBlockLength));
        }
        if (!ReadPart(reader, page->block, page->blockLength, "parameter block")) {
            return reader->fault.result;
        }
    }

    page->headerOffset = reader->offset;
    if (!ReadPart(reader, page->headerBytes, page_header::kSize, "page header")) {
        return reader->fault.result;
    }
    size_t at = 0;
    HeaderFault fault = DecodePageHeader(page->headerBytes, &page->header, &at);
    ULONGLONG where = page->headerOffset + at;
    switch (fault) {
        case HeaderFault::kNone:
            break;
        case HeaderFault::kMagic:
            return Fail(reader, StreamResult::kMalformed, where,
                        "no page header at byte %" PRIu64 ": byte %" PRIu64
                        " is 0x%02X where 0x%02X belongs",
                        static_cast<uint64_t>(page->headerOffset), static_cast<uint64_t>(where),
                        page->headerBytes[at], kPageHeaderMagic[at - page_header::kMagic]);
        case HeaderFault::kCopies:
            return Fail(reader, StreamResult::kMalformed, where,
                        "copy count 0x%02X 0x%02X at byte %" PRIu64 " is not packed decimal",
                        page->headerBytes[page_header::kCopiesHigh],
                        page->headerBytes[page_header::kCopiesLow], static_cast<uint64_t>(where));
        case HeaderFault::kLineLength:
            return Fail(reader, StreamResult::kMalformed, where,
                        "line length %u at byte %" PRIu64 " is outside 1 .. %u",
                        ReadBigEndian16(page->headerBytes + page_header::kLineLength),
                        static_cast<uint64_t>(where), kMaxStreamLineLength);
        case HeaderFault::kLineCount:
            return Fail(reader, StreamResult::kMalformed, where,
                        "line count %u at byte %" PRIu64 " is outside 1 .. %u",
                        ReadBigEndian16(page->headerBytes + page_header::kLineCount),
                        static_cast<uint64_t>(where), kMaxStreamLineCount);
    }
    page->paper = StreamPaperFromHeader(page->header.lineLength, page->header.lineCount,
                                        page->header.paperBytes);
    page->rasterOffset = reader->offset;
    // The cast comes first because two WORDs would multiply as int, and 65535 x 65535 exceeds its
    // range.
    page->rasterBytes = static_cast<ULONGLONG>(page->header.lineLength) * page->header.lineCount *
                        kRasterBytesPerPixel;
    reader->rasterOffset = page->rasterOffset;
    reader->rasterBytes = page->rasterBytes;
    reader->rasterLeft = page->rasterBytes;
    return StreamResult::kPage;
}

StreamResult CommandStreamReadRaster(CommandStreamReader* reader, BYTE* buffer, size_t bytes) {
    if (reader->failed) return reader->fault.result;
    // Reading on past the raster would swallow the next page's record, so the request is refused
    // before a byte is consumed.
    if (bytes > reader->rasterLeft) {
        // Not a fault of the stream: the reader stays usable.
        return StreamResult::kInvalidCall;
    }
    if (bytes == 0) return StreamResult::kPage;
    size_t got = 0;
    StreamResult r = ReadExact(reader, buffer, bytes, &got);
    // Partial bytes are counted on failure too, so the message covers the whole raster: with 100
    // of 300 bytes read earlier and 50 arriving now, it says 150 of 300.
    reader->rasterLeft -= got;
    if (r == StreamResult::kPage) return r;
    return PartFault(reader, r, "page raster", reader->rasterOffset,
                     reader->rasterBytes - reader->rasterLeft, reader->rasterBytes);
}

const char* StreamResultName(StreamResult result) {
    // There is no default case, so a compiler can warn when a new enumerator lacks a name; the
    // return after the switch handles values outside the enumeration.
    switch (result) {
        case StreamResult::kPage: return "page";
        case StreamResult::kEnd: return "end";
        case StreamResult::kTruncated: return "truncated";
        case StreamResult::kMalformed: return "malformed";
        case StreamResult::kReadError: return "read error";
        case StreamResult::kInvalidCall: return "invalid call";
    }
    return "unknown";
}
