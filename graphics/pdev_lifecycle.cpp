// DrvEnablePDEV builds the device record from the job's devmode; DrvCompletePDEV adds GDI's
// device handle; DrvDisablePDEV ends the record.
#include <algorithm>
#include <cstring>

#include "graphics/ddi_entry_points.h"
#include "graphics/device_record.h"
#include "graphics/gdi_info.h"
#include "graphics/surface.h"
#include "settings/paper_table.h"
#include "settings/private_devmode.h"
#include "settings/resolve_settings.h"
#include "settings/spooler_query.h"

using namespace graphics;

namespace {

constexpr DWORD kPrinterNameChars = 32;  // 31 characters and the terminator
// Printer defaults, merged with the application's devmode, whole object copied out.
constexpr DWORD kEnableResolveFlags =
    settings::kResolveCopyObject | settings::kResolveTakeInputToo;
static_assert(kEnableResolveFlags == 0x3000);
// The diagonal of a square pixel is the square root of 2, about 1.414, times its side.
constexpr LONG kDiagonalPerMille = 1414;

// Returns false when the query fails or CopyInfoString reports failure. The name has to be copied
// out before GlobalFree, because pPrinterName is read from that block.
bool ReadPrinterName(HANDLE printer, WCHAR (&name)[kPrinterNameChars]) {
    BYTE* info = settings::QueryPrinterInfo(printer, 2);
    if (!info) return false;
    const bool ok = settings::CopyInfoString(reinterpret_cast<PRINTER_INFO_2W*>(info)->pPrinterName,
                                             name, kPrinterNameChars);
    GlobalFree(info);
    return ok;
}

// At 100 % the value is the settings' own diagonal; other zooms use the formula, which rounds down
// at both divisions. Zoom 33 gives 99, then 99 * 1414 / 1000 = 139.
LONG AspectValue(LONG zoom) {
    if (zoom == 100) return settings::kResolution.diagonal;
    return ((zoom * 300 / 100) * kDiagonalPerMille) / 1000;
}

// Reads the resolved object in r->settings, so ResolveSettings must have succeeded first.
void FillDeviceSettings(DeviceRecord* r) {
    using namespace settings;
    const BYTE* object = r->settings;
    const LONG zoom = ObjGet(object, kPrivZoom);
    r->orientation = ObjGet(object, kPrivOrientation);
    r->resolution = ZoomedResolution(zoom);
    r->resolutionY = r->resolution;
    r->aspect = AspectValue(zoom);
    r->copies = ObjGet(object, kPrivCopies);
    r->spoolCapacity = kSpoolBufferCapacity;
    r->surfaceKind = kSurfaceKindEngineBitmap;
    r->colourMode = kColourModeRgb24;
    std::memcpy(r->workBufferSizes, kWorkBufferSizes, sizeof(kWorkBufferSizes));
}

// Takes r->orientation as FillDeviceSettings left it. The stride and minimum band count derive
// from pageWidth and pageHeight, so PageBitmapSize has to run before them.
void FillPaperGeometry(DeviceRecord* r) {
    using namespace settings;
    const PaperRow& row = PaperRowForCode(ObjGet(r->settings, kPrivPaperCode));
    const bool landscape = r->orientation == kLandscape;
    r->paperWidth = landscape ? row.length : row.width;
    r->paperLength = landscape ? row.width : row.length;
    // The micrometres go in unswapped, unlike the dots above: PageBitmapSize exchanges them itself
    // for landscape, and a second swap here would undo the turn.
    PageBitmapSize(row.widthMicrons, row.lengthMicrons, ObjGet(r->settings, kPrivZoom), landscape,
                   &r->pageWidth, &r->pageHeight);
    r->bandRowStride = PageRowStride(r->pageWidth);
    r->minBandCount = MinimumBandCount(r->pageWidth, r->pageHeight);
    r->maxBandCount = kMaxBandCount;
    r->bandStrips = landscape ? 1 : 0;
    BuildDefaultFonts(r->fonts);
}

// Zero-fills `size` bytes of the caller's buffer and copies at most `limit` bytes of `record`.
void CopyDescription(void* out, ULONG size, const void* record, ULONG recordSize, ULONG limit) {
    if (!out || size == 0) return;
    std::memset(out, 0, size);
    // The smallest of the three sizes wins. With a 300-byte record and a limit of 250, a 200-byte
    // buffer takes 200 bytes; a 400-byte one takes 250 and keeps 150 zero bytes at the end.
    std::memcpy(out, record, std::min({size, recordSize, limit}));
}

}  // namespace

