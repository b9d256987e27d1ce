// The thread's last error, as SetLastError and GetLastError keep it.
#include "platform/kernel.h"

namespace {
thread_local DWORD tLastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() { return tLastError; }

void WINAPI SetLastError(DWORD error) { tLastError = error; }
