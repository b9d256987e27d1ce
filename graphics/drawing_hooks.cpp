// The drawing entry points. The driver draws nothing itself: every call goes to GDI's own Eng
// function, on the bitmap that really holds the page (the shadow bitmap in the Vista build), with
// photographs always resampled in HALFTONE mode. A call for a record that is not this driver's
// goes to the Eng function unchanged; a call for a band that is not rendered draws nothing.
#include <cstdlib>

#include "graphics/ddi_entry_points.h"
#include "graphics/device_record.h"
#include "graphics/surface.h"
#include "settings/platform_code.h"

using namespace graphics;

namespace {

// The colour adjustment used when the caller gives none: no change to the picture.
COLORADJUSTMENT DefaultColourAdjustment() {
    // Zero initialisation leaves the flags, contrast, brightness, colourfulness and tint at zero,
    // which means no change. The fields set below are those whose neutral value is not zero: a
    // gamma of 10000 stands for 1.0, and the white reference sits at the top of its range.
    COLORADJUSTMENT ca = {};
    ca.caSize = sizeof(COLORADJUSTMENT);
    ca.caRedGamma = 10000;
    ca.caGreenGamma = 10000;
    ca.caBlueGamma = 10000;
    ca.caReferenceWhite = 10000;
    return ca;
}

// PlaceCurrentBand skips a band whose render flag is zero, so pixels drawn for it would not reach
// the canvas. The hooks therefore return TRUE without drawing, and GDI takes the call as done
// rather than failed. On an unbanded page DrvStartPage has set currentBand to 0, so band 0 decides
// for the whole page. The record must have passed DeviceRecordOfSurface first.
bool CurrentBandRenders(const DeviceRecord* r) {
    return r->bands.bands[r->currentBand].render != 0;
}

// A source that is this record's own device surface has its pixels in the shadow bitmap too.
SURFOBJ* SourceSurface(DeviceRecord* r, SURFOBJ* source) {
    // The test of r->surface comes before the comparison so that a source with a null handle
    // cannot match a record that has no surface yet. A null source, as in a pattern fill, comes
    // back as null.
    if (source && r->surface && source->hsurf == r->surface) return DrawingTarget(r, source);
    return source;
}

// A ROP4 holds one ROP3 for mask bits that are set and one for those that are clear; with 0xCC in
// both bytes the source is copied whatever the mask says.
constexpr ROP4 kSourceCopy = 0xCCCC;

// The source halftoned to a 1-bit bitmap of the destination rectangle's size, then the raster
// operation from that bitmap.
BOOL StretchRopThroughMonoBitmap(DeviceRecord* r, SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask,
                                 CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
                                 POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                 POINTL* pptlMask, BRUSHOBJ* pbo, DWORD rop4) {
    // The size of the intermediate bitmap comes from this rectangle, so without it there is
    // nothing to build.
    if (!prclDest) return FALSE;
    // A mirrored destination has left greater than right, or top greater than bottom; the absolute
    // value still gives a usable size. From left 300 to right 100 the width is 200.
    const LONG width = std::abs(prclDest->right - prclDest->left);
    const LONG height = std::abs(prclDest->bottom - prclDest->top);
    const SIZEL size = {width, height};
    HBITMAP mono = EngCreateBitmap(size, (width + 7) / 8, BMF_1BPP, BMF_TOPDOWN, nullptr);
    if (!mono) return FALSE;
    HSURF monoSurface = reinterpret_cast<HSURF>(mono);
    // The new bitmap is tied to the same GDI device as the page before it is locked and drawn on.
    // From here on, every way out has to delete the surface, or it would leak with each call.
    if (!EngAssociateSurface(monoSurface, r->hdev, 0)) {
        EngDeleteSurface(monoSurface);
        return FALSE;
    }
    SURFOBJ* monoObject = EngLockSurface(monoSurface);
    if (!monoObject) {
        EngDeleteSurface(monoSurface);
        return FALSE;
    }
    // This rectangle is in the intermediate bitmap's own coordinates, starts at 0,0 and is never
    // mirrored. Mirroring is left to the second step, which receives prclDest as the caller gave
    // it.
    RECTL whole = {0, 0, width, height};
    // The first step passes no clip, because pco is in page coordinates and would not fit a bitmap
    // that starts at 0,0. The colour translation is applied here.
    BOOL ok = EngStretchBlt(monoObject, source, mask, nullptr, pxlo, pca, pptlHTOrg, &whole,
                            prclSrc, pptlMask, HALFTONE);
    if (ok) {
        // The second step maps the intermediate bitmap onto a destination of the same size, so
        // nothing is scaled again. It applies the caller's clip, brush and raster operation, and
        // passes a null translation because pxlo was already used in the first step.
        ok = EngStretchBltROP(dest, monoObject, mask, pco, nullptr, pca, pptlHTOrg, prclDest,
                              &whole, pptlMask, HALFTONE, pbo, rop4);
    }
    // The lock is released before the surface is deleted, and both happen whether or not the
    // stretches succeeded; the result of the last stretch tried is what the caller gets.
    EngUnlockSurface(monoObject);
    EngDeleteSurface(monoSurface);
    return ok;
}

}  // namespace

