// The GDI side of a print job: the driver's life from DrvEnableDriver to DrvDisableDriver, and
// every page played through the driver's hooks, whole or band by band.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "clip_regions.h"
#include "gdi_objects.h"
#include "page_display_list.h"
#include "platform/gdi_job.h"
#include "platform/spooler.h"

using namespace gdi;

namespace {

constexpr ULONG kMaxTableEntries = 256;
// A driver that never ends its bands would hold GDI forever; no page has this many.
constexpr ULONG kMaxBands = 65536;
// Patterns GDI offers a driver at DrvEnablePDEV (the standard hatch styles).
constexpr ULONG kPatternCount = 6;

// One driver device with everything made for it. It is plain data, and assigning it hands over its
// handles, as GdiJobResetDevice does. CreatePdev fills the first part up to devmode and
// EnableSurface the rest. On the way down DisableSurface must run before DisablePdev, which clears
// the whole record.
struct DeviceState {
    HDEV hdev;
    DHPDEV dhpdev;
    GDIINFO gdiInfo;
    DEVINFO devInfo;
    HGLOBAL devmode;     // the job's copy, alive as long as the device
    HSURF hsurf;
    SURFOBJ* pso;        // locked while the surface is enabled
    XLATEOBJ* xlate;     // application bitmaps to the device's colours
    FLONG hooks;
    BOOL banding;
};

}  // namespace

// Allocated zeroed with GlobalAlloc and released with GlobalFree, so no constructor or destructor
// runs and each member has to make sense as all zero bits. The states nest: a page needs an open
// document, and a document needs an enabled device. functions keeps the driver's table as
// reported, while byIndex is its lookup form.
struct GDI_PRINT_JOB {
    HMODULE module;
    PFN_DrvEnableDriver enableDriver;
    PFN_DrvDisableDriver disableDriver;
    PFN_DrvQueryDriverInfo queryDriverInfo;
    DWORD userModeAnswer;
    ULONG driverVersion;
    ULONG functionCount;
    DRVFN functions[kMaxTableEntries];
    PFN byIndex[GDI_DDI_INDEX_LIMIT];

    HANDLE printer;
    WCHAR printerName[MAX_PATH];
    BOOL deviceEnabled;
    DeviceState device;
    HPALETTE sourcePalette;  // PAL_BGR, the format of application bitmaps
    CLIPOBJ* clip;

    BOOL docOpen;
    DWORD jobId;
    BOOL pageOpen;
    char message[256];
};

namespace {

// Stores the text for GdiJobLastMessage and returns FALSE so that callers can return the result
// directly. vsnprintf cuts the text to fit message and ends it with a zero. Passing ERROR_SUCCESS
// leaves the current last error alone. The job must not be null, since the text is kept in it.
BOOL Failed(GDI_PRINT_JOB* job, DWORD error, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(job->message, sizeof(job->message), format, args);
    va_end(args);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
    }
    return FALSE;
}

// Gives null for an index outside the table or one the driver did not supply, so callers test the
// result before using it. F must be the exact type of that entry, because the cast checks nothing.
template <typename F>
F Function(const GDI_PRINT_JOB* job, ULONG index) {
    return reinterpret_cast<F>(index < GDI_DDI_INDEX_LIMIT ? job->byIndex[index] : nullptr);
}

// Cuts the text so that the closing zero fits: a capacity of 260 keeps at most 259 characters.
// Null text gives an empty string, and capacity must be at least 1.
void CopyWide(WCHAR* out, size_t capacity, LPCWSTR text) {
    size_t n = 0;
    while (text != nullptr && text[n] != 0 && n + 1 < capacity) {
        out[n] = text[n];
        ++n;
    }
    out[n] = 0;
}

