// The filter parameter block: the 4336-byte little-endian record that carries every user
// correction of the filter engine (stage switches, profiles, MTF kernel, two tone curves).
// It crosses process and file boundaries as raw bytes, so it is only ever read and written
// through the named offsets and byte-order helpers below, never through a struct overlay.
#pragma once

#include "platform/win_types.h"

constexpr DWORD kParameterBlockSize = 4336;
constexpr DWORD kParameterBlockSignature = 0x20000508;

// ---- Offsets of the block, from its first byte -------------------------------------------
constexpr DWORD kBlockSizeOffset = 0;               // 32-bit unsigned, always 4336
constexpr DWORD kBlockSignatureOffset = 4;          // 32-bit unsigned, always 0x20000508
constexpr DWORD kColorMatchingOffset = 8;           // 32-bit signed switch
constexpr DWORD kRenderingIntentOffset = 12;        // 16-bit signed, 0 .. 3
constexpr DWORD kInputProfileOffset = 14;           // text, 260 bytes
constexpr DWORD kOutputProfileOffset = 274;         // text, 260 bytes
constexpr DWORD kBlockReservedOffset = 534;         // 2 bytes, zero
constexpr DWORD kMtfFilterOffset = 536;             // 32-bit signed switch
constexpr DWORD kMtfKernelOffset = 540;             // 26 x 32-bit signed
constexpr DWORD kMtfFileOffset = 644;               // text, 260 bytes
constexpr DWORD kInputCurveOnOffset = 904;          // 32-bit signed switch
constexpr DWORD kInputCurveOffset = 908;            // tone curve record, 1712 bytes
constexpr DWORD kOutputCurveOnOffset = 2620;        // 32-bit signed switch
constexpr DWORD kOutputCurveOffset = 2624;          // tone curve record, 1712 bytes

constexpr DWORD kBlockTextSize = 260;               // every path field, terminator included
constexpr DWORD kBlockReservedSize = 2;
constexpr DWORD kMtfCoefficientCount = 25;          // the 5 x 5 kernel, entry 5 r + c
constexpr DWORD kMtfScaleEntry = 25;                // the 26th value is the scale
constexpr DWORD kMtfKernelValues = 26;
constexpr DWORD kMtfKernelSize = kMtfKernelValues * 4;

// ---- Tone curve record (1712 bytes), offsets from the start of the record ------------------
constexpr DWORD kToneCurveRecordSize = 1712;
constexpr DWORD kToneChannelCount = 5;              // master, components 1 .. 3, channel 4
constexpr DWORD kToneMaxPoints = 20;
constexpr DWORD kCurveTypeOffset = 0;               // 5 x 16-bit signed
constexpr DWORD kCurveGammaOffset = 10;             // 5 x 16-bit signed, hundredths
constexpr DWORD kCurvePointCountOffset = 20;        // 5 x 16-bit signed
constexpr DWORD kCurvePointsOffset = 30;            // 5 x 20 x (output y, input x), 16-bit signed
constexpr DWORD kCurvePointBytes = 4;
constexpr DWORD kCurveChannelPointBytes = kToneMaxPoints * kCurvePointBytes;   // 80
constexpr DWORD kCurveLutOffset = 430;              // 5 x 256 bytes
constexpr DWORD kToneTableEntries = 256;
constexpr DWORD kCurvePolarityOffset = 1710;        // 16-bit signed

constexpr SHORT kCurveTypePoints = 1;
constexpr SHORT kCurveTypeFreeHand = 2;
constexpr SHORT kCurveTypeGamma = 3;
constexpr SHORT kPolarityLight = 1;                 // 0 black .. 255 white, as RGB data
constexpr SHORT kPolarityInk = 2;                   // 0 no ink .. 255 full ink

static_assert(kBlockSignatureOffset == kBlockSizeOffset + 4);
static_assert(kColorMatchingOffset == kBlockSignatureOffset + 4);
static_assert(kRenderingIntentOffset == kColorMatchingOffset + 4);
static_assert(kInputProfileOffset == kRenderingIntentOffset + 2);
static_assert(kOutputProfileOffset == kInputProfileOffset + kBlockTextSize);
static_assert(kBlockReservedOffset == kOutputProfileOffset + kBlockTextSize);
static_assert(kMtfFilterOffset == kBlockReservedOffset + kBlockReservedSize);
static_assert(kMtfKernelOffset == kMtfFilterOffset + 4);
static_assert(kMtfFileOffset == kMtfKernelOffset + kMtfKernelSize);
static_assert(kInputCurveOnOffset == kMtfFileOffset + kBlockTextSize);
static_assert(kInputCurveOffset == kInputCurveOnOffset + 4);
static_assert(kOutputCurveOnOffset == kInputCurveOffset + kToneCurveRecordSize);
static_assert(kOutputCurveOffset == kOutputCurveOnOffset + 4);
static_assert(kOutputCurveOffset + kToneCurveRecordSize == kParameterBlockSize);
static_assert(kCurveGammaOffset == kCurveTypeOffset + 2 * kToneChannelCount);
static_assert(kCurvePointCountOffset == kCurveGammaOffset + 2 * kToneChannelCount);
static_assert(kCurvePointsOffset == kCurvePointCountOffset + 2 * kToneChannelCount);
static_assert(kCurveLutOffset == kCurvePointsOffset + kToneChannelCount * kCurveChannelPointBytes);
static_assert(kCurvePolarityOffset == kCurveLutOffset + kToneChannelCount * kToneTableEntries);
static_assert(kCurvePolarityOffset + 2 == kToneCurveRecordSize);

