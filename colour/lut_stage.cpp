// Lookup-table stages: lut8 and lut16 elements read into byte tables and a byte CLUT, evaluated
// by multilinear interpolation in 16-bit fixed point.
#include "colour/lut_stage.h"

#include <cstring>

#include "colour/icc_byte_order.h"
#include "colour/icc_signatures.h"

namespace {

bool ChannelsFitRole(DWORD inputs, DWORD outputs, StageRole role) {
    if (role == kSourceStage) return (inputs == 3 || inputs == 4) && outputs == 3;
    return inputs == 3 && (outputs == 3 || outputs == 4);
}

bool TableEntriesValid(DWORD entries) {
    return entries >= kLut16MinTableEntries && entries <= kLut16MaxTableEntries;
}

void CopyByteTables(const BYTE* from, DWORD channels, BYTE tables[][256]) {
    for (DWORD c = 0; c < channels; ++c) std::memcpy(tables[c], from + 256 * c, 256);
}

// The tables lie back to back with two bytes per entry, so table c starts 2 * entries * c bytes
// in.
void ResampleTables(const BYTE* from, DWORD channels, DWORD entries, BYTE tables[][256]) {
    for (DWORD c = 0; c < channels; ++c) {
        SampledTableToBytes(from + 2 * static_cast<ULONGLONG>(entries) * c, entries, tables[c]);
    }
}

}  // namespace

// Works in three steps: check every size, allocate the CLUT, then fill the stage. Nothing after
// the allocation can fail, so no path has to give the memory back, and a refused element leaves
// the stage as it was. On success the caller must release the stage with FreeLutStage.
bool ReadLutStage(const BYTE* element, DWORD size, StageRole role, LutStage* stage) {
    if (element == nullptr || stage == nullptr || size < kLut8TablesOffset) return false;
    DWORD type = ReadBigEndian32(element);
    // Other table types ('mAB ', 'mBA ', ...) have different layouts; reading them as lut8
    // would only produce noise, so they make no stage and the matrix form is tried instead.
    if (type != kIccTypeLut8 && type != kIccTypeLut16) return false;
    bool lut16 = type == kIccTypeLut16;
    DWORD inputs = element[kLutInputChannelsOffset];
    DWORD outputs = element[kLutOutputChannelsOffset];
    DWORD grid = element[kLutGridPointsOffset];
    if (!ChannelsFitRole(inputs, outputs, role) || grid < kMinGridPoints) return false;

    // Every size below is checked in 64 bits against the element before anything is read.
    ULONGLONG nodes = 1;
    // With 4 inputs and 255 points this reaches 4228250625, and three outputs per node already
    // exceed 32 bits, hence the 64-bit arithmetic.
    for (DWORD k = 0; k < inputs; ++k) nodes *= grid;
    ULONGLONG clutValues = nodes * outputs;
    ULONGLONG inputEntries = 256;
    ULONGLONG outputEntries = 256;
    ULONGLONG tablesOffset = kLut8TablesOffset;
    ULONGLONG valueBytes = 1;
    if (lut16) {
        // The entry counts sit at offsets 48 and 50, beyond the 48 bytes checked so far.
        if (size < kLut16TablesOffset) return false;
        inputEntries = ReadBigEndian16(element + kLut16InputEntriesOffset);
        outputEntries = ReadBigEndian16(element + kLut16OutputEntriesOffset);
        if (!TableEntriesValid(static_cast<DWORD>(inputEntries)) ||
            !TableEntriesValid(static_cast<DWORD>(outputEntries))) {
            return false;
        }
        tablesOffset = kLut16TablesOffset;
        valueBytes = 2;
    }
    ULONGLONG inputBytes = valueBytes * inputEntries * inputs;
    ULONGLONG clutBytes = valueBytes * clutValues;
    ULONGLONG outputBytes = valueBytes * outputEntries * outputs;
    ULONGLONG needed = tablesOffset + inputBytes + clutBytes + outputBytes;
    // Example: a lut8 with 3 inputs, 3 outputs and 33 points needs 48 + 768 + 107811 + 768 =
    // 109395 bytes. As size is 32 bits wide, passing this test also proves that clutValues fits
    // the DWORD casts below.
    if (needed > size) return false;

    HGLOBAL memory = GlobalAlloc(GPTR, static_cast<SIZE_T>(clutValues));
    if (memory == nullptr) return false;
    // GPTR memory is fixed, so the handle is itself the address.
    BYTE* clut = static_cast<BYTE*>(memory);

    // This also wipes an old CLUT handle without freeing it, so the stage passed in must not own
    // one.
    std::memset(stage, 0, sizeof *stage);
    stage->inputChannels = inputs;
    stage->outputChannels = outputs;
    stage->gridPoints = grid;
    const BYTE* inputTables = element + tablesOffset;
    const BYTE* clutValuesAt = inputTables + inputBytes;
    const BYTE* outputTables = clutValuesAt + clutBytes;
    if (lut16) {
        ResampleTables(inputTables, inputs, static_cast<DWORD>(inputEntries), stage->inputTables);
        // Only the high byte of each value is kept; the low byte is dropped, not rounded.
        for (ULONGLONG v = 0; v < clutValues; ++v) clut[v] = clutValuesAt[2 * v];
        ResampleTables(outputTables, outputs, static_cast<DWORD>(outputEntries),
                       stage->outputTables);
    } else {
        CopyByteTables(inputTables, inputs, stage->inputTables);
        std::memcpy(clut, clutValuesAt, static_cast<size_t>(clutValues));
        CopyByteTables(outputTables, outputs, stage->outputTables);
    }
    DWORD stride = outputs;
    // Runs from the last axis back because that one varies fastest. For 3 outputs and 33 points
    // the strides become 3267, 99 and 3.
    for (DWORD k = inputs; k-- > 0;) {
        stage->strides[k] = stride;
        stride *= grid;
    }
    BuildGridStepTable(grid, stage->gridSteps);
    stage->clutMemory = memory;
    stage->clut = clut;
    stage->clutBytes = static_cast<DWORD>(clutValues);
    return true;
}

