// The Vista build's module entry: the one piece of state outside the device records is the
// module handle, stored when the library is loaded.
#include "platform/kernel.h"
#include "platform/module_exports.h"

namespace {
HINSTANCE gModule = nullptr;
}

DRIVER_EXPORT BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) gModule = instance;
    if (reason == DLL_PROCESS_DETACH) gModule = nullptr;
    return TRUE;
}
