// The table DrvEnableDriver hands to GDI: 34 entry points in this order, the same in both builds.
#include "graphics/ddi_table.h"

#include "graphics/ddi_entry_points.h"

namespace graphics {

namespace {

// A template because the entry points have different signatures while DRVFN holds one generic
// pointer type; the parameter type is deduced for each function.
template <typename F>
PFN Entry(F f) {
    // The cast drops the signature, so the compiler cannot notice an index paired with the wrong
    // function. The pointer may be called only after conversion back to its real type.
    return reinterpret_cast<PFN>(f);
}

}  // namespace

// GDI matches entries by their index value, not by position. A 35th entry would fail to compile,
// but a missing one would leave a zeroed row with a null function, so kDdiTableCount must change
// together with the list. The header's extern declaration gives this const array external linkage.
const DRVFN kDdiTable[kDdiTableCount] = {
    {INDEX_DrvDisableDriver, Entry(&DrvDisableDriver)},
    {INDEX_DrvEnablePDEV, Entry(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, Entry(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, Entry(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, Entry(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, Entry(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, Entry(&DrvDisableSurface)},
    {INDEX_DrvBitBlt, Entry(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, Entry(&DrvStretchBlt)},
    {INDEX_DrvCopyBits, Entry(&DrvCopyBits)},
    {INDEX_DrvAlphaBlend, Entry(&DrvAlphaBlend)},
    {INDEX_DrvGradientFill, Entry(&DrvGradientFill)},
    {INDEX_DrvPlgBlt, Entry(&DrvPlgBlt)},
    {INDEX_DrvStretchBltROP, Entry(&DrvStretchBltROP)},
    {INDEX_DrvTransparentBlt, Entry(&DrvTransparentBlt)},
    {INDEX_DrvSynchronize, Entry(&DrvSynchronize)},
    {INDEX_DrvSynchronizeSurface, Entry(&DrvSynchronizeSurface)},
    {INDEX_DrvTextOut, Entry(&DrvTextOut)},
    {INDEX_DrvGetGlyphMode, Entry(&DrvGetGlyphMode)},
    {INDEX_DrvPaint, Entry(&DrvPaint)},
    {INDEX_DrvFillPath, Entry(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, Entry(&DrvStrokeAndFillPath)},
    {INDEX_DrvLineTo, Entry(&DrvLineTo)},
    {INDEX_DrvStrokePath, Entry(&DrvStrokePath)},
    {INDEX_DrvStartDoc, Entry(&DrvStartDoc)},
    {INDEX_DrvStartPage, Entry(&DrvStartPage)},
    {INDEX_DrvSendPage, Entry(&DrvSendPage)},
    {INDEX_DrvEndDoc, Entry(&DrvEndDoc)},
    {INDEX_DrvStartBanding, Entry(&DrvStartBanding)},
    {INDEX_DrvNextBand, Entry(&DrvNextBand)},
    {INDEX_DrvQueryFont, Entry(&DrvQueryFont)},
    {INDEX_DrvQueryFontTree, Entry(&DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, Entry(&DrvQueryFontData)},
    {INDEX_DrvEscape, Entry(&DrvEscape)},
};

}  // namespace graphics
