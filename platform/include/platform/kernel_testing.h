// Controls of the kernel stand-in that only tests and tools use: allocation faults, the system
// directory, the reported version and the local time.
#pragma once

#include "platform/kernel.h"

// Makes the n-th GlobalAlloc from now fail (1 = the next one); 0 disarms.
PLATFORM_API void PlatformFailAllocationAfter(DWORD n);
// While set, every GlobalAlloc fails.
PLATFORM_API void PlatformFailAllAllocations(BOOL fail);
// Disarms both fault switches.
PLATFORM_API void PlatformResetAllocationFaults();
// Blocks currently allocated and not freed, and allocations made since the process started
// (failed ones not counted): tests use them to see leaks and to walk every allocation site.
PLATFORM_API SIZE_T PlatformLiveAllocationCount();
PLATFORM_API SIZE_T PlatformAllocationSerial();

// Replaces the system directory (a Linux path, '/' or '\' separated); null restores the default.
PLATFORM_API void PlatformSetSystemDirectory(LPCSTR path);

// What GetVersionExW reports; the default is Windows XP (5.1, build 2600, NT).
PLATFORM_API void PlatformSetVersion(DWORD major, DWORD minor, DWORD build, DWORD platformId);
// The product type the extended record reports (VER_NT_WORKSTATION by default).
PLATFORM_API void PlatformSetProductType(BYTE productType);

// Fixes the time GetLocalTime reports; null returns to the real clock.
PLATFORM_API void PlatformSetLocalTime(const SYSTEMTIME* time);

// The Linux path for a path written with either separator: '\' becomes '/'.
PLATFORM_API void PlatformToHostPath(LPCSTR path, LPSTR hostPath, DWORD size);
