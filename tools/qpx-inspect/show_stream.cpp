// A command stream page by page: where each page's block record, header and raster start, what
// the header says, and a checksum of the raster, read through the tools' stream reader.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "tools/common/command_stream_reader.h"
#include "tools/common/stream_paper.h"
#include "tools/qpx-inspect/crc32.h"
#include "tools/qpx-inspect/inspect_kinds.h"
#include "tools/qpx-inspect/show_block.h"

namespace {

// Offsets are the record's place in the stream plus each field's place in the record, so they can
// be looked up directly in a dump of the file.
void ShowBlockRecord(Report* report, const StreamPage& page) {
    ULONGLONG at = page.recordOffset;
    ReportField(report, at + block_record::kPresence, "record.presence", "%lu (%s)",
                static_cast<unsigned long>(page.blockPresence),
                page.carriesBlock ? "a parameter block follows" : "no parameter block follows");
    ReportField(report, at + block_record::kLength, "record.length", "%lu%s",
                static_cast<unsigned long>(page.blockLength),
                page.carriesBlock ? "" : " (written all the same, nothing follows)");
    // Without a block there is nothing in page.block that belongs to this page, so nothing after
    // this point may run.
    if (!page.carriesBlock) return;
    ULONGLONG blockAt = at + block_record::kPrefixSize;
    char why[200];
    // The returned verdict is not used. The text written to why is shown as the block's line,
    // whether or not the block is usable.
    BlockUsable(page.block, page.blockLength, why, sizeof why);
    ReportField(report, blockAt, "block", "%s", why);
    ShowBlockFields(report, page.block, page.blockLength, blockAt,
                    report->full ? BlockDetail::kFull : BlockDetail::kSummary);
}

// Prints the raw bytes beside the values the reader decoded from them, so the two can be compared
// in the listing.
void ShowPageHeader(Report* report, const StreamPage& page) {
    const BYTE* h = page.headerBytes;
    ULONGLONG at = page.headerOffset;
    ReportField(report, at + page_header::kMagic, "header.magic",
                "%02X %02X %02X %02X %02X %02X %02X (ESC \"QPX\" LF 00 01)", h[0], h[1], h[2], h[3],
                h[4], h[5], h[6]);
    // Each half-byte is one decimal digit, high byte first: the bytes 01 25 mean 125 copies, not
    // 293.
    ReportField(report, at + page_header::kCopiesHigh, "header.copies",
                "%02X %02X (packed decimal: %u %s)", h[page_header::kCopiesHigh],
                h[page_header::kCopiesLow], page.header.copies,
                page.header.copies == 1 ? "copy" : "copies");
    ReportField(report, at + page_header::kLineLength, "header.line_length", "%u pixels per line",
                page.header.lineLength);
    ReportField(report, at + page_header::kLineCount, "header.line_count", "%u lines",
                page.header.lineCount);
    const BYTE* p = h + page_header::kPaperBytes;
    // A null paper means no match was found. The raw bytes are still printed, and the name and
    // code must not be touched.
    if (page.paper != nullptr) {
        ReportField(report, at + page_header::kPaperBytes, "header.paper_bytes",
                    "%02X %02X %02X (%s, paper code %lu)", p[0], p[1], p[2], page.paper->name,
                    static_cast<unsigned long>(page.paper->paperCode));
    } else {
        ReportField(report, at + page_header::kPaperBytes, "header.paper_bytes",
                    "%02X %02X %02X (no paper of this printer has this line length, line count "
                    "and paper bytes)",
                    p[0], p[1], p[2]);
    }
}

}  // namespace

// The stream is read strictly forwards. Each page's raster is consumed to its end before the next
// page is asked for, and the same reader, page record and chunk buffer serve all the pages. A
// fault ends the walk, since the start of the next page is then unknown.
void ShowStream(Report* report, const InputFile& input) {
    FILE* file = std::fopen(input.path.c_str(), "rb");
    if (file == nullptr) {
        ReportProblem(report, 0, "cannot open the file again to read the stream");
        return;
    }
    // The reader and its page record hold a 5120-byte block each: keep them off the stack.
    auto readerRecord = std::make_unique<CommandStreamReader>();
    auto pageRecord = std::make_unique<StreamPage>();
    CommandStreamReader* reader = readerRecord.get();
    StreamPage* page = pageRecord.get();
    // The reader draws its bytes from this FILE, so the file must stay open until the last read is
    // done.
    CommandStreamReaderInit(reader, StdioByteSource(file));
    std::vector<BYTE> chunk(64 * 1024);

    DWORD pages = 0;
    for (;;) {
        StreamResult r = CommandStreamNextPage(reader, page);
        if (r == StreamResult::kEnd) break;
        // The clean end has been dealt with above, so any other result is a fault, and its place
        // and text are taken from the reader.
        if (r != StreamResult::kPage) {
            ReportProblem(report, reader->fault.offset, "%s", reader->fault.message);
            break;
        }
        ReportLine(report, "page %lu", static_cast<unsigned long>(page->number));
        ShowBlockRecord(report, *page);
        ShowPageHeader(report, *page);

        // The checksum starts afresh for each page and is carried from chunk to chunk, so a raster
        // of any size needs only the one buffer.
        DWORD crc = 0;
        ULONGLONG left = page->rasterBytes;
        bool complete = true;
        while (left > 0) {
            // The last piece is usually shorter: 150000 bytes are read as 65536, 65536 and 18928.
            // Asking for a full chunk there would run into the next page.
            size_t n = left < chunk.size() ? static_cast<size_t>(left) : chunk.size();
            if (CommandStreamReadRaster(reader, chunk.data(), n) != StreamResult::kPage) {
                complete = false;
                break;
            }
            crc = Crc32Update(crc, chunk.data(), n);
            left -= n;
        }
        // Size and end are worked out from the page record, not from what was read, so this line
        // also appears for a raster that was cut short. The end is the first byte after the
        // raster.
        ReportField(report, page->rasterOffset, "raster",
                    "%u lines x %u pixels x 3 bytes = %" PRIu64 " bytes, ends at byte %" PRIu64,
                    page->header.lineCount, page->header.lineLength,
                    static_cast<uint64_t>(page->rasterBytes),
                    static_cast<uint64_t>(page->rasterOffset + page->rasterBytes));
        // A partial checksum would look like a real one, so the loop ends before it is printed and
        // the page is left out of the total.
        if (!complete) {
            ReportProblem(report, reader->fault.offset, "%s", reader->fault.message);
            break;
        }
        ReportField(report, page->rasterOffset, "raster.crc32", "0x%08lX", static_cast<unsigned long>(crc));
        ++pages;
    }
    // The totals appear only if the report holds no problem at all, including any recorded before
    // this function was called.
    if (report->problems == 0) {
        ReportLine(report, "pages: %lu, stream bytes: %" PRIu64 "%s", static_cast<unsigned long>(pages),
                   static_cast<uint64_t>(reader->offset),
                   pages == 0 ? " (an empty stream: a job without pages)" : "");
    }
    // Both the clean end and the faults leave the loop by break and so come through here. The only
    // earlier return is the one where no file was opened.
    std::fclose(file);
}
