#include "settings/debug_trace.h"

namespace settings::inline SETTINGS_FLAVOUR {

void DebugTrace(LPCWSTR) {
    // Discarded on purpose: the shipped drivers keep no trace output.
}

}  // namespace settings::inline SETTINGS_FLAVOUR
