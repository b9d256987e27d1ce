// A graphics driver of our own, for the print-job tests: a page image in GlobalAlloc memory,
// a 24-bit RGB surface (the page or one band of it), hooked drawing passed on to the engine,
// and a log of every call.
#include <cstring>

#include "platform/module_exports.h"
#include "tests/gdi/fake_graphics_driver.h"

namespace {

// Marks a live FakePdev. It is stored only once FakeEnablePDEV has everything it needs and wiped
// in FakeDisablePDEV; Pdev() compares against it.
constexpr ULONG kMagic = 0x46414B45;
// The log is a fixed static array, so recording a call never allocates and cannot disturb the
// tests that count or fail allocations.
constexpr ULONG kMaxCalls = 4096;

// Settings for the next device, not the current one: FakeEnablePDEV copies them into its FakePdev,
// so a later FakeGrConfigure leaves an open device as it was.
FAKE_GR_CONFIG g_config{64, 48, 0, HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_COPYBITS, FALSE, FALSE};
FAKE_GR_CALL g_calls[kMaxCalls];
ULONG g_callCount = 0;
// A separate copy of the last finished page, owned by this module. It outlives the device that
// drew it, so a test can still read it after the job has closed.
BYTE* g_lastPage = nullptr;
LONG g_lastWidth = 0;
LONG g_lastHeight = 0;

// One enabled device. It owns the palette, the page image and the surface; hdev is the engine's
// handle, kept for associating the surface. The surface holds just the rows of the current band,
// while page collects all bands.
struct FakePdev {
    ULONG magic;
    FAKE_GR_CONFIG config;
    HDEV hdev;
    HPALETTE palette;
    HSURF surface;
    BYTE* page;
    LONG band;
};

// Appends a zeroed entry and returns it so the caller can add details. Once kMaxCalls entries are
// stored it returns null and the call goes unrecorded, so callers that fill in fields test the
// result.
FAKE_GR_CALL* Log(const char* name) {
    if (g_callCount == kMaxCalls) {
        return nullptr;
    }
    FAKE_GR_CALL* call = &g_calls[g_callCount++];
    *call = FAKE_GR_CALL{};
    // Copying at most size - 1 characters into the zeroed entry keeps the name terminated.
    std::strncpy(call->name, name, sizeof(call->name) - 1);
    return call;
}

void LogDrawing(const char* name, const RECTL* dest, const CLIPOBJ* pco) {
    if (FAKE_GR_CALL* call = Log(name)) {
        call->dest = dest != nullptr ? *dest : RECTL{};
        call->clipBounds = pco != nullptr ? pco->rclBounds : RECTL{};
        // 0xFF stands for "no clip object", which keeps a null pco apart from a clip that reports
        // a complexity of its own.
        call->clipComplexity = pco != nullptr ? pco->iDComplexity : 0xFF;
    }
}

// Finds the device behind a surface. The result is null for a null surface, one without a device,
// or one whose device block does not carry kMagic.
FakePdev* Pdev(const SURFOBJ* pso) {
    auto* pdev = pso != nullptr ? reinterpret_cast<FakePdev*>(pso->dhpdev) : nullptr;
    return pdev != nullptr && pdev->magic == kMagic ? pdev : nullptr;
}

LONG BandHeight(const FakePdev* pdev) {
    return pdev->config.bandRows > 0 ? pdev->config.bandRows : pdev->config.pageHeight;
}

// Rounds up so that a short last band counts: 97 rows in bands of 30 give (97 + 29) / 30 = 4.
// Without banding the band height is the page height and the result is 1.
LONG BandCount(const FakePdev* pdev) {
    return (pdev->config.pageHeight + BandHeight(pdev) - 1) / BandHeight(pdev);
}

void EraseSurface(SURFOBJ* pso) {
    RECTL all{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
    EngEraseSurface(pso, &all, 0xFFFFFFFF);
}

// Copies the surface's pixels of the current band into the page image.
void KeepBand(FakePdev* pdev, SURFOBJ* pso) {
    LONG top = pdev->band * BandHeight(pdev);
    // The last band may be shorter than the surface: with 97 rows and bands of 30, band 3 starts
    // at row 90 and keeps 7 rows. Copying all 30 would run past the end of the page image.
    LONG rows = pdev->config.pageHeight - top < BandHeight(pdev) ? pdev->config.pageHeight - top
                                                                 : BandHeight(pdev);
    size_t rowBytes = 3 * static_cast<size_t>(pdev->config.pageWidth);
    // Rows are copied one at a time because the two layouts differ: the page image is packed at 3
    // * width bytes, while surface rows lie lDelta bytes apart.
    for (LONG r = 0; r < rows; ++r) {
        std::memcpy(pdev->page + (top + r) * rowBytes,
                    static_cast<BYTE*>(pso->pvScan0) + static_cast<LONG_PTR>(r) * pso->lDelta,
                    rowBytes);
    }
}

void PublishPage(const FakePdev* pdev) {
    size_t bytes = 3 * static_cast<size_t>(pdev->config.pageWidth) * pdev->config.pageHeight;
    // The previous copy is released first, so at most one published page exists however many pages
    // a job prints.
    if (g_lastPage != nullptr) {
        GlobalFree(g_lastPage);
    }
    g_lastPage = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
    std::memcpy(g_lastPage, pdev->page, bytes);
    g_lastWidth = pdev->config.pageWidth;
    g_lastHeight = pdev->config.pageHeight;
}

DHPDEV APIENTRY FakeEnablePDEV(DEVMODEW*, LPWSTR, ULONG cPat, HSURF* patterns, ULONG cjCaps,
                               ULONG* caps, ULONG cjDevInfo, DEVINFO* devInfo, HDEV, LPWSTR,
                               HANDLE) {
    Log("DrvEnablePDEV");
    auto* pdev = static_cast<FakePdev*>(GlobalAlloc(GPTR, sizeof(FakePdev)));
    if (pdev == nullptr) {
        return nullptr;
    }
    pdev->config = g_config;
    pdev->page = static_cast<BYTE*>(
        GlobalAlloc(GPTR, 3 * static_cast<size_t>(g_config.pageWidth) * g_config.pageHeight));
    pdev->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    // Either resource may be the one that failed, so each is released only if it exists. This
    // keeps a failed enable from leaving blocks or palettes behind.
    if (pdev->page == nullptr || pdev->palette == nullptr) {
        if (pdev->page != nullptr) {
            GlobalFree(pdev->page);
        }
        if (pdev->palette != nullptr) {
            EngDeletePalette(pdev->palette);
        }
        GlobalFree(pdev);
        return nullptr;
    }
    pdev->magic = kMagic;
    GDIINFO info{};
    info.ulVersion = GDIINFO_VERSION_400;
    info.ulTechnology = DT_RASPRINTER;
    info.ulHorzRes = static_cast<ULONG>(g_config.pageWidth);
    info.ulVertRes = static_cast<ULONG>(g_config.pageHeight);
    info.cBitsPixel = 24;
    info.cPlanes = 1;
    // The caller's buffer size limits the copy, so a caller with a shorter structure gets only the
    // leading fields.
    std::memcpy(caps, &info, cjCaps < sizeof(info) ? cjCaps : sizeof(info));
    DEVINFO dev{};
    dev.iDitherFormat = BMF_24BPP;
    // The palette is lent to the engine here; the device still owns it and deletes it in
    // FakeDisablePDEV.
    dev.hpalDefault = pdev->palette;
    std::memcpy(devInfo, &dev, cjDevInfo < sizeof(dev) ? cjDevInfo : sizeof(dev));
    for (ULONG i = 0; i < cPat; ++i) {
        patterns[i] = nullptr;
    }
    return reinterpret_cast<DHPDEV>(pdev);
}

// Has to run before FakeEnableSurface, which passes the stored hdev to EngAssociateSurface.
void APIENTRY FakeCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    Log("DrvCompletePDEV");
    reinterpret_cast<FakePdev*>(dhpdev)->hdev = hdev;
}

void APIENTRY FakeDisablePDEV(DHPDEV dhpdev) {
    Log("DrvDisablePDEV");
    auto* pdev = reinterpret_cast<FakePdev*>(dhpdev);
    EngDeletePalette(pdev->palette);
    GlobalFree(pdev->page);
    pdev->magic = 0;
    GlobalFree(pdev);
}

// Carries nothing from the old device to the new one; the call only has to be logged and accepted.
BOOL APIENTRY FakeResetPDEV(DHPDEV, DHPDEV) {
    Log("DrvResetPDEV");
    return TRUE;
}

HSURF APIENTRY FakeEnableSurface(DHPDEV dhpdev) {
    Log("DrvEnableSurface");
    auto* pdev = reinterpret_cast<FakePdev*>(dhpdev);
    // The surface is one band high, or the full page when bandRows is 0.
    SIZEL size{pdev->config.pageWidth, BandHeight(pdev)};
    auto surface = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr));
    if (surface == nullptr) {
        return nullptr;
    }
    // Banding is requested only when there is more than one band. A bandRows at or above the page
    // height gives a count of 1 and is handled as a whole page. If either step fails, the new
    // surface is deleted before returning.
    if (!EngAssociateSurface(surface, pdev->hdev, pdev->config.hooks) ||
        (BandCount(pdev) > 1 && !EngMarkBandingSurface(surface))) {
        EngDeleteSurface(surface);
        return nullptr;
    }
    pdev->surface = surface;
    return surface;
}

