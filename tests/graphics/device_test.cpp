// Driver entry, the device record and its description, the surface and its bands, escapes and
// fonts, for both builds through the driver's exports and function table.
#include "driver_fixture.h"

namespace {

class Gd : public GraphicsDriver {};

TEST_P(Gd, EnableDriverRefusesOldEnginesAndGivesTheTable) {
    auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module_, "DrvEnableDriver"));
    DRVENABLEDATA data = {};
    const ULONG whole = sizeof(DRVENABLEDATA);  // 12 with 32-bit pointers, 16 here
    SetLastError(0);
    EXPECT_FALSE(enable(0x10000, whole, &data));
    EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
    SetLastError(0);
    EXPECT_FALSE(enable(0x20000, whole - 1, &data));
    EXPECT_EQ(GetLastError(), ERROR_BAD_DRIVER_LEVEL);
    // A buffer too small for the table address is refused rather than written past.
    EXPECT_FALSE(enable(0x20000, 12, &data));
    // The refused calls must leave the structure alone, so the table pointer is still null from
    // its initialisation.
    EXPECT_EQ(data.pdrvfn, nullptr);
    ASSERT_TRUE(enable(0x20000, whole, &data));
    EXPECT_EQ(data.iDriverVersion, 0x30000u);
    ASSERT_EQ(data.c, 34u);
    // The expected function indexes in table order. Both the set and the positions are fixed here,
    // so adding or moving an entry in the driver means changing this list and the count of 34.
    const ULONG order[34] = {8, 0, 7, 1, 2, 3, 4, 18, 20, 19, 71, 68, 70, 69, 74, 38, 88,
                             23, 37, 17, 15, 16, 31, 14, 35, 33, 32, 34, 57, 58, 26, 27, 28, 24};
    for (ULONG i = 0; i < 34; ++i) {
        EXPECT_EQ(data.pdrvfn[i].iFunc, order[i]) << "entry " << i;
        EXPECT_NE(data.pdrvfn[i].pfn, nullptr) << "entry " << i;
    }
    // The first entry is the exported DrvDisableDriver itself.
    EXPECT_EQ(reinterpret_cast<FARPROC>(data.pdrvfn[0].pfn), GetProcAddress(module_, "DrvDisableDriver"));
    EXPECT_EQ(GetProcAddress(module_, "DllMain") != nullptr, F().vista);
}