// Needs only the first 11 bytes. An element that is cut short but has a fitting shape is not
// refused here, although ReadLutStage fails on it.
bool LutShapeRefused(const BYTE* element, DWORD size, StageRole role) {
    if (element == nullptr || size <= kLutGridPointsOffset) return false;
    DWORD type = ReadBigEndian32(element);
    if (type != kIccTypeLut8 && type != kIccTypeLut16) return false;
    return !ChannelsFitRole(element[kLutInputChannelsOffset], element[kLutOutputChannelsOffset], role) ||
           element[kLutGridPointsOffset] < kMinGridPoints;
}

// Clearing the fields makes a second call harmless. The stage must have been filled or zeroed
// before, since the handle is read.
void FreeLutStage(LutStage* stage) {
    if (stage->clutMemory != nullptr) GlobalFree(stage->clutMemory);
    stage->clutMemory = nullptr;
    stage->clut = nullptr;
    stage->clutBytes = 0;
}

DWORD Interpolate16(DWORD a, DWORD b, DWORD fraction) {
    ULONGLONG t = fraction;
    // The smaller value is taken from the larger, so the unsigned difference cannot wrap. From 0
    // to 256 at fraction 32768 both directions give 128.
    DWORD r = b >= a ? a + static_cast<DWORD>(((b - a) * t + 32768) >> 16)
                     : a - static_cast<DWORD>(((a - b) * t + 32768) >> 16);
    // 65280 is 255 * 256; anything from 65408 up would round to 256 in EvaluateLutStage and wrap
    // to byte 0.
    return r >= 65280 ? 65280 : r;
}

void EvaluateLutStage(const LutStage* stage, const BYTE* input, BYTE* output) {
    const DWORD inputs = stage->inputChannels;
    DWORD base = 0;
    DWORD fractions[kMaxStageChannels];
    for (DWORD k = 0; k < inputs; ++k) {
        // The input table is applied first, and its result, not the raw byte, picks the cell.
        const GridStep& step = stage->gridSteps[stage->inputTables[k][input[k]]];
        base += step.index * stage->strides[k];
        fractions[k] = step.fraction;
    }
    // Corner j has bit (inputs - 1 - k) set when it is one node up along axis k, so the last
    // axis is bit 0 and the pairwise reduction below runs along it first.
    const DWORD corners = 1u << inputs;
    DWORD offsets[1u << kMaxStageChannels];
    for (DWORD j = 0; j < corners; ++j) {
        DWORD offset = 0;
        for (DWORD k = 0; k < inputs; ++k) {
            // With 3 inputs, corner 5 (binary 101) is one node up along axes 0 and 2.
            if (j & (1u << (inputs - 1 - k))) offset += stage->strides[k];
        }
        offsets[j] = offset;
    }
    for (DWORD o = 0; o < stage->outputChannels; ++o) {
        DWORD values[1u << kMaxStageChannels];
        for (DWORD j = 0; j < corners; ++j) {
            values[j] = static_cast<DWORD>(stage->clut[base + o + offsets[j]]) << 8;
        }
        // Each pass halves the values, 8 to 4 to 2 to 1 for three inputs. Working in place is
        // possible because slot j is written only after slots 2j and 2j + 1 have been read, and
        // later pairs lie further up.
        for (DWORD axis = inputs, count = corners; axis-- > 0;) {
            count >>= 1;
            for (DWORD j = 0; j < count; ++j) {
                values[j] = Interpolate16(values[2 * j], values[2 * j + 1], fractions[axis]);
            }
        }
        // Adding 128 rounds to the nearest byte: 32896, which is 128.5 * 256, gives 129.
        BYTE byte = static_cast<BYTE>((values[0] + 128) >> 8);
        output[o] = stage->outputTables[o][byte];
    }
}
