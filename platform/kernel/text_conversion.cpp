// MultiByteToWideChar and WideCharToMultiByte; the stand-in's 8-bit code page is UTF-8.
#include <cstring>
#include <string>

#include "host_path.h"
#include "platform/kernel.h"

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR wide,
                               int wideChars) {
    if (!text || wideChars < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With bytes = -1 the terminating zero is converted and counted too.
    std::u16string out = WideFromUtf8(text, bytes);
    // An explicit length adds no zero: "hi" with bytes 2 gives 2 units, and with -1 it gives 3.
    if (bytes < 0) out.push_back(0);
    // Asking with no room only reports the size needed; the buffer is not looked at.
    if (wideChars == 0) return static_cast<int>(out.size());
    if (!wide || static_cast<size_t>(wideChars) < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(wide, out.data(), out.size() * sizeof(WCHAR));
    return static_cast<int>(out.size());
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideChars,
                               LPSTR text, int bytes, LPCSTR defaultChar, BOOL* usedDefault) {
    if (!wide || bytes < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Stays FALSE because no default character is substituted: a lone surrogate becomes U+FFFD in
    // Utf8FromWide instead.
    if (usedDefault) *usedDefault = FALSE;
    std::string out = Utf8FromWide(wide, wideChars);
    if (wideChars < 0) out.push_back(0);
    if (bytes == 0) return static_cast<int>(out.size());
    // The limit is in bytes, not units: a single U+20AC needs three. A result that does not fit is
    // not written even in part.
    if (!text || static_cast<size_t>(bytes) < out.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(text, out.data(), out.size());
    return static_cast<int>(out.size());
}
