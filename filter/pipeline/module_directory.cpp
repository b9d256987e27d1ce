/*
 * Finds the folder of this library's own file and joins file names onto it. Both functions empty
 * the caller's buffer before the first step that can fail, so after false it reads as an empty
 * text unless the buffer was null or had size 0.
 */
#include "filter/pipeline/module_directory.h"

#include <cstring>

#include "platform/kernel.h"

bool GetModuleDirectory(char* directory, DWORD size) {
    if (!directory || size == 0) return false;
    directory[0] = 0;
    HMODULE self = nullptr;
    // Any address inside this library names it; the reference count stays as it is, because
    // the library must not keep itself loaded.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&GetModuleDirectory), &self)) {
        return false;
    }
    char file[MAX_PATH];
    DWORD n = GetModuleFileNameA(self, file, MAX_PATH);
    // A path that does not fit makes the call return the full buffer size, so n >= MAX_PATH means
    // a truncated name.
    if (n == 0 || n >= MAX_PATH) return false;
    char* lastSeparator = std::strrchr(file, '\\');
    if (!lastSeparator) return false;
    *lastSeparator = 0;
    SIZE_T length = static_cast<SIZE_T>(lastSeparator - file);
    if (length + 1 > size) return false;
    std::memcpy(directory, file, length + 1);
    return true;
}

bool BuildModuleFilePath(const char* directory, const char* fileName, char* path, DWORD size) {
    if (!path || size == 0) return false;
    path[0] = 0;
    if (!directory || !fileName) return false;
    SIZE_T dirLength = std::strlen(directory);
    SIZE_T nameLength = std::strlen(fileName);
    // Backslash and terminator count too: "C:\A" and "B.ICC" need 4 + 1 + 5 + 1 = 11 characters.
    if (dirLength + 1 + nameLength + 1 > size) return false;
    std::memcpy(path, directory, dirLength);
    path[dirLength] = '\\';
    std::memcpy(path + dirLength + 1, fileName, nameLength + 1);
    return true;
}
