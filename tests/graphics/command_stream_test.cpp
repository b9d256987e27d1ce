// The command stream's records, raster orders and spool writer, written to a printer of the
// spooler stand-in and read back from its job.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "graphics/column_tiles.h"
#include "graphics/command_stream.h"
#include "graphics/spool_writer.h"
#include "graphics_reference.h"
#include "platform/kernel_testing.h"
#include "platform/spooler_testing.h"

using namespace graphics;

namespace {

const char16_t* kPrinter = u"QPX stream";

class StreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        SpoolerTestReset();
        SPOOLER_PRINTER_SETUP setup = {};
        setup.pPrinterName = kPrinter;
        ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(kPrinter), &printer_, &defaults));
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"doc"), nullptr, nullptr};
        ASSERT_NE(StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc)), 0u);
        buffer_.assign(kSpoolBufferCapacity, 0);
        SpoolWriterInit(&writer_, printer_, kSpoolBufferCapacity);
        // SpoolWriterInit receives only the handle and the capacity, so the storage is attached by
        // hand. It must hold at least that capacity, because the writer fills it on the strength
        // of that number.
        writer_.buffer = buffer_.data();
        // Clearing the log last makes the call counts and sizes in each test start from its own
        // first write.
        SpoolerTestClearWriteLog();
    }
    void TearDown() override {
        ClosePrinter(printer_);
        SpoolerTestReset();
    }

    static std::vector<BYTE> Job() {
        DWORD size = 0;
        const BYTE* data = SpoolerTestJobData(kPrinter, 0, &size);
        return data ? std::vector<BYTE>(data, data + size) : std::vector<BYTE>();
    }
    // Lists the sizes the writer asked for, not what the spooler accepted, so retries after a
    // partial write appear as separate, shrinking entries.
    static std::vector<DWORD> CallSizes() {
        std::vector<DWORD> sizes;
        for (DWORD i = 0; i < SpoolerTestWriteCallCount(); ++i) {
            SPOOLER_WRITE_CALL call;
            SpoolerTestWriteCall(i, &call);
            sizes.push_back(call.requested);
        }
        return sizes;
    }
    // Steps by 7 modulo 256: seed 3 gives 3, 10, 17 and so on. As 7 is odd, 256 bytes pass before
    // the pattern repeats, so a lost or shifted run shows up unless its length is a multiple of
    // 256.
    static std::vector<BYTE> Bytes(size_t n, BYTE seed) {
        std::vector<BYTE> b(n);
        for (size_t i = 0; i < n; ++i) b[i] = static_cast<BYTE>(seed + i * 7);
        return b;
    }

    HANDLE printer_ = nullptr;
    // Backs writer_.buffer, which is a plain pointer into this vector; resizing the vector without
    // attaching it again would leave the writer with a stale address.
    std::vector<BYTE> buffer_;
    SpoolWriter writer_;
};

// ---- Records -----------------------------------------------------------------------------------

TEST(PageHeader, BytesOfEveryPaperCode) {
    for (const reference::Paper& p : reference::kPapers) {
        BYTE header[kPageHeaderSize];
        BuildPageHeader(header, p.code, 1);
        EXPECT_EQ(std::vector<BYTE>(header, header + 16), reference::ExpectedHeader(p, 1)) << p.name;
    }
}

// The count is cut to its low 16 bits, then its last four decimal digits are packed two to a byte.
// So 12345 keeps 2345 and gives 23 45, while 65543 becomes 7 first; -1 becomes 65535, whose last
// four digits are 5535.
TEST(PageHeader, PackedDecimalCopies) {
    const struct {
        LONG copies;
        BYTE high, low;
    } cases[] = {
        {1, 0x00, 0x01}, {12, 0x00, 0x12}, {570, 0x05, 0x70}, {9999, 0x99, 0x99},
        {10000, 0x00, 0x00}, {12345, 0x23, 0x45}, {65536 + 7, 0x00, 0x07},
        {-1, 0x55, 0x35},  // the low 16 bits, 65535
    };
    for (const auto& c : cases) {
        BYTE packed[2];
        PackCopies(c.copies, packed);
        EXPECT_EQ(packed[0], c.high) << c.copies;
        EXPECT_EQ(packed[1], c.low) << c.copies;
    }
}

