// The command-stream reader against streams written by the independent test writer: good
// streams decode field by field, every cut point is reported as truncation at the right page
// and byte, and every malformed field is refused with its offset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "convert/stream_builder.h"
#include "tools/common/command_stream_reader.h"

namespace {

struct ReadOutcome {
    std::vector<StreamPage> pages;
    std::vector<std::vector<uint8_t>> rasters;
    StreamResult last;
    StreamFault fault;
};

// Reads pages until the end or a fault, taking each raster in one call.
ReadOutcome ReadAll(ByteSource source) {
    ReadOutcome out;
    CommandStreamReader reader;
    CommandStreamReaderInit(&reader, source);
    auto page = std::make_unique<StreamPage>();
    for (;;) {
        StreamResult r = CommandStreamNextPage(&reader, page.get());
        if (r == StreamResult::kPage) {
            std::vector<uint8_t> raster(static_cast<size_t>(page->rasterBytes));
            r = CommandStreamReadRaster(&reader, raster.data(), raster.size());
            if (r == StreamResult::kPage) {
                out.pages.push_back(*page);
                out.rasters.push_back(std::move(raster));
                continue;
            }
        }
        out.last = r;
        out.fault = reader.fault;
        return out;
    }
}

ReadOutcome ReadAll(const std::vector<uint8_t>& stream) {
    MemorySource memory;
    return ReadAll(MemoryByteSource(&memory, stream.data(), stream.size()));
}

std::vector<uint8_t> NumberedBlock(uint32_t length) {
    std::vector<uint8_t> block = SignedBlock();
    block.resize(length);
    for (size_t i = 8; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 31);
    return block;
}

struct GoodCase {
    const char* name;
    std::vector<TestPage> pages;
};

std::vector<GoodCase> GoodCases() {
    TestPage plain;
    TestPage withBlock;
    withBlock.presence = 1;
    withBlock.block = NumberedBlock(4336);
    withBlock.copies = 570;
    TestPage fullArea = withBlock;
    fullArea.length = 5120;
    fullArea.block = NumberedBlock(5120);
    TestPage emptyBlock;
    emptyBlock.presence = 1;
    emptyBlock.length = 0;
    TestPage otherPresence;  // only exactly 1 means a block follows
    otherPresence.presence = 2;
    TestPage hugeLengthWithoutBlock;
    hugeLengthWithoutBlock.length = 0xFFFFFFFFu;
    TestPage twelve;
    twelve.copies = 12;
    twelve.lineLength = 1;
    twelve.lineCount = 1;
    TestPage manyCopies;
    manyCopies.copies = 9999;
    TestPage sticker;
    sticker.paper = {0x00, 0x00, 0x03};
    sticker.lineLength = 7;
    sticker.lineCount = 3;
    TestPage unknownPaper;
    unknownPaper.paper = {0x07, 0x00, 0x00};
    return {
        {"empty job", {}},
        {"no block", {plain}},
        {"block and 570 copies", {withBlock}},
        {"block filling the whole parameter area", {fullArea}},
        {"presence 1 with an empty block", {emptyBlock}},
        {"presence 2 carries no block", {otherPresence}},
        {"length word ignored without a block", {hugeLengthWithoutBlock}},
        {"three pages", {plain, withBlock, twelve}},
        {"9999 copies", {manyCopies}},
        {"sticker paper bytes", {sticker}},
        {"paper bytes of no paper", {unknownPaper}},
    };
}

TEST(CommandStreamReader, DecodesEveryFieldOfGoodStreams) {
    for (const GoodCase& c : GoodCases()) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> stream = BuildStream(c.pages);
        ReadOutcome out = ReadAll(stream);
        EXPECT_EQ(out.last, StreamResult::kEnd) << out.fault.message;
        ASSERT_EQ(out.pages.size(), c.pages.size());
        uint64_t offset = 0;
        for (size_t i = 0; i < c.pages.size(); ++i) {
            const TestPage& want = c.pages[i];
            const StreamPage& got = out.pages[i];
            bool carries = want.presence == 1;
            EXPECT_EQ(got.number, i + 1);
            EXPECT_EQ(got.recordOffset, offset);
            EXPECT_EQ(got.blockPresence, want.presence);
            EXPECT_EQ(got.blockLength, want.length);
            EXPECT_EQ(got.carriesBlock, carries ? TRUE : FALSE);
            uint64_t blockBytes = carries ? want.length : 0;
            EXPECT_EQ(got.headerOffset, offset + 8 + blockBytes);
            EXPECT_EQ(got.rasterOffset, got.headerOffset + 16);
            if (carries && want.length > 0) {
                std::vector<uint8_t> block = want.block;
                block.resize(want.length);
                EXPECT_EQ(0, std::memcmp(got.block, block.data(), block.size()));
            }
            EXPECT_EQ(got.header.copies, want.copies);
            EXPECT_EQ(got.header.lineLength, want.lineLength);
            EXPECT_EQ(got.header.lineCount, want.lineCount);
            EXPECT_EQ(0, std::memcmp(got.header.paperBytes, want.paper.data(), 3));
            EXPECT_EQ(got.rasterBytes, 3ull * want.lineLength * want.lineCount);
            EXPECT_EQ(out.rasters[i], PageRaster(want));
            offset = got.rasterOffset + got.rasterBytes;
        }
        EXPECT_EQ(offset, stream.size());
    }
}

