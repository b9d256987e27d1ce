// The drivers' debug trace. Internal guards hand it a numbered text ("/*---\tPrinter Driver NULL
// ERROR nn\t---*/"); the shipped builds discard what it receives, so nothing reaches a user or
// a file. Keeping the calls means a debugging build can route them somewhere in one place.
#pragma once

#include "platform/win_types.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

void DebugTrace(LPCWSTR text);

}  // namespace settings::inline SETTINGS_FLAVOUR
