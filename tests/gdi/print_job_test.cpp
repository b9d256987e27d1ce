// The GDI side of a print job against a driver of our own (FakeGr): the driver's table, the
// order of the DDI calls, hooked calls versus the engine's own drawing, and banded playback
// with each band's origin and clip, checked against the same drawing done on a whole page.
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi_job.h"
#include "platform/spooler_testing.h"
#include "tests/gdi/fake_graphics_driver.h"
#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::Pixel;

constexpr char16_t kPrinter[] = u"GDI Test Printer";
// The Fake helper and GdiJobOpen both load this path, so they share one module and its static
// configuration and log.
const std::string kDriverFile = std::string(GDI_FAKE_DRIVER_DIR) + "/FakeGr.DLL";

constexpr FLONG kDrawHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS;

// An application bitmap (blue, green, red) with a pattern that shows position and channel.
struct Image {
    // The declaration order is needed: stride is computed from the width, and bits is sized from
    // stride. Rows are padded to four bytes, so 41 pixels take (123 + 3) & ~3 = 124 bytes.
    LONG width, height, stride;
    std::vector<BYTE> bits;
    Image(LONG w, LONG h) : width(w), height(h), stride((3 * w + 3) & ~3), bits(stride * h) {
        for (LONG y = 0; y < h; ++y) {
            for (LONG x = 0; x < w; ++x) {
                BYTE* p = &bits[y * stride + 3 * x];
                // Values wrap at 256: at x = 40, y = 28 the blue value 364 is stored as 108.
                p[0] = static_cast<BYTE>(7 * x + 3 * y);  // blue
                p[1] = static_cast<BYTE>(x * y);
                p[2] = static_cast<BYTE>(250 - 5 * y);   // red
            }
        }
    }
    // The view points into bits, so it must not be used after the Image is gone.
    GDI_IMAGE View() const { return GDI_IMAGE{width, height, stride, bits.data()}; }
};

// Holds its own reference to the driver library and looks up the control functions in it. Because
// the module stays loaded between jobs, settings made before GdiJobOpen take effect and the log
// can be read after GdiJobClose. module is declared first since the other initialisers use it.
struct Fake {
    HMODULE module = LoadLibraryA(kDriverFile.c_str());
    PFN_FakeGrConfigure configure =
        reinterpret_cast<PFN_FakeGrConfigure>(GetProcAddress(module, "FakeGrConfigure"));
    PFN_FakeGrCallCount callCount =
        reinterpret_cast<PFN_FakeGrCallCount>(GetProcAddress(module, "FakeGrCallCount"));
    PFN_FakeGrCall call = reinterpret_cast<PFN_FakeGrCall>(GetProcAddress(module, "FakeGrCall"));
    PFN_FakeGrClearLog clearLog =
        reinterpret_cast<PFN_FakeGrClearLog>(GetProcAddress(module, "FakeGrClearLog"));
    PFN_FakeGrPage page = reinterpret_cast<PFN_FakeGrPage>(GetProcAddress(module, "FakeGrPage"));
    ~Fake() { FreeLibrary(module); }

    // Takes a copy of the log, so later driver calls or clearLog do not change what a test is
    // examining.
    std::vector<FAKE_GR_CALL> Calls() const {
        std::vector<FAKE_GR_CALL> calls(callCount());
        for (ULONG i = 0; i < calls.size(); ++i) {
            call(i, &calls[i]);
        }
        return calls;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const FAKE_GR_CALL& c : Calls()) {
            names.emplace_back(c.name);
        }
        return names;
    }
};

class PrintJobTest : public gdi_test::LeakCheckedTest {
protected:
    // The base SetUp runs last on purpose: the registered printer and the loaded driver then
    // belong to the starting counts and are not reported as leaks.
    void SetUp() override {
        SpoolerTestReset();
        SPOOLER_PRINTER_SETUP setup{};
        setup.pPrinterName = kPrinter;
        ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
        ASSERT_NE(fake_.module, nullptr);
        Configure(0, kDrawHooks);
        // Frees a page left by an earlier test before the counts are taken.
        fake_.clearLog();
        gdi_test::LeakCheckedTest::SetUp();
    }
    void TearDown() override {
        // The driver's published page is a live allocation, so it has to go before the base class
        // compares the counts. The spooler is reset afterwards because its printer was part of the
        // starting counts.
        fake_.clearLog();
        gdi_test::LeakCheckedTest::TearDown();
        SpoolerTestReset();
    }

