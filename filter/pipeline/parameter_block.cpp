// Defaults, checks and field access of the filter parameter block.
#include "filter/pipeline/parameter_block.h"

#include <cstring>

namespace {

// Builds the default parameter block and gives bounded access to its switches and text fields. A
// reset zeroes the whole block first, then writes the fields whose default is not zero, and passes
// each of the two curve records on to be reset channel by channel. Setting and reading a switch
// share one lookup from stage kind to offset. No state is kept here: the caller owns the buffer,
// which must have the full block or record size.
constexpr const char kDefaultInputProfile[] = "R17O50.ICC";
constexpr const char kDefaultOutputProfile[] = "P4410A1.ICC";

// "<directory>\<name>" into a text field; left empty when it would not fit with its terminator.
void SetProfilePath(BYTE* block, DWORD offset, const char* directory, const char* name)
{
    std::memset(block + offset, 0, kBlockTextSize);
    const SIZE_T directoryLength = directory ? std::strlen(directory) : 0;
    const SIZE_T nameLength = std::strlen(name);
    // The 1 counts the backslash, and >= keeps a byte for the terminator. With the 10-character
    // input profile name, a directory of 248 characters gives 259 and fits; 249 gives 260 and
    // leaves the field empty.
    if (directoryLength + 1 + nameLength >= kBlockTextSize) {
        return;
    }
    char* text = reinterpret_cast<char*>(block + offset);
    if (directoryLength != 0) {
        std::memcpy(text, directory, directoryLength);
    }
    text[directoryLength] = '\\';
    std::memcpy(text + directoryLength + 1, name, nameLength);
}

}  // namespace

void ToneCurveChannelReset(BYTE* record, DWORD channel)
{
    ToneCurveSetType(record, channel, kCurveTypePoints);
    ToneCurveSetGammaX100(record, channel, 100);
    ToneCurveSetPointCount(record, channel, 2);
    // Clears all 20 points, because a channel can be reset alone on a used record, where old
    // points 2 to 19 would otherwise stay behind the count of 2.
    std::memset(record + ToneCurvePointOffset(channel, 0), 0, kCurveChannelPointBytes);
    ToneCurveSetPoint(record, channel, 0, 0, 0);
    ToneCurveSetPoint(record, channel, 1, 255, 255);
    BYTE* lut = ToneCurveLut(record, channel);
    for (DWORD i = 0; i < kToneTableEntries; ++i) {
        lut[i] = static_cast<BYTE>(i);
    }
}

void ToneCurveRecordReset(BYTE* record)
{
    std::memset(record, 0, kToneCurveRecordSize);
    for (DWORD channel = 0; channel < kToneChannelCount; ++channel) {
        ToneCurveChannelReset(record, channel);
    }
    ToneCurveSetPolarity(record, kPolarityLight);
}

void ParameterBlockReset(BYTE* block, const char* moduleDirectory)
{
    // Must come first: the reserved bytes, the MTF file name and the other 20 coefficients get
    // their zeros only from this fill.
    std::memset(block, 0, kParameterBlockSize);
    ParameterBlockSetU32(block, kBlockSizeOffset, kParameterBlockSize);
    ParameterBlockSetU32(block, kBlockSignatureOffset, kParameterBlockSignature);
    ParameterBlockSetI32(block, kColorMatchingOffset, 0);
    ParameterBlockSetI16(block, kRenderingIntentOffset, 0);
    SetProfilePath(block, kInputProfileOffset, moduleDirectory, kDefaultInputProfile);
    SetProfilePath(block, kOutputProfileOffset, moduleDirectory, kDefaultOutputProfile);

    // A plus-shaped sharpening kernel whose weights sum to its scale, so flat areas keep
    // their value; on by default.
    ParameterBlockSetI32(block, kMtfFilterOffset, 1);
    // Entry 12 is the centre. A dot of 200 among neighbours of 180 gives 200 x 300 - 4 x 180 x 50
    // = 24000, and divided by 100 that is 240.
    ParameterBlockSetMtfValue(block, 12, 300);
    ParameterBlockSetMtfValue(block, 7, -50);
    ParameterBlockSetMtfValue(block, 11, -50);
    ParameterBlockSetMtfValue(block, 13, -50);
    ParameterBlockSetMtfValue(block, 17, -50);
    ParameterBlockSetMtfValue(block, kMtfScaleEntry, 100);

    ParameterBlockSetI32(block, kInputCurveOnOffset, 0);
    ParameterBlockSetI32(block, kOutputCurveOnOffset, 0);
    ToneCurveRecordReset(ParameterBlockInputCurve(block));
    ToneCurveRecordReset(ParameterBlockOutputCurve(block));
}

bool ParameterBlockCheck(const BYTE* block)
{
    return ParameterBlockGetU32(block, kBlockSizeOffset) == kParameterBlockSize &&
           ParameterBlockGetU32(block, kBlockSignatureOffset) == kParameterBlockSignature;
}

DWORD ParameterBlockStageOffset(WORD kind)
{
    switch (kind) {
    case kStageInputCurve: return kInputCurveOnOffset;
    case kStageOutputCurve: return kOutputCurveOnOffset;
    case kStageColorMatching: return kColorMatchingOffset;
    case kStageMtfFilter: return kMtfFilterOffset;
    default: return 0;
    }
}

bool ParameterBlockSetStage(BYTE* block, WORD kind, bool on)
{
    const DWORD offset = ParameterBlockStageOffset(kind);
    // Without this test an unknown kind would write 0 or 1 over the block size, and
    // ParameterBlockCheck would then reject the block.
    if (offset == 0) {
        return false;
    }
    ParameterBlockSetI32(block, offset, on ? 1 : 0);
    return true;
}

bool ParameterBlockStageOn(const BYTE* block, WORD kind)
{
    const DWORD offset = ParameterBlockStageOffset(kind);
    return offset != 0 && ParameterBlockGetI32(block, offset) == 1;
}

DWORD ParameterBlockGetText(const BYTE* block, DWORD offset, char* text, DWORD size)
{
    if (text == nullptr || size == 0) {
        return 0;
    }
    const BYTE* field = block + offset;
    DWORD length = 0;
    // The field limit is tested before the byte is read, and length + 1 keeps room for the
    // terminator. With size 4, "abcdef" is cut to "abc" and 3 is returned.
    while (length < kBlockTextSize && length + 1 < size && field[length] != 0) {
        text[length] = static_cast<char>(field[length]);
        ++length;
    }
    text[length] = '\0';
    return length;
}

bool ParameterBlockSetText(BYTE* block, DWORD offset, const char* text)
{
    const SIZE_T length = text ? std::strlen(text) : 0;
    if (length >= kBlockTextSize) {
        return false;
    }
    // Removes the tail of a longer earlier text and supplies the terminator, as at most 259 bytes
    // are copied. The text must not lie inside this field, since it is cleared before the copy.
    std::memset(block + offset, 0, kBlockTextSize);
    if (length != 0) {
        std::memcpy(block + offset, text, length);
    }
    return true;
}
