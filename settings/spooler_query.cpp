/*
 * Fetches printer information records into blocks the caller must free, and copies strings out of
 * them within a given capacity.
 */
#include "settings/spooler_query.h"

namespace settings::inline SETTINGS_FLAVOUR {

BYTE* QueryPrinterInfo(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    // The sizing call is meant to fail and report a size; success or zero means there is no record
    // to fetch.
    if (GetPrinterW(printer, level, nullptr, 0, &needed) || needed == 0) return nullptr;
    BYTE* buffer = static_cast<BYTE*>(GlobalAlloc(GPTR, needed));
    if (!buffer) return nullptr;
    DWORD again = 0;
    if (!GetPrinterW(printer, level, buffer, needed, &again)) {
        GlobalFree(buffer);
        return nullptr;
    }
    return buffer;
}

bool CopyInfoString(LPCWSTR text, WCHAR* out, DWORD capacity) {
    if (capacity == 0) return false;
    out[0] = u'\0';
    if (!text) return false;
    DWORD n = 0;
    while (n + 1 < capacity && text[n] != u'\0') {
        out[n] = text[n];
        ++n;
    }
    out[n] = u'\0';
    return true;
}

}  // namespace settings::inline SETTINGS_FLAVOUR