TEST_F(StreamTest, ParameterBlockRecordCarriesTheBlockOnlyWhenPresent) {
    const std::vector<BYTE> area = Bytes(kParameterAreaSize, 3);
    const struct {
        LONG valid, length;
        LONG lengthWord;
        DWORD blockBytes;
    } cases[] = {
        {0, 4336, 4336, 0},     // the length word is written although no block follows
        {1, 4336, 4336, 4336},
        {2, 4336, 4336, 0},     // only exactly 1 means present
        {1, 0, 0, 0},
        {1, 9000, 5120, 5120},  // never more than the 5120-byte area
        {1, -5, 0, 0},
    };
    std::vector<BYTE> expected;
    // The cases go into one stream with no flush between them, so a record of the wrong length
    // also displaces those after it. The valid word is written as given, even when it is 2, while
    // the length word is clamped to 0 through 5120.
    for (const auto& c : cases) {
        WriteParameterBlockRecord(&writer_, c.valid, c.length, area.data());
        reference::PutLe32(expected, c.valid);
        reference::PutLe32(expected, c.lengthWord);
        expected.insert(expected.end(), area.begin(), area.begin() + c.blockBytes);
    }
    ASSERT_TRUE(SpoolFlush(&writer_));
    EXPECT_EQ(Job(), expected);
}

// ---- Raster orders -----------------------------------------------------------------------------

std::vector<BYTE> TestCanvas(LONG w, LONG h) {
    // Three bytes a pixel and no padding between rows, so the stride is exactly w * 3. The cast
    // comes first so that the product is worked out in size_t.
    std::vector<BYTE> canvas(static_cast<size_t>(w) * h * 3);
    for (LONG y = 0; y < h; ++y) {
        for (LONG x = 0; x < w; ++x) reference::TestPixel(x, y, &canvas[(static_cast<size_t>(y) * w + x) * 3]);
    }
    return canvas;
}

TEST_F(StreamTest, RasterOrdersOfEveryPaperOnBothPaths) {
    std::vector<BYTE> line(65536);
    for (const reference::Paper& p : reference::kPapers) {
        for (LONG orientation : {1L, 2L}) {
            SCOPED_TRACE(testing::Message() << p.name << " orientation " << orientation);
            const std::vector<BYTE> canvas = TestCanvas(p.dotsWidth, p.dotsLength);
            const std::vector<BYTE> expected = reference::ExpectedRaster(
                canvas, p.dotsWidth, p.dotsLength, p.quarterTurned, orientation == 2);
            std::vector<BYTE> jobs[2];
            std::vector<DWORD> calls[2];
            for (int path = 0; path < 2; ++path) {
                SpoolerTestReset();
                // Running SetUp after the reset gives each path a new printer and an empty log, so
                // job 0 and the call sizes belong to that path alone.
                SetUp();
                EmitPageRaster(&writer_, canvas.data(), p.dotsWidth, p.dotsLength,
                               RasterOrderFor(p.code, orientation), line.data(), 65536,
                               path == 0 ? RasterPath::kPlain : RasterPath::kFast);
                ASSERT_TRUE(SpoolFlush(&writer_));
                jobs[path] = Job();
                calls[path] = CallSizes();
            }
            ASSERT_EQ(jobs[0].size(), expected.size());
            EXPECT_TRUE(jobs[0] == expected);
            EXPECT_TRUE(jobs[1] == expected);
            // The same spooler calls on both paths: about eleven lines a call.
            EXPECT_EQ(calls[0], calls[1]);
            // On a quarter-turned paper a printed line is a canvas column: 1240 by 1844 dots gives
            // lines of 1844 * 3 = 5532 bytes. The first call must carry as many whole lines as
            // stay below the capacity, so no line is split across two calls.
            const DWORD lineBytes = 3 * (p.quarterTurned ? p.dotsLength : p.dotsWidth);
            EXPECT_EQ(calls[0].front(), (kSpoolBufferCapacity - 1) / lineBytes * lineBytes);
        }
    }
}

