// What the printer's EMF print processor can do, as it publishes it in printer data.
#pragma once

#include "platform/win_types.h"

struct PrintProcessorAbilities {
    DWORD nupOptions;  // bit i set: i + 1 pages per side
    bool reverse;
    bool booklet;
    DWORD maxCopies;
};

// Fails for a RAW-only printer (no EMF print processor runs), for one whose print processor
// cannot be named, and when "PrintProcCaps_NT EMF 1.006" is missing or not a level-1 record.
bool ReadPrintProcessorAbilities(HANDLE printer, PrintProcessorAbilities* abilities);

// Whether `pagesPerSide` is in the supported list (1..32 by the N-up mask).
bool NupSupported(const PrintProcessorAbilities& abilities, LONG pagesPerSide);