// ---- Little-endian access; usable on the block and on a tone curve record alike -----------
inline WORD ParameterBlockGetU16(const BYTE* bytes, DWORD offset)
{
    return static_cast<WORD>(bytes[offset] | (bytes[offset + 1] << 8));
}
inline SHORT ParameterBlockGetI16(const BYTE* bytes, DWORD offset)
{
    return static_cast<SHORT>(ParameterBlockGetU16(bytes, offset));
}
inline DWORD ParameterBlockGetU32(const BYTE* bytes, DWORD offset)
{
    return static_cast<DWORD>(bytes[offset]) | (static_cast<DWORD>(bytes[offset + 1]) << 8) |
           (static_cast<DWORD>(bytes[offset + 2]) << 16) | (static_cast<DWORD>(bytes[offset + 3]) << 24);
}
inline LONG ParameterBlockGetI32(const BYTE* bytes, DWORD offset)
{
    return static_cast<LONG>(ParameterBlockGetU32(bytes, offset));
}
inline void ParameterBlockSetU16(BYTE* bytes, DWORD offset, WORD value)
{
    bytes[offset] = static_cast<BYTE>(value);
    bytes[offset + 1] = static_cast<BYTE>(value >> 8);
}
inline void ParameterBlockSetI16(BYTE* bytes, DWORD offset, SHORT value)
{
    ParameterBlockSetU16(bytes, offset, static_cast<WORD>(value));
}
inline void ParameterBlockSetU32(BYTE* bytes, DWORD offset, DWORD value)
{
    bytes[offset] = static_cast<BYTE>(value);
    bytes[offset + 1] = static_cast<BYTE>(value >> 8);
    bytes[offset + 2] = static_cast<BYTE>(value >> 16);
    bytes[offset + 3] = static_cast<BYTE>(value >> 24);
}
inline void ParameterBlockSetI32(BYTE* bytes, DWORD offset, LONG value)
{
    ParameterBlockSetU32(bytes, offset, static_cast<DWORD>(value));
}

// ---- The whole block ---------------------------------------------------------------------
// Writes every byte of the default block. The two default profiles are looked for in the
// module directory (no trailing backslash): "<dir>\R17O50.ICC" and "<dir>\P4410A1.ICC".
// A null directory counts as empty. A joined path that would not fit its 260-byte field is
// left empty rather than cut short, so that it can never name some other file.
void ParameterBlockReset(BYTE* block, const char* moduleDirectory);

// True when block_size is 4336 and block_signature 0x20000508; nothing else is checked.
bool ParameterBlockCheck(const BYTE* block);

// ---- Stage switches ----------------------------------------------------------------------
// The kinds used by the switch requests of the instance API.
constexpr WORD kStageInputCurve = 1;
constexpr WORD kStageOutputCurve = 2;
constexpr WORD kStageColorMatching = 3;
constexpr WORD kStageMtfFilter = 4;

// Offset of the switch of a stage kind, or 0 for an unknown kind (offset 0 is block_size).
DWORD ParameterBlockStageOffset(WORD kind);
// Sets the switch of kind 1 .. 4 to 1 or 0; false (block unchanged) for any other kind.
bool ParameterBlockSetStage(BYTE* block, WORD kind, bool on);
// A switch counts as on only when it holds exactly 1; unknown kinds are off.
bool ParameterBlockStageOn(const BYTE* block, WORD kind);

inline bool ParameterBlockInputCurveOn(const BYTE* block) { return ParameterBlockGetI32(block, kInputCurveOnOffset) == 1; }
inline bool ParameterBlockOutputCurveOn(const BYTE* block) { return ParameterBlockGetI32(block, kOutputCurveOnOffset) == 1; }
inline bool ParameterBlockColorMatchingOn(const BYTE* block) { return ParameterBlockGetI32(block, kColorMatchingOffset) == 1; }
inline bool ParameterBlockMtfFilterOn(const BYTE* block) { return ParameterBlockGetI32(block, kMtfFilterOffset) == 1; }

