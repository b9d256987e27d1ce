// The GDI side of a print job, as an application (and the tests) drive it: load a graphics
// driver from its file, enable it, create the device from a devmode and the printer's spooler
// handle, enable the surface, and print documents of pages. A page is recorded once as a display
// list of drawing operations and played through the driver's hooked Drv... calls (the Eng...
// service where a call is not hooked), either once before DrvSendPage or band by band between
// DrvStartBanding and DrvNextBand, translated by each band's origin and clipped to the band.
//
// Calls the job makes, in order:
//   GdiJobOpen          LoadLibraryA, DrvQueryDriverInfo(DRVQUERY_USERMODE),
//                       DrvEnableDriver(DDI_DRIVER_VERSION_NT5, sizeof(DRVENABLEDATA))
//   GdiJobEnableDevice  OpenPrinterW, DrvEnablePDEV, DrvCompletePDEV, DrvEnableSurface
//   GdiJobStartDoc      StartDocPrinterW, DrvStartDoc
//   GdiJobStartPage     StartPagePrinter, DrvStartPage
//   GdiJobDrawPage      unbanded: the page's operations, DrvSendPage
//                       banded:   DrvStartBanding, then per band the operations and DrvNextBand
//                                 until the driver answers the origin (-1, -1)
//   GdiJobEndPage       EndPagePrinter
//   GdiJobResetDevice   DrvEnablePDEV (new devmode), DrvCompletePDEV, DrvResetPDEV(old, new),
//                       DrvDisableSurface(old), DrvDisablePDEV(old), DrvEnableSurface(new)
//   GdiJobEndDoc        DrvEndDoc, EndDocPrinter
//   GdiJobClose         DrvDisableSurface, DrvDisablePDEV, ClosePrinter, DrvDisableDriver,
//                       FreeLibrary
//
// Coordinates are device pixels of the page (GDIINFO ulHorzRes x ulVertRes), origin top left.
// Every function returns FALSE (or null) on failure with the thread's last error set, and
// GdiJobLastMessage says in words what failed.
#pragma once

#include "platform/devmode.h"
#include "platform/kernel.h"
#include "platform/winddi.h"
#include "platform/win_types.h"

// ---- Pages ---------------------------------------------------------------------------------

// An application bitmap: 24 bits a pixel in the order blue, green, red; rows top first, `stride`
// bytes apart.
struct GDI_IMAGE {
    LONG width;
    LONG height;
    LONG stride;
    const BYTE* bits;
};

struct GDI_PAGE;

PLATFORM_API GDI_PAGE* GdiPageCreate();
PLATFORM_API void GdiPageDelete(GDI_PAGE* page);

// Each operation copies what it needs (images included): the caller's buffers may go away after
// the call. `clipRects` (non-overlapping, count 0 for none) limit the operation further; the
// page and the band always clip it.
//
// The image's `srcRect` (null: the whole image) stretched into `destRect` with `mode`
// (HALFTONE or COLORONCOLOR): DrvStretchBlt, or EngStretchBlt.
PLATFORM_API BOOL GdiPageStretchImage(GDI_PAGE* page, const GDI_IMAGE* image,
                                      const RECTL* srcRect, const RECTL* destRect, ULONG mode,
                                      const RECTL* clipRects, ULONG clipCount);
// A solid rectangle in the colour 0x00BBGGRR: DrvBitBlt with ROP4_PATCOPY, or EngBitBlt.
PLATFORM_API BOOL GdiPageFillRect(GDI_PAGE* page, const RECTL* rect, COLORREF colour,
                                  const RECTL* clipRects, ULONG clipCount);
// The image's `srcRect` (null: the whole image) copied unscaled with its top left at `dest`:
// DrvCopyBits, or EngCopyBits.
PLATFORM_API BOOL GdiPageCopyImage(GDI_PAGE* page, const GDI_IMAGE* image, const RECTL* srcRect,
                                   POINTL dest, const RECTL* clipRects, ULONG clipCount);
// The same copy as a raster operation: DrvBitBlt with ROP4_SRCCOPY, or EngBitBlt.
PLATFORM_API BOOL GdiPageBlitImage(GDI_PAGE* page, const GDI_IMAGE* image, const RECTL* srcRect,
                                   POINTL dest, const RECTL* clipRects, ULONG clipCount);

