// Every block the filter engine allocates, whether it hands it to a caller (the instance, a page's
// output) or keeps it for a page (line buffers, planes), comes from the process's global memory:
// moveable and zero-filled, locked for its whole life, so that plugin_filter_disposPtr can find
// the handle again from the address alone.
#pragma once

#include "platform/win_types.h"

// A zero-filled block of `bytes` bytes, or null when it cannot be had.
BYTE* GlobalBlockAllocate(SIZE_T bytes);

// Unlocks and frees a block of GlobalBlockAllocate; null is ignored.
void GlobalBlockRelease(void* block);

// Releases *block and sets it to null.
inline void GlobalBlockReleaseAndClear(BYTE** block) {
    GlobalBlockRelease(*block);
    *block = nullptr;
}
