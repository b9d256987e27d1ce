// Unscaled drawing: erasing, source copies and solid fills, clipped to the surfaces and the clip.
#include <cstring>

#include "clip_regions.h"
#include "gdi_objects.h"
#include "pixel_rows.h"

using namespace gdi;

namespace {

// Returns FALSE so that a caller can set the error and leave in one statement.
BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// Fills `rect` inside the clip with a device colour.
BOOL FillClipped(SURFOBJ* pso, CLIPOBJ* pco, const RECTL& rect, ULONG colour) {
    RECTL parts[GDI_CLIP_MAX_RECTS];
    // The rectangle is cut to the surface before the clip is applied, so no part lies outside the
    // pixels. Zero parts is a success that draws nothing; only a negative count is an error.
    LONG n = ClipParts(pco, Intersect(Ordered(rect), Bounds(pso)), parts);
    if (n < 0) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    for (LONG i = 0; i < n; ++i) {
        FillPixels(pso, parts[i], colour);
    }
    // A new iUniq tells holders of cached copies that the pixels have changed.
    ++pso->iUniq;
    return TRUE;
}

// Copies the source area at `sourceOrigin` to `destRect` inside the clip, translating colours.
BOOL CopyClipped(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* pco, XLATEOBJ* pxlo,
                 const RECTL& destRect, POINTL sourceOrigin) {
    // The 3-byte pixel arithmetic below depends on this format.
    if (dest->iBitmapFormat != BMF_24BPP) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    RowReader reader;
    if (!MakeRowReader(&reader, source, pxlo)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    RECTL target = Ordered(destRect);
    // Offsets from destination to source: with target.left 10 and source x 4, dx is -6, so
    // destination column 10 reads source column 4.
    LONG dx = sourceOrigin.x - target.left;
    LONG dy = sourceOrigin.y - target.top;
    RECTL sourceArea = Bounds(source);
    // The source bounds moved into destination coordinates. With dx -6 a source 100 pixels wide
    // covers destination columns 6 to 105; cutting to this keeps each read inside the source.
    RECTL reachable{sourceArea.left - dx, sourceArea.top - dy, sourceArea.right - dx,
                    sourceArea.bottom - dy};
    RECTL bound = Intersect(Intersect(target, Bounds(dest)), reachable);
    RECTL parts[GDI_CLIP_MAX_RECTS];
    LONG n = ClipParts(pco, bound, parts);
    if (n < 0) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    // Within one surface a row may overlap itself or a row still to be read: go through a row
    // buffer, and walk the rows away from the side being overwritten.
    bool sameSurface = dest->pvScan0 == source->pvScan0;
    HGLOBAL rowBuffer = nullptr;
    // Only a plain copy between different surfaces is read straight into the destination row.
    if (sameSurface || !IsPlainCopy(reader)) {
        rowBuffer = GlobalAlloc(GPTR, 3 * static_cast<SIZE_T>(bound.right - bound.left) + 3);
        if (rowBuffer == nullptr) {
            return Fail(ERROR_NOT_ENOUGH_MEMORY);
        }
    }
    for (LONG i = 0; i < n; ++i) {
        // Each part lies inside bound, so a row buffer as wide as bound holds a row of whichever
        // part is being copied.
        const RECTL& r = parts[i];
        LONG width = r.right - r.left;
        // A negative dy means the destination is lower than the source. With dy -2, row 2 receives
        // row 0 and row 4 needs the old row 2, so within a part the last row must be written
        // first.
        bool upwards = sameSurface && dy < 0;
        for (LONG k = 0; k < r.bottom - r.top; ++k) {
            LONG y = upwards ? r.bottom - 1 - k : r.top + k;
            BYTE* out = ScanLine(dest, y) + 3 * static_cast<LONG_PTR>(r.left);
            if (rowBuffer == nullptr) {
                ReadRow(reader, y + dy, r.left + dx, width, out);
            } else {
                auto* row = static_cast<BYTE*>(rowBuffer);
                ReadRow(reader, y + dy, r.left + dx, width, row);
                std::memcpy(out, row, 3 * static_cast<size_t>(width));
            }
        }
    }
    if (rowBuffer != nullptr) {
        GlobalFree(rowBuffer);
    }
    ++dest->iUniq;
    return TRUE;
}

ULONG AllOnes(const SURFOBJ* pso) {
    ULONG bpp = BitsPerPixel(pso->iBitmapFormat);
    // Shifting a 32-bit value by 32 is undefined, hence the separate case. 24 bits give 0xFFFFFF,
    // 1 bit gives 1.
    return bpp >= 32 ? 0xFFFFFFFFu : (1u << bpp) - 1;
}

}  // namespace

PLATFORM_API BOOL APIENTRY EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
    if (!HasBits(pso) || prcl == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // The colour is already a device value and is written without translation; no clip object is
    // involved.
    FillPixels(pso, Intersect(Ordered(*prcl), Bounds(pso)), iColor);
    ++pso->iUniq;
    return TRUE;
}

PLATFORM_API BOOL APIENTRY EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco,
                                       XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc) {
    if (!HasBits(psoDest) || !HasBits(psoSrc) || prclDest == nullptr || pptlSrc == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return CopyClipped(psoDest, psoSrc, pco, pxlo, *prclDest, *pptlSrc);
}

PLATFORM_API BOOL APIENTRY EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask,
                                     CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
                                     POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo,
                                     POINTL* pptlBrush, ROP4 rop4) {
    if (!HasBits(psoTrg) || prclTrg == nullptr) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Masked raster operations (different high and low bytes) come later.
    if (((rop4 >> 8) & 0xFF) != (rop4 & 0xFF)) {
        return Fail(ERROR_NOT_SUPPORTED);
    }
    switch (rop4 & 0xFFFF) {
        case ROP4_NOP:
            // Nothing is drawn, so iUniq stays as it was.
            return TRUE;
        case ROP4_BLACKNESS:
            return FillClipped(psoTrg, pco, *prclTrg, 0);
        case ROP4_WHITENESS:
            return FillClipped(psoTrg, pco, *prclTrg, AllOnes(psoTrg));
        case ROP4_PATCOPY:
            if (pbo == nullptr) {
                return Fail(ERROR_INVALID_PARAMETER);
            }
            // GDI puts this value in iSolidColor when the brush is not a solid colour, so it must
            // not be used as one.
            if (pbo->iSolidColor == 0xFFFFFFFFu) {
                return Fail(ERROR_NOT_SUPPORTED);  // pattern brushes come later
            }
            return FillClipped(psoTrg, pco, *prclTrg, pbo->iSolidColor);
        case ROP4_SRCCOPY:
            // The source is checked only here because the fills above accept a call without one.
            if (!HasBits(psoSrc) || pptlSrc == nullptr) {
                return Fail(ERROR_INVALID_PARAMETER);
            }
            return CopyClipped(psoTrg, psoSrc, pco, pxlo, *prclTrg, *pptlSrc);
        default:
            return Fail(ERROR_NOT_SUPPORTED);
    }
}
