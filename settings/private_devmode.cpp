/*
 * Supplies the private part's default values, its validity rules and the repair that applies them.
 * Fields are reached by byte offset from the start of the private part, not of the devmode. Repair
 * walks a table pairing offsets with rules, and takes replacements from a second private part of
 * the same layout.
 */
#include "settings/private_devmode.h"

#include <cstring>

#include "settings/byte_order.h"
#include "settings/paper_table.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

struct GuardedField {
    DWORD offset;
    bool (*valid)(LONG);
};

// A field missing from this table is never repaired, so a new rule needs an entry here as well as
// its function.
constexpr GuardedField kGuardedFields[] = {
    {kPrivPaperCode, PaperCodeValid},   {kPrivOrientation, OrientationValid},
    {kPrivCopies, CopiesValid},         {kPrivZoom, ZoomValid},
    {kPrivBlockValid, BlockValidFlagValid}, {kPrivBlockLength, BlockLengthValid},
};

void WriteDefaultColorAdjustment(BYTE* ca) {
    std::memset(ca, 0, kPrivColorAdjustmentSize);
    WriteLe16(ca + kCaSize, static_cast<WORD>(kPrivColorAdjustmentSize));
    WriteLe16(ca + kCaRedGamma, 10000);
    WriteLe16(ca + kCaGreenGamma, 10000);
    WriteLe16(ca + kCaBlueGamma, 10000);
    WriteLe16(ca + kCaReferenceWhite, 10000);
}

}  // namespace

LONG PrivGet(const BYTE* priv, DWORD offset) { return ReadLe32s(priv + offset); }
void PrivSet(BYTE* priv, DWORD offset, LONG value) { WriteLe32s(priv + offset, value); }

void WritePrivateDefaults(BYTE* priv) {
    // Zero is the default for whatever is not set below, including the block flag and length,
    // which means no parameter block. The signature stays 0 too, so a devmode holding only these
    // defaults fails the header check.
    std::memset(priv, 0, kPrivateSize);
    const PaperRow& row = PaperRowForCode(kDefaultPaperCode);
    PrivSet(priv, kPrivPaperCode, kDefaultPaperCode);
    PrivSet(priv, kPrivOrientation, kDefaultOrientation);
    PrivSet(priv, kPrivCopies, kDefaultCopies);
    PrivSet(priv, kPrivPaperWidth, row.width);
    PrivSet(priv, kPrivPaperLength, row.length);
    PrivSet(priv, kPrivModeValue, kModeValue);
    WriteDefaultColorAdjustment(priv + kPrivColorAdjustment);
    PrivSet(priv, kPrivZoom, kDefaultZoom);
    PrivSet(priv, kPrivEndMarker, kEndMarkerValue);
}

bool PaperCodeValid(LONG code) { return PaperRowOfCode(code) >= 0; }
bool OrientationValid(LONG orientation) { return orientation == 1 || orientation == 2; }
bool CopiesValid(LONG copies) { return copies >= 1 && copies <= kMaxCopies; }
bool ZoomValid(LONG zoom) { return zoom >= kMinZoom && zoom <= kMaxZoom; }
bool BlockValidFlagValid(LONG flag) { return flag == 0 || flag == 1; }
bool BlockLengthValid(LONG length) {
    return length >= 0 && length <= static_cast<LONG>(kPrivParameterAreaSize);
}

void RepairPrivateFields(BYTE* priv, const BYTE* fallback) {
    for (const GuardedField& field : kGuardedFields) {
        // The fallback value is copied unchecked, so it must be valid itself. A zoom of 500 is
        // above 400 and becomes 100 when the fallback holds the defaults.
        if (!field.valid(PrivGet(priv, field.offset))) {
            PrivSet(priv, field.offset, PrivGet(fallback, field.offset));
        }
    }
}

}  // namespace settings::inline SETTINGS_FLAVOUR