BOOL APIENTRY DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask,
                        BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
    // The hooks that draw share this order: find the record from the destination surface, pass the
    // call on untouched if there is none, test the band, then draw. The band test reads the
    // record, so it cannot come first.
    DeviceRecord* r = DeviceRecordOfSurface(psoTrg);
    if (!r) {
        return EngBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                         pptlBrush, rop4);
    }
    if (!CurrentBandRenders(r)) return TRUE;
    // PlaceCurrentBand later reads its pixels from DrawingTarget for the same record, so the
    // drawing has to land on that surface too. Rectangles and clip are passed on unchanged.
    return EngBitBlt(DrawingTarget(r, psoTrg), SourceSurface(r, psoSrc), psoMask, pco, pxlo,
                     prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}

BOOL APIENTRY DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                            XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                            RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode) {
    DeviceRecord* r = DeviceRecordOfSurface(psoDest);
    if (!r) {
        return EngStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                             prclSrc, pptlMask, iMode);
    }
    if (!CurrentBandRenders(r)) return TRUE;
    // The fallback lives on the stack until the Eng call returns, so its address can be passed
    // when pca is null. The caller's iMode is replaced by HALFTONE here; it is honoured just for a
    // surface without a valid record, above.
    COLORADJUSTMENT fallback = DefaultColourAdjustment();
    return EngStretchBlt(DrawingTarget(r, psoDest), SourceSurface(r, psoSrc), psoMask, pco, pxlo,
                         pca ? pca : &fallback, pptlHTOrg, prclDest, prclSrc, pptlMask, HALFTONE);
}

BOOL APIENTRY DrvPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco,
                        XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlBrushOrg,
                        POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode) {
    DeviceRecord* r = DeviceRecordOfSurface(psoTrg);
    if (!r) {
        return EngPlgBlt(psoTrg, psoSrc, psoMsk, pco, pxlo, pca, pptlBrushOrg, pptfx, prcl, pptl,
                         iMode);
    }
    if (!CurrentBandRenders(r)) return TRUE;
    COLORADJUSTMENT fallback = DefaultColourAdjustment();
    // The destination is a parallelogram given by the points in pptfx, so this also serves rotated
    // and sheared pictures; the mode is replaced as in DrvStretchBlt.
    return EngPlgBlt(DrawingTarget(r, psoTrg), SourceSurface(r, psoSrc), psoMsk, pco, pxlo,
                     pca ? pca : &fallback, pptlBrushOrg, pptfx, prcl, pptl, HALFTONE);
}

