// Controls of the GDI stand-in for tests and tools that call a graphics driver's entry points
// directly instead of through a print job: a device handle to pass as hdev, what the engine
// knows about a surface or palette, colour translations and clip regions of their own, and
// the number of live engine objects (to see leaks).
#pragma once

#include "platform/winddi.h"

// A device as GDI keeps one per DrvEnablePDEV: pass it as hdev to DrvEnablePDEV and
// DrvCompletePDEV, then tell it the driver's dhpdev so that EngAssociateSurface can hand that
// to the surface's SURFOBJ. The palette is the one the driver's DEVINFO names (may be null).
PLATFORM_API HDEV GdiTestCreateDevice();
PLATFORM_API BOOL GdiTestSetDevice(HDEV hdev, DHPDEV dhpdev, HPALETTE devicePalette);
PLATFORM_API BOOL GdiTestDeleteDevice(HDEV hdev);

struct GDI_SURFACE_INFO {
    USHORT iType;         // STYPE_BITMAP or STYPE_DEVICE
    ULONG iBitmapFormat;
    SIZEL sizl;
    LONG lDelta;
    FLONG fjBitmap;       // BMF_TOPDOWN, ...
    BOOL ownsBits;        // the engine allocated the bits
    HDEV hdev;            // from EngAssociateSurface, null before
    FLONG hooks;
    BOOL banding;         // EngMarkBandingSurface
    ULONG locks;          // EngLockSurface calls not yet unlocked
};
PLATFORM_API BOOL GdiTestSurfaceInfo(HSURF hsurf, GDI_SURFACE_INFO* info);

struct GDI_PALETTE_INFO {
    ULONG iMode;          // PAL_*
    ULONG cColors;        // PAL_INDEXED entries
    FLONG flRed;          // PAL_BITFIELDS masks
    FLONG flGreen;
    FLONG flBlue;
};
PLATFORM_API BOOL GdiTestPaletteInfo(HPALETTE hpal, GDI_PALETTE_INFO* info);

// A translation from the source palette's colours to the destination's, as GDI builds one for a
// drawing call: XO_TRIVIAL when both describe the same format, XO_TABLE for an indexed source,
// otherwise iSrcType / iDstType name the two formats. Null palettes mean PAL_BGR (source) and
// PAL_RGB (destination).
PLATFORM_API XLATEOBJ* GdiCreateXlate(HPALETTE source, HPALETTE destination);
PLATFORM_API void GdiDeleteXlate(XLATEOBJ* pxlo);

// Makes a clip of EngCreateClip DC_RECT (one rectangle), DC_COMPLEX (more) or DC_TRIVIAL (none).
// Rectangles must not overlap; empty ones are dropped. At most GDI_CLIP_MAX_RECTS.
constexpr ULONG GDI_CLIP_MAX_RECTS = 64;
PLATFORM_API BOOL GdiSetClipRects(CLIPOBJ* pco, ULONG count, const RECTL* rects);

// Engine objects alive now (surfaces and bitmaps, palettes, devices).
PLATFORM_API ULONG GdiTestLiveSurfaceCount();
PLATFORM_API ULONG GdiTestLivePaletteCount();
PLATFORM_API ULONG GdiTestLiveDeviceCount();
