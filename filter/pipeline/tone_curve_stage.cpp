// The tone-curve stage: preparing the ten working tables and mapping rasters through them.
#include "filter/pipeline/tone_curve_stage.h"

#include <cstring>

#include "filter/pipeline/parameter_block.h"
#include "filter/pipeline/tone_apply_paths.h"
#include "filter/pipeline/tone_curve_builders.h"

namespace {

void IdentityTable(TONE_TABLE* table)
{
    table->direction = 1;
    table->polarity = 1;
    for (int i = 0; i < 256; ++i) {
        table->entries[i] = static_cast<BYTE>(i);
    }
}

// Five tables of one curve: the stored tables marked with the curve's polarity when the curve
// is on, identity tables otherwise.
void PrepareCurve(TONE_TABLE* tables, const BYTE* block, DWORD switchOffset, const BYTE* record)
{
    const bool on = ParameterBlockGetI32(block, switchOffset) == 1;
    const WORD polarity = static_cast<WORD>(ToneCurvePolarity(record));
    for (DWORD channel = 0; channel < kToneChannelCount; ++channel) {
        TONE_TABLE* table = &tables[channel];
        if (!on) {
            IdentityTable(table);
            continue;
        }
        table->direction = polarity;
        table->polarity = polarity;
        std::memcpy(table->entries, ToneCurveLut(record, channel), kToneTableEntries);
    }
}

}  // namespace

void ToneTablesReset(TONE_TABLE* tables)
{
    for (DWORD t = 0; t < kToneTableCount; ++t) {
        IdentityTable(&tables[t]);
    }
}

void ToneTablesPrepare(TONE_TABLE* tables, const BYTE* block)
{
    PrepareCurve(tables + kInputToneTables, block, kInputCurveOnOffset, ParameterBlockInputCurve(block));
    PrepareCurve(tables + kOutputToneTables, block, kOutputCurveOnOffset, ParameterBlockOutputCurve(block));
    // The stage applies light values; an ink-oriented table acts on them through its
    // point reflection, so a curve that adds ink darkens the light values.
    for (DWORD t = 0; t < kToneTableCount; ++t) {
        if (tables[t].direction != 1 || tables[t].polarity != 1) {
            ToneTableReflect(tables[t].entries);
            tables[t].direction = 1;
            tables[t].polarity = 1;
        }
    }
}

void ToneApplyInput(const TONE_TABLE* tables, BYTE* raster, SIZE_T pixels)
{
    TONE_COMPONENT_TABLES combined;
    ToneCombineTables(tables + kInputToneTables, &combined);
    ToneApplyCombined(&combined, raster, raster, pixels);
}

void ToneApplyOutput(const TONE_TABLE* tables, const BYTE* source, BYTE* destination, SIZE_T pixels)
{
    TONE_COMPONENT_TABLES combined;
    ToneCombineTables(tables + kOutputToneTables, &combined);
    ToneApplyCombined(&combined, source, destination, pixels);
}

void ToneOutputCurveSet(const TONE_TABLE* tables, BYTE* curveSet)
{
    for (DWORD channel = 0; channel < kToneChannelCount; ++channel) {
        std::memcpy(curveSet + channel * kToneTableEntries, tables[kOutputToneTables + channel].entries,
                    kToneTableEntries);
    }
}