BOOL APIENTRY DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclDest, POINTL* pptlSrc) {
    DeviceRecord* r = DeviceRecordOfSurface(psoDest);
    if (!r) return EngCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
    if (!CurrentBandRenders(r)) return TRUE;
    SURFOBJ* dest = DrawingTarget(r, psoDest);
    SURFOBJ* source = SourceSurface(r, psoSrc);
    // The cutting below reads both rectangles' values and the source size, so a call lacking one
    // of them goes to the plain copy, still on the redirected surfaces.
    if (!prclDest || !pptlSrc || !source) {
        return EngCopyBits(dest, source, pco, pxlo, prclDest, pptlSrc);
    }
    // The copy goes through the halftoning stretch; a source rectangle reaching past the
    // source surface is cut to it, and the destination by as much.
    RECTL destRect = *prclDest;
    // The source rectangle takes its size from the destination, so the stretch runs at 1:1 and
    // serves for its halftoning, not for scaling.
    RECTL srcRect = {pptlSrc->x, pptlSrc->y, pptlSrc->x + (destRect.right - destRect.left),
                     pptlSrc->y + (destRect.bottom - destRect.top)};
    // With a source 100 wide, a start at x 90 and a destination from 100 to 120, the source would
    // end at 110. Both right edges move back by 10, giving 90 to 100 and 100 to 110. Cutting one
    // side alone would turn the copy into a scaling. The destination must be adjusted first, while
    // srcRect.right still holds the uncut value.
    if (srcRect.right > source->sizlBitmap.cx) {
        destRect.right -= srcRect.right - source->sizlBitmap.cx;
        srcRect.right = source->sizlBitmap.cx;
    }
    if (srcRect.bottom > source->sizlBitmap.cy) {
        destRect.bottom -= srcRect.bottom - source->sizlBitmap.cy;
        srcRect.bottom = source->sizlBitmap.cy;
    }
    COLORADJUSTMENT ca = DefaultColourAdjustment();
    POINTL brushOrigin = {0, 0};
    // The mask and its origin are null because DrvCopyBits receives none, and the brush origin is
    // fixed at 0,0 for the same reason.
    return EngStretchBlt(dest, source, nullptr, pco, pxlo, &ca, &brushOrigin, &destRect, &srcRect,
                         nullptr, HALFTONE);
}

BOOL APIENTRY DrvStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco,
                               XLATEOBJ* pxlo, COLORADJUSTMENT* pca, POINTL* pptlHTOrg,
                               RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG iMode,
                               BRUSHOBJ* pbo, DWORD rop4) {
    DeviceRecord* r = DeviceRecordOfSurface(psoDest);
    if (!r) {
        return EngStretchBltROP(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                prclSrc, pptlMask, iMode, pbo, rop4);
    }
    if (!CurrentBandRenders(r)) return TRUE;
    SURFOBJ* dest = DrawingTarget(r, psoDest);
    SURFOBJ* source = SourceSurface(r, psoSrc);
    // Without a source there is nothing to halftone: both builds pass the call on as it is.
    if (!source) {
        return EngStretchBltROP(dest, source, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                prclSrc, pptlMask, iMode, pbo, rop4);
    }
    // The format is read from the redirected source, so a source that is the page itself is judged
    // by the bitmap that holds its pixels.
    const bool monoSource = source->iBitmapFormat == BMF_1BPP;
    if constexpr (kVista) {
        // A 1-bit source needs no halftoning; a plain source copy on Vista and later is left to
        // the engine's own halftoning.
        const bool engineHalftones =
            settings::PlatformCode() >= settings::kPlatformVista && rop4 == kSourceCopy;
        // What is left for the two-step route below is a source of more than one bit that either
        // has another raster operation or runs on a platform before Vista.
        if (monoSource || engineHalftones) {
            return EngStretchBltROP(dest, source, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                    prclSrc, pptlMask, HALFTONE, pbo, rop4);
        }
    } else {
        if (monoSource) {
            // Unlike the Vista branch, this one keeps the caller's iMode.
            return EngStretchBltROP(dest, source, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest,
                                    prclSrc, pptlMask, iMode, pbo, rop4);
        }
    }
    return StretchRopThroughMonoBitmap(r, dest, source, psoMask, pco, pxlo, pca, pptlHTOrg,
                                       prclDest, prclSrc, pptlMask, pbo, rop4);
}

BOOL APIENTRY DrvAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                            RECTL* prclDest, RECTL* prclSrc, BLENDOBJ* pBlendObj) {
    DeviceRecord* r = DeviceRecordOfSurface(psoDest);
    if (!r) return EngAlphaBlend(psoDest, psoSrc, pco, pxlo, prclDest, prclSrc, pBlendObj);
    if (!CurrentBandRenders(r)) return TRUE;
    // A blend reads the destination as well as the source, so both have to be the surfaces with
    // the real pixels.
    return EngAlphaBlend(DrawingTarget(r, psoDest), SourceSurface(r, psoSrc), pco, pxlo, prclDest,
                         prclSrc, pBlendObj);
}