    // The two flags come in the opposite order to the fields of FAKE_GR_CONFIG, so the initialiser
    // below swaps them. The settings apply to devices enabled after this call.
    void Configure(LONG bandRows, FLONG hooks, BOOL failStretch = FALSE, BOOL refuse = FALSE) {
        FAKE_GR_CONFIG config{kWidth, kHeight, bandRows, hooks, refuse, failStretch};
        fake_.configure(&config);
    }

    // Returns the job even when enabling fails, having recorded the failure; only a null result
    // means that there is nothing to close.
    GDI_PRINT_JOB* OpenDevice() {
        GDI_PRINT_JOB* job = GdiJobOpen(kDriverFile.c_str());
        EXPECT_NE(job, nullptr);
        if (job != nullptr) {
            EXPECT_TRUE(GdiJobEnableDevice(job, kPrinter, nullptr)) << GdiJobLastMessage(job);
        }
        return job;
    }

    // A page of every kind of operation, and the same drawing done directly by the engine on a
    // whole-page bitmap.
    GDI_PAGE* SamplePage() {
        GDI_PAGE* page = GdiPageCreate();
        GDI_IMAGE photo = photo_.View();
        GDI_IMAGE small = small_.View();
        RECTL photoDest{4, 6, 77, 91};
        RECTL fill{30, 20, 70, 60};
        // Cut by the fill rectangle, these leave (30, 20)-(45, 40) and (50, 45)-(70, 60), two
        // separate parts with a gap between them.
        RECTL fillClip[] = {{0, 0, 45, 40}, {50, 45, 80, 100}};
        RECTL copyClip{10, 50, 60, 90};
        // The photo is drawn first because the three later operations overlap it; another order
        // would change the final pixels.
        EXPECT_TRUE(GdiPageStretchImage(page, &photo, nullptr, &photoDest, HALFTONE, nullptr, 0));
        EXPECT_TRUE(GdiPageFillRect(page, &fill, 0x0000FF, fillClip, 2));  // red
        EXPECT_TRUE(GdiPageCopyImage(page, &small, nullptr, POINTL{12, 55}, &copyClip, 1));
        EXPECT_TRUE(GdiPageBlitImage(page, &small, nullptr, POINTL{60, 0}, nullptr, 0));
        return page;
    }

    // Repeats SamplePage with direct engine calls and no driver. Rectangles, colours and order
    // must be kept in step with SamplePage, or the page comparisons fail without any fault in the
    // job code.
    void DrawReference(Bitmap& out) {
        RECTL all{0, 0, kWidth, kHeight};
        EngEraseSurface(out.so(), &all, 0xFFFFFF);
        HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
        HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
        // Application images have blue lowest and the device has red lowest, so each image drawn
        // below goes through this translation.
        XLATEOBJ* xlate = GdiCreateXlate(bgr, rgb);
        CLIPOBJ* clip = EngCreateClip();
        Bitmap photo(photo_.width, photo_.height);
        Bitmap small(small_.width, small_.height);
        for (auto [image, bitmap] : {std::pair{&photo_, &photo}, std::pair{&small_, &small}}) {
            for (LONG y = 0; y < image->height; ++y) {
                // Copying by row is needed because the image's stride and the bitmap's lDelta are
                // independent; only the 3 * width pixel bytes are taken, not the padding.
                std::memcpy(bitmap->At(0, y), &image->bits[y * image->stride], 3 * image->width);
            }
        }
        RECTL photoDest{4, 6, 77, 91};
        RECTL photoSrc{0, 0, photo_.width, photo_.height};
        EngStretchBlt(out.so(), photo.so(), nullptr, nullptr, xlate, nullptr, nullptr, &photoDest,
                      &photoSrc, nullptr, HALFTONE);
        RECTL fill{30, 20, 70, 60};
        RECTL fillClip[] = {{0, 0, 45, 40}, {50, 45, 80, 100}};
        GdiSetClipRects(clip, 2, fillClip);
        // The brush colour is already in device order, so the fill passes no translation.
        BRUSHOBJ red{0x0000FF, nullptr, 0};
        EngBitBlt(out.so(), nullptr, nullptr, clip, nullptr, &fill, nullptr, nullptr, &red,
                  nullptr, ROP4_PATCOPY);
        RECTL copyClip{10, 50, 60, 90};
        GdiSetClipRects(clip, 1, &copyClip);
        RECTL copyDest{12, 55, 12 + small_.width, 55 + small_.height};
        POINTL zero{0, 0};
        EngCopyBits(out.so(), small.so(), clip, xlate, &copyDest, &zero);
        RECTL blitDest{60, 0, 60 + small_.width, small_.height};
        // The blit on the sample page is a plain source copy, so an unclipped EngCopyBits is
        // expected to give the same pixels.
        EngCopyBits(out.so(), small.so(), nullptr, xlate, &blitDest, &zero);
        EngDeleteClip(clip);
        GdiDeleteXlate(xlate);
        EngDeletePalette(bgr);
        EngDeletePalette(rgb);
    }