// DrvEnablePDEV and DrvCompletePDEV for a new device.
bool CreatePdev(GDI_PRINT_JOB* job, const DEVMODEW* devmode, DeviceState* device) {
    *device = DeviceState{};
    auto enablePdev = Function<PFN_DrvEnablePDEV>(job, INDEX_DrvEnablePDEV);
    auto completePdev = Function<PFN_DrvCompletePDEV>(job, INDEX_DrvCompletePDEV);
    if (enablePdev == nullptr || completePdev == nullptr) {
        return Failed(job, ERROR_PROC_NOT_FOUND,
                      "the driver's table has no DrvEnablePDEV or DrvCompletePDEV");
    }
    DEVMODEW* dm = nullptr;
    if (devmode != nullptr) {
        // The driver's private data follows the public part of a DEVMODEW, so the full length is
        // dmSize + dmDriverExtra. The copy frees the caller to release its own.
        SIZE_T bytes = static_cast<SIZE_T>(devmode->dmSize) + devmode->dmDriverExtra;
        device->devmode = GlobalAlloc(GPTR, bytes);
        if (device->devmode == nullptr) {
            return Failed(job, ERROR_NOT_ENOUGH_MEMORY, "no memory for the devmode");
        }
        std::memcpy(device->devmode, devmode, bytes);
        dm = static_cast<DEVMODEW*>(device->devmode);
    }
    device->hdev = GdiTestCreateDevice();
    if (device->hdev == nullptr) {
        if (device->devmode != nullptr) {
            GlobalFree(device->devmode);
        }
        return Failed(job, ERROR_NOT_ENOUGH_MEMORY, "no memory for the device");
    }
    HSURF patterns[kPatternCount] = {};
    WCHAR port[] = u"FILE:";
    device->dhpdev = enablePdev(dm, port, kPatternCount, patterns, sizeof(GDIINFO),
                                reinterpret_cast<ULONG*>(&device->gdiInfo), sizeof(DEVINFO),
                                &device->devInfo, device->hdev, job->printerName, job->printer);
    if (device->dhpdev == nullptr) {
        // Read before the cleanup calls, which may change the last error.
        DWORD error = GetLastError();
        GdiTestDeleteDevice(device->hdev);
        if (device->devmode != nullptr) {
            GlobalFree(device->devmode);
        }
        *device = DeviceState{};
        return Failed(job, error, "DrvEnablePDEV failed");
    }
    // The palette handle is only used when it is one of ours; a driver that copied only the
    // 32-bit prefix of DEVINFO still leaves a valid engine handle.
    HPALETTE palette = FindPalette(device->devInfo.hpalDefault) != nullptr
                           ? device->devInfo.hpalDefault
                           : nullptr;
    // The device record gets the driver's handle and palette before DrvCompletePDEV, so they are
    // in place if the driver calls back into the engine. EnableSurface later builds the colour
    // translation from this palette.
    GdiTestSetDevice(device->hdev, device->dhpdev, palette);
    completePdev(device->dhpdev, device->hdev);
    return true;
}

// The driver goes first, while its device handle and the devmode it was given still exist. The
// surface must already be disabled. Clearing the record at the end leaves no stale handles behind.
void DisablePdev(GDI_PRINT_JOB* job, DeviceState* device) {
    if (auto disablePdev = Function<PFN_DrvDisablePDEV>(job, INDEX_DrvDisablePDEV)) {
        disablePdev(device->dhpdev);
    }
    GdiTestDeleteDevice(device->hdev);
    if (device->devmode != nullptr) {
        GlobalFree(device->devmode);
    }
    *device = DeviceState{};
}