TEST_P(Gd, QueryDriverInfoAnswersUserModeOnly) {
    auto query = reinterpret_cast<PFN_DrvQueryDriverInfo>(GetProcAddress(module_, "DrvQueryDriverInfo"));
    DWORD buffer = 0, needed = 0;
    SetLastError(0);
    EXPECT_FALSE(query(DRVQUERY_USERMODE, &buffer, 2, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(needed, 4u);
    // The size is adequate here but the pointer is null, and the answer is the same as for a short
    // buffer.
    EXPECT_FALSE(query(DRVQUERY_USERMODE, nullptr, 4, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(query(DRVQUERY_USERMODE, &buffer, 4, &needed));
    EXPECT_EQ(buffer, 1u);
    SetLastError(0);
    EXPECT_FALSE(query(2, &buffer, 4, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Compares the structure as 30 fixed-point words, each scaled by 10000, so 6810 means 0.6810. They
// are seven colour points of three words, three gammas and six dye corrections: 21 + 3 + 6 = 30.
void ExpectColourInfo(const COLORINFO& c) {
    const LDECI4 expected[] = {6810, 3050, 0, 2260, 6550, 0, 1810, 500, 0, 2000, 2450, 0,
                               5210, 2100, 0, 4750, 5100, 0, 3324, 3474, 10000, 10000, 10000,
                               10000, 1422, 952, 787, 495, 324, 248};
    LDECI4 actual[30];
    // The copy below relies on the structure being exactly 30 words without padding.
    static_assert(sizeof(COLORINFO) == sizeof(actual));
    std::memcpy(actual, &c, sizeof(actual));
    for (int i = 0; i < 30; ++i) EXPECT_EQ(actual[i], expected[i]) << "colour word " << i;
}

TEST_P(Gd, DeviceDescriptionOfTheDefaultSettings) {
    GDIINFO g;
    DEVINFO d;
    DHPDEV pdev = EnablePdev(nullptr, &g, &d);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(g.ulVersion, 0x400u);
    EXPECT_EQ(g.ulTechnology, DT_RASPRINTER);
    // Millimetres follow from dots and resolution: 1088 / 300 * 25.4 = 92.1 and 1548 / 300 * 25.4
    // = 131.1.
    EXPECT_EQ(g.ulHorzSize, 92u);
    EXPECT_EQ(g.ulVertSize, 131u);
    EXPECT_EQ(g.ulHorzRes, 1088u);
    EXPECT_EQ(g.ulVertRes, 1548u);
    EXPECT_EQ(g.cBitsPixel, 24u);
    EXPECT_EQ(g.cPlanes, 1u);
    EXPECT_EQ(g.ulNumColors, 0xFFFFFFu);
    EXPECT_EQ(g.ulLogPixelsX, 300u);
    EXPECT_EQ(g.ulLogPixelsY, 300u);
    EXPECT_EQ(g.ulAspectX, 300u);
    EXPECT_EQ(g.ulAspectY, 300u);
    // The diagonal of the two aspects: the square root of 300² + 300² is 424.26, stored as 424.
    EXPECT_EQ(g.ulAspectXY, 424u);
    EXPECT_EQ(g.xStyleStep, 1);
    EXPECT_EQ(g.yStyleStep, 1);
    EXPECT_EQ(g.denStyleStep, 6);
    EXPECT_EQ(g.szlPhysSize.cx, 1088);
    EXPECT_EQ(g.szlPhysSize.cy, 1548);
    EXPECT_EQ(g.ptlPhysOffset.x, 0);
    EXPECT_EQ(g.ulPrimaryOrder, PRIMARY_ORDER_ABC);
    EXPECT_EQ(g.ulHTPatternSize, HT_PATSIZE_8x8_M);
    EXPECT_EQ(g.ulHTOutputFormat, HT_FORMAT_24BPP);
    EXPECT_EQ(g.flHTFlags, HT_FLAG_HAS_BLACK_DYE);
    EXPECT_EQ(g.flRaster, 0u);
    EXPECT_EQ(g.ulDevicePelsDPI, 0u);
    ExpectColourInfo(g.ciDevice);

    EXPECT_EQ(d.flGraphicsCaps, F().vista ? GCAPS_HALFTONE : 0u);
    const struct {
        const LOGFONTW& font;
        std::u16string face;
        BYTE charSet, pitch;
    } fonts[] = {{d.lfDefaultFont, u"Arial", 128, 0x11},
                 {d.lfAnsiVarFont, u"Helvetica", 0, 0x22},
                 {d.lfAnsiFixFont, u"Courier", 0, 0x31}};
    for (const auto& f : fonts) {
        EXPECT_EQ(std::u16string(f.font.lfFaceName), f.face);
        // A negative height asks for character height rather than cell height. At 300 dots an
        // inch, 42 dots come to about 10 points.
        EXPECT_EQ(f.font.lfHeight, -42);
        EXPECT_EQ(f.font.lfWidth, 0);
        EXPECT_EQ(f.font.lfWeight, 400);
        EXPECT_EQ(f.font.lfItalic | f.font.lfUnderline | f.font.lfStrikeOut, 0);
        EXPECT_EQ(f.font.lfCharSet, f.charSet);
        EXPECT_EQ(f.font.lfOutPrecision, 2);
        EXPECT_EQ(f.font.lfClipPrecision, 1);
        EXPECT_EQ(f.font.lfQuality, 0);
        EXPECT_EQ(f.font.lfPitchAndFamily, f.pitch);
    }
    EXPECT_EQ(d.cFonts, 0u);
    EXPECT_EQ(d.iDitherFormat, BMF_24BPP);
    GDI_PALETTE_INFO palette;
    ASSERT_TRUE(GdiTestPaletteInfo(d.hpalDefault, &palette));
    EXPECT_EQ(palette.iMode, PAL_RGB);
    Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
}

// Zoom changes the dots and the resolution together, so the paper keeps its size. The 1240 by 1844
// page turned and halved is 922 by 620 dots at 150 an inch, and 620 / 150 * 25.4 = 104.99 must be
// reported as 105, which shows rounding rather than truncation.
TEST_P(Gd, DeviceDescriptionOf4x6LandscapeAt50Percent) {
    PageSetup s;
    s.paperCode = 276;
    s.orientation = 2;
    s.zoom = 50;
    std::vector<BYTE> dm = Devmode(s);
    GDIINFO g;
    DHPDEV pdev = EnablePdev(&dm, &g);
    ASSERT_NE(pdev, nullptr);
    EXPECT_EQ(g.ulHorzSize, 156u);
    EXPECT_EQ(g.ulVertSize, 105u);
    EXPECT_EQ(g.ulHorzRes, 922u);
    EXPECT_EQ(g.ulVertRes, 620u);
    EXPECT_EQ(g.ulLogPixelsX, 150u);
    EXPECT_EQ(g.ulLogPixelsY, 150u);
    EXPECT_EQ(g.ulAspectXY, 212u);
    EXPECT_EQ(g.denStyleStep, 3);
    Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
}

TEST_P(Gd, DescriptionBuffersAreFilledToTheirSizeAndNoFurther) {
    GDIINFO fullGdi;
    DEVINFO fullDev;
    DHPDEV first = EnablePdev(nullptr, &fullGdi, &fullDev);
    ASSERT_NE(first, nullptr);
    // The 0xCC fill marks bytes the driver has not touched. The GDIINFO buffer is passed as 200
    // bytes although the structure is larger, and the DEVINFO buffer as 400 bytes although that
    // structure is smaller.
    std::vector<BYTE> gdi(sizeof(GDIINFO), 0xCC);
    std::vector<BYTE> dev(400, 0xCC);
    DHPDEV second = EnablePdev(nullptr, reinterpret_cast<GDIINFO*>(gdi.data()),
                               reinterpret_cast<DEVINFO*>(dev.data()), 200, 400);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::memcmp(gdi.data(), &fullGdi, 200), 0);
    // From byte 200 on, the fill must be intact: the description is cut at the size the caller
    // gave.
    EXPECT_EQ(std::count(gdi.begin() + 200, gdi.end(), 0xCC), static_cast<long>(gdi.size() - 200));
    // The device palettes differ; everything before hpalDefault is the same.
    EXPECT_EQ(std::memcmp(dev.data(), &fullDev, offsetof(DEVINFO, hpalDefault)), 0);
    // The other buffer is cleared up to the caller's 400 bytes, so no fill is left in its last
    // 100.
    EXPECT_EQ(std::count(dev.begin() + 300, dev.end(), 0), 100);
    Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(first);
    Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(second);
}

TEST_P(Gd, GraphicsCapsFollowThePlatform) {
    for (DWORD major : {5u, 6u}) {
        // Version 5.1 build 2600 is Windows XP and 6.0 build 6000 is Windows Vista. It is set
        // before the record is enabled, because the capabilities are reported during that call.
        PlatformSetVersion(major, major == 5 ? 1 : 0, major == 5 ? 2600 : 6000, VER_PLATFORM_WIN32_NT);
        DEVINFO d;
        DHPDEV pdev = EnablePdev(nullptr, nullptr, &d);
        ASSERT_NE(pdev, nullptr);
        FLONG expected = 0;
        // The XP build reports no capabilities on either system; only the Vista build adds the
        // curve and fill flags, and only when the major version is 6.
        if (F().vista) {
            expected = GCAPS_HALFTONE;
            if (major == 6) expected |= GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
        }
        EXPECT_EQ(d.flGraphicsCaps, expected) << "Windows " << major;
        Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
    }
}

TEST_P(Gd, EnablePdevFailsCleanlyAtEveryStep) {
    // A handle the spooler does not know: the printer name cannot be read.
    auto enablePdev = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV);
    GDIINFO g;
    DEVINFO d;
    EXPECT_EQ(enablePdev(nullptr, nullptr, 0, nullptr, sizeof(g), reinterpret_cast<ULONG*>(&g),
                         sizeof(d), &d, nullptr, nullptr, reinterpret_cast<HANDLE>(0x1234)),
              nullptr);
    // Every allocation failing in turn: the printer information, the record, resolve settings'
    // scratch object and the palette.
    const SIZE_T liveBefore = PlatformLiveAllocationCount();
    const ULONG palettesBefore = GdiTestLivePaletteCount();
    bool sawRecordFailure = false;
    // Makes the n-th allocation fail for growing n until a call needs fewer than n and succeeds.
    // The limit of 50 ends the loop if that does not happen.
    for (DWORD n = 1; n < 50; ++n) {
        PlatformFailAllocationAfter(n);
        SetLastError(0);
        DHPDEV pdev = EnablePdev(nullptr);
        // The fault is lifted straight after the call, so the cleanup and the checks can allocate
        // normally.
        PlatformResetAllocationFaults();
        if (pdev) {
            Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
            // Success before the fourth round would mean that one of the first three allocation
            // failures had gone unnoticed.
            EXPECT_GE(n, 4u);
            break;
        }
        // The second allocation is the record itself, and its failure must be reported as lack of
        // memory.
        if (n == 2) sawRecordFailure = GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
        EXPECT_EQ(PlatformLiveAllocationCount(), liveBefore) << "allocation " << n;
        EXPECT_EQ(GdiTestLivePaletteCount(), palettesBefore) << "allocation " << n;
    }
    EXPECT_TRUE(sawRecordFailure);
    EXPECT_EQ(PlatformLiveAllocationCount(), liveBefore);
}

// Every entry point given a record whose markers or size are wrong refuses it.
TEST_P(Gd, EntryPointsRefuseARecordThatIsNotValid) {
    Device dev = Enable(PageSetup());
    ASSERT_NE(dev.so, nullptr);
    BYTE* bytes = reinterpret_cast<BYTE*>(dev.pdev);
    const DWORD corruptions[] = {0, 4, F().recordSize - 1};  // start marker, size, end marker
    for (DWORD at : corruptions) {
        SCOPED_TRACE(testing::Message() << "byte " << at);
        // Flips one bit of one byte; the same XOR at the end of the loop restores it, so each
        // marker is tested with the others intact.
        bytes[at] ^= 0x40;
        SURFOBJ fake = *dev.so;
        fake.dhpdev = dev.pdev;
        POINTL origin;
        // Clears the last error after each check, so a refusal cannot pass on an error left by the
        // call before it. Functions without a return value are followed by expectRefused(FALSE),
        // which then tests the error alone.
        auto expectRefused = [](BOOL result) {
            EXPECT_FALSE(result);
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
            SetLastError(0);
        };
        SetLastError(0);
        expectRefused(Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(&fake, nullptr, 1));
        expectRefused(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(&fake));
        expectRefused(Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(&fake));
        expectRefused(Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(&fake, &origin));
        expectRefused(Fn<PFN_DrvNextBand>(INDEX_DrvNextBand)(&fake, &origin));
        expectRefused(Fn<PFN_DrvEndDoc>(INDEX_DrvEndDoc)(&fake, 0));
        expectRefused(Fn<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV)(dev.pdev, dev.pdev));
        expectRefused(Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(dev.pdev) != nullptr);
        Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(dev.pdev, dev.hdev);
        expectRefused(FALSE);
        Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(dev.pdev);
        expectRefused(FALSE);
        const SIZE_T live = PlatformLiveAllocationCount();
        Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dev.pdev);
        expectRefused(FALSE);
        // Freeing here would also pull the memory from under the rest of the loop, which still
        // writes through bytes.
        EXPECT_EQ(PlatformLiveAllocationCount(), live);  // nothing freed
        ULONG copies = 5;
        EXPECT_EQ(Fn<PFN_DrvEscape>(INDEX_DrvEscape)(&fake, SETCOPYCOUNT, 4, &copies, 0, nullptr), 0u);
        expectRefused(FALSE);
        EXPECT_EQ(Fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont)(dev.pdev, 0, 1, nullptr), nullptr);
        expectRefused(FALSE);
        EXPECT_EQ(Fn<PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree)(dev.pdev, 0, 1, 1, nullptr), nullptr);
        expectRefused(FALSE);
        EXPECT_EQ(Fn<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData)(dev.pdev, nullptr, 1, 0, nullptr,
                                                                   nullptr, 0),
                  FD_ERROR);
        expectRefused(FALSE);
        bytes[at] ^= 0x40;
    }
    // Intact again, the record works.
    EXPECT_TRUE(Fn<PFN_DrvStartDoc>(INDEX_DrvStartDoc)(dev.so, nullptr, 1));
    Disable(dev);
}

