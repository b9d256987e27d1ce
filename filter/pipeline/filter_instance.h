// The filter instance: everything one caller's pages need, in one zero-filled global block that
// the caller holds as an opaque handle and finally releases with plugin_filter_disposPtr.
#pragma once

#include "filter/pipeline/colour_matching_stage.h"
#include "filter/pipeline/mtf_stage.h"
#include "filter/pipeline/parameter_block.h"
#include "filter/pipeline/thermal_bridge.h"
#include "filter/pipeline/tone_curve_stage.h"
#include "platform/win_types.h"

// Width and lines are kept as 16-bit values by the thermal stage.
constexpr DWORD kMaxPageExtent = 65535;

struct FILTER_INSTANCE {
    DWORD pageWidth;                    // of the current page (plugin_filter_initpage)
    DWORD pageLines;
    LONG byteSwap;                      // 1: exchange bytes 0 and 2 of every pixel first
    BYTE block[kParameterBlockSize];    // the parameter block, little-endian as it travels
    COLOUR_WORLD colourWorld;           // built per page when colour matching is on
    MTF_CONTEXT mtf;
    BYTE* mtfLineBlock;                 // seven window lines, when the MTF stage is on
    TONE_TABLE toneTables[kToneTableCount];
    THERMAL_STATE thermal;
    // Where the instance is in the page cycle: a page is converted only once it has been
    // prepared and started, so no stage ever runs on another page's buffers or on none.
    BYTE pagePrepared;
    BYTE pageStarted;
};

// The parameter block to its defaults (profiles from the module directory), the byte-swap
// flag to 0 and the ten tone tables to identity.
void FilterInstanceResetDefaults(FILTER_INSTANCE* instance);

// Releases the MTF line block; the MTF window then points nowhere.
void FilterInstanceReleaseMtf(FILTER_INSTANCE* instance);

// Releases what a page holds (MTF line block, colour world, thermal page buffers); the engines
// stay loaded.
void FilterInstanceReleasePage(FILTER_INSTANCE* instance);

// Bytes of the output buffer of the prepared page: P x (lines + 2), P the output line bytes.
SIZE_T FilterInstanceOutputBytes(const FILTER_INSTANCE* instance);