// When a check fails after the driver has made its surface, the surface is disabled here and
// device->hsurf stays null, so the caller has only DisablePdev left to call. The surface fields
// are set only after the checks have passed.
bool EnableSurface(GDI_PRINT_JOB* job, DeviceState* device) {
    auto enableSurface = Function<PFN_DrvEnableSurface>(job, INDEX_DrvEnableSurface);
    if (enableSurface == nullptr) {
        return Failed(job, ERROR_PROC_NOT_FOUND, "the driver's table has no DrvEnableSurface");
    }
    HSURF hsurf = enableSurface(device->dhpdev);
    if (hsurf == nullptr) {
        return Failed(job, GetLastError(), "DrvEnableSurface failed");
    }
    Surface* surface = FindSurface(hsurf);
    // The handle must be a known surface tied to this very device. The driver makes that link with
    // EngAssociateSurface, which also names the calls it hooks.
    if (surface == nullptr || surface->so.hdev != device->hdev) {
        if (auto disableSurface = Function<PFN_DrvDisableSurface>(job, INDEX_DrvDisableSurface)) {
            disableSurface(device->dhpdev);
        }
        return Failed(job, ERROR_INVALID_PARAMETER,
                      "DrvEnableSurface returned a surface not associated with the device");
    }
    Device* record = FindDevice(device->hdev);
    device->xlate = GdiCreateXlate(job->sourcePalette, record->palette);
    if (device->xlate == nullptr) {
        if (auto disableSurface = Function<PFN_DrvDisableSurface>(job, INDEX_DrvDisableSurface)) {
            disableSurface(device->dhpdev);
        }
        return Failed(job, ERROR_NOT_ENOUGH_MEMORY, "no memory for the colour translation");
    }
    device->hsurf = hsurf;
    device->pso = EngLockSurface(hsurf);
    device->hooks = surface->hooks;
    device->banding = surface->banding;
    return true;
}

// The lock is given up before DrvDisableSurface, where the driver deletes the surface. That call
// still needs a live dhpdev, so DisablePdev has to come later.
void DisableSurface(GDI_PRINT_JOB* job, DeviceState* device) {
    if (device->pso != nullptr) {
        EngUnlockSurface(device->pso);
    }
    if (device->hsurf != nullptr) {
        if (auto disableSurface = Function<PFN_DrvDisableSurface>(job, INDEX_DrvDisableSurface)) {
            disableSurface(device->dhpdev);
        }
    }
    GdiDeleteXlate(device->xlate);
    device->pso = nullptr;
    device->hsurf = nullptr;
    device->xlate = nullptr;
}

// Falls back to the surface's size if the driver reported no usable resolution, so pso must
// already be locked.
RECTL PageBounds(const DeviceState& device) {
    LONG w = static_cast<LONG>(device.gdiInfo.ulHorzRes);
    LONG h = static_cast<LONG>(device.gdiInfo.ulVertRes);
    if (w <= 0 || h <= 0) {
        w = device.pso->sizlBitmap.cx;
        h = device.pso->sizlBitmap.cy;
    }
    return RECTL{0, 0, w, h};
}

