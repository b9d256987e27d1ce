// Kernel services of the platform stand-in: modules, global memory, files, system directory,
// version, local time and the thread's last error. Only what the driver package calls, with the
// behaviour it relies on.
#pragma once

#include "platform/win_types.h"

#define PLATFORM_API extern "C" __attribute__((visibility("default")))

// ---- Last error ----------------------------------------------------------------------------

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_BAD_FORMAT = 11;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_OUTOFMEMORY = 14;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_MOD_NOT_FOUND = 126;
constexpr DWORD ERROR_PROC_NOT_FOUND = 127;
constexpr DWORD ERROR_NEGATIVE_SEEK = 131;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_BAD_DRIVER_LEVEL = 119;

PLATFORM_API DWORD WINAPI GetLastError();
PLATFORM_API void WINAPI SetLastError(DWORD error);

// ---- Modules -------------------------------------------------------------------------------
//
// LoadLibrary maps a file name ending in ".dll" (any case) to the ".so" of the same name in the
// same folder; both '\' and '/' separate folders. A bare name is looked up in the system
// directory, then in the driver directory below it. A library that exports DllMain has it called
// with DLL_PROCESS_ATTACH after loading and DLL_PROCESS_DETACH before its last FreeLibrary.

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

using DLLMAIN_PROC = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

PLATFORM_API HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
PLATFORM_API HMODULE WINAPI LoadLibraryW(LPCWSTR fileName);
PLATFORM_API BOOL WINAPI FreeLibrary(HMODULE module);

// By name, by ordinal (MAKEINTRESOURCEA(n)) or by a decorated alias the library publishes.
PLATFORM_API FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName);

// The module's real file name, written with '\' separators as the system expects of a module
// path, so that stripping the last "\name" gives the module directory.
PLATFORM_API DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
PLATFORM_API DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT = 0x2;
constexpr DWORD GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS = 0x4;

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, `name` is an address inside the module wanted:
// that is how a library finds its own file ("module directory").
PLATFORM_API BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module);

// ---- Global memory -------------------------------------------------------------------------

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

// Every block is zero-filled whether or not GMEM_ZEROINIT is given: the system relies on zeroed
// blocks in many places, and a stand-in that returned garbage would only hide faults.
PLATFORM_API HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API LPVOID WINAPI GlobalLock(HGLOBAL memory);
PLATFORM_API BOOL WINAPI GlobalUnlock(HGLOBAL memory);
// Null on success, the handle when it is not a live block.
PLATFORM_API HGLOBAL WINAPI GlobalFree(HGLOBAL memory);
// The handle of a block from its locked address (or the address itself for GMEM_FIXED).
PLATFORM_API HGLOBAL WINAPI GlobalHandle(LPCVOID address);
PLATFORM_API SIZE_T WINAPI GlobalSize(HGLOBAL memory);

// ---- Files ---------------------------------------------------------------------------------

constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD CREATE_NEW = 1;
constexpr DWORD CREATE_ALWAYS = 2;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD TRUNCATE_EXISTING = 5;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_BEGIN = 0;
constexpr DWORD FILE_CURRENT = 1;
constexpr DWORD FILE_END = 2;
constexpr DWORD INVALID_FILE_SIZE = 0xFFFFFFFFu;
constexpr DWORD INVALID_SET_FILE_POINTER = 0xFFFFFFFFu;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;

PLATFORM_API HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode,
                                       SECURITY_ATTRIBUTES* security, DWORD disposition,
                                       DWORD flags, HANDLE templateFile);
PLATFORM_API HANDLE WINAPI CreateFileW(LPCWSTR fileName, DWORD access, DWORD shareMode,
                                       SECURITY_ATTRIBUTES* security, DWORD disposition,
                                       DWORD flags, HANDLE templateFile);
PLATFORM_API BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead,
                                  OVERLAPPED* overlapped);
PLATFORM_API BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite,
                                   LPDWORD bytesWritten, OVERLAPPED* overlapped);
PLATFORM_API DWORD WINAPI GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
PLATFORM_API DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh,
                                         DWORD method);
PLATFORM_API BOOL WINAPI CloseHandle(HANDLE object);
PLATFORM_API BOOL WINAPI DeleteFileA(LPCSTR fileName);
PLATFORM_API BOOL WINAPI DeleteFileW(LPCWSTR fileName);
PLATFORM_API DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
PLATFORM_API DWORD WINAPI GetFileAttributesW(LPCWSTR fileName);

// ---- System directory, version, time -------------------------------------------------------

// The folder the stand-in treats as "system32": by default the folder that holds the platform
// libraries (the build's root/system32). Written with '\' separators, no trailing separator.
PLATFORM_API UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size);
PLATFORM_API UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size);

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
static_assert(sizeof(OSVERSIONINFOW) == 276);

// The extended record: GetVersionExW fills it when dwOSVersionInfoSize says so.
struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOEXW) == 284);

constexpr BYTE VER_NT_WORKSTATION = 1;
constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
constexpr BYTE VER_NT_SERVER = 3;

constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

// Takes the basic record or, by its size field, the extended one.
PLATFORM_API BOOL WINAPI GetVersionExW(OSVERSIONINFOW* info);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
static_assert(sizeof(SYSTEMTIME) == 16);

PLATFORM_API void WINAPI GetLocalTime(SYSTEMTIME* time);

// ---- Text ----------------------------------------------------------------------------------
// The 8-bit "system code page" of the stand-in is UTF-8.

constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;

PLATFORM_API int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes,
                                            LPWSTR wide, int wideChars);
PLATFORM_API int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide,
                                            int wideChars, LPSTR text, int bytes,
                                            LPCSTR defaultChar, BOOL* usedDefault);