// Returns the DeviceRecord pointer itself as the DHPDEV, or null when a step fails. Each failure
// after the allocation frees the record before returning, and GDI's buffers are written only once
// nothing can fail any more.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                              HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                              ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver) {
    WCHAR printerName[kPrinterNameChars] = {};
    if (!ReadPrinterName(hDriver, printerName)) return nullptr;

    // GPTR gives fixed, zeroed memory, so the result is usable as a pointer at once and fields not
    // set below start as zero.
    auto* r = static_cast<DeviceRecord*>(GlobalAlloc(GPTR, sizeof(DeviceRecord)));
    if (!r) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!settings::ResolveSettings(r->settings, pdm, hDriver, printerName, kEnableResolveFlags)) {
        GlobalFree(r);
        return nullptr;
    }
    r->marker = kDeviceRecordMarker;
    r->size = kDeviceRecordSize;
    r->endMarker = kDeviceRecordMarker;
    r->settingsObject = r->settings;
    r->printer = hDriver;
    // This zeroes the writer, its buffer pointer included; until a buffer is attached, SpoolWrite
    // refuses any non-empty write that fits the capacity.
    SpoolWriterInit(&r->writer, hDriver, kSpoolBufferCapacity);

    // Keep this order: the geometry step needs the orientation set here.
    FillDeviceSettings(r);
    FillPaperGeometry(r);
    // PAL_RGB describes direct colour, so there is no colour table to pass.
    r->palette = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    if (!r->palette) {
        GlobalFree(r);
        return nullptr;
    }
    RefreshPageSettings(r);

    GDIINFO gdiInfo;
    // Filled in a local first, since the caller states its buffer's size and it may be shorter
    // than the structure.
    FillGdiInfo(r, &gdiInfo);
    CopyDescription(pdevcaps, cjCaps, &gdiInfo, sizeof(gdiInfo), kGdiInfoCopyBytes);
    DEVINFO devInfo;
    FillDevInfo(r, &devInfo);
    CopyDescription(pdi, cjDevInfo, &devInfo, sizeof(devInfo), kDevInfoCopyBytes);
    if (phsurfPatterns) {
        for (ULONG i = 0; i < cPat; ++i) phsurfPatterns[i] = nullptr;  // no patterns
    }
    return reinterpret_cast<DHPDEV>(r);
}

// DrvEnablePDEV does not keep its own hdev argument; the record gets the handle here.
void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) {
    DeviceRecord* r = DeviceRecordOf(dhpdev);
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    r->hdev = hdev;
}

// Takes the record down in steps: surface, palette, markers, then the memory. A handle that
// DeviceRecordOf turns down sets the error and frees nothing.
void APIENTRY DrvDisablePDEV(DHPDEV dhpdev) {
    DeviceRecord* r = DeviceRecordOf(dhpdev);
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    RefreshPageSettings(r);
    // GDI disables the surface first; a record given up with its surface still enabled would
    // otherwise leave the surface and its 20 MiB of buffers behind.
    ReleaseSurface(r);
    EngDeletePalette(r->palette);
    r->palette = nullptr;
    // Wipe the markers so that a stale DHPDEV is refused rather than used.
    r->marker = 0;
    r->endMarker = 0;
    GlobalFree(r);
}
