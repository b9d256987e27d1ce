// The driver has no device fonts (cFonts 0): GDI renders all text as glyphs itself.
#include "graphics/ddi_entry_points.h"
#include "graphics/device_record.h"

using namespace graphics;

namespace {

// The answer the driver has always given GDI for its glyph mode.
constexpr ULONG kGlyphMode = 1;

void CheckRecord(DHPDEV dhpdev) {
    if (!DeviceRecordOf(dhpdev)) SetLastError(ERROR_INVALID_PARAMETER);
}

}  // namespace

ULONG APIENTRY DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) { return kGlyphMode; }

PIFIMETRICS APIENTRY DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
    CheckRecord(dhpdev);
    return nullptr;
}

PVOID APIENTRY DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode,
                                ULONG_PTR* pid) {
    CheckRecord(dhpdev);
    return nullptr;
}

LONG APIENTRY DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg,
                               GLYPHDATA* pgd, PVOID pv, ULONG cjSize) {
    CheckRecord(dhpdev);
    return FD_ERROR;
}
