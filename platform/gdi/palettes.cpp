// Palettes: how a device or bitmap stores a colour in a pixel value. A device that declares
// PAL_RGB keeps red in the lowest byte; application bitmaps are PAL_BGR (blue lowest).
#include <cstring>

#include "gdi_objects.h"
#include "platform/gdi_testing.h"

namespace gdi {
namespace {

// Position and width of a mask's bits, to move an 8-bit channel into or out of it.
void MaskShape(FLONG mask, int* shift, int* bits) {
    *shift = 0;
    *bits = 0;
    // An empty mask has no lowest set bit, so the search below would run past bit 31 without
    // finding one. Both results stay 0, and the callers return 0 for a width of 0.
    if (mask == 0) {
        return;
    }
    while (((mask >> *shift) & 1) == 0) {
        ++*shift;
    }
    // Counts the lowest unbroken run of set bits: 0x07E0 gives shift 5 and 6 bits. The test
    // against 32 comes first so that a mask reaching the top bit, such as 0xFF000000, ends the
    // loop before a shift by 32, which C++ leaves undefined.
    while (*shift + *bits < 32 && ((mask >> (*shift + *bits)) & 1) != 0) {
        ++*bits;
    }
}

ULONG ChannelToMask(ULONG value8, FLONG mask) {
    int shift, bits;
    MaskShape(mask, &shift, &bits);
    if (bits == 0) {
        return 0;
    }
    // A narrow channel keeps the top bits of the 8-bit value: 200 in a 5-bit mask becomes 200 >> 3
    // = 25. A channel wider than 8 bits gets zeros below the value.
    ULONG v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return (v << shift) & mask;
}

ULONG ChannelFromMask(ULONG pixel, FLONG mask) {
    int shift, bits;
    MaskShape(mask, &shift, &bits);
    if (bits == 0) {
        return 0;
    }
    ULONG v = (pixel & mask) >> shift;
    if (bits >= 8) {
        return v >> (bits - 8);
    }
    // Widen so that the full mask becomes 255.
    ULONG max = (1u << bits) - 1;
    // Adding max / 2 rounds to the nearest value. For 5 bits max is 31, so 31 gives 255 and 16
    // gives (4080 + 15) / 31 = 132.
    return (v * 255 + max / 2) / max;
}

ULONG Red(COLORREF c) { return c & 0xFF; }
ULONG Green(COLORREF c) { return (c >> 8) & 0xFF; }
ULONG Blue(COLORREF c) { return (c >> 16) & 0xFF; }

}  // namespace

ULONG ColourToDevice(const Palette* palette, COLORREF colour) {
    // A missing palette counts as PAL_RGB here, which is COLORREF's own order, but as PAL_BGR in
    // DeviceToColour.
    ULONG mode = palette != nullptr ? palette->mode : PAL_RGB;
    switch (mode) {
        case PAL_BGR:
            return Blue(colour) | (Green(colour) << 8) | (Red(colour) << 16);
        case PAL_BITFIELDS:
            return ChannelToMask(Red(colour), palette->masks[0]) |
                   ChannelToMask(Green(colour), palette->masks[1]) |
                   ChannelToMask(Blue(colour), palette->masks[2]);
        case PAL_INDEXED: {
            // The nearest entry by squared distance.
            ULONG best = 0;
            // Larger than the greatest possible distance, 3 * 255 * 255 = 195075, so the first
            // entry is always taken. The strict comparison below keeps the lowest index on a tie.
            LONG bestDistance = 0x7FFFFFFF;
            for (ULONG i = 0; i < palette->count; ++i) {
                COLORREF e = palette->colours[i];
                LONG dr = static_cast<LONG>(Red(e)) - static_cast<LONG>(Red(colour));
                LONG dg = static_cast<LONG>(Green(e)) - static_cast<LONG>(Green(colour));
                LONG db = static_cast<LONG>(Blue(e)) - static_cast<LONG>(Blue(colour));
                LONG d = dr * dr + dg * dg + db * db;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            return best;
        }
        default:  // PAL_RGB
            return colour & 0x00FFFFFF;
    }
}

COLORREF DeviceToColour(const Palette* palette, ULONG device) {
    ULONG mode = palette != nullptr ? palette->mode : PAL_BGR;
    switch (mode) {
        case PAL_RGB:
            return device & 0x00FFFFFF;
        case PAL_BITFIELDS:
            return ChannelFromMask(device, palette->masks[0]) |
                   (ChannelFromMask(device, palette->masks[1]) << 8) |
                   (ChannelFromMask(device, palette->masks[2]) << 16);
        case PAL_INDEXED:
            // An index past the end of the table gives black instead of reading beyond the
            // entries.
            return device < palette->count ? palette->colours[device] & 0x00FFFFFF : 0;
        default:  // PAL_BGR
            // Swaps the outer bytes and leaves green in place: 0x112233 becomes 0x332211.
            return ((device >> 16) & 0xFF) | (device & 0xFF00) | ((device & 0xFF) << 16);
    }
}

}  // namespace gdi

using namespace gdi;

PLATFORM_API HPALETTE APIENTRY EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors,
                                                FLONG flRed, FLONG flGreen, FLONG flBlue) {
    bool known = iMode == PAL_INDEXED || iMode == PAL_BITFIELDS || iMode == PAL_RGB ||
                 iMode == PAL_BGR;
    if (!known || (iMode == PAL_INDEXED && (cColors == 0 || cColors > 65536 ||
                                            pulColors == nullptr))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Only an indexed palette has entries; for the other modes cColors and pulColors are ignored
    // and count is 0.
    ULONG entries = iMode == PAL_INDEXED ? cColors : 0;
    // The header and its colours share one zeroed block, so a single GlobalFree releases both, and
    // the masks read as 0 in modes other than PAL_BITFIELDS.
    HGLOBAL block = GlobalAlloc(GPTR, sizeof(Palette) + entries * sizeof(ULONG));
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* palette = static_cast<Palette*>(block);
    palette->mode = iMode;
    palette->count = entries;
    if (iMode == PAL_BITFIELDS) {
        palette->masks[0] = flRed;
        palette->masks[1] = flGreen;
        palette->masks[2] = flBlue;
    }
    if (entries != 0) {
        palette->colours = reinterpret_cast<ULONG*>(palette + 1);
        std::memcpy(palette->colours, pulColors, entries * sizeof(ULONG));
    }
    void* handle = AddObject(ObjectType::Palette, palette);
    if (handle == nullptr) {
        GlobalFree(block);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HPALETTE>(handle);
}

PLATFORM_API BOOL APIENTRY EngDeletePalette(HPALETTE hpal) {
    Palette* palette = FindPalette(hpal);
    if (palette == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The handle is removed before the memory is freed, so that the object table is not left
    // pointing at a freed palette.
    RemoveObject(hpal);
    GlobalFree(palette);
    return TRUE;
}

PLATFORM_API BOOL GdiTestPaletteInfo(HPALETTE hpal, GDI_PALETTE_INFO* info) {
    Palette* palette = FindPalette(hpal);
    if (palette == nullptr || info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->iMode = palette->mode;
    info->cColors = palette->count;
    info->flRed = palette->masks[0];
    info->flGreen = palette->masks[1];
    info->flBlue = palette->masks[2];
    return TRUE;
}

PLATFORM_API ULONG GdiTestLivePaletteCount() { return LiveObjectCount(ObjectType::Palette); }