    // Compares the driver's last published page with the reference row by row, leaving out the
    // reference's padding. The ASSERTs leave only this helper; the calling test carries on after a
    // mismatch.
    void ExpectPageIs(const Bitmap& reference) {
        LONG w = 0, h = 0;
        const BYTE* page = fake_.page(&w, &h);
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(w, kWidth);
        ASSERT_EQ(h, kHeight);
        for (LONG y = 0; y < kHeight; ++y) {
            ASSERT_EQ(std::memcmp(page + 3 * kWidth * y, reference.At(0, y), 3 * kWidth), 0)
                << "row " << y;
        }
    }

    // A row of 83 pixels is 249 bytes, not a multiple of four, so mixing up packed and padded rows
    // shows. Neither band height used below divides 97, so the last band is always short.
    static constexpr LONG kWidth = 83;
    static constexpr LONG kHeight = 97;
    // A member, so the driver is loaded before SetUp runs and released only after TearDown has
    // used it.
    Fake fake_;
    Image photo_{41, 29};
    Image small_{19, 23};
};

TEST_F(PrintJobTest, OpenReadsTheDriversTable) {
    GDI_PRINT_JOB* job = GdiJobOpen(kDriverFile.c_str());
    ASSERT_NE(job, nullptr);
    GDI_JOB_INFO info{};
    ASSERT_TRUE(GdiJobQuery(job, &info));
    // The 1 is what the driver's DrvQueryDriverInfo writes into the buffer.
    EXPECT_EQ(info.userModeAnswer, 1u);
    EXPECT_EQ(info.driverVersion, DDI_DRIVER_VERSION_NT5);
    ASSERT_EQ(info.functionCount, 16u);
    EXPECT_EQ(info.functions[0].iFunc, INDEX_DrvEnablePDEV);
    EXPECT_EQ(GdiJobDriverFunction(job, INDEX_DrvStartBanding),
              info.functions[10].pfn);  // the table's order is kept
    // A valid index that the driver did not supply and an index far outside the range both answer
    // null.
    EXPECT_EQ(GdiJobDriverFunction(job, INDEX_DrvPlgBlt), nullptr);
    EXPECT_EQ(GdiJobDriverFunction(job, 5000), nullptr);
    EXPECT_EQ(GdiJobDriverModule(job), fake_.module);  // the same library, loaded once more
    EXPECT_FALSE(info.deviceEnabled);
    GdiJobClose(job);
    // Opening and closing without enabling a device makes no PDEV or surface calls.
    EXPECT_EQ(fake_.Names(), (std::vector<std::string>{"DrvEnableDriver", "DrvDisableDriver"}));
}

