// Whole print jobs through the GDI stand-in, banded and not, for both builds: every byte of the
// command stream against the stream worked out here from the placement and raster rules.
#include <algorithm>

#include "driver_fixture.h"

namespace {

// A page as the test draws it: a filled rectangle, and a picture copied over it unscaled.
struct PageContent {
    // Right and bottom are exclusive, as PagePixel tests them: {100, 200, 700, 900} covers x 100
    // to 699, and {0, 0, 0, 0} covers nothing.
    RECTL rect;
    COLORREF colour;  // 0x00BBGGRR
    POINTL imageAt;
    LONG imageWidth, imageHeight;
};

// BuildPage fills the bitmap through this function and PagePixel predicts the output through it,
// so the drawn and the expected picture cannot drift apart. Channel must be 0 to 2.
BYTE ImageByte(LONG x, LONG y, int channel) {  // the picture is stored blue, green, red
    BYTE px[3];
    reference::TestPixel(x + 1000, y + 77, px);
    return px[channel];
}

// The page pixel as red, green, blue.
void PagePixel(const PageContent& c, LONG x, LONG y, BYTE out[3]) {
    // Coordinates relative to the picture; they go negative left of it or above it, hence the
    // tests against 0. The picture is tried before the rectangle because BuildPage draws it
    // second, so it wins where they overlap.
    const LONG ix = x - c.imageAt.x, iy = y - c.imageAt.y;
    if (ix >= 0 && iy >= 0 && ix < c.imageWidth && iy < c.imageHeight) {
        out[0] = ImageByte(ix, iy, 2);
        out[1] = ImageByte(ix, iy, 1);
        out[2] = ImageByte(ix, iy, 0);
    } else if (x >= c.rect.left && x < c.rect.right && y >= c.rect.top && y < c.rect.bottom) {
        // A COLORREF keeps red in its low byte: 0x00336699 gives red 0x99, green 0x66, blue 0x33.
        out[0] = static_cast<BYTE>(c.colour);
        out[1] = static_cast<BYTE>(c.colour >> 8);
        out[2] = static_cast<BYTE>(c.colour >> 16);
    } else {
        out[0] = out[1] = out[2] = 0xFF;
    }
}

// Keeps the pixel bytes beside the page they were drawn from, so the pointer given to
// GdiPageCopyImage stays good as long as the handle does; moving the vector keeps its buffer.
// There is no destructor: the tests call GdiPageDelete themselves.
struct PageHandle {
    GDI_PAGE* page;
    std::vector<BYTE> image;
};

PageHandle BuildPage(const PageContent& c) {
    PageHandle h;
    h.page = GdiPageCreate();
    // Rows are padded to a multiple of 4 bytes: a width of 131 needs 393 bytes and gets 396.
    const LONG stride = (c.imageWidth * 3 + 3) & ~3;
    h.image.assign(static_cast<size_t>(stride) * c.imageHeight, 0);
    for (LONG y = 0; y < c.imageHeight; ++y) {
        for (LONG x = 0; x < c.imageWidth; ++x) {
            for (int ch = 0; ch < 3; ++ch) h.image[y * stride + x * 3 + ch] = ImageByte(x, y, ch);
        }
    }
    GDI_IMAGE image = {c.imageWidth, c.imageHeight, stride, h.image.data()};
    // The order matters: the rectangle goes first so that the picture covers it, which is the
    // precedence PagePixel assumes.
    EXPECT_TRUE(GdiPageFillRect(h.page, &c.rect, c.colour, nullptr, 0));
    EXPECT_TRUE(GdiPageCopyImage(h.page, &image, nullptr, c.imageAt, nullptr, 0));
    return h;
}

// The banded flag is an expectation, compared with what the job reports after the device is
// enabled; it does not switch banding on.
struct JobCase {
    const char* name;
    PageSetup setup;
    bool banded;
    PageContent content;
};

// The setups also vary the parameter block: a whole one of 4336 bytes, one cut to 100 bytes, a
// length of 4336 with no valid block, and neither. The rectangle and picture of the first page
// overlap in the 3.5x5 case, where the picture lies inside the rectangle.
const JobCase kJobCases[] = {
    {"4x6_portrait_100", {276, 1, 100, 2, 1, 4336}, false,
     {{100, 200, 700, 900}, 0x00336699, {900, 1500}, 500, 400}},
    {"5x7_landscape_50", {278, 2, 50, 1, 0, 4336}, false,
     {{0, 0, 300, 200}, 0x000000FF, {500, 300}, 300, 380}},
    {"sticker_landscape_25", {282, 2, 25, 570, 0, 0}, false,
     {{10, 10, 200, 100}, 0x0000FF00, {300, 150}, 131, 200}},
    {"3.5x5_portrait_200", {277, 1, 200, 12, 1, 4336}, true,
     {{500, 1400, 1700, 1700}, 0x00102030, {700, 1450}, 700, 200}},
    {"6x9_portrait_400", {280, 1, 400, 1, 1, 100}, true,
     {{3000, 5000, 4000, 5800}, 0x00FF0000, {2500, 4000}, 600, 500}},
    {"4x6_landscape_400", {276, 2, 400, 1, 0, 0}, true,
     {{4000, 2500, 4700, 3200}, 0x00808080, {2700, 1800}, 500, 400}},
};

std::vector<BYTE> Block() {
    std::vector<BYTE> block(5120);
    // Neighbouring bytes differ by 13 modulo 256 (1, 14, 27 and so on), so a block copied from the
    // wrong position does not compare equal. The values repeat after 256 bytes.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<BYTE>(i * 13 + 1);
    return block;
}

// One page of the stream: parameter-block record, header, raster.
std::vector<BYTE> ExpectedPage(const PageSetup& s, const PageContent& c, LONG copies) {
    // The copy count is a parameter of its own because an escape can replace the one in the setup,
    // as the reset test does.
    const reference::Paper& paper = reference::PaperOf(s.paperCode);
    const bool landscape = s.orientation == 2;
    LONG wb = 0, hb = 0;
    reference::BitmapSize(paper, s.zoom, landscape, &wb, &hb);
    std::vector<BYTE> out;
    reference::PutLe32(out, s.blockValid);
    reference::PutLe32(out, s.blockLength);
    // Both words are already out at this point, so a setup without a valid block still contributes
    // its length. With a valid one, exactly blockLength bytes follow, which must not exceed the
    // 5120 of Block().
    if (s.blockValid == 1) {
        const std::vector<BYTE> block = Block();
        out.insert(out.end(), block.begin(), block.begin() + s.blockLength);
    }
    const std::vector<BYTE> header = reference::ExpectedHeader(paper, copies);
    out.insert(out.end(), header.begin(), header.end());
    // The canvas has the size of the paper in dots, while wb and hb are the size of the page
    // bitmap placed on it. PagePixel supplies the bitmap's content by coordinate, so no bitmap is
    // built for the expectation.
    const std::vector<BYTE> canvas = reference::ExpectedCanvas(
        paper.dotsWidth, paper.dotsLength, wb, hb, s.zoom, landscape,
        [&](LONG x, LONG y, BYTE* px) { PagePixel(c, x, y, px); });
    const std::vector<BYTE> raster = reference::ExpectedRaster(
        canvas, paper.dotsWidth, paper.dotsLength, paper.quarterTurned, landscape);
    out.insert(out.end(), raster.begin(), raster.end());
    return out;
}

void ExpectSameBytes(const std::vector<BYTE>& actual, const std::vector<BYTE>& expected) {
    // std::mismatch reads as many expected bytes as there are actual ones, so the sizes have to
    // agree first. A failure here leaves this helper, not the test that called it.
    ASSERT_EQ(actual.size(), expected.size());
    const auto bad = std::mismatch(actual.begin(), actual.end(), expected.begin());
    // The message is evaluated only when the check fails, so bad.first is never dereferenced at
    // the end of the data.
    EXPECT_TRUE(bad.first == actual.end())
        << "first difference at byte " << (bad.first - actual.begin()) << ": "
        << int(*bad.first) << " instead of " << int(*bad.second);
}

// Opens a job on the library of the build under test before each test and closes it before the
// base class cleans up. Tests may close job_ and open another, and TearDown then closes the latest
// one.
class PrintJob : public GraphicsDriver {
protected:
    void SetUp() override {
        GraphicsDriver::SetUp();
        job_ = GdiJobOpen(LibraryPath().c_str());
        ASSERT_NE(job_, nullptr);
    }
    void TearDown() override {
        if (job_) GdiJobClose(job_);
        GraphicsDriver::TearDown();
    }
    bool Device(const PageSetup& s) {
        const std::vector<BYTE> block = Block();
        // Kept in a member so that the memory behind the pointer handed to the job outlives this
        // call.
        devmode_ = Devmode(s, block.data());
        return GdiJobEnableDevice(job_, kGraphicsPrinter, AsDevmode(devmode_));
    }
    GDI_JOB_INFO Info() const {
        GDI_JOB_INFO info = {};
        EXPECT_TRUE(GdiJobQuery(job_, &info));
        return info;
    }
    size_t JobSize(DWORD index) const { return JobBytes(index).size(); }