void APIENTRY FakeDisableSurface(DHPDEV dhpdev) {
    Log("DrvDisableSurface");
    auto* pdev = reinterpret_cast<FakePdev*>(dhpdev);
    EngDeleteSurface(pdev->surface);
    pdev->surface = nullptr;
}

BOOL APIENTRY FakeStartDoc(SURFOBJ*, LPWSTR, DWORD) {
    Log("DrvStartDoc");
    return TRUE;
}

BOOL APIENTRY FakeEndDoc(SURFOBJ*, FLONG) {
    Log("DrvEndDoc");
    return TRUE;
}

BOOL APIENTRY FakeStartPage(SURFOBJ* pso) {
    Log("DrvStartPage");
    FakePdev* pdev = Pdev(pso);
    // Byte 0xFF in all three channels is white, so rows that no band has delivered yet read as
    // blank paper.
    std::memset(pdev->page, 0xFF,
                3 * static_cast<size_t>(pdev->config.pageWidth) * pdev->config.pageHeight);
    pdev->band = 0;
    EraseSurface(pso);
    return TRUE;
}

// Ends an unbanded page: band is still 0 from FakeStartPage, so KeepBand copies the whole surface.
// Banded pages are published by FakeNextBand instead.
BOOL APIENTRY FakeSendPage(SURFOBJ* pso) {
    Log("DrvSendPage");
    FakePdev* pdev = Pdev(pso);
    KeepBand(pdev, pso);
    PublishPage(pdev);
    return TRUE;
}

