#include "filter/pipeline/global_block.h"

#include "platform/kernel.h"

BYTE* GlobalBlockAllocate(SIZE_T bytes) {
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!handle) return nullptr;
    auto* block = static_cast<BYTE*>(GlobalLock(handle));
    if (!block) GlobalFree(handle);
    return block;
}

void GlobalBlockRelease(void* block) {
    if (!block) return;
    HGLOBAL handle = GlobalHandle(block);
    if (!handle) return;  // not one of ours: leave it alone rather than corrupt the heap
    GlobalUnlock(handle);
    GlobalFree(handle);
}