PLATFORM_API ULONG GdiPageOperationCount(const GDI_PAGE* page);

// ---- Jobs ----------------------------------------------------------------------------------

struct GDI_PRINT_JOB;

// `driverFile` as LoadLibraryA takes it, e.g. "<driver directory>\GRP4410.DLL". Fails when the
// library or one of DrvEnableDriver, DrvQueryDriverInfo, DrvDisableDriver is missing
// (ERROR_MOD_NOT_FOUND / ERROR_PROC_NOT_FOUND), or when DrvEnableDriver refuses the engine or
// gives no table.
PLATFORM_API GDI_PRINT_JOB* GdiJobOpen(LPCSTR driverFile);
// Ends what is still open (document, device) and unloads the driver.
PLATFORM_API void GdiJobClose(GDI_PRINT_JOB* job);

// The device for a printer of the spooler stand-in. `devmode` may be null (the driver takes the
// printer's defaults); it is passed as given, dmSize + dmDriverExtra bytes. Fails when the
// driver has no DrvEnablePDEV, DrvCompletePDEV or DrvEnableSurface, when one of them fails, or
// when the surface is not associated with the job's device.
PLATFORM_API BOOL GdiJobEnableDevice(GDI_PRINT_JOB* job, LPCWSTR printerName,
                                     const DEVMODEW* devmode);
// Replaces the device by one made from `devmode` while the job goes on, as an application's
// devmode change between pages does.
PLATFORM_API BOOL GdiJobResetDevice(GDI_PRINT_JOB* job, const DEVMODEW* devmode);

// `outputFile` null: the spooler keeps the job (in memory for the in-memory printer store).
PLATFORM_API BOOL GdiJobStartDoc(GDI_PRINT_JOB* job, LPCWSTR docName, LPCWSTR outputFile);
PLATFORM_API BOOL GdiJobStartPage(GDI_PRINT_JOB* job);
PLATFORM_API BOOL GdiJobDrawPage(GDI_PRINT_JOB* job, const GDI_PAGE* page);
PLATFORM_API BOOL GdiJobEndPage(GDI_PRINT_JOB* job);
// StartPage, DrawPage and EndPage in one.
PLATFORM_API BOOL GdiJobPrintPage(GDI_PRINT_JOB* job, const GDI_PAGE* page);
// `abort`: DrvEndDoc gets ED_ABORTDOC.
PLATFORM_API BOOL GdiJobEndDoc(GDI_PRINT_JOB* job, BOOL abort);

// ---- What the driver gave the job ------------------------------------------------------------

struct GDI_JOB_INFO {
    DWORD userModeAnswer;     // what DrvQueryDriverInfo(DRVQUERY_USERMODE) stored (0: failed)
    ULONG driverVersion;      // DRVENABLEDATA.iDriverVersion
    ULONG functionCount;      // DRVENABLEDATA.c
    const DRVFN* functions;   // the job's copy of the table, in the driver's order
    BOOL deviceEnabled;
    GDIINFO gdiInfo;          // as DrvEnablePDEV filled it (a zero-filled sizeof(GDIINFO) buffer)
    DEVINFO devInfo;          // the same for DEVINFO
    DHPDEV dhpdev;
    HDEV hdev;
    HANDLE printer;           // the spooler handle passed to DrvEnablePDEV
    HSURF hsurf;              // from DrvEnableSurface
    USHORT surfaceType;       // STYPE_BITMAP or STYPE_DEVICE
    ULONG surfaceFormat;
    SIZEL surfaceSize;
    FLONG hooks;              // from EngAssociateSurface
    BOOL banding;             // EngMarkBandingSurface was called
    DWORD jobId;              // of the open document, 0 when none
};

PLATFORM_API BOOL GdiJobQuery(const GDI_PRINT_JOB* job, GDI_JOB_INFO* info);
// The entry point the driver's table gives for a DDI index, null when it gives none.
PLATFORM_API PFN GdiJobDriverFunction(const GDI_PRINT_JOB* job, ULONG index);
// The loaded driver library (for GetProcAddress of its other exports).
PLATFORM_API HMODULE GdiJobDriverModule(const GDI_PRINT_JOB* job);
// What the last failed call of this job failed at, e.g. "DrvEnablePDEV failed"; "" when none.
PLATFORM_API LPCSTR GdiJobLastMessage(const GDI_PRINT_JOB* job);