RECTL Moved(const RECTL& r, LONG dx, LONG dy) {
    return RECTL{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

const char* OperationName(PageOpKind kind, bool hooked) {
    switch (kind) {
        case PageOpKind::Stretch: return hooked ? "DrvStretchBlt" : "EngStretchBlt";
        case PageOpKind::CopyBits: return hooked ? "DrvCopyBits" : "EngCopyBits";
        default: return hooked ? "DrvBitBlt" : "EngBitBlt";
    }
}

// One operation on the band whose top left is at `origin` on the page; false when the call
// failed. Operations entirely outside the band are not sent.
bool PlayOperation(GDI_PRINT_JOB* job, const PageOp& op, const RECTL& band, POINTL origin) {
    DeviceState& device = job->device;
    // A mirrored stretch has swapped edges, which must be ordered before intersecting; the drawing
    // call still gets them as recorded.
    RECTL reach = Ordered(op.dest);
    RECTL parts[GDI_CLIP_MAX_RECTS];
    ULONG n = 0;
    // Without clip rectangles the whole band acts as the single one. NewOp limits clipCount to the
    // size of parts.
    ULONG given = op.clipCount == 0 ? 1 : op.clipCount;
    for (ULONG i = 0; i < given; ++i) {
        RECTL r = op.clipCount == 0 ? band : Intersect(Ordered(op.clip[i]), band);
        r = Intersect(r, reach);
        if (!IsEmpty(r)) {
            // From page to band coordinates: with origin (0, 1000) and a band 1000 rows high, dest
            // (100, 900, 300, 1100) is cut to (100, 1000, 300, 1100) and becomes (100, 0, 300,
            // 100).
            parts[n++] = Moved(r, -origin.x, -origin.y);
        }
    }
    if (n == 0) {
        return true;
    }
    GdiSetClipRects(job->clip, n, parts);
    // The destination is moved but not cut to the band, so a stretch keeps its scale in each band
    // and the clip alone limits the drawing. In the example above it becomes (100, -100, 300,
    // 100), starting above the surface. Local copies are passed because the drawing calls take
    // non-const pointers and the operation is played again for the next band.
    RECTL dest = Moved(op.dest, -origin.x, -origin.y);
    RECTL source = op.source;
    SURFOBJ* image = op.image != nullptr ? EngLockSurface(op.image) : nullptr;
    BOOL ok = FALSE;
    bool hooked = false;
    switch (op.kind) {
        case PageOpKind::Stretch: {
            POINTL htOrigin{0, 0};
            auto drv = Function<PFN_DrvStretchBlt>(job, INDEX_DrvStretchBlt);
            // An entry in the driver's table is not enough: the surface must also carry the
            // matching hook flag. Otherwise the engine's function with the same signature draws.
            // The other cases choose in the same way.
            hooked = drv != nullptr && (device.hooks & HOOK_STRETCHBLT) != 0;
            ok = (hooked ? drv : EngStretchBlt)(device.pso, image, nullptr, job->clip,
                                                device.xlate, nullptr, &htOrigin, &dest,
                                                &source, nullptr, op.mode);
            break;
        }
        case PageOpKind::Fill: {
            Device* record = FindDevice(device.hdev);
            // A solid brush carries a finished device pixel value, so this call passes no
            // translation object, unlike those with an image.
            BRUSHOBJ brush{ColourToDevice(FindPalette(record->palette), op.colour), nullptr, 0};
            POINTL brushOrigin{0, 0};
            auto drv = Function<PFN_DrvBitBlt>(job, INDEX_DrvBitBlt);
            hooked = drv != nullptr && (device.hooks & HOOK_BITBLT) != 0;
            ok = (hooked ? drv : EngBitBlt)(device.pso, nullptr, nullptr, job->clip, nullptr,
                                            &dest, nullptr, nullptr, &brush, &brushOrigin,
                                            ROP4_PATCOPY);
            break;
        }
        case PageOpKind::CopyBits: {
            // A start point is enough for the source, because CopyGeometry gave source and
            // destination the same size.
            POINTL from{source.left, source.top};
            auto drv = Function<PFN_DrvCopyBits>(job, INDEX_DrvCopyBits);
            hooked = drv != nullptr && (device.hooks & HOOK_COPYBITS) != 0;
            ok = (hooked ? drv : EngCopyBits)(device.pso, image, job->clip, device.xlate, &dest,
                                              &from);
            break;
        }
        case PageOpKind::Blit: {
            POINTL from{source.left, source.top};
            auto drv = Function<PFN_DrvBitBlt>(job, INDEX_DrvBitBlt);
            hooked = drv != nullptr && (device.hooks & HOOK_BITBLT) != 0;
            ok = (hooked ? drv : EngBitBlt)(device.pso, image, nullptr, job->clip, device.xlate,
                                            &dest, &from, nullptr, nullptr, nullptr,
                                            ROP4_SRCCOPY);
            break;
        }
    }
    if (image != nullptr) {
        EngUnlockSurface(image);
    }
    if (!ok) {
        Failed(job, ERROR_SUCCESS, "%s failed on the band at (%ld, %ld)",
               OperationName(op.kind, hooked), static_cast<long>(origin.x),
               static_cast<long>(origin.y));
    }
    return ok != FALSE;
}

// Every operation of the page on one band; true when all of them succeeded.
bool PlayBand(GDI_PRINT_JOB* job, const GDI_PAGE* page, POINTL origin) {
    const SIZEL size = job->device.pso->sizlBitmap;
    // The surface may reach past the edge of the page. With 512-row bands on a 3300-row page, the
    // band at 3072 is cut from 3584 to 3300.
    RECTL band = Intersect(RECTL{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy},
                           PageBounds(job->device));
    bool all = true;
    for (ULONG i = 0; page != nullptr && i < page->count; ++i) {
        // PlayOperation stands before all so that && cannot skip it: one failure does not stop the
        // operations after it. A null page plays nothing and succeeds.
        all = PlayOperation(job, page->ops[i], band, origin) && all;
    }
    return all;
}

bool HaveDocument(GDI_PRINT_JOB* job) {
    if (job == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (!job->deviceEnabled || !job->docOpen) {
        return Failed(job, ERROR_INVALID_PARAMETER, "no document is open");
    }
    return true;
}

}  // namespace

PLATFORM_API GDI_PRINT_JOB* GdiJobOpen(LPCSTR driverFile) {
    auto* job = static_cast<GDI_PRINT_JOB*>(GlobalAlloc(GPTR, sizeof(GDI_PRINT_JOB)));
    if (job == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto fail = [&](DWORD error) -> GDI_PRINT_JOB* {
        if (job->module != nullptr) {
            FreeLibrary(job->module);
        }
        if (job->sourcePalette != nullptr) {
            EngDeletePalette(job->sourcePalette);
        }
        if (job->clip != nullptr) {
            EngDeleteClip(job->clip);
        }
        GlobalFree(job);
        // Set last, because the release calls above may change it.
        SetLastError(error);
        return nullptr;
    };
    job->module = driverFile != nullptr ? LoadLibraryA(driverFile) : nullptr;
    if (job->module == nullptr) {
        return fail(ERROR_MOD_NOT_FOUND);
    }
    job->enableDriver =
        reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(job->module, "DrvEnableDriver"));
    job->disableDriver =
        reinterpret_cast<PFN_DrvDisableDriver>(GetProcAddress(job->module, "DrvDisableDriver"));
    job->queryDriverInfo = reinterpret_cast<PFN_DrvQueryDriverInfo>(
        GetProcAddress(job->module, "DrvQueryDriverInfo"));
    if (job->enableDriver == nullptr || job->disableDriver == nullptr ||
        job->queryDriverInfo == nullptr) {
        return fail(ERROR_PROC_NOT_FOUND);
    }
    DWORD answer = 0;
    DWORD needed = 0;
    // The answer is optional: if the driver refuses the query, userModeAnswer stays 0 and opening
    // goes on.
    if (job->queryDriverInfo(DRVQUERY_USERMODE, &answer, sizeof(answer), &needed)) {
        job->userModeAnswer = answer;
    }
    DRVENABLEDATA data{};
    if (!job->enableDriver(DDI_DRIVER_VERSION_NT5, sizeof(DRVENABLEDATA), &data)) {
        return fail(ERROR_BAD_DRIVER_LEVEL);
    }
    // More entries than kMaxTableEntries would overrun job->functions in the copy below.
    if (data.c == 0 || data.pdrvfn == nullptr || data.c > kMaxTableEntries) {
        return fail(ERROR_BAD_DRIVER_LEVEL);
    }
    job->driverVersion = data.iDriverVersion;
    job->functionCount = data.c;
    std::memcpy(job->functions, data.pdrvfn, data.c * sizeof(DRVFN));
    // Turns the list into a table indexed by iFunc. If an index is listed twice the later entry
    // wins; one at or above GDI_DDI_INDEX_LIMIT stays visible in functions but cannot be reached
    // through Function.
    for (ULONG i = 0; i < data.c; ++i) {
        if (job->functions[i].iFunc < GDI_DDI_INDEX_LIMIT) {
            job->byIndex[job->functions[i].iFunc] = job->functions[i].pfn;
        }
    }
    job->sourcePalette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    job->clip = EngCreateClip();
    if (job->sourcePalette == nullptr || job->clip == nullptr) {
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    return job;
}

// Takes the layers down from the inside out: document, surface, device, printer, driver, library.
// FreeLibrary has to follow the last driver call, since the function pointers lead into that
// module. A document still open is ended normally, not aborted.
PLATFORM_API void GdiJobClose(GDI_PRINT_JOB* job) {
    if (job == nullptr) {
        return;
    }
    if (job->docOpen) {
        GdiJobEndDoc(job, FALSE);
    }
    if (job->deviceEnabled) {
        DisableSurface(job, &job->device);
        DisablePdev(job, &job->device);
    }
    if (job->printer != nullptr) {
        ClosePrinter(job->printer);
    }
    job->disableDriver();
    FreeLibrary(job->module);
    EngDeletePalette(job->sourcePalette);
    EngDeleteClip(job->clip);
    GlobalFree(job);
}

PLATFORM_API BOOL GdiJobEnableDevice(GDI_PRINT_JOB* job, LPCWSTR printerName,
                                     const DEVMODEW* devmode) {
    if (job == nullptr || printerName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (job->deviceEnabled) {
        return Failed(job, ERROR_INVALID_PARAMETER, "the device is already enabled");
    }
    // The printer stays open when a later step fails, so another attempt goes on with the stored
    // name and handle.
    if (job->printer == nullptr) {
        CopyWide(job->printerName, MAX_PATH, printerName);
        if (!OpenPrinterW(job->printerName, &job->printer, nullptr)) {
            job->printer = nullptr;
            return Failed(job, GetLastError(), "OpenPrinterW failed");
        }
    }
    if (!CreatePdev(job, devmode, &job->device)) {
        return FALSE;
    }
    if (!EnableSurface(job, &job->device)) {
        // DisablePdev calls into the driver and may change the last error, so the one from
        // EnableSurface is kept and put back.
        DWORD error = GetLastError();
        DisablePdev(job, &job->device);
        SetLastError(error);
        return FALSE;
    }
    job->deviceEnabled = TRUE;
    return TRUE;
}

// Creates the new device beside the old one, lets DrvResetPDEV carry state across, and only then
// takes the old one down. Until that point a failure leaves the job on its old device. The new
// surface is enabled after the old one is gone, so a failure there leaves the job with no device,
// and GdiJobEnableDevice has to be called again.
PLATFORM_API BOOL GdiJobResetDevice(GDI_PRINT_JOB* job, const DEVMODEW* devmode) {
    if (job == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!job->deviceEnabled) {
        return Failed(job, ERROR_INVALID_PARAMETER, "no device to reset");
    }
    DeviceState replacement;
    if (!CreatePdev(job, devmode, &replacement)) {
        return FALSE;
    }
    auto resetPdev = Function<PFN_DrvResetPDEV>(job, INDEX_DrvResetPDEV);
    if (resetPdev != nullptr && !resetPdev(job->device.dhpdev, replacement.dhpdev)) {
        DWORD error = GetLastError();
        DisablePdev(job, &replacement);
        return Failed(job, error, "DrvResetPDEV failed");
    }
    DisableSurface(job, &job->device);
    DisablePdev(job, &job->device);
    // The handles in replacement now belong to the job, so it must not be disabled separately.
    job->device = replacement;
    if (!EnableSurface(job, &job->device)) {
        DWORD error = GetLastError();
        DisablePdev(job, &job->device);
        job->deviceEnabled = FALSE;
        job->docOpen = FALSE;
        job->pageOpen = FALSE;
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}

PLATFORM_API BOOL GdiJobStartDoc(GDI_PRINT_JOB* job, LPCWSTR docName, LPCWSTR outputFile) {
    if (job == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!job->deviceEnabled || job->docOpen) {
        return Failed(job, ERROR_INVALID_PARAMETER,
                      job->docOpen ? "a document is already open" : "no device is enabled");
    }
    WCHAR name[MAX_PATH];
    WCHAR output[MAX_PATH];
    WCHAR raw[] = u"RAW";
    // The DDI and spooler structures take non-const strings, so they get writable copies, cut to
    // MAX_PATH. A null outputFile is passed on as null, not as an empty name.
    CopyWide(name, MAX_PATH, docName != nullptr ? docName : u"");
    CopyWide(output, MAX_PATH, outputFile);
    DOC_INFO_1W info{name, outputFile != nullptr ? output : nullptr, raw};
    DWORD jobId = StartDocPrinterW(job->printer, 1, reinterpret_cast<LPBYTE>(&info));
    if (jobId == 0) {
        return Failed(job, GetLastError(), "StartDocPrinterW failed");
    }
    auto startDoc = Function<PFN_DrvStartDoc>(job, INDEX_DrvStartDoc);
    if (startDoc == nullptr || !startDoc(job->device.pso, name, jobId)) {
        // Read before EndDocPrinter, which closes the spooler's document again because the driver
        // did not start its own.
        DWORD error = startDoc == nullptr ? ERROR_PROC_NOT_FOUND : GetLastError();
        EndDocPrinter(job->printer);
        return Failed(job, error, "DrvStartDoc failed");
    }
    job->docOpen = TRUE;
    job->jobId = jobId;
    return TRUE;
}

PLATFORM_API BOOL GdiJobStartPage(GDI_PRINT_JOB* job) {
    if (!HaveDocument(job)) {
        return FALSE;
    }
    if (job->pageOpen) {
        return Failed(job, ERROR_INVALID_PARAMETER, "a page is already open");
    }
    if (!StartPagePrinter(job->printer)) {
        return Failed(job, GetLastError(), "StartPagePrinter failed");
    }
    // Set as soon as the spooler has the page, so that GdiJobEndPage still accepts the call that
    // closes it after DrvStartPage fails.
    job->pageOpen = TRUE;
    auto startPage = Function<PFN_DrvStartPage>(job, INDEX_DrvStartPage);
    if (startPage == nullptr || !startPage(job->device.pso)) {
        return Failed(job, startPage == nullptr ? ERROR_PROC_NOT_FOUND : GetLastError(),
                      "DrvStartPage failed");
    }
    return TRUE;
}

// Without banding the surface holds the whole page, which is played once and handed over with
// DrvSendPage. With banding the driver chooses the origins and the full list is played again for
// each. A failed operation does not stop the page or keep it from being sent; it only turns the
// final result into FALSE.
PLATFORM_API BOOL GdiJobDrawPage(GDI_PRINT_JOB* job, const GDI_PAGE* page) {
    if (!HaveDocument(job)) {
        return FALSE;
    }
    if (!job->pageOpen) {
        return Failed(job, ERROR_INVALID_PARAMETER, "no page is open");
    }
    SURFOBJ* pso = job->device.pso;
    if (!job->device.banding) {
        bool drawn = PlayBand(job, page, POINTL{0, 0});
        auto sendPage = Function<PFN_DrvSendPage>(job, INDEX_DrvSendPage);
        if (sendPage == nullptr || !sendPage(pso)) {
            return Failed(job, sendPage == nullptr ? ERROR_PROC_NOT_FOUND : GetLastError(),
                          "DrvSendPage failed");
        }
        return drawn ? TRUE : FALSE;
    }
    auto startBanding = Function<PFN_DrvStartBanding>(job, INDEX_DrvStartBanding);
    auto nextBand = Function<PFN_DrvNextBand>(job, INDEX_DrvNextBand);
    if (startBanding == nullptr || nextBand == nullptr) {
        return Failed(job, ERROR_PROC_NOT_FOUND,
                      "a banding surface needs DrvStartBanding and DrvNextBand");
    }
    POINTL origin{0, 0};
    if (!startBanding(pso, &origin)) {
        return Failed(job, GetLastError(), "DrvStartBanding failed");
    }
    bool drawn = true;
    for (ULONG band = 0;; ++band) {
        if (band == kMaxBands) {
            return Failed(job, ERROR_INVALID_PARAMETER, "DrvNextBand never ended the page");
        }
        drawn = PlayBand(job, page, origin) && drawn;
        // DrvNextBand sends out the band just drawn and writes the next origin, so it must follow
        // PlayBand.
        if (!nextBand(pso, &origin)) {
            return Failed(job, GetLastError(), "DrvNextBand failed");
        }
        // The driver reports (-1, -1) when there are no more bands.
        if (origin.x == -1 && origin.y == -1) {
            break;
        }
    }
    return drawn ? TRUE : FALSE;
}

PLATFORM_API BOOL GdiJobEndPage(GDI_PRINT_JOB* job) {
    if (!HaveDocument(job)) {
        return FALSE;
    }
    if (!job->pageOpen) {
        return Failed(job, ERROR_INVALID_PARAMETER, "no page is open");
    }
    // Cleared first, so that a failing EndPagePrinter does not leave the job with a page marked
    // open.
    job->pageOpen = FALSE;
    if (!EndPagePrinter(job->printer)) {
        return Failed(job, GetLastError(), "EndPagePrinter failed");
    }
    return TRUE;
}

PLATFORM_API BOOL GdiJobPrintPage(GDI_PRINT_JOB* job, const GDI_PAGE* page) {
    if (!GdiJobStartPage(job)) {
        return FALSE;
    }
    // The page is ended even when drawing failed, and the drawing error takes precedence over
    // whatever the ending leaves behind.
    BOOL drawn = GdiJobDrawPage(job, page);
    DWORD error = GetLastError();
    BOOL ended = GdiJobEndPage(job);
    if (!drawn) {
        SetLastError(error);
    }
    return drawn && ended ? TRUE : FALSE;
}

PLATFORM_API BOOL GdiJobEndDoc(GDI_PRINT_JOB* job, BOOL abort) {
    if (!HaveDocument(job)) {
        return FALSE;
    }
    // The state is cleared before the driver and spooler are asked, so the document counts as
    // closed whatever they answer.
    job->pageOpen = FALSE;
    job->docOpen = FALSE;
    job->jobId = 0;
    auto endDoc = Function<PFN_DrvEndDoc>(job, INDEX_DrvEndDoc);
    BOOL driverEnded = endDoc != nullptr && endDoc(job->device.pso, abort ? ED_ABORTDOC : 0);
    DWORD error = endDoc == nullptr ? ERROR_PROC_NOT_FOUND : GetLastError();
    // Called even if DrvEndDoc failed, or the spooler would keep the document open. The driver's
    // error is read beforehand because this call may replace it.
    BOOL spoolerEnded = EndDocPrinter(job->printer);
    if (!driverEnded) {
        return Failed(job, error, "DrvEndDoc failed");
    }
    if (!spoolerEnded) {
        return Failed(job, GetLastError(), "EndDocPrinter failed");
    }
    return TRUE;
}

PLATFORM_API BOOL GdiJobQuery(const GDI_PRINT_JOB* job, GDI_JOB_INFO* info) {
    if (job == nullptr || info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *info = GDI_JOB_INFO{};
    info->userModeAnswer = job->userModeAnswer;
    info->driverVersion = job->driverVersion;
    info->functionCount = job->functionCount;
    // Points into the job, so it is valid only until GdiJobClose.
    info->functions = job->functions;
    info->deviceEnabled = job->deviceEnabled;
    info->printer = job->printer;
    info->jobId = job->jobId;
    // Without an enabled device pso is null, so these fields keep their zeros.
    if (job->deviceEnabled) {
        const DeviceState& d = job->device;
        info->gdiInfo = d.gdiInfo;
        info->devInfo = d.devInfo;
        info->dhpdev = d.dhpdev;
        info->hdev = d.hdev;
        info->hsurf = d.hsurf;
        info->surfaceType = d.pso->iType;
        info->surfaceFormat = d.pso->iBitmapFormat;
        info->surfaceSize = d.pso->sizlBitmap;
        info->hooks = d.hooks;
        info->banding = d.banding;
    }
    return TRUE;
}

// Returns the raw table entry, whether or not the surface hooks that call.
PLATFORM_API PFN GdiJobDriverFunction(const GDI_PRINT_JOB* job, ULONG index) {
    return job != nullptr ? Function<PFN>(job, index) : nullptr;
}

PLATFORM_API HMODULE GdiJobDriverModule(const GDI_PRINT_JOB* job) {
    return job != nullptr ? job->module : nullptr;
}

// The text stays until the next recorded failure replaces it, so it says nothing about a call that
// succeeded. It is stored in the job and must not be read after GdiJobClose.
PLATFORM_API LPCSTR GdiJobLastMessage(const GDI_PRINT_JOB* job) {
    return job != nullptr ? job->message : "";
}
