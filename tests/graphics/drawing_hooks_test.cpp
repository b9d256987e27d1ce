// The drawing entry points: what reaches GDI's Eng functions and what lands on the page, read
// back from the raster of a 4 x 6 inch portrait page at 100 %, whose canvas is the page itself.
#include "driver_fixture.h"

namespace {

constexpr LONG kPageW = 1240;
constexpr LONG kPageH = 1844;

class Drawing : public GraphicsDriver {
protected:
    void SetUp() override {
        GraphicsDriver::SetUp();
        PageSetup s;
        s.paperCode = 276;
        dev_ = Enable(s);
        ASSERT_NE(dev_.so, nullptr);
        StartDocument();
        ASSERT_TRUE(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(dev_.so));
    }
    void TearDown() override {
        for (SURFOBJ* so : bitmaps_) {
            HSURF h = so->hsurf;
            EngUnlockSurface(so);
            EngDeleteSurface(h);
        }
        Disable(dev_);
        GraphicsDriver::TearDown();
    }

    // An engine bitmap outside any device, filled with the test picture (already in the
    // device's byte order).
    SURFOBJ* Bitmap(LONG w, LONG h) {
        HBITMAP bm = EngCreateBitmap({w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
        EXPECT_NE(bm, nullptr);
        SURFOBJ* so = EngLockSurface(reinterpret_cast<HSURF>(bm));
        for (LONG y = 0; y < h; ++y) {
            BYTE* row = static_cast<BYTE*>(so->pvScan0) + y * so->lDelta;
            for (LONG x = 0; x < w; ++x) reference::TestPixel(x, y, row + 3 * x);
        }
        bitmaps_.push_back(so);
        return so;
    }
    static const BYTE* Pixel(const SURFOBJ* so, LONG x, LONG y) {
        return static_cast<const BYTE*>(so->pvScan0) + y * so->lDelta + 3 * x;
    }

    // Ends the page and gives the page pixel (x, y) from the raster: line x, bottom up.
    std::vector<BYTE> FinishPage() {
        EXPECT_TRUE(Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(dev_.so));
        EndDocPrinter(printer_);
        std::vector<BYTE> job = JobBytes(0);
        EXPECT_EQ(job.size(), 24u + kPageW * kPageH * 3);
        return job;
    }
    static const BYTE* PagePixel(const std::vector<BYTE>& job, LONG x, LONG y) {
        return &job[24 + (static_cast<size_t>(x) * kPageH + (kPageH - 1 - y)) * 3];
    }
    static bool White(const BYTE* p) { return p[0] == 0xFF && p[1] == 0xFF && p[2] == 0xFF; }

    Device dev_;
    std::vector<SURFOBJ*> bitmaps_;
};

TEST_P(Drawing, CopyBitsReachingPastTheSourceIsCutToIt) {
    SURFOBJ* source = Bitmap(120, 120);
    RECTL dest = {10, 20, 110, 120};
    POINTL from = {50, 50};
    ASSERT_TRUE(Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(dev_.so, source, nullptr, nullptr, &dest, &from));
    const std::vector<BYTE> job = FinishPage();
    for (LONG y = 0; y < 100; ++y) {
        for (LONG x = 0; x < 100; ++x) {
            const BYTE* p = PagePixel(job, 10 + x, 20 + y);
            if (x < 70 && y < 70) {
                ASSERT_EQ(std::memcmp(p, Pixel(source, 50 + x, 50 + y), 3), 0) << x << "," << y;
            } else {
                ASSERT_TRUE(White(p)) << x << "," << y;  // cut to 70 x 70
            }
        }
    }
}

TEST_P(Drawing, StretchesAreAlwaysHalftoned) {
    SURFOBJ* source = Bitmap(64, 64);
    // What the engine's halftoning makes of the source at half size, on a bitmap of its own.
    SURFOBJ* direct = Bitmap(32, 32);
    RECTL half = {0, 0, 32, 32};
    RECTL all = {0, 0, 64, 64};
    ASSERT_TRUE(EngStretchBlt(direct, source, nullptr, nullptr, nullptr, nullptr, nullptr, &half,
                              &all, nullptr, HALFTONE));
    RECTL dest = {200, 300, 232, 332};
    ASSERT_TRUE(Fn<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt)(dev_.so, source, nullptr, nullptr,
                                                           nullptr, nullptr, nullptr, &dest, &all,
                                                           nullptr, COLORONCOLOR));
    const std::vector<BYTE> job = FinishPage();
    int differentFromNearest = 0;
    for (LONG y = 0; y < 32; ++y) {
        for (LONG x = 0; x < 32; ++x) {
            ASSERT_EQ(std::memcmp(PagePixel(job, 200 + x, 300 + y), Pixel(direct, x, y), 3), 0);
            differentFromNearest += std::memcmp(Pixel(direct, x, y), Pixel(source, 2 * x, 2 * y), 3) != 0;
        }
    }
    EXPECT_GT(differentFromNearest, 0);  // the picture shows the difference between the modes
}

TEST_P(Drawing, CallsForASurfaceOfNoDeviceGoToTheEngineUnchanged) {
    SURFOBJ* plain = Bitmap(16, 16);
    SURFOBJ* source = Bitmap(8, 8);
    BRUSHOBJ brush = {0x00112233, nullptr, 0};
    RECTL rect = {0, 0, 4, 4};
    ASSERT_TRUE(Fn<PFN_DrvBitBlt>(INDEX_DrvBitBlt)(plain, nullptr, nullptr, nullptr, nullptr, &rect,
                                                   nullptr, nullptr, &brush, nullptr, ROP4_PATCOPY));
    const BYTE fill[3] = {0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(Pixel(plain, 3, 3), fill, 3), 0);
    RECTL to = {8, 8, 16, 16};
    POINTL from = {4, 4};  // past the 8 x 8 source: an unchanged copy, not the cut stretch
    EXPECT_EQ(Fn<PFN_DrvCopyBits>(INDEX_DrvCopyBits)(plain, source, nullptr, nullptr, &to, &from),
              EngCopyBits(plain, source, nullptr, nullptr, &to, &from));
    EXPECT_EQ(std::memcmp(Pixel(plain, 8, 8), Pixel(source, 4, 4), 3), 0);
    // Services the engine does not offer yet fail as the engine fails them.
    SetLastError(0);
    EXPECT_FALSE(Fn<PFN_DrvPaint>(INDEX_DrvPaint)(dev_.so, nullptr, &brush, nullptr, 0x0D0D));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_P(Drawing, StretchedRasterOperations) {
    SURFOBJ* source = Bitmap(40, 40);
    RECTL all = {0, 0, 40, 40};
    auto rop = Fn<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP);
    const ULONG surfacesBefore = GdiTestLiveSurfaceCount();
    // Without a destination rectangle there is nothing to size the halftoned source by.
    EXPECT_FALSE(rop(dev_.so, source, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &all,
                     nullptr, COLORONCOLOR, nullptr, ROP4_SRCAND));
    RECTL dest = {400, 400, 440, 440};
    rop(dev_.so, source, nullptr, nullptr, nullptr, nullptr, nullptr, &dest, &all, nullptr,
        COLORONCOLOR, nullptr, ROP4_SRCAND);
    EXPECT_EQ(GdiTestLiveSurfaceCount(), surfacesBefore);  // the 1-bit bitmap is gone again
    // On Vista and later the Vista build leaves a plain source copy to the engine.
    PlatformSetVersion(6, 0, 6000, VER_PLATFORM_WIN32_NT);
    RECTL copyTo = {600, 600, 640, 640};
    const BOOL copied = rop(dev_.so, source, nullptr, nullptr, nullptr, nullptr, nullptr, &copyTo,
                            &all, nullptr, COLORONCOLOR, nullptr, ROP4_SRCCOPY);
    EXPECT_EQ(GdiTestLiveSurfaceCount(), surfacesBefore);
    const std::vector<BYTE> job = FinishPage();
    if (F().vista) {
        EXPECT_TRUE(copied);
        for (LONG y = 0; y < 40; ++y) {
            for (LONG x = 0; x < 40; ++x) {
                ASSERT_EQ(std::memcmp(PagePixel(job, 600 + x, 600 + y), Pixel(source, x, y), 3), 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Flavours, Drawing, ::testing::Values(kXpGraphics, kVistaGraphics),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