// A valid record also answers these font queries with null and FD_ERROR, since the device reports
// no fonts. The last error staying 0 is what tells this apart from a refused record.
TEST_P(Gd, FontQueriesOfAValidRecord) {
    Device dev = Enable(PageSetup());
    SetLastError(0);
    EXPECT_EQ(Fn<PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode)(dev.pdev, nullptr), 1u);
    EXPECT_EQ(Fn<PFN_DrvQueryFont>(INDEX_DrvQueryFont)(dev.pdev, 0, 1, nullptr), nullptr);
    EXPECT_EQ(Fn<PFN_DrvQueryFontData>(INDEX_DrvQueryFontData)(dev.pdev, nullptr, 1, 0, nullptr,
                                                               nullptr, 0),
              FD_ERROR);
    EXPECT_EQ(GetLastError(), 0u);
    Disable(dev);
}

// One page setup and the surface it must give. Width and height are those of a single band when
// banding is on, and delta is the row stride in bytes.
struct SurfaceCase {
    LONG paper, orientation, zoom;
    LONG width, height, delta;
    bool banding;
    std::vector<POINTL> origins;  // of the bands GDI is told about, in order
};

std::vector<POINTL> Rows(LONG count, LONG step) {
    std::vector<POINTL> v;
    for (LONG j = 0; j < count; ++j) v.push_back({0, j * step});
    return v;
}
// Origins run from the highest x down to 0: seven strips of 1054 start at 6324, then 5270, and
// finish at 0.
std::vector<POINTL> StripsFromTheRight(LONG count, LONG step) {
    std::vector<POINTL> v;
    for (LONG j = count - 1; j >= 0; --j) v.push_back({j * step, 0});
    return v;
}