BOOL APIENTRY DrvGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex,
                              ULONG nVertex, PVOID pMesh, ULONG nMesh, RECTL* prclExtents,
                              POINTL* pptlDitherOrg, ULONG ulMode) {
    DeviceRecord* r = DeviceRecordOfSurface(psoDest);
    if (!r) {
        return EngGradientFill(psoDest, pco, pxlo, pVertex, nVertex, pMesh, nMesh, prclExtents,
                               pptlDitherOrg, ulMode);
    }
    if (!CurrentBandRenders(r)) return TRUE;
    return EngGradientFill(DrawingTarget(r, psoDest), pco, pxlo, pVertex, nVertex, pMesh, nMesh,
                           prclExtents, pptlDitherOrg, ulMode);
}

BOOL APIENTRY DrvTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                RECTL* prclDst, RECTL* prclSrc, ULONG iTransColor,
                                ULONG ulReserved) {
    DeviceRecord* r = DeviceRecordOfSurface(psoDst);
    if (!r) {
        return EngTransparentBlt(psoDst, psoSrc, pco, pxlo, prclDst, prclSrc, iTransColor,
                                 ulReserved);
    }
    if (!CurrentBandRenders(r)) return TRUE;
    // The colour key in iTransColor is compared with source pixels, so it is passed on as received
    // along with the redirected source.
    return EngTransparentBlt(DrawingTarget(r, psoDst), SourceSurface(r, psoSrc), pco, pxlo,
                             prclDst, prclSrc, iTransColor, ulReserved);
}

BOOL APIENTRY DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco,
                         RECTL* prclExtra, RECTL* prclOpaque, BRUSHOBJ* pboFore,
                         BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
    DeviceRecord* r = DeviceRecordOfSurface(pso);
    if (!r) {
        return EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque,
                          pptlOrg, mix);
    }
    if (!CurrentBandRenders(r)) return TRUE;
    return EngTextOut(DrawingTarget(r, pso), pstro, pfo, pco, prclExtra, prclOpaque, pboFore,
                      pboOpaque, pptlOrg, mix);
}

BOOL APIENTRY DrvPaint(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix) {
    DeviceRecord* r = DeviceRecordOfSurface(pso);
    if (!r) return EngPaint(pso, pco, pbo, pptlBrushOrg, mix);
    if (!CurrentBandRenders(r)) return TRUE;
    return EngPaint(DrawingTarget(r, pso), pco, pbo, pptlBrushOrg, mix);
}

BOOL APIENTRY DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo,
                          POINTL* pptlBrushOrg, MIX mix, FLONG flOptions) {
    DeviceRecord* r = DeviceRecordOfSurface(pso);
    if (!r) return EngFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
    if (!CurrentBandRenders(r)) return TRUE;
    return EngFillPath(DrawingTarget(r, pso), ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}

BOOL APIENTRY DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                            BRUSHOBJ* pbo, POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
    DeviceRecord* r = DeviceRecordOfSurface(pso);
    if (!r) return EngStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
    if (!CurrentBandRenders(r)) return TRUE;
    return EngStrokePath(DrawingTarget(r, pso), ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}

BOOL APIENTRY DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                   BRUSHOBJ* pboStroke, LINEATTRS* plineattrs,
                                   BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                                   FLONG flOptions) {
    DeviceRecord* r = DeviceRecordOfSurface(pso);
    if (!r) {
        return EngStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill,
                                    pptlBrushOrg, mixFill, flOptions);
    }
    if (!CurrentBandRenders(r)) return TRUE;
    return EngStrokeAndFillPath(DrawingTarget(r, pso), ppo, pco, pxo, pboStroke, plineattrs,
                                pboFill, pptlBrushOrg, mixFill, flOptions);
}

BOOL APIENTRY DrvLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2,
                        LONG y2, RECTL* prclBounds, MIX mix) {
    DeviceRecord* r = DeviceRecordOfSurface(pso);
    if (!r) return EngLineTo(pso, pco, pbo, x1, y1, x2, y2, prclBounds, mix);
    if (!CurrentBandRenders(r)) return TRUE;
    return EngLineTo(DrawingTarget(r, pso), pco, pbo, x1, y1, x2, y2, prclBounds, mix);
}

// Nothing is queued in this driver: each drawing hook calls its Eng function before it returns, so
// there is no pending work to wait for here or in DrvSynchronizeSurface.
void APIENTRY DrvSynchronize(DHPDEV dhpdev, RECTL* prcl) {}

void APIENTRY DrvSynchronizeSurface(SURFOBJ* pso, RECTL* prcl, FLONG fl) {}
