// The two ways the driver reduces a printer name: for dmDeviceName (cut at the first comma)
// and for comparing names (the part after the last backslash, cut at the first comma).
#pragma once

#include "platform/win_types.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

constexpr DWORD kMaxNameChars = 259;  // MAX_PATH - 1

// Copies `name` (at most `limit` characters are looked at) up to its first comma, at most
// `capacity` - 1 characters, and terminates the copy. Returns the characters copied.
DWORD CopyNameBeforeComma(const WCHAR* name, DWORD limit, WCHAR* out, DWORD capacity);

// The comparable form: the part after the last backslash, cut before the first comma, at most
// kMaxNameChars characters; `out` holds kMaxNameChars + 1 characters.
DWORD ComparableName(const WCHAR* name, DWORD limit, WCHAR* out);

}  // namespace settings::inline SETTINGS_FLAVOUR