// Small canvases of every shape, so that the block copies' leftover lines and pixels are covered.
TEST_F(StreamTest, FastRasterEqualsPlainRasterOnOddCanvases) {
    std::vector<BYTE> line(65536);
    const RasterOrder orders[] = {RasterOrder::kColumnsBottomUp, RasterOrder::kRowsTopDown,
                                  RasterOrder::kRowsBottomUpRightToLeft};
    // Widths 1, 4, 7, 10 and 13 meet odd heights from 1 to 11, so some canvases are smaller than a
    // block in one or both directions.
    for (LONG w = 1; w <= 13; w += 3) {
        for (LONG h = 1; h <= 11; h += 2) {
            const std::vector<BYTE> canvas = TestCanvas(w, h);
            for (int o = 0; o < 3; ++o) {
                // The two flags follow the index into orders: 0 is the quarter turn, 2 the
                // reversed rows, and 1 leaves both off.
                const std::vector<BYTE> expected = reference::ExpectedRaster(
                    canvas, w, h, o == 0, o == 2);
                for (RasterPath path : {RasterPath::kPlain, RasterPath::kFast}) {
                    SpoolerTestReset();
                    SetUp();
                    EmitPageRaster(&writer_, canvas.data(), w, h, orders[o], line.data(), 65536, path);
                    ASSERT_TRUE(SpoolFlush(&writer_));
                    ASSERT_TRUE(Job() == expected) << w << "x" << h << " order " << o;
                }
            }
        }
    }
}

// Each column kernel forced in turn on every paper both ways, and on canvases just large enough
// for the tiles: the same bytes and spooler calls as the plain path.
TEST_F(StreamTest, EveryColumnKernelGivesThePlainRaster) {
    std::vector<BYTE> line(65536);
    struct Shape {
        LONG w, h;
        RasterOrder order;
    };
    std::vector<Shape> shapes;
    for (const reference::Paper& p : reference::kPapers) {
        for (LONG orientation : {1L, 2L}) {
            shapes.push_back({p.dotsWidth, p.dotsLength, RasterOrderFor(p.code, orientation)});
        }
    }
    // Narrow and short canvases, and lines that are not a whole number of tiles.
    for (LONG w : {8L, 13L, 37L}) {
        // 8 by 16 is the smallest shape here. 37 by 100 leaves 5 columns and 4 rows over after
        // whole steps of 8 and 16, so both remainders are exercised at once.
        for (LONG h : {16L, 29L, 100L}) shapes.push_back({w, h, RasterOrder::kColumnsBottomUp});
    }
    for (const Shape& s : shapes) {
        const std::vector<BYTE> canvas = TestCanvas(s.w, s.h);
        std::vector<BYTE> jobs[2];
        std::vector<DWORD> calls[2];
        // The assertion inside returns from this lambda only, not from the test. It fills slot i:
        // 0 for the plain result, and 1 for each kernel in turn.
        auto emit = [&](int i, RasterPath path) {
            SpoolerTestReset();
            SetUp();
            EmitPageRaster(&writer_, canvas.data(), s.w, s.h, s.order, line.data(), 65536, path);
            ASSERT_TRUE(SpoolFlush(&writer_));
            jobs[i] = Job();
            calls[i] = CallSizes();
        };
        emit(0, RasterPath::kPlain);
        for (ColumnKernel kernel : {ColumnKernel::kScalar, ColumnKernel::kSsse3, ColumnKernel::kAvx2}) {
            if (!ColumnKernelAvailable(kernel)) continue;
            SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << " order "
                                            << static_cast<int>(s.order) << " kernel "
                                            << static_cast<int>(kernel));
            ForceColumnKernel(kernel);
            emit(1, RasterPath::kFast);
            // The forced kernel is a setting outside the fixture, so it is put back before the
            // checks; otherwise later tests would go on using it.
            ForceColumnKernel(ColumnKernel::kAutomatic);
            EXPECT_TRUE(jobs[1] == jobs[0]);
            EXPECT_EQ(calls[1], calls[0]);
        }
    }
}