BOOL APIENTRY FakeStartBanding(SURFOBJ* pso, POINTL* origin) {
    FakePdev* pdev = Pdev(pso);
    pdev->band = 0;
    *origin = POINTL{0, 0};
    EraseSurface(pso);
    // Logged only after the origin is set, so the entry shows what the engine receives.
    if (FAKE_GR_CALL* call = Log("DrvStartBanding")) {
        call->origin = *origin;
    }
    return TRUE;
}

BOOL APIENTRY FakeNextBand(SURFOBJ* pso, POINTL* origin) {
    FakePdev* pdev = Pdev(pso);
    // The finished band must be saved before the surface is erased for the next one.
    KeepBand(pdev, pso);
    EraseSurface(pso);
    // With four bands of 30 rows, successive calls answer y = 30, 60 and 90. The fourth call finds
    // no band left, publishes the page and answers (-1, -1) to end the playback.
    if (++pdev->band < BandCount(pdev)) {
        *origin = POINTL{0, pdev->band * BandHeight(pdev)};
    } else {
        PublishPage(pdev);
        pdev->band = 0;
        *origin = POINTL{-1, -1};
    }
    if (FAKE_GR_CALL* call = Log("DrvNextBand")) {
        call->origin = *origin;
    }
    return TRUE;
}