    GDI_PRINT_JOB* job_ = nullptr;
    std::vector<BYTE> devmode_;
};

TEST_P(PrintJob, StreamsOfWholeJobsMatchTheRulesByteForByte) {
    for (const JobCase& c : kJobCases) {
        SCOPED_TRACE(c.name);
        // SetUp has already opened a job; a new one per case keeps device state from passing from
        // one setup to the next.
        GdiJobClose(job_);
        job_ = GdiJobOpen(LibraryPath().c_str());
        ASSERT_NE(job_, nullptr);
        ASSERT_TRUE(Device(c.setup)) << GdiJobLastMessage(job_);
        EXPECT_EQ(Info().banding != 0, c.banded);
        // The spooler's list goes on growing across the cases, so the count before StartDoc is the
        // index of the document about to start.
        const DWORD index = SpoolerTestJobCount(kGraphicsPrinter);
        ASSERT_TRUE(GdiJobStartDoc(job_, u"doc", nullptr));
        // The second page moves the picture and inverts the colour (0x00336699 becomes
        // 0x00CC9966), so anything left over from page 1 would show up in its bytes.
        PageContent second = c.content;
        second.imageAt.x += 37;
        second.imageAt.y -= 23;
        second.colour ^= 0x00FFFFFF;
        PageHandle first = BuildPage(c.content);
        PageHandle next = BuildPage(second);

        ASSERT_TRUE(GdiJobStartPage(job_));
        ASSERT_TRUE(GdiJobDrawPage(job_, first.page)) << GdiJobLastMessage(job_);
        ASSERT_TRUE(GdiJobEndPage(job_));
        std::vector<BYTE> expected = ExpectedPage(c.setup, c.content, c.setup.copies);
        // Every byte of the page reached the spooler by the end of the page.
        ExpectSameBytes(JobBytes(index), expected);
        if (c.banded) {
            // DrvSendPage on a banded page does nothing.
            SURFOBJ* so = EngLockSurface(Info().hsurf);
            ASSERT_NE(so, nullptr);
            EXPECT_TRUE(Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(so));
            EngUnlockSurface(so);
            EXPECT_EQ(JobSize(index), expected.size());
        }
        ASSERT_TRUE(GdiJobPrintPage(job_, next.page));
        ASSERT_TRUE(GdiJobEndDoc(job_, FALSE));
        const std::vector<BYTE> page2 = ExpectedPage(c.setup, second, c.setup.copies);
        // Both pages belong to one spooler job, and the second brings its own block record and
        // header, so the expectation is simply extended.
        expected.insert(expected.end(), page2.begin(), page2.end());
        ExpectSameBytes(JobBytes(index), expected);
        GdiPageDelete(first.page);
        GdiPageDelete(next.page);
    }
}

TEST_P(PrintJob, AFailedWriteInPage2Of3DropsTheRestButGdiSeesSuccess) {
    PageSetup s;
    s.paperCode = 276;
    ASSERT_TRUE(Device(s));
    const PageContent content = {{10, 10, 300, 300}, 0x00123456, {400, 400}, 200, 100};
    PageHandle page = BuildPage(content);
    const std::vector<BYTE> onePage = ExpectedPage(s, content, 1);

    ASSERT_TRUE(GdiJobStartDoc(job_, u"doc", nullptr));
    // Cleared after StartDoc so that the count below covers the calls of page 1 alone.
    SpoolerTestClearWriteLog();
    ASSERT_TRUE(GdiJobPrintPage(job_, page.page));
    const DWORD callsPerPage = SpoolerTestWriteCallCount();
    ASSERT_GT(callsPerPage, 20u);
    SpoolerTestFailWritePrinter(callsPerPage / 2, 1);  // the middle of page 2, that call only
    // The driver goes on reporting success for the rest of page 2, for page 3 and for the end of
    // the document; the loss is visible only in the spooler's log.
    EXPECT_TRUE(GdiJobPrintPage(job_, page.page));
    EXPECT_TRUE(GdiJobPrintPage(job_, page.page));
    EXPECT_TRUE(GdiJobEndDoc(job_, FALSE));
    // Page 1 and the calls of page 2 before the failed one; nothing was sent after it.
    EXPECT_EQ(SpoolerTestWriteCallCount(), callsPerPage + callsPerPage / 2);
    DWORD before = 0;
    // Adds up what the calls before the failed one wrote. With 40 calls per page, the failing one
    // has index 59 and the loop takes 40 to 58. All pages are alike, so this sum is also the
    // length of the onePage prefix to expect.
    for (DWORD i = callsPerPage; i + 1 < callsPerPage + callsPerPage / 2; ++i) {
        SPOOLER_WRITE_CALL call;
        ASSERT_TRUE(SpoolerTestWriteCall(i, &call));
        before += call.written;
    }
    std::vector<BYTE> expected = onePage;
    expected.insert(expected.end(), onePage.begin(), onePage.begin() + before);
    ExpectSameBytes(JobBytes(0), expected);

    // The next document on the same device is written normally.
    ASSERT_TRUE(GdiJobStartDoc(job_, u"again", nullptr));
    ASSERT_TRUE(GdiJobPrintPage(job_, page.page));
    ASSERT_TRUE(GdiJobEndDoc(job_, FALSE));
    ExpectSameBytes(JobBytes(1), onePage);
    GdiPageDelete(page.page);
}

TEST_P(PrintJob, ResetWithAPageOpenEmitsTheOldPageFirst) {
    PageSetup oldSetup;
    oldSetup.paperCode = 282;
    oldSetup.orientation = 2;
    oldSetup.zoom = 50;
    ASSERT_TRUE(Device(oldSetup));
    ASSERT_TRUE(GdiJobStartDoc(job_, u"doc", nullptr));
    // A copy count set on the old record stays with it.
    SURFOBJ* so = EngLockSurface(Info().hsurf);
    LONG copies = 9;
    EXPECT_EQ(Fn<PFN_DrvEscape>(INDEX_DrvEscape)(so, SETCOPYCOUNT, 4, &copies, 0, nullptr), 1u);
    EngUnlockSurface(so);
    ASSERT_TRUE(GdiJobStartPage(job_));  // prologue written, nothing drawn yet

    PageSetup newSetup;
    newSetup.paperCode = 278;
    newSetup.copies = 4;
    const std::vector<BYTE> block = Block();
    std::vector<BYTE> newDevmode = Devmode(newSetup, block.data());
    ASSERT_TRUE(GdiJobResetDevice(job_, AsDevmode(newDevmode))) << GdiJobLastMessage(job_);
    const PageContent blank = {{0, 0, 0, 0}, 0, {0, 0}, 0, 0};
    // An empty rectangle and a picture of zero size make PagePixel answer white everywhere. The
    // count of 9 comes from the escape, not from oldSetup.
    std::vector<BYTE> expected = ExpectedPage(oldSetup, blank, 9);  // the old, white page
    ExpectSameBytes(JobBytes(0), expected);
    // Must add no bytes: the last comparison below has room for the old page and the printed one,
    // nothing between them.
    ASSERT_TRUE(GdiJobEndPage(job_));

    const PageContent content = {{10, 10, 300, 300}, 0x00654321, {100, 700}, 300, 300};
    PageHandle page = BuildPage(content);
    ASSERT_TRUE(GdiJobPrintPage(job_, page.page));
    ASSERT_TRUE(GdiJobEndDoc(job_, FALSE));
    // The new device takes its count of 4 from its own devmode; the 9 set by the escape went with
    // the old one.
    const std::vector<BYTE> next = ExpectedPage(newSetup, content, 4);
    expected.insert(expected.end(), next.begin(), next.end());
    ExpectSameBytes(JobBytes(0), expected);
    GdiPageDelete(page.page);
}

TEST_P(PrintJob, AnAbandonedPageLeavesItsPrologueOnly) {
    PageSetup s;
    s.blockValid = 0;
    s.blockLength = 4336;
    ASSERT_TRUE(Device(s));
    ASSERT_TRUE(GdiJobStartDoc(job_, u"doc", nullptr));
    ASSERT_TRUE(GdiJobStartPage(job_));
    ASSERT_TRUE(GdiJobEndDoc(job_, TRUE));
    // The length word is written although no block follows; then the header, and nothing else.
    std::vector<BYTE> expected = {0, 0, 0, 0, 0xF0, 0x10, 0, 0};
    const std::vector<BYTE> header = reference::ExpectedHeader(reference::PaperOf(277), 1);
    expected.insert(expected.end(), header.begin(), header.end());
    EXPECT_EQ(JobBytes(0), expected);

    // A banded page writes its prologue with the first band, so abandoned at once it leaves
    // nothing at all.
    GdiJobClose(job_);
    job_ = GdiJobOpen(LibraryPath().c_str());
    PageSetup large;
    large.paperCode = 280;
    large.zoom = 400;
    ASSERT_TRUE(Device(large));
    ASSERT_TRUE(Info().banding);
    ASSERT_TRUE(GdiJobStartDoc(job_, u"doc", nullptr));
    ASSERT_TRUE(GdiJobStartPage(job_));
    ASSERT_TRUE(GdiJobEndDoc(job_, TRUE));
    // Index 1 although the GDI job is new: the spooler keeps counting documents through the whole
    // test.
    EXPECT_EQ(JobSize(1), 0u);
}

INSTANTIATE_TEST_SUITE_P(Flavours, PrintJob, ::testing::Values(kXpGraphics, kVistaGraphics),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
