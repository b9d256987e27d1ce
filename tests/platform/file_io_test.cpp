/*
 * Runs the Win32-style file calls against real files on a POSIX host and checks return values,
 * byte counts and last-error codes. The fixture gives each test a temporary directory of its own,
 * and the tests build backslash paths into it, so path translation is exercised along with the
 * calls themselves. Handles are opened and closed within one test, and the directory is removed
 * afterwards, so no test sees another's files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel.h"

namespace {

class FileIo : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/qpx-file-io-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    // Runs even when an ASSERT ends the test early, so files left behind by a failed test go too.
    void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

    // The same path as the system writes it.
    std::string WindowsPath(const std::string& leaf) const {
        // An empty leaf leaves a trailing separator and so names the directory itself, which the
        // directory checks below depend on.
        std::string path = dir_ + "/" + leaf;
        for (char& c : path) {
            if (c == '/') c = '\\';
        }
        return path;
    }

    std::string dir_;
};

TEST_F(FileIo, WriteSeekReadRoundTripWithBackslashPaths) {
    std::string path = WindowsPath("page.raw");
    HANDLE out = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(out, "0123456789", 10, &written, nullptr));
    EXPECT_EQ(written, 10u);
    EXPECT_TRUE(CloseHandle(out));

    HANDLE in = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(in, INVALID_HANDLE_VALUE);
    // Starts at a nonzero value so that the check for 0 proves GetFileSize stored the high half.
    DWORD high = 99;
    EXPECT_EQ(GetFileSize(in, &high), 10u);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(SetFilePointer(in, 4, nullptr, FILE_BEGIN), 4u);
    // Zero filling supplies the terminator that EXPECT_STREQ needs, since ReadFile stores only the
    // three bytes.
    char buffer[16] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(in, buffer, 3, &read, nullptr));
    EXPECT_EQ(read, 3u);
    EXPECT_STREQ(buffer, "456");
    // Ten bytes less 2 gives 8, and one step on from there gives 9, which leaves a single byte to
    // read.
    EXPECT_EQ(SetFilePointer(in, -2, nullptr, FILE_END), 8u);
    EXPECT_EQ(SetFilePointer(in, 1, nullptr, FILE_CURRENT), 9u);
    // Reading at the end succeeds with what is left, then with nothing.
    ASSERT_TRUE(ReadFile(in, buffer, 16, &read, nullptr));
    EXPECT_EQ(read, 1u);
    ASSERT_TRUE(ReadFile(in, buffer, 16, &read, nullptr));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(in));
    EXPECT_FALSE(CloseHandle(in));  // a closed handle is refused
}

TEST_F(FileIo, DispositionsBehaveAsOnTheRealPlatform) {
    std::string path = WindowsPath("a.bin");
    // Cleared so that the code checked below must come from the failed open.
    SetLastError(0);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    HANDLE created = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(created, INVALID_HANDLE_VALUE);
    // No count is asked for here; the size of 2 found through the next handle shows that the write
    // took effect.
    WriteFile(created, "xy", 2, nullptr, nullptr);
    CloseHandle(created);
    EXPECT_EQ(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);

    // OPEN_ALWAYS keeps the two bytes of an existing file, whereas CREATE_ALWAYS below cuts it to
    // zero.
    HANDLE kept = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    ASSERT_NE(kept, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(kept, nullptr), 2u);
    CloseHandle(kept);
    HANDLE emptied = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(emptied, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(emptied, nullptr), 0u);
    CloseHandle(emptied);

    EXPECT_EQ(GetFileAttributesA(path.c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(DeleteFileA(path.c_str()));
    EXPECT_EQ(GetFileAttributesA(path.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesA(WindowsPath("").c_str()), FILE_ATTRIBUTE_DIRECTORY);
}

TEST_F(FileIo, ExistingFilesAreFoundWithoutRegardToCase) {
    HANDLE out = CreateFileA(WindowsPath("TankPram.bin").c_str(), GENERIC_WRITE, 0, nullptr,
                             CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    CloseHandle(out);
    // On a case-sensitive host this spelling matches no file name exactly, so the open depends on
    // a lookup that ignores case.
    HANDLE in = CreateFileA(WindowsPath("TANKPRAM.BIN").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(in, INVALID_HANDLE_VALUE);
    CloseHandle(in);
}

TEST_F(FileIo, WideNamesAndDirectoriesAndBadArguments) {
    // The e-acute is one UTF-16 unit and two bytes of the host's file name.
    WCHAR widePath[MAX_PATH];
    // The length of -1 converts the terminator as well, so widePath can be passed on as it is.
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, WindowsPath("wide-\u00e9.bin").c_str(), -1, widePath, MAX_PATH), 0);
    HANDLE out = CreateFileW(widePath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(out, INVALID_HANDLE_VALUE);
    CloseHandle(out);
    // Asks the host directly, so a wrongly encoded name cannot pass by being wrong in the same way
    // twice.
    EXPECT_EQ(access((dir_ + "/wide-\u00e9.bin").c_str(), F_OK), 0);

    EXPECT_EQ(CreateFileA(WindowsPath("").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    int notAFile = 0;
    // Starts at 7 to show that a refused read still sets the count to 0.
    DWORD n = 7;
    EXPECT_FALSE(ReadFile(&notAFile, &n, 1, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetFileSize(&notAFile, nullptr), INVALID_FILE_SIZE);
}

}  // namespace