TEST_F(PrintJobTest, OpenFailsForMissingOrRefusingDrivers) {
    // Covers the library not being found; the second half covers a driver that loads but returns
    // FALSE from DrvEnableDriver.
    EXPECT_EQ(GdiJobOpen((std::string(GDI_FAKE_DRIVER_DIR) + "/Missing.DLL").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    Configure(0, kDrawHooks, FALSE, TRUE);
    EXPECT_EQ(GdiJobOpen(kDriverFile.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
}

TEST_F(PrintJobTest, UnbandedJobCallsTheDriverInOrderAndDrawsThePage) {
    GDI_PRINT_JOB* job = OpenDevice();
    ASSERT_NE(job, nullptr);
    GDI_JOB_INFO info{};
    ASSERT_TRUE(GdiJobQuery(job, &info));
    EXPECT_EQ(info.gdiInfo.ulHorzRes, static_cast<ULONG>(kWidth));
    EXPECT_NE(info.devInfo.hpalDefault, nullptr);
    EXPECT_EQ(info.hooks, kDrawHooks);
    EXPECT_FALSE(info.banding);
    EXPECT_EQ(info.surfaceType, STYPE_BITMAP);
    EXPECT_EQ(info.surfaceSize.cy, kHeight);
    EXPECT_NE(info.printer, nullptr);

    GDI_PAGE* page = SamplePage();
    ASSERT_TRUE(GdiJobStartDoc(job, u"doc", nullptr)) << GdiJobLastMessage(job);
    ASSERT_TRUE(GdiJobPrintPage(job, page)) << GdiJobLastMessage(job);
    // The same page object is played twice, so printing must not use it up. The pixel check below
    // sees the second copy, because each published page replaces the one before.
    ASSERT_TRUE(GdiJobPrintPage(job, page)) << GdiJobLastMessage(job);
    ASSERT_TRUE(GdiJobEndDoc(job, FALSE));
    Bitmap reference(kWidth, kHeight);
    DrawReference(reference);
    ExpectPageIs(reference);
    GdiJobClose(job);
    GdiPageDelete(page);

    // DrvBitBlt appears twice: once for the red fill and once for the final image blit.
    std::vector<std::string> page1{"DrvStartPage", "DrvStretchBlt", "DrvBitBlt", "DrvCopyBits",
                                   "DrvBitBlt", "DrvSendPage"};
    std::vector<std::string> expected{"DrvEnableDriver", "DrvEnablePDEV", "DrvCompletePDEV",
                                      "DrvEnableSurface", "DrvStartDoc"};
    expected.insert(expected.end(), page1.begin(), page1.end());
    expected.insert(expected.end(), page1.begin(), page1.end());
    // Teardown mirrors setup: the document ends first, then the surface, the device and the driver
    // go, in that order.
    expected.insert(expected.end(), {"DrvEndDoc", "DrvDisableSurface", "DrvDisablePDEV",
                                     "DrvDisableDriver"});
    EXPECT_EQ(fake_.Names(), expected);

    DWORD pages = 0;
    BOOL ended = FALSE;
    ASSERT_EQ(SpoolerTestJobCount(kPrinter), 1u);
    ASSERT_TRUE(SpoolerTestJobState(kPrinter, 0, &pages, &ended));
    EXPECT_EQ(pages, 2u);
    EXPECT_TRUE(ended);
}

TEST_F(PrintJobTest, ApplicationColoursReachTheDeviceInItsOrder) {
    GDI_PRINT_JOB* job = OpenDevice();
    ASSERT_NE(job, nullptr);
    GDI_PAGE* page = GdiPageCreate();
    BYTE blueThenRed[6] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF};  // one blue, one red pixel
    GDI_IMAGE image{2, 1, 8, blueThenRed};
    RECTL fill{0, 0, 1, 1};
    // The image covers x = 1 and 2 and the fill covers x = 0, so the three pixels of the row do
    // not overlap.
    ASSERT_TRUE(GdiPageCopyImage(page, &image, nullptr, POINTL{1, 0}, nullptr, 0));
    // Green is the middle byte in either order, so it is the image's two pixels that would reveal
    // a missing red and blue swap.
    ASSERT_TRUE(GdiPageFillRect(page, &fill, 0x00FF00, nullptr, 0));  // green
    ASSERT_TRUE(GdiJobStartDoc(job, u"colours", nullptr));
    ASSERT_TRUE(GdiJobPrintPage(job, page));
    LONG w, h;
    const BYTE* out = fake_.page(&w, &h);
    // Red lowest on the device: green, then blue, then red.
    const BYTE expected[9] = {0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(out, expected, 9), 0);
    GdiJobClose(job);  // ends the open document too
    GdiPageDelete(page);
}

TEST_F(PrintJobTest, BandedPageGetsEachBandsOriginAndClip) {
    const LONG bandRows = 30;  // bands at 0, 30, 60 and 90 (7 rows)
    Configure(bandRows, kDrawHooks);
    GDI_PRINT_JOB* job = OpenDevice();
    ASSERT_NE(job, nullptr);
    GDI_JOB_INFO info{};
    ASSERT_TRUE(GdiJobQuery(job, &info));
    EXPECT_TRUE(info.banding);
    GDI_PAGE* page = SamplePage();
    ASSERT_TRUE(GdiJobStartDoc(job, u"doc", nullptr));
    // Drops the calls made while opening and starting the document, so the log begins with the
    // page. It must come before printing, since clearing also frees the published page.
    fake_.clearLog();
    ASSERT_TRUE(GdiJobPrintPage(job, page)) << GdiJobLastMessage(job);
    Bitmap reference(kWidth, kHeight);
    DrawReference(reference);
    ExpectPageIs(reference);

    std::vector<FAKE_GR_CALL> calls = fake_.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_STREQ(calls.front().name, "DrvStartPage");
    EXPECT_STREQ(calls[1].name, "DrvStartBanding");
    // Between two band calls, every drawing call is in band coordinates and clipped inside it.
    std::vector<POINTL> origins;
    POINTL origin{0, 0};
    // Starts at 1 to skip DrvStartPage, which has neither an origin nor a clip. Any other call
    // that is not a band call is taken as drawing, so DrvSendPage in a banded page would fail the
    // clip checks.
    for (size_t i = 1; i < calls.size(); ++i) {
        const FAKE_GR_CALL& c = calls[i];
        if (std::strcmp(c.name, "DrvStartBanding") == 0 || std::strcmp(c.name, "DrvNextBand") == 0) {
            origin = c.origin;
            origins.push_back(origin);
            continue;
        }
        // The last band starts at row 90 and has 97 - 90 = 7 rows, though the surface is still 30
        // rows high.
        LONG rows = kHeight - origin.y < bandRows ? kHeight - origin.y : bandRows;
        ASSERT_LE(c.clipBounds.bottom, rows) << c.name << " band " << origin.y;
        ASSERT_GE(c.clipBounds.top, 0);
        ASSERT_LT(c.clipBounds.top, c.clipBounds.bottom);
        if (std::strcmp(c.name, "DrvStretchBlt") == 0) {
            // In band 2 the origin is 60, so the picture runs from -54 to 31. The destination is
            // not trimmed; the clip alone keeps the drawing inside the band.
            EXPECT_EQ(c.dest.top, 6 - origin.y);  // the whole picture, moved by the origin
            EXPECT_EQ(c.dest.bottom, 91 - origin.y);
        }
    }
    // One origin from DrvStartBanding and four from DrvNextBand: 0, 30, 60 and 90, then (-1, -1)
    // as the end mark.
    ASSERT_EQ(origins.size(), 5u);
    for (size_t b = 0; b < 4; ++b) {
        EXPECT_EQ(origins[b].x, 0);
        EXPECT_EQ(origins[b].y, static_cast<LONG>(30 * b));
    }
    EXPECT_EQ(origins[4].x, -1);
    EXPECT_EQ(origins[4].y, -1);
    // The fill (rows 20..60, clipped to rows below 40 and from 45) reaches bands 0 and 1 only;
    // the picture (rows 6..91) every band.
    int fills = 0;
    int stretches = 0;
    for (const FAKE_GR_CALL& c : calls) {
        // The image blit is also logged as DrvBitBlt, so the complex clip is what singles out the
        // fill.
        fills += std::strcmp(c.name, "DrvBitBlt") == 0 && c.clipComplexity == DC_COMPLEX;
        stretches += std::strcmp(c.name, "DrvStretchBlt") == 0;
    }
    // The last band is reached by a single picture row, row 90, and still gets its own call.
    EXPECT_EQ(stretches, 4);
    EXPECT_EQ(fills, 1);  // band 1 sees both clip parts; band 0 only the first (DC_RECT)
    EXPECT_EQ(GdiJobLastMessage(job), std::string());
    ASSERT_TRUE(GdiJobEndDoc(job, FALSE));
    GdiJobClose(job);
    GdiPageDelete(page);
}

TEST_F(PrintJobTest, UnhookedCallsAreDrawnByTheEngine) {
    // Covers no hooks, only stretching, and everything but stretching, so each operation is tested
    // both through the driver and through the engine. Writing FLONG{0} gives the list its element
    // type.
    for (FLONG hooks : {FLONG{0}, HOOK_STRETCHBLT, HOOK_BITBLT | HOOK_COPYBITS}) {
        // 41 rows split the page into bands of 41, 41 and 15.
        for (LONG bandRows : {0, 41}) {
            Configure(bandRows, hooks);
            GDI_PRINT_JOB* job = OpenDevice();
            ASSERT_NE(job, nullptr);
            GDI_PAGE* page = SamplePage();
            ASSERT_TRUE(GdiJobStartDoc(job, u"doc", nullptr));
            // The log lives on between passes of the loop. Clearing it keeps names from the
            // previous pass out of the check, and freeing the old page means that the comparison
            // cannot succeed on a stale one.
            fake_.clearLog();
            ASSERT_TRUE(GdiJobPrintPage(job, page)) << GdiJobLastMessage(job);
            Bitmap reference(kWidth, kHeight);
            DrawReference(reference);
            ExpectPageIs(reference);
            std::vector<std::string> names = fake_.Names();
            auto seen = [&](const char* name) {
                return std::find(names.begin(), names.end(), name) != names.end();
            };
            // A driver function may appear exactly when its hook bit was set, even though the
            // table offers all three on each pass.
            EXPECT_EQ(seen("DrvStretchBlt"), (hooks & HOOK_STRETCHBLT) != 0) << hooks;
            EXPECT_EQ(seen("DrvBitBlt"), (hooks & HOOK_BITBLT) != 0) << hooks;
            EXPECT_EQ(seen("DrvCopyBits"), (hooks & HOOK_COPYBITS) != 0) << hooks;
            GdiJobClose(job);
            GdiPageDelete(page);
        }
    }
}

TEST_F(PrintJobTest, FailedDrawingIsReportedAndThePageStillEnds) {
    Configure(0, kDrawHooks, TRUE);
    GDI_PRINT_JOB* job = OpenDevice();
    ASSERT_NE(job, nullptr);
    GDI_PAGE* page = SamplePage();
    ASSERT_TRUE(GdiJobStartDoc(job, u"doc", nullptr));
    EXPECT_FALSE(GdiJobPrintPage(job, page));
    EXPECT_NE(std::string(GdiJobLastMessage(job)).find("DrvStretchBlt failed"), std::string::npos);
    std::vector<std::string> names = fake_.Names();
    // The failed stretch must not leave the page open: the driver still gets DrvSendPage, and it
    // is the last call.
    EXPECT_EQ(names.back(), "DrvSendPage");
    GdiJobClose(job);
    GdiPageDelete(page);
}

TEST_F(PrintJobTest, ResetReplacesTheDeviceWhileTheJobGoesOn) {
    GDI_PRINT_JOB* job = OpenDevice();
    ASSERT_NE(job, nullptr);
    GDI_JOB_INFO before{};
    GdiJobQuery(job, &before);
    ASSERT_TRUE(GdiJobStartDoc(job, u"doc", nullptr));
    // The reset happens with both a document and a page open, and the EndPage and EndDoc below
    // must still succeed on the new device.
    ASSERT_TRUE(GdiJobStartPage(job));
    fake_.clearLog();
    ASSERT_TRUE(GdiJobResetDevice(job, nullptr)) << GdiJobLastMessage(job);
    // The new device is enabled and completed while the old one still exists, so DrvResetPDEV can
    // be given both. The new surface is created only after the old surface and device are gone.
    EXPECT_EQ(fake_.Names(),
              (std::vector<std::string>{"DrvEnablePDEV", "DrvCompletePDEV", "DrvResetPDEV",
                                        "DrvDisableSurface", "DrvDisablePDEV",
                                        "DrvEnableSurface"}));
    GDI_JOB_INFO after{};
    GdiJobQuery(job, &after);
    EXPECT_NE(after.hdev, before.hdev);
    // The spooler side is kept: the printer handle stays the same and the job id is still set,
    // while hdev changes.
    EXPECT_EQ(after.printer, before.printer);
    EXPECT_NE(after.jobId, 0u);
    ASSERT_TRUE(GdiJobEndPage(job));
    ASSERT_TRUE(GdiJobEndDoc(job, TRUE));
    GdiJobClose(job);
}

TEST_F(PrintJobTest, CallsOutOfOrderAreRefused) {
    GDI_PRINT_JOB* job = OpenDevice();
    ASSERT_NE(job, nullptr);
    GDI_PAGE* page = GdiPageCreate();
    // No document is open yet, so neither starting a page nor ending a document is accepted.
    EXPECT_FALSE(GdiJobStartPage(job));
    EXPECT_FALSE(GdiJobEndDoc(job, FALSE));
    // OpenDevice has already enabled a device, and a second one is refused.
    EXPECT_FALSE(GdiJobEnableDevice(job, kPrinter, nullptr));
    ASSERT_TRUE(GdiJobStartDoc(job, u"doc", nullptr));
    EXPECT_FALSE(GdiJobStartDoc(job, u"doc", nullptr));
    // A document alone is not enough for drawing; the page has to be started too.
    EXPECT_FALSE(GdiJobDrawPage(job, page));
    EXPECT_EQ(std::string(GdiJobLastMessage(job)), "no page is open");
    GdiJobClose(job);
    GdiPageDelete(page);

    GDI_PRINT_JOB* noPrinter = GdiJobOpen(kDriverFile.c_str());
    // This name was never registered with the test spooler, so enabling stops at opening the
    // printer. The job still exists and must be closed.
    EXPECT_FALSE(GdiJobEnableDevice(noPrinter, u"Nobody", nullptr));
    EXPECT_EQ(std::string(GdiJobLastMessage(noPrinter)), "OpenPrinterW failed");
    GdiJobClose(noPrinter);
}

TEST_F(PrintJobTest, EveryAllocationFailureWhileEnablingLeavesNothing) {
    // Walk every GlobalAlloc of opening and enabling (ours and the driver's) until all pass.
    bool succeeded = false;
    // Each pass moves the failure one allocation further on and stops at the first pass that
    // succeeds. The limit ends the loop if that never happens.
    for (DWORD n = 1; n < 64 && !succeeded; ++n) {
        PlatformFailAllocationAfter(n);
        GDI_PRINT_JOB* job = GdiJobOpen(kDriverFile.c_str());
        bool enabled = job != nullptr && GdiJobEnableDevice(job, kPrinter, nullptr);
        // Faults are switched off before the checks and the close, so only opening and enabling
        // are exposed to the failure.
        PlatformResetAllocationFaults();
        if (job != nullptr && !enabled) {
            // A job that was opened but not enabled has to say why; a null job has no message to
            // read.
            EXPECT_STRNE(GdiJobLastMessage(job), "") << n;
        }
        succeeded = enabled;
        // Runs on every pass, also with a null job after a failed open. Whatever a pass leaves
        // behind shows up in TearDown's counts.
        GdiJobClose(job);
    }
    // Without this, a loop that ran out of passes would go unnoticed.
    EXPECT_TRUE(succeeded);
}

TEST_F(PrintJobTest, PageOperationsCheckTheirArguments) {
    GDI_PAGE* page = GdiPageCreate();
    Image image(4, 4);
    GDI_IMAGE view = image.View();
    // Four pixels need 12 bytes, so a stride of 11 is one byte too short for a row.
    GDI_IMAGE narrow{4, 4, 11, image.bits.data()};
    RECTL r{0, 0, 4, 4};
    RECTL empty{2, 2, 2, 5};
    // Lies wholly beyond the 4 by 4 image when it is used as a source rectangle.
    RECTL outside{10, 10, 12, 12};
    EXPECT_FALSE(GdiPageStretchImage(page, &narrow, nullptr, &r, HALFTONE, nullptr, 0));
    EXPECT_FALSE(GdiPageStretchImage(page, &view, nullptr, &r, BLACKONWHITE, nullptr, 0));
    EXPECT_FALSE(GdiPageStretchImage(page, &view, &empty, &r, HALFTONE, nullptr, 0));
    EXPECT_FALSE(GdiPageFillRect(page, &empty, 0, nullptr, 0));
    EXPECT_FALSE(GdiPageCopyImage(page, &view, &outside, POINTL{0, 0}, nullptr, 0));
    // One rectangle over the limit is refused; the fill itself would be valid.
    EXPECT_FALSE(GdiPageFillRect(page, &r, 0, nullptr, GDI_CLIP_MAX_RECTS + 1));
    // Refused operations must leave the page untouched, not half recorded.
    EXPECT_EQ(GdiPageOperationCount(page), 0u);
    for (int i = 0; i < 20; ++i) {  // grows past its first block
        ASSERT_TRUE(GdiPageCopyImage(page, &view, nullptr, POINTL{i, i}, nullptr, 0));
    }
    EXPECT_EQ(GdiPageOperationCount(page), 20u);
    GdiPageDelete(page);
}

}  // namespace