// ---- Other fields ------------------------------------------------------------------------
inline SHORT ParameterBlockRenderingIntent(const BYTE* block) { return ParameterBlockGetI16(block, kRenderingIntentOffset); }
inline void ParameterBlockSetRenderingIntent(BYTE* block, SHORT intent) { ParameterBlockSetI16(block, kRenderingIntentOffset, intent); }

// Copies a text field (kInputProfileOffset, kOutputProfileOffset, kMtfFileOffset) into
// `text` of `size` bytes, always terminated, even when a block from outside left the field
// unterminated. Returns the length copied.
DWORD ParameterBlockGetText(const BYTE* block, DWORD offset, char* text, DWORD size);
// Stores `text` into a text field, the rest of the field zeroed. A text of 260 characters or
// more does not fit: the field is left unchanged and the result is false. Null stores "".
bool ParameterBlockSetText(BYTE* block, DWORD offset, const char* text);

// Entry 0 .. 24 are the coefficients (entry 5 r + c), entry 25 is the scale.
inline LONG ParameterBlockMtfValue(const BYTE* block, DWORD entry) { return ParameterBlockGetI32(block, kMtfKernelOffset + 4 * entry); }
inline void ParameterBlockSetMtfValue(BYTE* block, DWORD entry, LONG value) { ParameterBlockSetI32(block, kMtfKernelOffset + 4 * entry, value); }

// The tone curve records inside the block.
inline BYTE* ParameterBlockInputCurve(BYTE* block) { return block + kInputCurveOffset; }
inline const BYTE* ParameterBlockInputCurve(const BYTE* block) { return block + kInputCurveOffset; }
inline BYTE* ParameterBlockOutputCurve(BYTE* block) { return block + kOutputCurveOffset; }
inline const BYTE* ParameterBlockOutputCurve(const BYTE* block) { return block + kOutputCurveOffset; }

// ---- Tone curve record fields (channel 0 .. 4, point 0 .. 19) --------------------------------
inline SHORT ToneCurveType(const BYTE* record, DWORD channel) { return ParameterBlockGetI16(record, kCurveTypeOffset + 2 * channel); }
inline void ToneCurveSetType(BYTE* record, DWORD channel, SHORT type) { ParameterBlockSetI16(record, kCurveTypeOffset + 2 * channel, type); }
inline SHORT ToneCurveGammaX100(const BYTE* record, DWORD channel) { return ParameterBlockGetI16(record, kCurveGammaOffset + 2 * channel); }
inline void ToneCurveSetGammaX100(BYTE* record, DWORD channel, SHORT gamma) { ParameterBlockSetI16(record, kCurveGammaOffset + 2 * channel, gamma); }
inline SHORT ToneCurvePointCount(const BYTE* record, DWORD channel) { return ParameterBlockGetI16(record, kCurvePointCountOffset + 2 * channel); }
inline void ToneCurveSetPointCount(BYTE* record, DWORD channel, SHORT count) { ParameterBlockSetI16(record, kCurvePointCountOffset + 2 * channel, count); }
// A point is stored output value first, input value second.
inline DWORD ToneCurvePointOffset(DWORD channel, DWORD point) { return kCurvePointsOffset + channel * kCurveChannelPointBytes + point * kCurvePointBytes; }
inline SHORT ToneCurvePointY(const BYTE* record, DWORD channel, DWORD point) { return ParameterBlockGetI16(record, ToneCurvePointOffset(channel, point)); }
inline SHORT ToneCurvePointX(const BYTE* record, DWORD channel, DWORD point) { return ParameterBlockGetI16(record, ToneCurvePointOffset(channel, point) + 2); }
inline void ToneCurveSetPoint(BYTE* record, DWORD channel, DWORD point, SHORT x, SHORT y)
{
    ParameterBlockSetI16(record, ToneCurvePointOffset(channel, point), y);
    ParameterBlockSetI16(record, ToneCurvePointOffset(channel, point) + 2, x);
}
inline BYTE* ToneCurveLut(BYTE* record, DWORD channel) { return record + kCurveLutOffset + channel * kToneTableEntries; }
inline const BYTE* ToneCurveLut(const BYTE* record, DWORD channel) { return record + kCurveLutOffset + channel * kToneTableEntries; }
inline SHORT ToneCurvePolarity(const BYTE* record) { return ParameterBlockGetI16(record, kCurvePolarityOffset); }
inline void ToneCurveSetPolarity(BYTE* record, SHORT polarity) { ParameterBlockSetI16(record, kCurvePolarityOffset, polarity); }

// One channel back to its default: type points, gamma 1.00, the two points (0, 0) and
// (255, 255), the other points zero, an identity table.
void ToneCurveChannelReset(BYTE* record, DWORD channel);
// The whole record back to its default: every channel reset, polarity light.
void ToneCurveRecordReset(BYTE* record);
