// Compiled once per driver build against that build's settings code.
#include "settings/private_devmode.h"
#include "settings/public_devmode.h"
#include "tools/qpx-print/devmode_layout.h"

namespace print_layout::SETTINGS_FLAVOUR {

DevmodeLayout Layout() {
    using namespace settings;
    // Private offsets count from the end of the public part; adding its size makes them offsets
    // from the start of the devmode.
    constexpr DWORD pub = kPublicSize;
    // Filled by position: the order must follow DevmodeLayout, whose fields are all DWORD, so a
    // swap would still compile.
    return DevmodeLayout{pub,
                         kPrivateSize,
                         pub + kPrivZoom,
                         pub + kPrivBlockValid,
                         pub + kPrivBlockLength,
                         pub + kPrivParameterArea,
                         kPrivParameterAreaSize,
                         kFilterBlockSize,
                         kFilterBlockSignature};
}

}  // namespace print_layout::SETTINGS_FLAVOUR
