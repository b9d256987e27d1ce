// Where a driver build keeps the settings qpx-print fills in that a devmode's public part has
// no field for (zoom and the stored filter parameter block), as its Paper page and colour
// adjustment button would write them. Each build's layout comes from the settings code that
// build compiles in (devmode_layout_flavour.cpp, compiled once per build).
#pragma once

#include "platform/win_types.h"

struct DevmodeLayout {
    DWORD publicSize;         // dmSize
    DWORD privateSize;        // dmDriverExtra
    // Offsets from the start of the devmode.
    DWORD zoom;
    DWORD blockValid;
    DWORD blockLength;
    DWORD parameterArea;
    DWORD parameterAreaSize;
    DWORD filterBlockSize;    // the filter parameter block the area holds
    DWORD filterBlockSignature;
};

namespace print_layout {
namespace xp {
DevmodeLayout Layout();
}
namespace vista {
DevmodeLayout Layout();
}
}  // namespace print_layout

inline DevmodeLayout DevmodeLayoutOf(bool vista) {
    return vista ? print_layout::vista::Layout() : print_layout::xp::Layout();
}
