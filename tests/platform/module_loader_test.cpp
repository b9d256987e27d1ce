/*
 * Loads a sample module through the Win32-style loader calls and checks name lookup, reference
 * counting and error codes. Callers ask for a .dll and get the shared object beside it. Entry
 * points come back through Proc as typed function pointers, which may be called only while a
 * reference to the module is held, so the tests look up and call first and free last.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace {

// The tests append a leaf that begins with a slash, so the macro's path needs no trailing one.
const std::string kModuleDir = SAMPLE_MODULE_DIR;

std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

// Nothing checks Fn against the real signature, so the caller must name it correctly. A failed
// lookup comes through as a null pointer, to be tested before the call.
template <typename Fn>
Fn Proc(HMODULE module, LPCSTR name) {
    return reinterpret_cast<Fn>(GetProcAddress(module, name));
}

TEST(ModuleLoader, DllNameLoadsTheSharedObjectBesideIt) {
    for (const char* leaf : {"/SampleModule.dll", "/SampleModule.DLL", "/samplemodule.dll"}) {
        HMODULE module = LoadLibraryA(Backslashed(kModuleDir + leaf).c_str());
        ASSERT_NE(module, nullptr) << leaf;
        auto answer = Proc<int (*)()>(module, "SampleAnswer");
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer(), 42);
        EXPECT_TRUE(FreeLibrary(module));
    }
}

TEST(ModuleLoader, WideNamesLoadToo) {
    std::u16string wide;
    // Widening one char at a time is correct for ASCII only, so this relies on an ASCII build
    // path.
    for (char c : Backslashed(kModuleDir + "/SampleModule.dll")) wide += static_cast<char16_t>(c);
    HMODULE module = LoadLibraryW(wide.c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(ModuleLoader, MissingLibraryFailsWithModNotFound) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA((kModuleDir + "/NoSuchModule.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
}

TEST(ModuleLoader, ProcsByNameOrdinalAndAlias) {
    HMODULE module = LoadLibraryA((kModuleDir + "/SampleModule.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto byName = Proc<int (*)(int)>(module, "SampleTwice");
    // MAKEINTRESOURCEA puts the number 2 where the name pointer would go, so it must never be read
    // as a string.
    auto byOrdinal = Proc<int (*)(int)>(module, MAKEINTRESOURCEA(2));
    // This is the decorated stdcall form: a leading underscore, then @ and the argument bytes, 4
    // for one int.
    auto byAlias = Proc<int (*)(int)>(module, "_SampleTwice_@4");
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byOrdinal, byName);
    EXPECT_EQ(byAlias, byName);
    EXPECT_EQ(byName(21), 42);
    EXPECT_EQ(Proc<int (*)()>(module, MAKEINTRESOURCEA(1))(), 42);

    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(3)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(0)), nullptr);
    EXPECT_EQ(GetProcAddress(module, "NoSuchEntry"), nullptr);
    // Neither the loader's table nor the exports of a library the module depends on count.
    EXPECT_EQ(GetProcAddress(module, "ModuleExportDirectory"), nullptr);
    EXPECT_EQ(GetProcAddress(module, "GlobalAlloc"), nullptr);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST(ModuleLoader, DllMainRunsOnceAndReferencesAreCounted) {
    std::string path = kModuleDir + "/SampleModule.dll";
    HMODULE first = LoadLibraryA(path.c_str());
    HMODULE second = LoadLibraryA(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    auto attachCount = Proc<int (*)()>(first, "SampleAttachCount");
    ASSERT_NE(attachCount, nullptr);
    // Compared with itself later and not with 1, because other tests in the same process may
    // already have loaded the module.
    int attached = attachCount();
    EXPECT_GE(attached, 1);
    EXPECT_TRUE(FreeLibrary(first));
    // Still loaded: one reference is left.
    EXPECT_EQ(attachCount(), attached);
    EXPECT_NE(GetProcAddress(second, "SampleAnswer"), nullptr);
    EXPECT_TRUE(FreeLibrary(second));
    // The handle is gone with its last reference.
    EXPECT_FALSE(FreeLibrary(second));
    // From here on attachCount must not be called either, since its code may be unmapped.
    EXPECT_EQ(GetProcAddress(second, "SampleAnswer"), nullptr);
}

TEST(ModuleLoader, ForeignHandlesAreRefused) {
    int notAModule = 0;
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(&notAModule)));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetProcAddress(reinterpret_cast<HMODULE>(&notAModule), "SampleAnswer"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(ModuleLoader, ModuleFindsItsOwnFileWithBackslashes) {
    HMODULE module = LoadLibraryA((kModuleDir + "/SampleModule.dll").c_str());
    ASSERT_NE(module, nullptr);
    auto ownName = Proc<DWORD (*)(char*, DWORD)>(module, "SampleOwnFileName");
    char name[MAX_PATH] = {};
    DWORD length = ownName(name, MAX_PATH);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(name));
    // realpath may resolve a symlinked build folder; the tail is what the system relies on.
    std::string tail = "\\SampleModule.so";
    // The tail is 16 characters, so a 60-character name is compared from position 44. A name
    // shorter than the tail would wrap the subtraction and make substr throw.
    EXPECT_EQ(std::string(name).substr(std::strlen(name) - tail.size()), tail);
    EXPECT_EQ(std::strchr(name, '/'), nullptr) << name;

    char small[8];
    SetLastError(0);
    // A path that does not fit is cut to 7 characters plus the terminator, and the return value
    // equals the buffer size. A complete name returns its length without the terminator, which is
    // always smaller, so callers can tell the two apart.
    EXPECT_EQ(GetModuleFileNameA(module, small, sizeof small), sizeof small);
    EXPECT_EQ(small[7], 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
