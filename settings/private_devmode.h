// The driver's private part of the driver devmode: the bytes after the 220-byte public part.
// Offsets are from the start of the private part. The Vista layout carries two more reserved
// words after offset 104, so every field from there on sits 8 bytes later.
#pragma once

#include "platform/win_types.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

// The one place where the two layouts differ.
constexpr DWORD PrivateTailShift() {
    if constexpr (kVista) {
        return 8;  // two reserved words at 104..111
    } else {
        return 0;
    }
}
constexpr DWORD kTail = PrivateTailShift();

constexpr DWORD kPrivPaperCode = 0;
constexpr DWORD kPrivOrientation = 12;
constexpr DWORD kPrivCopies = 16;
constexpr DWORD kPrivNupPages = 20;
constexpr DWORD kPrivNupBorder = 24;
constexpr DWORD kPrivPageOrder = 28;
constexpr DWORD kPrivBooklet = 32;
constexpr DWORD kPrivCollate = 36;
constexpr DWORD kPrivPaperWidth = 40;
constexpr DWORD kPrivPaperLength = 44;
constexpr DWORD kPrivModeValue = 48;
constexpr DWORD kPrivResolutionIndex = 52;
constexpr DWORD kPrivColorAdjustment = 64;        // COLORADJUSTMENT, 24 bytes
constexpr DWORD kPrivColorAdjustmentSize = 24;
constexpr DWORD kPrivGraphicsReservedWord = 100;  // the graphics driver reads it; always 0
constexpr DWORD kPrivColorValues = 616 + kTail;   // four 32-bit colour-adjustment values
constexpr DWORD kPrivColorValueCount = 4;
constexpr DWORD kPrivZoom = 632 + kTail;
constexpr DWORD kPrivZoomReserved1 = 636 + kTail; // cleared whenever the Paper page is left
constexpr DWORD kPrivZoomReserved2 = 640 + kTail;
constexpr DWORD kPrivBlockValid = 644 + kTail;
constexpr DWORD kPrivBlockLength = 648 + kTail;
constexpr DWORD kPrivParameterArea = 652 + kTail;
constexpr DWORD kPrivParameterAreaSize = 5120;
constexpr DWORD kPrivEndMarker = 5772 + kTail;
constexpr DWORD kPrivSignature = 5776 + kTail;
constexpr DWORD kPrivateSize = 5780 + kTail;

static_assert(kPrivParameterArea + kPrivParameterAreaSize == kPrivEndMarker);
static_assert(kPrivSignature + 4 == kPrivateSize);
static_assert(kPrivateSize == (kVista ? 5788u : 5780u));

// COLORADJUSTMENT, all fields 16-bit, offsets inside the record.
constexpr DWORD kCaSize = 0;
constexpr DWORD kCaFlags = 2;
constexpr DWORD kCaIlluminantIndex = 4;
constexpr DWORD kCaRedGamma = 6;
constexpr DWORD kCaGreenGamma = 8;
constexpr DWORD kCaBlueGamma = 10;
constexpr DWORD kCaReferenceBlack = 12;
constexpr DWORD kCaReferenceWhite = 14;
constexpr DWORD kCaContrast = 16;
constexpr DWORD kCaBrightness = 18;
constexpr DWORD kCaColorfulness = 20;
constexpr DWORD kCaRedGreenTint = 22;
static_assert(kCaRedGreenTint + 2 == kPrivColorAdjustmentSize);

constexpr LONG kDevmodeSignature = 0x28116119;
constexpr LONG kEndMarkerValue = -1;
constexpr LONG kDefaultOrientation = 1;  // 1 portrait, 2 landscape
constexpr LONG kDefaultCopies = 1;
constexpr LONG kDefaultZoom = 100;
constexpr LONG kMinZoom = 25;
constexpr LONG kMaxZoom = 400;
constexpr LONG kModeValue = 3;

// The filter parameter block that privParameterArea holds while privBlockValid is 1. To the
// settings code it is opaque bytes; only its leading size and signature words are known here.
constexpr DWORD kFilterBlockSize = 4336;
constexpr DWORD kFilterBlockSignature = 0x20000508;
constexpr DWORD kFilterBlockSizeOffset = 0;
constexpr DWORD kFilterBlockSignatureOffset = 4;
static_assert(kFilterBlockSize <= kPrivParameterAreaSize);

LONG PrivGet(const BYTE* priv, DWORD offset);
void PrivSet(BYTE* priv, DWORD offset, LONG value);

// The defaults of every private field except privSignature, which build defaults stores last.
void WritePrivateDefaults(BYTE* priv);

// The invariants that every devmode handed out by resolve settings keeps.
bool PaperCodeValid(LONG code);
bool OrientationValid(LONG orientation);
bool CopiesValid(LONG copies);
bool ZoomValid(LONG zoom);
bool BlockValidFlagValid(LONG flag);
// The graphics driver copies privBlockLength bytes out of the 5120-byte area, so a negative
// length is as broken as one above 5120.
bool BlockLengthValid(LONG length);

// Every invariant-bound private field of `priv` that breaks its invariant gets the value that
// field has in `fallback` (the value before a copy, or the defaults).
void RepairPrivateFields(BYTE* priv, const BYTE* fallback);

}  // namespace settings::inline SETTINGS_FLAVOUR
