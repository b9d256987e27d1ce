// Global memory: zero-filled blocks behind handles, with the fault switches tests use to reach
// every "cannot allocate" path. Live blocks are kept in a table, so that a stale or foreign
// handle is refused instead of corrupting the heap.
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/kernel_testing.h"

namespace {

struct Block {
    SIZE_T bytes;
    UINT lockCount;
    bool fixed;
    void* data;
};

std::mutex gMemoryLock;
std::unordered_map<const void*, Block*> gBlocks;  // keyed by handle
SIZE_T gSerial = 0;
DWORD gFailCountdown = 0;
bool gFailAll = false;

bool ShouldFail() {
    if (gFailAll) return true;
    if (gFailCountdown > 0 && --gFailCountdown == 0) return true;
    return false;
}

Block* Find(HGLOBAL memory) {
    auto it = gBlocks.find(memory);
    return it == gBlocks.end() ? nullptr : it->second;
}

}  // namespace

HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes) {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    if (ShouldFail()) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero-byte block still gets a distinct address, as the real allocator gives one.
    void* data = std::calloc(bytes ? bytes : 1, 1);
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* block = new (std::nothrow) Block{bytes, 0, !(flags & GMEM_MOVEABLE), data};
    if (!block) {
        std::free(data);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A fixed block's handle is its address; a moveable one gets the record's address.
    HGLOBAL handle = block->fixed ? data : static_cast<HGLOBAL>(block);
    gBlocks.emplace(handle, block);
    ++gSerial;
    return handle;
}

LPVOID WINAPI GlobalLock(HGLOBAL memory) {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    Block* block = Find(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    if (!block->fixed) ++block->lockCount;
    return block->data;
}

BOOL WINAPI GlobalUnlock(HGLOBAL memory) {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    Block* block = Find(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (block->lockCount > 0) --block->lockCount;
    SetLastError(ERROR_SUCCESS);
    return block->lockCount > 0 ? TRUE : FALSE;
}

HGLOBAL WINAPI GlobalFree(HGLOBAL memory) {
    if (!memory) return nullptr;
    std::lock_guard<std::mutex> lock(gMemoryLock);
    auto it = gBlocks.find(memory);
    if (it == gBlocks.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    std::free(it->second->data);
    delete it->second;
    gBlocks.erase(it);
    return nullptr;
}

HGLOBAL WINAPI GlobalHandle(LPCVOID address) {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    if (gBlocks.count(address)) return const_cast<void*>(address);
    for (const auto& [handle, block] : gBlocks) {
        if (block->data == address) return const_cast<void*>(handle);
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

SIZE_T WINAPI GlobalSize(HGLOBAL memory) {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    Block* block = Find(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return block->bytes;
}

void PlatformFailAllocationAfter(DWORD n) {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    gFailCountdown = n;
}

void PlatformFailAllAllocations(BOOL fail) {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    gFailAll = fail != FALSE;
}

void PlatformResetAllocationFaults() {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    gFailAll = false;
    gFailCountdown = 0;
}

SIZE_T PlatformLiveAllocationCount() {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    return gBlocks.size();
}

SIZE_T PlatformAllocationSerial() {
    std::lock_guard<std::mutex> lock(gMemoryLock);
    return gSerial;
}
