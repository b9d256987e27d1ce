// Taking an application's or the spooler's devmode into the driver's settings. Each field is
// judged on its own; an invalid value keeps the previous one, silently.
#include <cstring>

#include "settings/byte_order.h"
#include "settings/debug_trace.h"
#include "settings/paper_table.h"
#include "settings/settings_object.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

// A field beyond the input's own dmSize is not part of that (older, smaller) record and is
// treated as absent; the markers below cannot pass the checks that follow.
constexpr SHORT kAbsent = 0;

void MergePaper(BYTE* object, const BYTE* in) {
    const LONG width = DevmodeShortField(in, kDmPaperWidth, kAbsent);
    const LONG length = DevmodeShortField(in, kDmPaperLength, kAbsent);
    if constexpr (kVista) {
        // Only sizes inside the printer's extents are believed.
        if (width >= kMinExtentWidth && width <= kMaxExtentWidth && length >= kMinExtentLength &&
            length <= kMaxExtentLength) {
            ObjSet(object, kPrivPaperWidth, width);
            ObjSet(object, kPrivPaperLength, length);
        }
    } else {
        // Taken as they stand; the public part shows the table's size of the paper anyway.
        ObjSet(object, kPrivPaperWidth, width);
        ObjSet(object, kPrivPaperLength, length);
    }
}

// Vista only: the input has passed the full or the name-free check, so its private part is
// this build's layout.
void MergeVistaPrivateFields(BYTE* object, const BYTE* in) {
    const BYTE* inPriv = in + DevmodeSize(in);
    BYTE* priv = PrivatePart(object);
    const LONG zoom = PrivGet(inPriv, kPrivZoom);
    if (ZoomValid(zoom)) PrivSet(priv, kPrivZoom, zoom);
    const LONG blockValid = PrivGet(inPriv, kPrivBlockValid);
    if (BlockValidFlagValid(blockValid)) PrivSet(priv, kPrivBlockValid, blockValid);
    std::memcpy(priv + kPrivParameterArea, inPriv + kPrivParameterArea, kPrivParameterAreaSize);
    const LONG blockLength = PrivGet(inPriv, kPrivBlockLength);
    if (BlockLengthValid(blockLength)) PrivSet(priv, kPrivBlockLength, blockLength);
}

}  // namespace

void MergeInput(BYTE* object, const DEVMODEW* input, LPCWSTR printerName) {
    if (!object || !input) {
        DebugTrace(u"/*---\tPrinter Driver NULL ERROR 02\t---*/");
        return;
    }
    const BYTE* in = reinterpret_cast<const BYTE*>(input);
    const DWORD fields = DevmodeFields(in);

    if (fields & DM_ORIENTATION) {
        const LONG orientation = DevmodeShortField(in, kDmOrientation, kAbsent);
        if (OrientationValid(orientation)) ObjSet(object, kPrivOrientation, orientation);
    }
    if (fields & DM_PAPERSIZE) {
        const LONG code = DevmodeShortField(in, kDmPaperSize, kAbsent);
        if (PaperCodeValid(code)) {
            ObjSet(object, kPrivPaperCode, code);
            MergePaper(object, in);
        }
    }
    if (fields & DM_COPIES) {
        const LONG copies = DevmodeShortField(in, kDmCopies, kAbsent);
        if (CopiesValid(copies)) ObjSet(object, kPrivCopies, copies);
    }
    if constexpr (kVista) {
        // Resolve settings only merges a Vista input that passed a check; asking again keeps
        // any other caller from reading a private part the input does not have.
        if (NameFreeCheck(input)) MergeVistaPrivateFields(object, in);
    }
    RebuildPublicPart(object, printerName);
}

}  // namespace settings::inline SETTINGS_FLAVOUR
