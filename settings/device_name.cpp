/*
 * Produces shortened, terminated copies of printer names; the comparable form only finds where to
 * start and leaves the cutting to the comma copy.
 */
#include "settings/device_name.h"

namespace settings::inline SETTINGS_FLAVOUR {

DWORD CopyNameBeforeComma(const WCHAR* name, DWORD limit, WCHAR* out, DWORD capacity) {
    DWORD n = 0;
    if (capacity == 0) return 0;
    if (name) {
        while (n < limit && n + 1 < capacity && name[n] != u'\0' && name[n] != u',') {
            out[n] = name[n];
            ++n;
        }
    }
    out[n] = u'\0';
    return n;
}

DWORD ComparableName(const WCHAR* name, DWORD limit, WCHAR* out) {
    if (!name) {
        out[0] = u'\0';
        return 0;
    }
    DWORD start = 0;
    for (DWORD i = 0; i < limit && name[i] != u'\0'; ++i) {
        if (name[i] == u'\\') start = i + 1;
    }
    // With limit 32 and the last backslash at index 8, start is 9 and 23 characters remain.
    return CopyNameBeforeComma(name + start, limit - start, out, kMaxNameChars + 1);
}

}  // namespace settings::inline SETTINGS_FLAVOUR