TEST_F(StreamTest, FirstLinesOfTheTurnedPapers) {
    std::vector<BYTE> line(65536);
    // 4 x 6 portrait: the left canvas column read from the bottom pixel to the top one.
    std::vector<BYTE> canvas = TestCanvas(1240, 1844);
    EmitPageRaster(&writer_, canvas.data(), 1240, 1844, RasterOrderFor(276, 1), line.data(), 65536);
    ASSERT_TRUE(SpoolFlush(&writer_));
    std::vector<BYTE> job = Job();
    ASSERT_EQ(job.size(), 6859680u);
    BYTE px[3];
    reference::TestPixel(0, 1843, px);
    EXPECT_TRUE(std::equal(px, px + 3, job.begin()));
    reference::TestPixel(0, 0, px);
    // A line holds 1844 pixels, so pixel 1843 ends the first line at the top of column 0, and
    // offset 1844 * 3 starts the second line at the bottom of column 1.
    EXPECT_TRUE(std::equal(px, px + 3, job.begin() + 1843 * 3));
    reference::TestPixel(1, 1843, px);
    EXPECT_TRUE(std::equal(px, px + 3, job.begin() + 1844 * 3));
}

TEST_F(StreamTest, FirstLineOfA5x7LandscapePageIsTheBottomRowRightToLeft) {
    std::vector<BYTE> line(65536);
    std::vector<BYTE> canvas = TestCanvas(1548, 2140);
    EmitPageRaster(&writer_, canvas.data(), 1548, 2140, RasterOrderFor(278, 2), line.data(), 65536);
    ASSERT_TRUE(SpoolFlush(&writer_));
    std::vector<BYTE> job = Job();
    // Stops the test on a short job before the fixed offsets below can read past its end. Each
    // line is 1548 * 3 = 4644 bytes.
    ASSERT_EQ(job.size(), 2140u * 1548 * 3);
    BYTE px[3];
    reference::TestPixel(1547, 2139, px);
    EXPECT_TRUE(std::equal(px, px + 3, job.begin()));
    reference::TestPixel(0, 2139, px);
    EXPECT_TRUE(std::equal(px, px + 3, job.begin() + 1547 * 3));
}

// ---- Spool writer ------------------------------------------------------------------------------

TEST_F(StreamTest, AFullBufferIsHeldUntilTheNextWrite) {
    const std::vector<BYTE> a = Bytes(kSpoolBufferCapacity, 1);
    ASSERT_TRUE(SpoolWrite(&writer_, a.data(), kSpoolBufferCapacity));
    EXPECT_EQ(SpoolerTestWriteCallCount(), 0u);
    EXPECT_EQ(writer_.fill, kSpoolBufferCapacity);
    const BYTE one = 0xAB;
    ASSERT_TRUE(SpoolWrite(&writer_, &one, 1));
    // The held buffer goes out by itself; the extra byte then waits in the emptied buffer until
    // the flush, which makes the second call.
    EXPECT_EQ(CallSizes(), std::vector<DWORD>{kSpoolBufferCapacity});
    ASSERT_TRUE(SpoolFlush(&writer_));
    std::vector<BYTE> expected = a;
    expected.push_back(one);
    EXPECT_EQ(Job(), expected);
    // A write of zero bytes succeeds even with a null pointer and makes no call, so the count
    // stays at two.
    EXPECT_TRUE(SpoolWrite(&writer_, nullptr, 0));
    EXPECT_EQ(SpoolerTestWriteCallCount(), 2u);
}

