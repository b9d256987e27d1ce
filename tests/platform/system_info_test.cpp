/*
 * Checks the answers the platform layer gives to Win32 queries: system directory, Windows version,
 * local time, last error and text conversion. Where an answer can be overridden, the test sets it
 * through a PlatformSet function, reads it back through the Win32 call and then restores the
 * default. Those settings outlive the call that makes them, so a test that left one in place could
 * change what a later test reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/kernel_testing.h"

namespace {

std::string Backslashed(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    return path;
}

TEST(SystemInfo, SystemDirectoryIsTheBuildsSystem32UnlessOverridden) {
    char dir[MAX_PATH];
    UINT n = GetSystemDirectoryA(dir, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, std::strlen(dir));
    char expected[PATH_MAX];
    // realpath resolves links and relative parts, so the expected path is the canonical one.
    ASSERT_NE(realpath(QPX_SYSTEM_DIR, expected), nullptr);
    EXPECT_EQ(std::string(dir), Backslashed(expected));

    // Too small a buffer reports the size needed, terminator included.
    char tiny[4];
    EXPECT_EQ(GetSystemDirectoryA(tiny, sizeof tiny), n + 1);

    // Forward slashes and a trailing one go in; backslashes and no trailing one must come out.
    PlatformSetSystemDirectory("/tmp/qpx-root/system32/");
    WCHAR wide[MAX_PATH];
    UINT wn = GetSystemDirectoryW(wide, MAX_PATH);
    EXPECT_EQ(std::u16string(wide, wn), u"\\tmp\\qpx-root\\system32");
    PlatformSetSystemDirectory(nullptr);
    GetSystemDirectoryA(dir, MAX_PATH);
    EXPECT_EQ(std::string(dir), Backslashed(expected));
}

TEST(SystemInfo, VersionDefaultsToXpAndCanBeSet) {
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);

    PlatformSetVersion(6, 0, 6000, VER_PLATFORM_WIN32_NT);
    ASSERT_TRUE(GetVersionExW(&info));
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 6000u);
    PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);

    // 20 bytes cover just the five DWORDs ahead of the service pack text, less than the whole
    // structure, so the call must fail.
    info.dwOSVersionInfoSize = 20;
    EXPECT_FALSE(GetVersionExW(&info));

    OSVERSIONINFOEXW extended = {};
    extended.dwOSVersionInfoSize = sizeof extended;
    // Starting from a nonzero value shows that the call itself clears the field.
    extended.wReserved = 0xEE;
    PlatformSetVersion(5, 2, 3790, VER_PLATFORM_WIN32_NT);
    PlatformSetProductType(VER_NT_SERVER);
    ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended)));
    EXPECT_EQ(extended.dwOSVersionInfoSize, sizeof extended);
    EXPECT_EQ(extended.dwBuildNumber, 3790u);
    EXPECT_EQ(extended.wProductType, VER_NT_SERVER);
    EXPECT_EQ(extended.wReserved, 0);
    PlatformSetProductType(VER_NT_WORKSTATION);
    PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
}

TEST(SystemInfo, LocalTimeCanBeFixed) {
    // The third field is the day of the week: 30 January 2007 was a Tuesday, day 2.
    SYSTEMTIME fixed = {2007, 1, 2, 30, 12, 34, 56, 789};
    PlatformSetLocalTime(&fixed);
    SYSTEMTIME now = {};
    GetLocalTime(&now);
    EXPECT_EQ(std::memcmp(&now, &fixed, sizeof now), 0);
    PlatformSetLocalTime(nullptr);
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
}

TEST(SystemInfo, LastErrorBelongsToTheThread) {
    SetLastError(ERROR_INVALID_PARAMETER);
    // Starts as something other than ERROR_SUCCESS, so the check after the join proves that the
    // new thread read its own value.
    DWORD seenByOther = 1;
    std::thread other([&] {
        seenByOther = GetLastError();
        SetLastError(ERROR_NOT_SUPPORTED);
    });
    other.join();
    EXPECT_EQ(seenByOther, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(SystemInfo, TextConversionRoundTripsUtf16) {
    const char* text = "Gr\u00fc\u00dfe \U0001F5A8";
    int units = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    ASSERT_EQ(units, 9);  // 6 BMP characters with the space, one surrogate pair, the terminator
    WCHAR wide[16];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 16), units);
    // U+1F5A8 less 0x10000 is 0xF5A8: the upper ten bits, 0x3D, give 0xD83D and the lower ten,
    // 0x1A8, give 0xDDA8.
    EXPECT_EQ(wide[6], 0xD83D);
    EXPECT_EQ(wide[7], 0xDDA8);
    char back[32];
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, -1, back, sizeof back, nullptr, nullptr);
    EXPECT_EQ(bytes, static_cast<int>(std::strlen(text)) + 1);
    EXPECT_STREQ(back, text);
    WCHAR two[2];
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, two, 2), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

}  // namespace