BOOL APIENTRY FakeBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                         XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                         BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    // The call is logged before the engine draws, so it appears in the log whatever the drawing
    // returns.
    LogDrawing("DrvBitBlt", prclTrg, pco);
    return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                     pptlBrush, rop4);
}

BOOL APIENTRY FakeStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                             XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                             RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    LogDrawing("DrvStretchBlt", prclDest, pco);
    // The refusal comes after logging, so a test sees the failed call in the log too.
    if (Pdev(psoDest)->config.failStretch) {
        return FALSE;
    }
    return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc,
                         pptlMask, iMode);
}

BOOL APIENTRY FakeCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           RECTL* prclDest, POINTL* pptlSrc) {
    LogDrawing("DrvCopyBits", prclDest, pco);
    return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}

void APIENTRY FakeDisableDriver() { Log("DrvDisableDriver"); }

// The order matters to the tests: they expect 16 entries, with DrvEnablePDEV first and
// DrvStartBanding at index 10.
DRVFN g_functions[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(FakeEnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(FakeCompletePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(FakeDisablePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(FakeResetPDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(FakeEnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(FakeDisableSurface)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(FakeStartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(FakeEndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(FakeStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(FakeSendPage)},
    {INDEX_DrvStartBanding, reinterpret_cast<PFN>(FakeStartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<PFN>(FakeNextBand)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(FakeBitBlt)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(FakeStretchBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(FakeCopyBits)},
    {INDEX_DrvDisableDriver, reinterpret_cast<PFN>(FakeDisableDriver)},
};

}  // namespace

// The attempt is logged even when the driver is set to refuse; data is filled in only on success.
DRIVER_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG, ULONG, DRVENABLEDATA* data) {
    Log("DrvEnableDriver");
    if (g_config.refuseEnable) {
        return FALSE;
    }
    data->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    data->c = sizeof(g_functions) / sizeof(g_functions[0]);
    data->pdrvfn = g_functions;
    return TRUE;
}

DRIVER_EXPORT void APIENTRY DrvDisableDriver() { FakeDisableDriver(); }

// The needed size is written before any check, so a call with a null or short buffer fails but
// still learns how much room to provide.
DRIVER_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD mode, PVOID buffer, DWORD size,
                                               DWORD* needed) {
    *needed = sizeof(DWORD);
    if (mode != DRVQUERY_USERMODE || buffer == nullptr || size < sizeof(DWORD)) {
        return FALSE;
    }
    *static_cast<DWORD*>(buffer) = 1;
    return TRUE;
}

DRIVER_EXPORT void FakeGrConfigure(const FAKE_GR_CONFIG* config) { g_config = *config; }
DRIVER_EXPORT ULONG FakeGrCallCount() { return g_callCount; }
DRIVER_EXPORT BOOL FakeGrCall(ULONG index, FAKE_GR_CALL* call) {
    if (index >= g_callCount) {
        return FALSE;
    }
    *call = g_calls[index];
    return TRUE;
}
// Also frees the published page, which is a GlobalAlloc block and would otherwise count as a leak
// in the fixture's check.
DRIVER_EXPORT void FakeGrClearLog() {
    g_callCount = 0;
    if (g_lastPage != nullptr) {
        GlobalFree(g_lastPage);
        g_lastPage = nullptr;
    }
}
// The pointer stays owned by the driver and is good until the next page is published or the log is
// cleared; it is null when no page is held.
DRIVER_EXPORT const BYTE* FakeGrPage(LONG* width, LONG* height) {
    *width = g_lastWidth;
    *height = g_lastHeight;
    return g_lastPage;
}