TEST_P(Gd, SurfaceAndBandsOfTheLargePages) {
    // A band is the page's extent divided by the band count and rounded up, so the one at the far
    // edge is smaller. Fourteen bands of 731 rows plus 726 make 10960, and six strips of 1054
    // columns plus 1052 make 7376.
    const SurfaceCase cases[] = {
        {276, 1, 100, 1240, 1844, 3720, false, {}},
        {280, 1, 400, 7376, 731, 22128, true, Rows(15, 731)},        // the last band 726 rows
        {276, 2, 400, 1054, 4960, 3164, true, StripsFromTheRight(7, 1054)},  // first: 1052 columns
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.paper << " " << c.zoom << "% orientation " << c.orientation);
        PageSetup s;
        s.paperCode = c.paper;
        s.orientation = c.orientation;
        s.zoom = c.zoom;
        const ULONG surfacesBefore = GdiTestLiveSurfaceCount();
        Device dev = Enable(s);
        ASSERT_NE(dev.so, nullptr);
        // The Vista build keeps a shadow bitmap behind its device surface.
        EXPECT_EQ(GdiTestLiveSurfaceCount(), surfacesBefore + (F().vista ? 2u : 1u));
        GDI_SURFACE_INFO info;
        ASSERT_TRUE(GdiTestSurfaceInfo(dev.surface, &info));
        EXPECT_EQ(info.iType, F().vista ? STYPE_DEVICE : STYPE_BITMAP);
        EXPECT_EQ(info.iBitmapFormat, BMF_24BPP);
        EXPECT_EQ(info.sizl.cx, c.width);
        EXPECT_EQ(info.sizl.cy, c.height);
        // Only the XP build gives GDI the bitmap itself, so the stride is checked there. Rows are
        // padded to four bytes: 1054 * 3 = 3162 becomes 3164.
        if (!F().vista) {
            EXPECT_EQ(info.lDelta, c.delta);
            EXPECT_EQ(info.fjBitmap & BMF_TOPDOWN, BMF_TOPDOWN);
        }
        // GDI passes a drawing call to the driver only if its hook is set on the surface, so a
        // missing flag would bypass the driver's own handling of that call.
        EXPECT_EQ(info.hooks, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_PLGBLT | HOOK_TEXTOUT |
                                  HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                  HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS |
                                  HOOK_STRETCHBLTROP | HOOK_TRANSPARENTBLT | HOOK_ALPHABLEND |
                                  HOOK_GRADIENTFILL);
        EXPECT_EQ(info.hdev, dev.hdev);
        EXPECT_EQ(info.banding != 0, c.banding);
        if (c.banding) {
            StartDocument();
            ASSERT_TRUE(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(dev.so));
            std::vector<POINTL> origins;
            POINTL o = {};
            ASSERT_TRUE(Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(dev.so, &o));
            // An origin of -1, -1 says that no bands are left. The cap of 200 keeps a driver that
            // never says so from looping forever.
            while (o.x != -1 && origins.size() < 200) {
                origins.push_back(o);
                ASSERT_TRUE(Fn<PFN_DrvNextBand>(INDEX_DrvNextBand)(dev.so, &o));
            }
            EXPECT_EQ(o.y, -1);
            ASSERT_EQ(origins.size(), c.origins.size());
            for (size_t j = 0; j < origins.size(); ++j) {
                EXPECT_EQ(origins[j].x, c.origins[j].x) << "band " << j;
                EXPECT_EQ(origins[j].y, c.origins[j].y) << "band " << j;
            }
            EndDocPrinter(printer_);
        }
        Disable(dev);
        EXPECT_EQ(GdiTestLiveSurfaceCount(), surfacesBefore);
    }
}

