// A small number for the running Windows version, on which several build differences hang:
// 101 NT 3.x, 102 NT 4 (2 on the Windows 95 line), 103 Windows 2000, 104 XP, 105 Server 2003,
// 201 XP x64 (5.2 workstation), 106 Vista (Vista build only), -1 anything else.
#pragma once

#include "platform/win_types.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

constexpr LONG kPlatformNt3 = 101;
constexpr LONG kPlatformNt4 = 102;
constexpr LONG kPlatform95 = 2;
constexpr LONG kPlatformWin2000 = 103;
constexpr LONG kPlatformXp = 104;
constexpr LONG kPlatformServer2003 = 105;
constexpr LONG kPlatformVista = 106;
constexpr LONG kPlatformXp64 = 201;
constexpr LONG kPlatformUnknown = -1;

// The mapping itself, from the fields of the extended version record.
LONG PlatformCodeFor(DWORD major, DWORD minor, DWORD build, DWORD platformId, BYTE productType);

// Asks GetVersionExW with the extended record (284 bytes).
LONG PlatformCode();

}  // namespace settings::inline SETTINGS_FLAVOUR
