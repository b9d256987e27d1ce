// Resolve settings: the one operation that builds, merges, checks and copies a settings object.
// Every entry point of both drivers that hands out or reads settings goes through it.
#pragma once

#include "platform/devmode.h"
#include "platform/win_types.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

constexpr DWORD kResolveUpdate = DM_UPDATE;          // save the record, broadcast the change
constexpr DWORD kResolveCopyDevmode = DM_COPY;       // write the resulting devmode
constexpr DWORD kResolveTakeInput = DM_MODIFY;       // merge the input devmode
constexpr DWORD kResolveTakeInputToo = 0x2000;       // the same, as the graphics driver asks
constexpr DWORD kResolveCopyObject = 0x1000;         // write the whole settings object

// With flags 0: returns the settings-object size and does nothing else. Otherwise returns 1,
// or 0 when the scratch object cannot be allocated. `output` must hold a driver devmode
// (kResolveCopyDevmode) or a settings object (kResolveCopyObject).
LONG ResolveSettings(void* output, const DEVMODEW* input, HANDLE printer, LPCWSTR printerName,
                     DWORD flags);

}  // namespace settings::inline SETTINGS_FLAVOUR
