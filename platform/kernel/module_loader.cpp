// Modules: LoadLibrary, GetProcAddress, FreeLibrary and the module file name, on top of the
// host's dynamic loader. A module handle is our own record, so that a stale or foreign handle
// is refused instead of reaching the host loader.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

#include "host_path.h"
#include "platform/kernel.h"
#include "platform/module_exports.h"

// However high refs goes, dl stands for a single reference of the host loader, given back when
// refs reaches zero. hostPath is kept resolved by RealPath, because OwnSymbol and EntryPoint
// compare it as text. exports may be null.
struct HMODULE__ {
    void* dl;
    std::string hostPath;
    int refs;
    const MODULE_EXPORT_DIRECTORY* exports;
};

namespace {

// Guards gModules and the refs of each record. It is not recursive, so it must not be held while a
// module's DllMain runs, since that may call back into these functions.
std::mutex gModulesLock;
std::unordered_set<HMODULE> gModules;

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

bool EndsWithDll(const std::string& path) {
    return path.size() >= 4 && strcasecmp(path.c_str() + path.size() - 4, ".dll") == 0;
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// GetSystemDirectoryA returns the size it needs when the buffer is too small, so a result of
// sizeof dir or more means that nothing was written.
std::string SystemDirectoryHost() {
    char dir[MAX_PATH + 1];
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    return n > 0 && n < sizeof dir ? HostPathFromA(dir) : std::string();
}

// Where a LoadLibrary name leads: ".dll" becomes ".so"; a bare name is searched for in the
// system directory, then in the driver directory below it.
std::string ResolveLibraryPath(const std::string& requested) {
    std::string path = requested;
    // The suffix is compared without case: "PS.DLL" becomes "PS.so", which FindCaseInsensitive can
    // then match to "ps.so" on disk.
    if (EndsWithDll(path)) path = path.substr(0, path.size() - 4) + ".so";
    if (path.find('/') != std::string::npos) return FindCaseInsensitive(path);
    std::string system = SystemDirectoryHost();
    for (const std::string& dir : {system, system + "/spool/drivers/w32x86/3"}) {
        std::string candidate = FindCaseInsensitive(dir + "/" + path);
        if (FileExists(candidate)) return candidate;
    }
    return path;
}

// The host loader returns the same handle for an object that is already open, so comparing handles
// finds its record. The caller holds gModulesLock.
HMODULE FindByDl(void* dl) {
    for (HMODULE m : gModules) {
        if (m->dl == dl) return m;
    }
    return nullptr;
}

// Looks up the pointer's value without following it, so a handle already freed can be tested. The
// caller holds gModulesLock.
bool IsLive(HMODULE module) { return module && gModules.count(module) != 0; }

DLLMAIN_PROC EntryPoint(HMODULE module) {
    void* sym = dlsym(module->dl, "DllMain");
    if (!sym) return nullptr;
    Dl_info info;
    // Only the module's own DllMain counts, not one of a library it depends on.
    if (!dladdr(sym, &info) || RealPath(info.dli_fname) != module->hostPath) return nullptr;
    return reinterpret_cast<DLLMAIN_PROC>(sym);
}

// Adds a module record for a loaded object; the record keeps one reference of the host loader.
HMODULE Register(void* dl, const std::string& hostPath) {
    // The caller must hold gModulesLock and passes on the reference its dlopen took.
    auto* module = new HMODULE__{dl, RealPath(hostPath), 1, nullptr};
    module->exports = static_cast<const MODULE_EXPORT_DIRECTORY*>(
        dlsym(dl, MODULE_EXPORT_DIRECTORY_SYMBOL));
    gModules.insert(module);
    return module;
}

// Ordinal 0 never matches, even if an entry carries it. The result is a symbol name that OwnSymbol
// still has to resolve.
const char* NameForOrdinal(const MODULE_EXPORT_DIRECTORY* exports, WORD ordinal) {
    if (!exports) return nullptr;
    for (DWORD i = 0; i < exports->count; ++i) {
        if (exports->entries[i].ordinal == ordinal && ordinal != 0) return exports->entries[i].name;
    }
    return nullptr;
}

const char* NameForAlias(const MODULE_EXPORT_DIRECTORY* exports, const char* alias) {
    if (!exports) return nullptr;
    for (DWORD i = 0; i < exports->count; ++i) {
        const char* a = exports->entries[i].alias;
        if (a && std::strcmp(a, alias) == 0) return exports->entries[i].name;
    }
    return nullptr;
}

// The symbol only when the module itself defines it: the host's dlsym would also find the
// exports of every library the module depends on, which GetProcAddress never does.
void* OwnSymbol(HMODULE module, const char* name) {
    void* sym = dlsym(module->dl, name);
    if (!sym) return nullptr;
    Dl_info info;
    if (!dladdr(sym, &info) || RealPath(info.dli_fname) != module->hostPath) return nullptr;
    return sym;
}

// Returns the length without the zero when the text fits, or size itself when it is cut. With size
// 4, "abc" returns 3, while "abcd" is stored as "abc" and returns 4 with
// ERROR_INSUFFICIENT_BUFFER.
DWORD CopyOut(const std::string& text, char* out, DWORD size) {
    if (!out || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() >= size) {
        std::memcpy(out, text.data(), size - 1);
        out[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(out, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}

// Null stands for the running executable. The path is returned by value, so it stays valid after
// the lock is released and the module is freed; an unknown handle gives an empty string.
std::string ModuleHostPath(HMODULE module) {
    if (!module) {
        char buffer[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
    }
    std::lock_guard<std::mutex> lock(gModulesLock);
    return IsLive(module) ? module->hostPath : std::string();
}

}  // namespace

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string path = ResolveLibraryPath(HostPathFromA(fileName));
    if (!FileExists(path)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* dl = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
        SetLastError(ERROR_BAD_FORMAT);
        return nullptr;
    }
    HMODULE module;
    {
        // Lookup and registration share one lock, so two threads loading the same file cannot
        // create two records.
        std::lock_guard<std::mutex> lock(gModulesLock);
        module = FindByDl(dl);
        if (module) {
            ++module->refs;
            dlclose(dl);  // the record already holds the loader's reference
            return module;
        }
        module = Register(dl, path);
    }
    // Run without the lock, and only for a new record: a repeated load has returned above and gets
    // no second attach.
    if (DLLMAIN_PROC entry = EntryPoint(module)) {
        if (!entry(module, DLL_PROCESS_ATTACH, nullptr)) {
            // A refused attach undoes the load without a detach call; the record leaves the table
            // before it is deleted.
            std::lock_guard<std::mutex> lock(gModulesLock);
            gModules.erase(module);
            dlclose(module->dl);
            delete module;
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
    }
    return module;
}

HMODULE WINAPI LoadLibraryW(LPCWSTR fileName) {
    if (!fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return LoadLibraryA(Utf8FromWide(fileName, -1).c_str());
}

BOOL WINAPI FreeLibrary(HMODULE module) {
    {
        std::lock_guard<std::mutex> lock(gModulesLock);
        if (!IsLive(module)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Earlier releases only lower the count. The last one takes the record out of the table
        // under the same lock, so that no other thread can find it during teardown.
        if (--module->refs > 0) return TRUE;
        gModules.erase(module);
    }
    // DllMain must run before dlclose, which may unmap its code, and EntryPoint still needs the
    // record's dl and hostPath.
    if (DLLMAIN_PROC entry = EntryPoint(module)) entry(module, DLL_PROCESS_DETACH, nullptr);
    dlclose(module->dl);
    delete module;
    return TRUE;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
    std::lock_guard<std::mutex> lock(gModulesLock);
    if (!IsLive(module) || !procName) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    const char* name = procName;
    // A pointer value that fits in 16 bits is an ordinal, not a string, and must not be
    // dereferenced.
    if (IS_INTRESOURCE(procName)) {
        name = NameForOrdinal(module->exports, LOWORD(reinterpret_cast<ULONG_PTR>(procName)));
        if (!name) {
            SetLastError(ERROR_PROC_NOT_FOUND);
            return nullptr;
        }
    } else if (std::strcmp(procName, MODULE_EXPORT_DIRECTORY_SYMBOL) == 0) {
        // The directory serves this loader's own lookups and is not handed out as an export.
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* sym = OwnSymbol(module, name);
    // An exported name wins over an alias of the same spelling. For an ordinal, procName is not
    // text and cannot be compared with aliases.
    if (!sym && !IS_INTRESOURCE(procName)) {
        if (const char* target = NameForAlias(module->exports, procName)) sym = OwnSymbol(module, target);
    }
    if (!sym) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(sym);
}

BOOL WINAPI GetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module) {
    if (!module) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *module = nullptr;
    if (!(flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) || !name) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
    Dl_info info;
    if (!dladdr(name, &info) || !info.dli_fname) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    std::string path = RealPath(info.dli_fname);
    // RTLD_NOLOAD loads nothing but still takes a reference, which is either closed again or
    // passed to Register below.
    void* dl = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
    if (!dl) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(gModulesLock);
    HMODULE found = FindByDl(dl);
    if (found) {
        dlclose(dl);
        if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) ++found->refs;
    } else {
        // A module the host loader brought in by itself (a test linking a library directly):
        // it gets a record that holds one reference, so the record is never left dangling.
        found = Register(dl, path);
        // Ends at refs 2, one for the record and one for the caller, so the caller's FreeLibrary
        // leaves the module loaded.
        if (!(flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) ++found->refs;
    }
    *module = found;
    return TRUE;
}

DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path = ModuleHostPath(module);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        if (fileName && size) fileName[0] = 0;
        return 0;
    }
    return CopyOut(SystemPathFromHost(path), fileName, size);
}

DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::string path = ModuleHostPath(module);
    if (path.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        if (fileName && size) fileName[0] = 0;
        return 0;
    }
    std::u16string wide = WideFromUtf8(SystemPathFromHost(path).c_str(), -1);
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Sizes count UTF-16 units, while memcpy takes bytes. The test is >= because the terminating
    // zero needs a unit of its own.
    if (wide.size() >= size) {
        std::memcpy(fileName, wide.data(), (size - 1) * sizeof(WCHAR));
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(wide.size());
}