// A paper is named only when the whole of header bytes 9 to 15 is that paper's.
TEST(CommandStreamReader, NamesThePaperFromItsHeaderBytes) {
    struct Paper {
        std::array<uint8_t, 3> bytes;
        uint16_t lineLength, lineCount;
        DWORD code;
    };
    const Paper papers[] = {{{0, 0, 0}, 1844, 1240, 276}, {{1, 0, 0}, 1548, 1088, 277},
                            {{3, 0, 0}, 1548, 2140, 278}, {{5, 0, 0}, 1844, 2740, 280},
                            {{0, 0, 3}, 1726, 1092, 282}};
    for (const Paper& p : papers) {
        TestPage page;
        page.paper = p.bytes;
        page.lineLength = p.lineLength;
        page.lineCount = p.lineCount;
        page.raster.assign(3u * p.lineLength * p.lineCount, 0x5A);
        TestPage otherSize = page;  // the paper bytes alone do not make the paper
        otherSize.lineCount = static_cast<uint16_t>(p.lineCount - 1);
        otherSize.raster.resize(3u * p.lineLength * otherSize.lineCount);
        ReadOutcome out = ReadAll(BuildStream({page, otherSize}));
        ASSERT_EQ(out.pages.size(), 2u);
        ASSERT_NE(out.pages[0].paper, nullptr);
        EXPECT_EQ(out.pages[0].paper->paperCode, p.code);
        EXPECT_EQ(out.pages[1].paper, nullptr);
    }
    TestPage odd;
    odd.paper = {0, 3, 0};
    odd.lineLength = 1844;
    odd.lineCount = 1240;
    odd.raster.assign(3u * 1844 * 1240, 0);
    ReadOutcome out = ReadAll(BuildStream({odd}));
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(out.pages[0].paper, nullptr);
}

// The geometry of the largest papers is accepted; one more dot or line is not.
TEST(CommandStreamReader, AcceptsTheLargestPaperGeometry) {
    TestPage six;
    six.lineLength = 1844;
    six.lineCount = 2740;
    six.paper = {0x05, 0x00, 0x00};
    six.raster.assign(1844u * 2740u * 3u, 0xA5);
    ReadOutcome out = ReadAll(BuildStream({six}));
    EXPECT_EQ(out.last, StreamResult::kEnd) << out.fault.message;
    ASSERT_EQ(out.pages.size(), 1u);
    EXPECT_EQ(out.pages[0].rasterBytes, 15157680u);
}

