// Whether a devmode handed in is this build's own: the version and size words, the signature
// and, for the full check, the printer it names.
#include <cstring>

#include "settings/device_name.h"
#include "settings/paper_table.h"
#include "settings/settings_object.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

const BYTE* Bytes(const DEVMODEW* devmode) { return reinterpret_cast<const BYTE*>(devmode); }

// Away from Windows there is no probe for readable memory. A caller's devmode is readable for
// the extent its own header declares, so the Vista build's "readable for the whole driver
// devmode" becomes: the header declares at least that many bytes.
bool ReadableForDriverDevmode(const BYTE* dm) {
    return static_cast<DWORD>(DevmodeSize(dm)) + DevmodeDriverExtra(dm) >= kDevmodeSize;
}

bool HeaderAndSignatureMatch(const BYTE* dm) {
    if (DevmodeSpecVersion(dm) != DM_SPECVERSION) return false;
    if (DevmodeDriverVersion(dm) != kDriverVersion) return false;
    if (DevmodeSize(dm) != kPublicSize) return false;
    if (DevmodeDriverExtra(dm) != kPrivateSize) return false;
    return ObjGet(dm, kPrivSignature) == kDevmodeSignature;
}

bool ReadabilityAndHeaderMatch(const BYTE* dm) {
    if constexpr (kVista) {
        if (!ReadableForDriverDevmode(dm)) return false;
    }
    return HeaderAndSignatureMatch(dm);
}

// Both names reduced to the part after the last backslash and before the first comma; an empty
// side always matches, otherwise the shorter must be a prefix of the longer. That lets a long
// printer name match the 31 characters kept in dmDeviceName.
bool DeviceNameMatches(const BYTE* dm, LPCWSTR printerName) {
    WCHAR stored[kNameChars];
    for (DWORD i = 0; i < kNameChars; ++i) {
        stored[i] = static_cast<WCHAR>(dm[kDmDeviceName + 2 * i] | (dm[kDmDeviceName + 2 * i + 1] << 8));
    }
    WCHAR a[kMaxNameChars + 1];
    WCHAR b[kMaxNameChars + 1];
    const DWORD lenA = ComparableName(printerName, 0x7FFF, a);
    const DWORD lenB = ComparableName(stored, kNameChars, b);
    if (lenA == 0 || lenB == 0) return true;
    const DWORD n = lenA < lenB ? lenA : lenB;
    return std::memcmp(a, b, n * sizeof(WCHAR)) == 0;
}

}  // namespace

bool CheckDevmode(const DEVMODEW* devmode, LPCWSTR printerName) {
    if (!devmode) return false;
    const BYTE* dm = Bytes(devmode);
    if (!ReadabilityAndHeaderMatch(dm)) return false;
    return DeviceNameMatches(dm, printerName);
}

bool NameFreeCheck(const DEVMODEW* devmode) {
    if (!devmode) return false;
    return ReadabilityAndHeaderMatch(Bytes(devmode));
}

}  // namespace settings::inline SETTINGS_FLAVOUR
