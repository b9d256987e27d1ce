// The tone-curve stage: ten working tables per filter instance, prepared from the parameter
// block when a page is prepared and applied to the raster in the page conversion.
// Tables 0 .. 4 come from the input curve, 5 .. 9 from the output curve, channel order
// (master, components 1 .. 3, channel 4). Channel 4 (tables 4 and 9) is carried but never
// applied to pixels.
#pragma once

#include "platform/win_types.h"

struct TONE_TABLE {
    WORD direction;     // orientation words: 1 and 1 = light orientation, as applied
    WORD polarity;
    BYTE entries[256];
};
static_assert(sizeof(TONE_TABLE) == 260);

constexpr DWORD kToneTableCount = 10;
constexpr DWORD kInputToneTables = 0;               // first table of the input curve
constexpr DWORD kOutputToneTables = 5;              // first table of the output curve
constexpr DWORD kToneCurveSetSize = 5 * 256;        // output curve set for the colour world

// All ten tables identity, both words 1.
void ToneTablesReset(TONE_TABLE* tables);

// Fills the ten tables from a parameter block: a curve that is switched on (exactly 1)
// contributes its five stored tables with both words set to its polarity, a curve that is
// off gives identity tables. Every table not in light orientation is then point-reflected
// into it (entry i = 255 - old entry (255 - i)) and marked 1 and 1.
void ToneTablesPrepare(TONE_TABLE* tables, const BYTE* block);

// In place, `pixels` dots of 3 bytes: byte b becomes table[1 + b][table[0][byte b]].
void ToneApplyInput(const TONE_TABLE* tables, BYTE* raster, SIZE_T pixels);

// From `source` into `destination` (which may be the same buffer, but must not overlap it
// otherwise): byte b becomes table[6 + b][table[5][byte b]].
void ToneApplyOutput(const TONE_TABLE* tables, const BYTE* source, BYTE* destination, SIZE_T pixels);

// Tables 5 .. 9 (already in light orientation) side by side, 1280 bytes, table 5 first: the
// output curve set that the colour world folds in when colour matching runs.
void ToneOutputCurveSet(const TONE_TABLE* tables, BYTE* curveSet);

