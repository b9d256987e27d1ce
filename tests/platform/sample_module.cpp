// A module for the loader tests: plain exports, ordinals, an alias, DllMain, and a way to ask
// where its own file is.
#include "platform/kernel.h"
#include "platform/module_exports.h"

namespace {
int gAttachCount = 0;
int gDetachCount = 0;
}

DRIVER_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) ++gAttachCount;
    if (reason == DLL_PROCESS_DETACH) ++gDetachCount;
    return TRUE;
}

DRIVER_EXPORT int WINAPI SampleAttachCount() { return gAttachCount; }
DRIVER_EXPORT int WINAPI SampleAnswer() { return 42; }
DRIVER_EXPORT int WINAPI SampleTwice(int v) { return 2 * v; }

// Writes the module's own file name, found from an address inside it.
DRIVER_EXPORT DWORD WINAPI SampleOwnFileName(char* out, DWORD size) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&SampleOwnFileName), &self)) {
        return 0;
    }
    return GetModuleFileNameA(self, out, size);
}

namespace {
const MODULE_EXPORT_ENTRY kEntries[] = {
    {1, "SampleAnswer", nullptr},
    {2, "SampleTwice", "_SampleTwice_@4"},
    {7, "SampleOwnFileName", nullptr},
};
}

MODULE_EXPORT_DIRECTORY_DEFINE(kEntries);
