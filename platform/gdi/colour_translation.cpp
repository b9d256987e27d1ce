// Colour translation objects: how a source pixel value becomes a destination pixel value.
// Drivers may hand the engine a translation they did not get from it, so everything the
// drawing code needs is read from the public fields; the engine's own objects add the palettes
// for XLATEOBJ_cGetPalette and for bit-field formats.
#include <cstring>

#include "gdi_objects.h"
#include "platform/gdi_testing.h"

namespace gdi {
namespace {

struct Xlate {
    XLATEOBJ xo;
    Palette source;       // copies, so the translation outlives the palettes
    Palette destination;
    ULONG table[256];
};

Xlate* OwnXlate(XLATEOBJ* pxlo) {
    return IsOwned(pxlo) ? reinterpret_cast<Xlate*>(pxlo) : nullptr;
}

Palette DefaultPalette(ULONG mode) {
    Palette p{};
    p.mode = mode;
    return p;
}

}  // namespace
}  // namespace gdi

using namespace gdi;

PLATFORM_API ULONG APIENTRY XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    if (pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL) != 0) {
        return iColor;
    }
    if ((pxlo->flXlate & XO_TABLE) != 0) {
        return pxlo->pulXlate != nullptr && iColor < pxlo->cEntries ? pxlo->pulXlate[iColor] : 0;
    }
    // The two plain orders need nothing but the public fields; other formats need the
    // palettes behind one of the engine's own translations.
    Palette source = DefaultPalette(pxlo->iSrcType);
    Palette destination = DefaultPalette(pxlo->iDstType);
    bool plain = (source.mode == PAL_RGB || source.mode == PAL_BGR) &&
                 (destination.mode == PAL_RGB || destination.mode == PAL_BGR);
    if (plain) {
        return ColourToDevice(&destination, DeviceToColour(&source, iColor));
    }
    if (Xlate* own = OwnXlate(pxlo)) {
        return ColourToDevice(&own->destination, DeviceToColour(&own->source, iColor));
    }
    return iColor;
}

PLATFORM_API ULONG APIENTRY XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal,
                                                 ULONG* pPal) {
    Xlate* own = OwnXlate(pxlo);
    if (own == nullptr || (iPal != XO_SRCPALETTE && iPal != XO_DESTPALETTE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const Palette& palette = iPal == XO_SRCPALETTE ? own->source : own->destination;
    if (palette.mode == PAL_BITFIELDS) {
        if (pPal == nullptr) {
            return 3;
        }
        ULONG n = cPal < 3 ? cPal : 3;
        std::memcpy(pPal, palette.masks, n * sizeof(ULONG));
        return n;
    }
    if (palette.mode != PAL_INDEXED) {
        return 0;
    }
    if (pPal == nullptr) {
        return palette.count;
    }
    ULONG n = cPal < palette.count ? cPal : palette.count;
    std::memcpy(pPal, palette.colours, n * sizeof(ULONG));
    return n;
}

PLATFORM_API XLATEOBJ* GdiCreateXlate(HPALETTE source, HPALETTE destination) {
    const Palette* src = FindPalette(source);
    const Palette* dst = FindPalette(destination);
    if ((source != nullptr && src == nullptr) || (destination != nullptr && dst == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ULONG srcEntries = src != nullptr ? src->count : 0;
    ULONG dstEntries = dst != nullptr ? dst->count : 0;
    HGLOBAL block = GlobalAlloc(GPTR, sizeof(Xlate) + (srcEntries + dstEntries) * sizeof(ULONG));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* x = static_cast<Xlate*>(block);
    if (!RegisterOwned(x)) {
        GlobalFree(block);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    x->source = src != nullptr ? *src : DefaultPalette(PAL_BGR);
    x->destination = dst != nullptr ? *dst : DefaultPalette(PAL_RGB);
    auto* entries = reinterpret_cast<ULONG*>(x + 1);
    if (srcEntries != 0) {
        std::memcpy(entries, src->colours, srcEntries * sizeof(ULONG));
        x->source.colours = entries;
    }
    if (dstEntries != 0) {
        std::memcpy(entries + srcEntries, dst->colours, dstEntries * sizeof(ULONG));
        x->destination.colours = entries + srcEntries;
    }
    x->xo.iUniq = NextUniqueness();
    x->xo.iSrcType = static_cast<USHORT>(x->source.mode);
    x->xo.iDstType = static_cast<USHORT>(x->destination.mode);
    bool sameMasks = std::memcmp(x->source.masks, x->destination.masks, sizeof(x->source.masks)) == 0;
    if (x->source.mode == PAL_INDEXED) {
        // Table lookups need no palette walk per pixel; sources have at most 256 entries of
        // interest (1, 4 and 8 bits a pixel).
        ULONG n = x->source.count < 256 ? x->source.count : 256;
        for (ULONG i = 0; i < n; ++i) {
            x->table[i] = ColourToDevice(&x->destination, x->source.colours[i]);
        }
        x->xo.flXlate = XO_TABLE;
        x->xo.cEntries = n;
        x->xo.pulXlate = x->table;
    } else if (x->source.mode == x->destination.mode &&
               (x->source.mode != PAL_BITFIELDS || sameMasks)) {
        x->xo.flXlate = XO_TRIVIAL;
    }
    return &x->xo;
}

PLATFORM_API void GdiDeleteXlate(XLATEOBJ* pxlo) {
    if (Xlate* own = OwnXlate(pxlo)) {
        UnregisterOwned(own);
        GlobalFree(own);
    }
}