// A surface that cannot be allocated whole is tried in more bands; a failure after it releases
// everything made so far.
TEST_P(Gd, SurfaceCreationRetriesWithMoreBandsAndLeaksNothing) {
    PageSetup s;
    s.paperCode = 276;
    std::vector<BYTE> dm = Devmode(s);
    DEVINFO d;
    DHPDEV pdev = EnablePdev(&dm, nullptr, &d);
    ASSERT_NE(pdev, nullptr);
    HDEV hdev = GdiTestCreateDevice();
    // The record is told its device handle before a surface is requested, the order GDI uses. The
    // same record then serves each round, as disabling the surface leaves it usable.
    Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev, hdev);
    GdiTestSetDevice(hdev, pdev, d.hpalDefault);
    auto enableSurface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface);
    auto disableSurface = Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface);
    const SIZE_T liveBefore = PlatformLiveAllocationCount();
    const ULONG surfacesBefore = GdiTestLiveSurfaceCount();
    bool retried = false;
    for (DWORD n = 1; n < 60; ++n) {
        PlatformFailAllocationAfter(n);
        SetLastError(0);
        HSURF surface = enableSurface(pdev);
        PlatformResetAllocationFaults();
        if (!surface) {
            // A null surface means the fault struck where more bands could not help; the counts
            // must then match those taken before the call.
            EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY) << "allocation " << n;
            EXPECT_EQ(GdiTestLiveSurfaceCount(), surfacesBefore) << "allocation " << n;
            EXPECT_EQ(PlatformLiveAllocationCount(), liveBefore) << "allocation " << n;
            continue;
        }
        GDI_SURFACE_INFO info;
        ASSERT_TRUE(GdiTestSurfaceInfo(surface, &info));
        disableSurface(pdev);
        EXPECT_EQ(GdiTestLiveSurfaceCount(), surfacesBefore);
        EXPECT_EQ(PlatformLiveAllocationCount(), liveBefore);
        // An unbanded surface means the fault was set beyond the last allocation the call makes,
        // so a larger n would change nothing.
        if (!info.banding) break;  // the fault came after the surface: nothing left to try
        retried = true;
        EXPECT_EQ(info.sizl.cx, 1240);
        // The 1844 rows are halved, and each row keeps the full width.
        EXPECT_EQ(info.sizl.cy, 922);  // two bands of 922 rows
    }
    // Without this the test would pass even if no round had ever fallen back to bands.
    EXPECT_TRUE(retried);
    Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
    GdiTestDeleteDevice(hdev);
}

