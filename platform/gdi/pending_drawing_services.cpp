// Drawing services a print job of images does not need yet: parallelogram blits, alpha
// blending, gradients, transparency, text, paint, paths and lines, and stretched raster
// operations other than a source copy. Each fails as the interface defines (FALSE), with
// ERROR_NOT_SUPPORTED, and draws nothing, so a caller sees the call refused rather than a page
// quietly missing parts.
#include "platform/winddi.h"

namespace {

BOOL NotYet() {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}

}  // namespace

PLATFORM_API BOOL APIENTRY EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                            CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                            POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                            POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo,
                                            DWORD rop4) {
    if ((rop4 & 0xFFFF) == ROP4_SRCCOPY) {
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                             prclSrc, pptlMask, iMode);
    }
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngPlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*,
                                     COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*, POINTL*, ULONG) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*,
                                         BLENDOBJ*) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG,
                                           PVOID, ULONG, RECTL*, POINTL*, ULONG) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*,
                                             RECTL*, ULONG, ULONG) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*,
                                      BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngPaint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX,
                                       FLONG) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*,
                                         POINTL*, LINEATTRS*, MIX) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*,
                                                BRUSHOBJ*, LINEATTRS*, BRUSHOBJ*, POINTL*, MIX,
                                                FLONG) {
    return NotYet();
}

PLATFORM_API BOOL APIENTRY EngLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG,
                                     RECTL*, MIX) {
    return NotYet();
}
