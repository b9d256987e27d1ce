/*
 * Turns the running Windows version into one small number. PlatformCode fills the version record
 * and passes its fields to PlatformCodeFor, which decides from its arguments alone. A failed query
 * and a version without a case both end as kPlatformUnknown.
 */
#include "settings/platform_code.h"

#include "platform/kernel.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

// The extended version record: the basic record followed by service pack, suite and product
// type. Only the product type is read.
struct VersionRecordEx {
    // Must stay first: GetVersionExW gets a pointer to this member and fills the fields after it
    // too.
    OSVERSIONINFOW base;
    WORD servicePackMajor;
    WORD servicePackMinor;
    WORD suiteMask;
    BYTE productType;
    BYTE reserved;
};
static_assert(sizeof(VersionRecordEx) == 284);

constexpr BYTE kProductWorkstation = 1;
constexpr BYTE kProductServer = 3;
constexpr DWORD kServer2003Build = 3790;

}  // namespace

LONG PlatformCodeFor(DWORD major, DWORD minor, DWORD build, DWORD platformId, BYTE productType) {
    switch (major) {
    case 3:
        return kPlatformNt3;
    case 4:
        if (platformId == VER_PLATFORM_WIN32_NT) return kPlatformNt4;
        if (platformId == VER_PLATFORM_WIN32_WINDOWS) return kPlatform95;
        return kPlatformUnknown;
    case 5:
        if (minor == 0) return kPlatformWin2000;
        if (minor == 1) return kPlatformXp;
        // Version 5.2 covers both XP x64 and Server 2003, so the product type has to tell them
        // apart.
        if (minor == 2 && build == kServer2003Build) {
            if (productType == kProductWorkstation) return kPlatformXp64;
            if (productType == kProductServer) return kPlatformServer2003;
        }
        return kPlatformUnknown;
    case 6:
        if constexpr (kVista) {
            return kPlatformVista;
        } else {
            return kPlatformUnknown;  // the XP build does not know Vista
        }
    default:
        return kPlatformUnknown;
    }
}

LONG PlatformCode() {
    VersionRecordEx info = {};
    // The size tells GetVersionExW which record it was given; with the basic size, productType
    // would stay 0.
    info.base.dwOSVersionInfoSize = sizeof(VersionRecordEx);
    if (!GetVersionExW(&info.base)) return kPlatformUnknown;
    return PlatformCodeFor(info.base.dwMajorVersion, info.base.dwMinorVersion,
                           info.base.dwBuildNumber, info.base.dwPlatformId, info.productType);
}

}  // namespace settings::inline SETTINGS_FLAVOUR