// Every possible cut of a two-page stream: the pages before the cut read in full, and the cut
// is reported in the page it falls into, at the byte where the input ends. A cut at the page
// boundary is a clean end.
TEST(CommandStreamReader, ReportsEveryCutAsTruncationAtItsPageAndByte) {
    TestPage first;
    first.presence = 1;
    first.block = NumberedBlock(4336);
    TestPage second;
    second.lineLength = 5;
    second.lineCount = 3;
    second.copies = 2;
    std::vector<uint8_t> stream = BuildStream({first, second});
    size_t boundary = 8 + 4336 + 16 + 4 * 2 * 3;
    ASSERT_LT(boundary, stream.size());
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        std::vector<uint8_t> cutStream(stream.begin(), stream.begin() + cut);
        ReadOutcome out = ReadAll(cutStream);
        if (cut == boundary) {
            EXPECT_EQ(out.last, StreamResult::kEnd);
            EXPECT_EQ(out.pages.size(), 1u);
            continue;
        }
        DWORD page = cut < boundary ? 1 : 2;
        ASSERT_EQ(out.last, StreamResult::kTruncated) << "cut at " << cut;
        EXPECT_EQ(out.pages.size(), page - 1u) << "cut at " << cut;
        EXPECT_EQ(out.fault.page, page) << "cut at " << cut;
        EXPECT_EQ(out.fault.offset, cut);
        std::string message = out.fault.message;
        EXPECT_EQ(message.rfind("page " + std::to_string(page) + ":", 0), 0u) << message;
        EXPECT_NE(message.find("byte " + std::to_string(cut)), std::string::npos) << message;
    }
}

struct MalformedCase {
    const char* name;
    size_t at;        // offset in the good one-page stream (no block) to overwrite
    std::vector<uint8_t> bytes;
    size_t faultAt;   // offset the fault must name
};

TEST(CommandStreamReader, RefusesMalformedFieldsWithTheirOffset) {
    // No block: the header starts at 8, its line length at 17, its line count at 19.
    const MalformedCase cases[] = {
        {"escape byte", 8, {0x1C}, 8},
        {"letter Q", 9, {'q'}, 9},
        {"letter P", 10, {'R'}, 10},
        {"letter X", 11, {'Y'}, 11},
        {"line feed", 12, {0x0D}, 12},
        {"zero byte", 13, {0x01}, 13},
        {"one byte", 14, {0x00}, 14},
        {"copies thousands nibble", 15, {0xA0}, 15},
        {"copies hundreds nibble", 15, {0x0F}, 15},
        {"copies tens nibble", 16, {0xB1}, 15},
        {"copies units nibble", 16, {0x1C}, 15},
        {"line length 0", 17, {0x00, 0x00}, 17},
        {"line length 1845", 17, {0x07, 0x35}, 17},
        {"line length 65535", 17, {0xFF, 0xFF}, 17},
        {"line count 0", 19, {0x00, 0x00}, 19},
        {"line count 2741", 19, {0x0A, 0xB5}, 19},
        {"line count 65535", 19, {0xFF, 0xFF}, 19},
        {"block longer than the parameter area", 0, {0x01, 0, 0, 0, 0x01, 0x14, 0, 0}, 4},
        {"block of 4 GiB", 0, {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, 4},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int pageNumber : {1, 2}) {
            // The same fault as the first page, and as the second page after a good one.
            std::vector<uint8_t> good = BuildStream({TestPage{}});
            std::vector<uint8_t> bad = good;
            std::copy(c.bytes.begin(), c.bytes.end(), bad.begin() + c.at);
            std::vector<uint8_t> stream = pageNumber == 1 ? bad : good;
            if (pageNumber == 2) stream.insert(stream.end(), bad.begin(), bad.end());
            size_t base = pageNumber == 1 ? 0 : good.size();
            ReadOutcome out = ReadAll(stream);
            EXPECT_EQ(out.last, StreamResult::kMalformed);
            EXPECT_EQ(out.pages.size(), pageNumber - 1u);
            EXPECT_EQ(out.fault.page, DWORD(pageNumber));
            EXPECT_EQ(out.fault.offset, base + c.faultAt);
            std::string message = out.fault.message;
            EXPECT_NE(message.find("byte " + std::to_string(base + c.faultAt)), std::string::npos)
                << message;
        }
    }
}