TEST_F(StreamTest, AWriteLargerThanTheBufferGoesStraightThroughAfterTheWaitingBytes) {
    const std::vector<BYTE> waiting = Bytes(100, 5);
    const std::vector<BYTE> large = Bytes(kSpoolBufferCapacity + 1, 9);
    ASSERT_TRUE(SpoolWrite(&writer_, waiting.data(), 100));
    ASSERT_TRUE(SpoolWrite(&writer_, large.data(), kSpoolBufferCapacity + 1));
    // The waiting 100 bytes must leave first or the job would be out of order. The large block
    // then goes in a single call, without being cut to the buffer's size.
    EXPECT_EQ(CallSizes(), (std::vector<DWORD>{100, kSpoolBufferCapacity + 1}));
    EXPECT_EQ(writer_.fill, 0u);
    std::vector<BYTE> expected = waiting;
    expected.insert(expected.end(), large.begin(), large.end());
    EXPECT_EQ(Job(), expected);
}

TEST_F(StreamTest, PartialWritesAreRepeatedWithTheRest) {
    SpoolerTestLimitWritePrinter(1000);
    const std::vector<BYTE> a = Bytes(2500, 2);
    ASSERT_TRUE(SpoolWrite(&writer_, a.data(), 2500));
    ASSERT_TRUE(SpoolFlush(&writer_));
    // With at most 1000 bytes taken per call, each retry asks for all that remains: 2500, then
    // 1500, then 500.
    EXPECT_EQ(CallSizes(), (std::vector<DWORD>{2500, 1500, 500}));
    EXPECT_EQ(Job(), a);
}

// A call that succeeds but accepts zero bytes makes no progress, so repeating it could go on
// forever. The writer gives up after one such call and sets spoolError.
TEST_F(StreamTest, AWriteThatTakesNothingCountsAsAFailure) {
    SpoolerTestLimitWritePrinter(0);
    const std::vector<BYTE> a = Bytes(10, 2);
    ASSERT_TRUE(SpoolWrite(&writer_, a.data(), 10));
    EXPECT_FALSE(SpoolFlush(&writer_));
    EXPECT_TRUE(writer_.spoolError);
    EXPECT_EQ(SpoolerTestWriteCallCount(), 1u);
}

// Once spoolError is set, flushes discard the buffer without calling the spooler, so the job keeps
// its good beginning and has no later bytes following a gap.
TEST_F(StreamTest, AFailedWriteLatchesAndDropsEverythingAfterIt) {
    const std::vector<BYTE> a = Bytes(300, 1);
    const std::vector<BYTE> large = Bytes(kSpoolBufferCapacity + 10, 4);
    ASSERT_TRUE(SpoolWrite(&writer_, a.data(), 100));
    ASSERT_TRUE(SpoolFlush(&writer_));
    SpoolerTestFailWritePrinter(1, 1);
    ASSERT_TRUE(SpoolWrite(&writer_, a.data() + 100, 100));
    EXPECT_FALSE(SpoolFlush(&writer_));  // these 100 bytes are lost
    EXPECT_EQ(writer_.fill, 0u);
    // The spooler would take bytes again, but nothing more is sent.
    EXPECT_TRUE(SpoolWrite(&writer_, a.data() + 200, 100));  // buffered writes still succeed
    EXPECT_EQ(writer_.fill, 100u);
    EXPECT_FALSE(SpoolWrite(&writer_, large.data(), static_cast<DWORD>(large.size())));
    EXPECT_EQ(writer_.fill, 0u);  // the direct write flushed (dropped) the waiting bytes first
    EXPECT_EQ(SpoolerTestWriteCallCount(), 2u);  // the good one and the failed one
    EXPECT_EQ(Job(), std::vector<BYTE>(a.begin(), a.begin() + 100));
    // Clearing the latch (as the end of a document does) lets the writer work again.
    writer_.spoolError = FALSE;
    ASSERT_TRUE(SpoolWrite(&writer_, a.data(), 50));
    ASSERT_TRUE(SpoolFlush(&writer_));
    // The first 100 bytes plus these 50. What was dropped while the latch was set is not sent
    // again.
    EXPECT_EQ(Job().size(), 150u);
}

}  // namespace
