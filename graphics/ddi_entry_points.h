// The DDI entry points GDI reaches through the driver's function table, and the three the
// library exports. Only the exports are visible outside the library.
#pragma once

#include "platform/module_exports.h"
#include "platform/winddi.h"

// Exports.
DRIVER_EXPORT BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
// Exported and also the first entry of kDdiTable, so it can be reached by name or through the
// table; a change of signature affects both routes.
DRIVER_EXPORT void APIENTRY DrvDisableDriver();
// Has no entry in kDdiTable, so the export is the sole way in. A caller can learn the buffer size
// it needs through pcbNeeded and call again with cbBuf that large.
DRIVER_EXPORT BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf,
                                               DWORD* pcbNeeded);

// Device record.
DHPDEV APIENTRY DrvEnablePDEV(DEVMODEW* pdm, LPWSTR pwszLogAddress, ULONG cPat,
                              HSURF* phsurfPatterns, ULONG cjCaps, ULONG* pdevcaps,
                              ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev, LPWSTR pwszDeviceName,
                              HANDLE hDriver);
// Runs after DrvEnablePDEV has returned: hdev is GDI's own handle for the device, which the driver
// must keep if it later calls back into GDI for this device.
void APIENTRY DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
// Ends the life of the handle DrvEnablePDEV returned; its surface has to be disabled first.
void APIENTRY DrvDisablePDEV(DHPDEV dhpdev);
// Both devices exist during this call, so state that must outlive a mid-job mode change is carried
// from the old one to the new one here.
BOOL APIENTRY DrvResetPDEV(DHPDEV dhpdevOld, DHPDEV dhpdevNew);

// Surface.
HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev);
// Undoes DrvEnableSurface while the device itself stays alive, so this must not release what
// DrvDisablePDEV still needs.
void APIENTRY DrvDisableSurface(DHPDEV dhpdev);

// Drawing.
BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode);
// Has neither mask, brush nor raster operation: pixels are copied one to one, with pxlo
// translating colours.
BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDest, POINTL* pptlSrc);
BOOL APIENTRY DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj);
// pMesh is untyped because ulMode decides whether it holds rectangles or triangles; nMesh counts
// those elements, not bytes.
BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode);
// pptfx gives three corners in 28.4 fixed point, so 24 means 1.5 pixels; the fourth corner follows
// as B + C - A.
BOOL APIENTRY DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                        POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
// DrvStretchBlt with a brush and a rop4 added; the low byte of rop4 applies where the mask is set,
// the next byte where it is clear.
BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                               RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                               BRUSHOBJ* pbo, DWORD rop4);
// iTransColor is compared with source pixels before colour translation; matching pixels leave the
// destination as it was.
BOOL APIENTRY DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor,
                                ULONG ulReserved);
void APIENTRY DrvSynchronize(DHPDEV dhpdev, RECTL* prcl);
void APIENTRY DrvSynchronizeSurface(SURFOBJ* pso, RECTL* prcl, FLONG fl);
BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                         RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                         BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
// The area to fill is the clip region itself, as no rectangle or path is passed.
BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix);
BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions);
BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                   BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions);
// The end points are whole pixels, unlike path coordinates in 28.4 fixed point, and the pixel at
// (x2, y2) is not drawn.
BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL* prclBounds, MIX mix);
BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                            BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);

// Job and page flow.
BOOL APIENTRY DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
// Called once per page, between DrvStartDoc and DrvEndDoc; drawing for the page follows it and
// DrvSendPage closes it.
BOOL APIENTRY DrvStartPage(SURFOBJ* pso);
BOOL APIENTRY DrvSendPage(SURFOBJ* pso);
// fl tells a normal end from an aborted job, so cleanup has to work for both.
BOOL APIENTRY DrvEndDoc(SURFOBJ* pso, FLONG fl);
BOOL APIENTRY DrvStartBanding(SURFOBJ* pso, POINTL* pptl);
// Finishes the current band and returns the next one's origin through pptl; x and y of -1 mean
// that the page has no more bands.
BOOL APIENTRY DrvNextBand(SURFOBJ* pso, POINTL* pptl);

// Fonts and escapes.
ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);
PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                ULONG_PTR* pid);
// With no output buffer, the return value is the size needed, so callers may ask twice for one
// glyph.
LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                               GLYPHDATA* pgd, PVOID pv, ULONG cjSize);
// The meaning of the result and of both buffers depends on iEsc.
ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                         PVOID pvOut);