// A pipe hands over a few bytes at a time; a failing source is a read error, not a clean end.
struct TrickleSource {
    const std::vector<uint8_t>* data;
    size_t position;
    size_t failAt;  // report an error once this many bytes were given; SIZE_MAX: never
};

ptrdiff_t ReadTrickle(void* context, BYTE* buffer, size_t bytes) {
    auto* s = static_cast<TrickleSource*>(context);
    if (s->position >= s->failAt) return -1;
    size_t n = std::min<size_t>({bytes, 3, s->data->size() - s->position});
    std::memcpy(buffer, s->data->data() + s->position, n);
    s->position += n;
    return static_cast<ptrdiff_t>(n);
}

TEST(CommandStreamReader, ReadsShortReadsLikeOneBlockAndReportsReadErrors) {
    TestPage a;
    a.presence = 1;
    a.block = NumberedBlock(4336);
    TestPage b;
    b.lineLength = 9;
    std::vector<uint8_t> stream = BuildStream({a, b});

    TrickleSource trickle{&stream, 0, SIZE_MAX};
    ReadOutcome slow = ReadAll(ByteSource{&trickle, ReadTrickle});
    ReadOutcome fast = ReadAll(stream);
    EXPECT_EQ(slow.last, StreamResult::kEnd);
    ASSERT_EQ(slow.pages.size(), 2u);
    EXPECT_EQ(slow.rasters, fast.rasters);
    EXPECT_EQ(0, std::memcmp(slow.pages[0].block, fast.pages[0].block, 4336));

    TrickleSource failing{&stream, 0, 4400};  // inside the second page
    ReadOutcome failed = ReadAll(ByteSource{&failing, ReadTrickle});
    EXPECT_EQ(failed.last, StreamResult::kReadError);
    EXPECT_EQ(failed.fault.page, 2u);
    EXPECT_EQ(failed.pages.size(), 1u);
}

// Raster can be taken line by line; what the caller leaves unread is skipped; asking for more
// than the page holds is refused without spoiling the reader; a failed reader stays failed.
TEST(CommandStreamReader, HandsOutRasterInPiecesAndSkipsTheRest) {
    TestPage a;
    a.lineLength = 6;
    a.lineCount = 4;
    TestPage b;
    b.copies = 3;
    std::vector<uint8_t> stream = BuildStream({a, b});
    stream.push_back(0x00);  // a stray byte after the last page

    MemorySource memory;
    CommandStreamReader reader;
    CommandStreamReaderInit(&reader, MemoryByteSource(&memory, stream.data(), stream.size()));
    auto page = std::make_unique<StreamPage>();
    ASSERT_EQ(CommandStreamNextPage(&reader, page.get()), StreamResult::kPage);
    std::vector<uint8_t> line(18);
    ASSERT_EQ(CommandStreamReadRaster(&reader, line.data(), line.size()), StreamResult::kPage);
    std::vector<uint8_t> expected = PageRaster(a);
    EXPECT_TRUE(std::equal(line.begin(), line.end(), expected.begin()));
    std::vector<uint8_t> tooMuch(4 * 18);
    EXPECT_EQ(CommandStreamReadRaster(&reader, tooMuch.data(), tooMuch.size()),
              StreamResult::kInvalidCall);
    ASSERT_EQ(CommandStreamReadRaster(&reader, line.data(), line.size()), StreamResult::kPage);
    EXPECT_TRUE(std::equal(line.begin(), line.end(), expected.begin() + 18));

    ASSERT_EQ(CommandStreamNextPage(&reader, page.get()), StreamResult::kPage);
    EXPECT_EQ(page->number, 2u);
    EXPECT_EQ(page->header.copies, 3);

    EXPECT_EQ(CommandStreamNextPage(&reader, page.get()), StreamResult::kTruncated);
    EXPECT_EQ(reader.fault.page, 3u);
    EXPECT_EQ(reader.fault.offset, stream.size());
    EXPECT_EQ(CommandStreamNextPage(&reader, page.get()), StreamResult::kTruncated);
    EXPECT_EQ(CommandStreamReadRaster(&reader, line.data(), 1), StreamResult::kTruncated);
}

}  // namespace
