// Reading a printer's information records through the spooler's two-call protocol.
#pragma once

#include "platform/spooler.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

// GetPrinterW at `level` into a block from GlobalAlloc sized as the spooler asks; null when the
// call fails or the block cannot be allocated. Release with GlobalFree.
BYTE* QueryPrinterInfo(HANDLE printer, DWORD level);

// Copies a string of the record into `out` (capacity characters, at most capacity - 1 taken,
// always terminated). Returns false for a null string.
bool CopyInfoString(LPCWSTR text, WCHAR* out, DWORD capacity);

}  // namespace settings::inline SETTINGS_FLAVOUR