// GDI disables the surface before the record; a record given up without that still takes its
// surface and buffers with it.
TEST_P(Gd, DisablingARecordReleasesASurfaceLeftEnabled) {
    const SIZE_T liveBefore = PlatformLiveAllocationCount();
    const ULONG surfacesBefore = GdiTestLiveSurfaceCount();
    const ULONG palettesBefore = GdiTestLivePaletteCount();
    Device dev = Enable(PageSetup());
    ASSERT_NE(dev.so, nullptr);
    // Only the lock is released; DrvDisableSurface is deliberately not called, so the record has
    // to clean up by itself.
    EngUnlockSurface(dev.so);
    Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(dev.pdev);
    GdiTestDeleteDevice(dev.hdev);
    EXPECT_EQ(GdiTestLiveSurfaceCount(), surfacesBefore);
    EXPECT_EQ(GdiTestLivePaletteCount(), palettesBefore);
    EXPECT_EQ(PlatformLiveAllocationCount(), liveBefore);
}

TEST_P(Gd, EscapesAnswerQuerySupportAndCopyCount) {
    Device dev = Enable(PageSetup());
    auto escape = Fn<PFN_DrvEscape>(INDEX_DrvEscape);
    auto query = [&](ULONG asked) {
        DWORD in = asked;
        return escape(dev.so, QUERYESCSUPPORT, sizeof(in), &in, 0, nullptr);
    };
    EXPECT_EQ(query(SETCOPYCOUNT), 1u);
    EXPECT_EQ(query(QUERYESCSUPPORT), 1u);
    EXPECT_EQ(query(PASSTHROUGH), 0u);
    EXPECT_EQ(query(GETTECHNOLOGY), 0u);
    EXPECT_EQ(query(0x10000 + SETCOPYCOUNT), 1u);  // only the 16-bit value counts
    EXPECT_EQ(escape(dev.so, QUERYESCSUPPORT, 0, nullptr, 0, nullptr), 0u);
    // An input too short for the 16-bit escape number counts as none.
    const BYTE oneByte = SETCOPYCOUNT;
    EXPECT_EQ(escape(dev.so, QUERYESCSUPPORT, 1, const_cast<BYTE*>(&oneByte), 0, nullptr), 0u);
    // A surface whose dhpdev is null has no record behind it, so even a supported escape gets 0.
    SURFOBJ stranger = {};
    DWORD asked = SETCOPYCOUNT;
    EXPECT_EQ(escape(&stranger, QUERYESCSUPPORT, 4, &asked, 0, nullptr), 0u);

    LONG in = 3, out = 0;
    EXPECT_EQ(escape(dev.so, SETCOPYCOUNT, sizeof(in), &in, sizeof(out), &out), 1u);
    EXPECT_EQ(out, 3);
    out = 0;
    EXPECT_EQ(escape(dev.so, SETCOPYCOUNT, 0, nullptr, sizeof(out), &out), 1u);
    EXPECT_EQ(out, 3);  // the count in force
    // Buffers too short for a 32-bit count are not used.
    LONG shortIn = 8;
    out = 0;
    // The call still returns 1, but the 8 is not taken and out is not written. The next query
    // confirms that the count is still 3.
    EXPECT_EQ(escape(dev.so, SETCOPYCOUNT, 2, &shortIn, 2, &out), 1u);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(escape(dev.so, SETCOPYCOUNT, 0, nullptr, sizeof(out), &out), 1u);
    EXPECT_EQ(out, 3);
    EXPECT_EQ(escape(dev.so, PASSTHROUGH, 4, &in, 0, nullptr), 0u);
    EXPECT_EQ(escape(dev.so, GETTECHNOLOGY, 0, nullptr, 4, &out), 0u);

    // The next page header carries it.
    StartDocument();
    ASSERT_TRUE(Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(dev.so));
    ASSERT_TRUE(Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(dev.so));
    EndDocPrinter(printer_);
    const std::vector<BYTE> job = JobBytes(0);
    // The page header starts 8 bytes into the job and is 16 bytes long, so 24 bytes must exist
    // before it is examined.
    ASSERT_GE(job.size(), 24u);
    // Header bytes 7 and 8 hold the copies as packed decimal, high digits first: 3 is 00 03.
    EXPECT_EQ(job[8 + 7], 0x00);
    EXPECT_EQ(job[8 + 8], 0x03);
    Disable(dev);
}

// Runs the whole suite once for each build and uses the build's name as the test suffix, so a
// failure shows which one it came from. GoogleTest accepts only letters, digits and underscores in
// such names.
INSTANTIATE_TEST_SUITE_P(Flavours, Gd, ::testing::Values(kXpGraphics, kVistaGraphics),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
