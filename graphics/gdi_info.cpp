/*
 * Turns a filled device record into the structures that describe the printer to GDI. The fonts and
 * the palette are copied out of the record, so BuildDefaultFonts must have run on record->fonts
 * and the palette must exist before FillDevInfo is called; FillGdiInfo likewise needs the
 * resolution and paper geometry in place. Both fill functions clear their output first and leave
 * it untouched when either pointer is null.
 */
#include "graphics/gdi_info.h"

#include <cstring>

#include "settings/platform_code.h"

namespace graphics {

namespace {

constexpr LONG kFontPoints = 10;
// The division rounds up: 3000 + 71 over 72 gives 42, where the exact value is 41.67. A negative
// lfHeight asks for a character height rather than a cell height.
constexpr LONG kFontHeight = -((300 * kFontPoints + 71) / 72);
static_assert(kFontHeight == -42);

struct FontFace {
    const char16_t* face;
    BYTE charSet;
    BYTE pitchAndFamily;
};
// The order matters: FillDevInfo hands out index 0 as the default font, 1 as the variable-pitch
// and 2 as the fixed-pitch one.
constexpr FontFace kFontFaces[3] = {
    {u"Arial", SHIFTJIS_CHARSET, FIXED_PITCH | FF_ROMAN},
    {u"Helvetica", ANSI_CHARSET, VARIABLE_PITCH | FF_SWISS},
    {u"Courier", ANSI_CHARSET, FIXED_PITCH | FF_MODERN},
};
static_assert(kFontFaces[0].pitchAndFamily == 0x11 && kFontFaces[1].pitchAndFamily == 0x22 &&
              kFontFaces[2].pitchAndFamily == 0x31);

// The dye set's chromaticities, as the halftoning engine wants them.
constexpr COLORINFO kDeviceColours = {
    {6810, 3050, 0},     // Red
    {2260, 6550, 0},     // Green
    {1810, 500, 0},      // Blue
    {2000, 2450, 0},     // Cyan
    {5210, 2100, 0},     // Magenta
    {4750, 5100, 0},     // Yellow
    {3324, 3474, 10000}, // AlignmentWhite
    10000, 10000, 10000, // gammas
    1422, 952,           // magenta and yellow in the cyan dye
    787, 495,            // cyan and yellow in the magenta dye
    324, 248,            // cyan and magenta in the yellow dye
};

// The curve and fill capabilities are added just for platform codes above Server 2003; Server 2003
// itself gets halftoning alone.
FLONG GraphicsCaps() {
    if constexpr (kVista) {
        FLONG caps = GCAPS_HALFTONE;
        if (settings::PlatformCode() > settings::kPlatformServer2003) {
            caps |= GCAPS_BEZIERS | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL;
        }
        return caps;
    } else {
        return 0;
    }
}

}  // namespace

void BuildDefaultFonts(LOGFONTW fonts[3]) {
    for (int i = 0; i < 3; ++i) {
        LOGFONTW& f = fonts[i];
        std::memset(&f, 0, sizeof(f));
        f.lfHeight = kFontHeight;
        f.lfWeight = FW_NORMAL;
        f.lfCharSet = kFontFaces[i].charSet;
        f.lfOutPrecision = OUT_CHARACTER_PRECIS;
        f.lfClipPrecision = CLIP_CHARACTER_PRECIS;
        f.lfQuality = DEFAULT_QUALITY;
        f.lfPitchAndFamily = kFontFaces[i].pitchAndFamily;
        // The copy stops one short of LF_FACESIZE, so the zero left by memset always ends the
        // name.
        for (int c = 0; kFontFaces[i].face[c] != u'\0' && c + 1 < static_cast<int>(LF_FACESIZE); ++c) {
            f.lfFaceName[c] = kFontFaces[i].face[c];
        }
    }
}

void FillGdiInfo(const DeviceRecord* record, GDIINFO* info) {
    if (!record || !info) return;
    std::memset(info, 0, sizeof(*info));
    info->ulVersion = GDIINFO_VERSION_400;
    info->ulTechnology = DT_RASPRINTER;
    // The record holds tenths of a millimetre and GDI takes whole ones: 2100 becomes 210, and a
    // remainder is dropped.
    info->ulHorzSize = static_cast<ULONG>(record->paperWidth / 10);
    info->ulVertSize = static_cast<ULONG>(record->paperLength / 10);
    info->ulHorzRes = static_cast<ULONG>(record->pageWidth);
    info->ulVertRes = static_cast<ULONG>(record->pageHeight);
    info->cBitsPixel = 24;
    info->cPlanes = 1;
    info->ulNumColors = 0xFFFFFF;
    info->ulLogPixelsX = static_cast<ULONG>(record->resolution);
    info->ulLogPixelsY = static_cast<ULONG>(record->resolutionY);
    info->ulAspectX = static_cast<ULONG>(record->resolution);
    info->ulAspectY = static_cast<ULONG>(record->resolutionY);
    info->ulAspectXY = static_cast<ULONG>(record->aspect);
    info->xStyleStep = 1;
    info->yStyleStep = 1;
    // At 300 dpi this gives 6, against a step of 1 in x and y, so styled lines keep about the same
    // dash length on paper as the resolution changes.
    info->denStyleStep = record->resolution / 50;
    // A zero offset and a physical size equal to the page bitmap tell GDI there is no unprintable
    // margin.
    info->ptlPhysOffset = {0, 0};
    info->szlPhysSize = {record->pageWidth, record->pageHeight};
    info->ulNumPalReg = 0;
    info->ciDevice = kDeviceColours;
    info->ulDevicePelsDPI = 0;
    info->ulPrimaryOrder = PRIMARY_ORDER_ABC;
    info->ulHTPatternSize = HT_PATSIZE_8x8_M;
    info->ulHTOutputFormat = HT_FORMAT_24BPP;
    info->flHTFlags = HT_FLAG_HAS_BLACK_DYE;
}

void FillDevInfo(const DeviceRecord* record, DEVINFO* info) {
    if (!record || !info) return;
    std::memset(info, 0, sizeof(*info));
    info->flGraphicsCaps = GraphicsCaps();
    info->lfDefaultFont = record->fonts[0];
    info->lfAnsiVarFont = record->fonts[1];
    info->lfAnsiFixFont = record->fonts[2];
    info->cFonts = 0;
    info->iDitherFormat = BMF_24BPP;
    info->cxDither = 0;
    info->cyDither = 0;
    // This is the record's own handle, not a new palette.
    info->hpalDefault = record->palette;
    info->flGraphicsCaps2 = 0;
}

}  // namespace graphics
