// System directory, version and local time, each settable for tests.
#include <dlfcn.h>
#include <sys/time.h>

#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

#include "host_path.h"
#include "platform/kernel_testing.h"

namespace {

// Guards the settings below; readers copy what they need while holding it.
std::mutex gInfoLock;
std::string gSystemDirectory;  // host path; empty: the folder of this library
OSVERSIONINFOW gVersion = {sizeof(OSVERSIONINFOW), 5, 1, 2600, VER_PLATFORM_WIN32_NT, {}};
// Kept apart from gVersion because only the extended structure has a field for it.
BYTE gProductType = VER_NT_WORKSTATION;
bool gFixedTime = false;
SYSTEMTIME gTime = {};

// dladdr names the file that holds GetSystemDirectoryA: "/opt/lib/libk.so" gives "/opt/lib", and a
// name without a slash gives ".".
std::string DefaultSystemDirectory() {
    Dl_info info;
    if (!dladdr(reinterpret_cast<void*>(&GetSystemDirectoryA), &info) || !info.dli_fname) return "/";
    std::string path = info.dli_fname;
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string SystemDirectoryHost() {
    std::lock_guard<std::mutex> lock(gInfoLock);
    // Worked out on the first query and then kept, until PlatformSetSystemDirectory replaces it.
    if (gSystemDirectory.empty()) gSystemDirectory = DefaultSystemDirectory();
    return gSystemDirectory;
}

}  // namespace

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
    std::string dir = SystemPathFromHost(SystemDirectoryHost());
    // A short or null buffer is left untouched and the size needed, zero included, is returned;
    // success returns the length without it. "\opt\lib" with size 8 returns 9, and with size 9
    // returns 8.
    if (!buffer || dir.size() + 1 > size) return static_cast<UINT>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), dir.size() + 1);
    return static_cast<UINT>(dir.size());
}

UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) {
    std::u16string dir = WideFromUtf8(SystemPathFromHost(SystemDirectoryHost()).c_str(), -1);
    if (!buffer || dir.size() + 1 > size) return static_cast<UINT>(dir.size() + 1);
    std::memcpy(buffer, dir.c_str(), (dir.size() + 1) * sizeof(WCHAR));
    return static_cast<UINT>(dir.size());
}

// A null or empty path brings the default back at the next query. Trailing slashes are dropped,
// except that "/" itself stays.
void PlatformSetSystemDirectory(LPCSTR path) {
    std::string host = path ? HostPathFromA(path) : std::string();
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    std::lock_guard<std::mutex> lock(gInfoLock);
    gSystemDirectory = host;
}

BOOL WINAPI GetVersionExW(OSVERSIONINFOW* info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(gInfoLock);
    // The assignment below overwrites the caller's size field, so it is saved here and put back.
    DWORD size = info->dwOSVersionInfoSize;
    *info = gVersion;
    info->dwOSVersionInfoSize = size;
    // Only a caller that declared room for the extended structure gets these fields; writing them
    // otherwise would run past its buffer.
    if (size >= sizeof(OSVERSIONINFOEXW)) {
        auto* extended = reinterpret_cast<OSVERSIONINFOEXW*>(info);
        extended->wServicePackMajor = 0;
        extended->wServicePackMinor = 0;
        extended->wSuiteMask = 0;
        extended->wProductType = gProductType;
        extended->wReserved = 0;
    }
    return TRUE;
}

void PlatformSetProductType(BYTE productType) {
    std::lock_guard<std::mutex> lock(gInfoLock);
    gProductType = productType;
}

void PlatformSetVersion(DWORD major, DWORD minor, DWORD build, DWORD platformId) {
    std::lock_guard<std::mutex> lock(gInfoLock);
    gVersion = {sizeof(OSVERSIONINFOW), major, minor, build, platformId, {}};
}

void WINAPI GetLocalTime(SYSTEMTIME* time) {
    if (!time) return;
    {
        std::lock_guard<std::mutex> lock(gInfoLock);
        if (gFixedTime) {
            *time = gTime;
            return;
        }
    }
    timeval now;
    gettimeofday(&now, nullptr);
    tm local;
    localtime_r(&now.tv_sec, &local);
    // tm counts years from 1900 and months from 0, so a year of 124 becomes 2024 and month 0
    // becomes 1.
    time->wYear = static_cast<WORD>(local.tm_year + 1900);
    time->wMonth = static_cast<WORD>(local.tm_mon + 1);
    time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
    time->wDay = static_cast<WORD>(local.tm_mday);
    time->wHour = static_cast<WORD>(local.tm_hour);
    time->wMinute = static_cast<WORD>(local.tm_min);
    time->wSecond = static_cast<WORD>(local.tm_sec);
    time->wMilliseconds = static_cast<WORD>(now.tv_usec / 1000);
}

// A given time is reported unchanged by each later GetLocalTime and does not advance; null goes
// back to the real clock.
void PlatformSetLocalTime(const SYSTEMTIME* time) {
    std::lock_guard<std::mutex> lock(gInfoLock);
    gFixedTime = time != nullptr;
    if (time) gTime = *time;
}
