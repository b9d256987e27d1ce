// GetPrinterW, GetPrinterDriverW and GetPrinterDriverDirectoryW: the records, what they point
// to, and the needed-size protocol.
#include <cstring>

#include "spooler_fixture.h"

namespace {

// Fetches printer and driver records and checks both their contents and the size protocol: a call
// with too small a buffer fails and reports the bytes needed, and a second call with that many
// succeeds. A record and all it points to share one buffer, so its pointers are good only as long
// as that buffer is. Where the protocol itself is not the subject, Fetch runs it around a lambda
// that fixes the handle and level. Inside checks that pointers stay within the needed bytes, and
// SystemDirectory gives the root that driver paths are built on.
class SpoolerInfoTest : public SpoolerTest {};

// Every string a record points to must lie inside the bytes the spooler said it needs.
bool Inside(const void* p, const std::vector<ULONGLONG>& buffer, DWORD needed) {
    // The buffer is made of ULONGLONG for the alignment the records need, but needed counts bytes,
    // hence the cast. Only the address p itself is checked, not where the data behind it ends;
    // null counts as outside.
    auto* base = reinterpret_cast<const BYTE*>(buffer.data());
    auto* at = static_cast<const BYTE*>(p);
    return at >= base && at < base + needed;
}

std::u16string SystemDirectory() {
    WCHAR dir[MAX_PATH];
    // On success the length leaves out the terminator, so it can serve as the string length
    // directly.
    UINT n = GetSystemDirectoryW(dir, MAX_PATH);
    return std::u16string(dir, n);
}

TEST_F(SpoolerInfoTest, EveryLevelFollowsTheNeededSizeProtocol) {
    // The 40 bytes after the public structure stand for driver data; the fill makes them
    // recognizable in the copy.
    std::vector<BYTE> devmode(sizeof(DEVMODEW) + 40, 0x5A);
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    // Total size is dmSize + dmDriverExtra, so both must be set for the driver's 40 bytes to be
    // carried along.
    dm->dmSize = sizeof(DEVMODEW);
    dm->dmDriverExtra = 40;
    SPOOLER_PRINTER_SETUP setup = Setup(u"Photo printer");
    setup.pDevMode = dm;
    setup.pComment = u"in the lab";
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    HANDLE printer = Open(u"Photo printer");

    for (DWORD level : {1u, 2u, 5u}) {
        SCOPED_TRACE(level);
        DWORD needed = 0;
        EXPECT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        ASSERT_GT(needed, 0u);

        // One byte short: refused, needed reported again, nothing written.
        std::vector<ULONGLONG> buffer(needed / 8 + 2, 0x1111111111111111ull);
        std::vector<ULONGLONG> untouched = buffer;
        DWORD again = 0;
        EXPECT_FALSE(GetPrinterW(printer, level, reinterpret_cast<LPBYTE>(buffer.data()),
                                 needed - 1, &again));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        // The failed call reports the full size again, not the one byte that was lacking.
        EXPECT_EQ(again, needed);
        EXPECT_EQ(buffer, untouched);

        ASSERT_TRUE(GetPrinterW(printer, level, reinterpret_cast<LPBYTE>(buffer.data()), needed,
                                &again));
        // Nothing beyond the needed size is touched.
        auto* bytes = reinterpret_cast<const BYTE*>(buffer.data());
        for (size_t i = needed; i < buffer.size() * 8; ++i) ASSERT_EQ(bytes[i], 0x11) << i;

        if (level == 1) {
            auto* info = reinterpret_cast<PRINTER_INFO_1W*>(buffer.data());
            EXPECT_TRUE(Inside(info->pName, buffer, needed));
            EXPECT_EQ(Wide(info->pName), u"Photo printer");
            // Name and driver name are joined by commas, and the last comma stays although nothing
            // follows it.
            EXPECT_EQ(Wide(info->pDescription), u"Photo printer,Quorvel QPX-P4410,");
            EXPECT_EQ(Wide(info->pComment), u"in the lab");
        } else if (level == 2) {
            auto* info = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
            // A local printer has a null server name, so it is left out of the pointer checks
            // below.
            EXPECT_EQ(info->pServerName, nullptr);
            for (LPWSTR s : {info->pPrinterName, info->pDriverName, info->pPortName,
                             info->pPrintProcessor, info->pDatatype, info->pComment}) {
                EXPECT_TRUE(Inside(s, buffer, needed));
            }
            EXPECT_EQ(Wide(info->pPrinterName), u"Photo printer");
            EXPECT_EQ(Wide(info->pDriverName), u"Quorvel QPX-P4410");
            EXPECT_EQ(Wide(info->pPortName), u"FILE:");
            EXPECT_EQ(Wide(info->pPrintProcessor), u"WinPrint");
            // Fatal on purpose: the comparison below reads through this pointer.
            ASSERT_TRUE(Inside(info->pDevMode, buffer, needed));
            EXPECT_EQ(std::memcmp(info->pDevMode, devmode.data(), devmode.size()), 0);
            // Checks the last driver byte as well, since a devmode that merely starts inside could
            // still run past needed.
            EXPECT_TRUE(Inside(reinterpret_cast<BYTE*>(info->pDevMode) + devmode.size() - 1,
                               buffer, needed));
            EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_LOCAL);
        } else {
            auto* info = reinterpret_cast<PRINTER_INFO_5W*>(buffer.data());
            EXPECT_EQ(Wide(info->pPrinterName), u"Photo printer");
            EXPECT_EQ(Wide(info->pPortName), u"FILE:");
            EXPECT_EQ(info->Attributes, PRINTER_ATTRIBUTE_LOCAL);
        }
    }
    ClosePrinter(printer);
}

TEST_F(SpoolerInfoTest, PrinterWithoutDevmodeHasNone) {
    SPOOLER_PRINTER_SETUP setup = Setup(u"Bare");
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    HANDLE printer = Open(u"Bare");
    // The lambda fixes handle and level; Fetch supplies the buffer, its size and the place for the
    // needed size.
    auto buffer = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); });
    // A missing devmode is a null pointer, so readers of level 2 have to test for it.
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode, nullptr);
    ClosePrinter(printer);
}

TEST_F(SpoolerInfoTest, RawOnlyAttributeIsVisibleInLevelsTwoAndFive) {
    SPOOLER_PRINTER_SETUP setup = Setup(u"Raw");
    setup.Attributes = PRINTER_ATTRIBUTE_RAW_ONLY;
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    HANDLE printer = Open(u"Raw");
    auto level2 = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); });
    auto level5 = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 5, b, n, need); });
    // Tests the single bit, so other attributes may be set beside it.
    EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_2W*>(level2.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY);
    EXPECT_TRUE(reinterpret_cast<PRINTER_INFO_5W*>(level5.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY);

    // Changed while a handle is open: the next query sees it.
    ASSERT_TRUE(SpoolerTestSetAttributes(u"Raw", 0));
    // The earlier buffer is a snapshot and cannot show the change; the record has to be fetched
    // again.
    level5 = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 5, b, n, need); });
    EXPECT_FALSE(reinterpret_cast<PRINTER_INFO_5W*>(level5.data())->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY);
    ClosePrinter(printer);
}

TEST_F(SpoolerInfoTest, BadRequestsFail) {
    SPOOLER_PRINTER_SETUP setup = Setup(u"P");
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    HANDLE printer = Open(u"P");
    BYTE buffer[512];
    DWORD needed = 0;
    // The levels around 1, 2 and 5, which are the ones served. A real buffer is passed, so a
    // missing one cannot be the cause of the error.
    for (DWORD level : {0u, 3u, 4u, 6u}) {
        EXPECT_FALSE(GetPrinterW(printer, level, buffer, sizeof buffer, &needed));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL) << level;
    }
    EXPECT_FALSE(GetPrinterW(printer, 2, buffer, sizeof buffer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(ClosePrinter(printer));
    // Level, buffer and size pointer are all valid now, which leaves the closed handle as the only
    // cause.
    EXPECT_FALSE(GetPrinterW(printer, 2, buffer, sizeof buffer, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerInfoTest, DriverInfoNamesFilesInTheDriverDirectory) {
    SPOOLER_PRINTER_SETUP setup = Setup(u"P");
    // Setups give bare file names; the record returns them as full paths.
    setup.pDriverPath = u"GRAPHICS.DLL";
    setup.pConfigFile = u"CONFIG.DLL";
    setup.pHelpFile = u"HELP.HLP";
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    SPOOLER_PRINTER_SETUP other = Setup(u"Elsewhere");
    // Takes the place of the default driver directory for this printer only.
    other.pDriverDirectory = u"\\opt\\drivers";
    other.pConfigFile = u"CONFIG.DLL";
    ASSERT_TRUE(SpoolerTestAddPrinter(&other));

    // The last folder is the driver version, the same 3 that cVersion reports.
    const std::u16string dir = SystemDirectory() + u"\\spool\\drivers\\w32x86\\3";
    HANDLE printer = Open(u"P");
    auto buffer = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) {
        // A null environment gives the same driver as naming Windows NT x86, as the level 1 query
        // below shows.
        return GetPrinterDriverW(printer, nullptr, 3, b, n, need);
    });
    auto* info = reinterpret_cast<DRIVER_INFO_3W*>(buffer.data());
    EXPECT_EQ(info->cVersion, 3u);
    EXPECT_EQ(Wide(info->pName), u"Quorvel QPX-P4410");
    EXPECT_EQ(Wide(info->pEnvironment), u"Windows NT x86");
    EXPECT_EQ(Wide(info->pDriverPath), dir + u"\\GRAPHICS.DLL");
    EXPECT_EQ(Wide(info->pConfigFile), dir + u"\\CONFIG.DLL");
    EXPECT_EQ(Wide(info->pHelpFile), dir + u"\\HELP.HLP");
    EXPECT_EQ(Wide(info->pDataFile), u"");
    // The dependent files are a list of strings closed by an extra zero. With no files the list is
    // two zeros and not a null pointer, so code that walks it needs no special case.
    ASSERT_NE(info->pDependentFiles, nullptr);
    EXPECT_EQ(info->pDependentFiles[0], 0);
    EXPECT_EQ(info->pDependentFiles[1], 0);

    auto level1 = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) {
        return GetPrinterDriverW(printer, const_cast<LPWSTR>(u"Windows NT x86"), 1, b, n, need);
    });
    EXPECT_EQ(Wide(reinterpret_cast<DRIVER_INFO_1W*>(level1.data())->pName), u"Quorvel QPX-P4410");

    // Far too small for a level 3 record, yet the error names the environment, so that check comes
    // before the one on the size.
    BYTE small[8];
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverW(printer, const_cast<LPWSTR>(u"Windows IA64"), 3, small, 8, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ENVIRONMENT);
    EXPECT_FALSE(GetPrinterDriverW(printer, nullptr, 4, small, 8, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    ClosePrinter(printer);

    HANDLE elsewhere = Open(u"Elsewhere");
    // Replaces the contents that info points into, so info must not be used from here on.
    buffer = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) {
        return GetPrinterDriverW(elsewhere, nullptr, 3, b, n, need);
    });
    // The given directory is used as it is, with no environment or version folder added.
    EXPECT_EQ(Wide(reinterpret_cast<DRIVER_INFO_3W*>(buffer.data())->pConfigFile),
              u"\\opt\\drivers\\CONFIG.DLL");
    ClosePrinter(elsewhere);
}

TEST_F(SpoolerInfoTest, DriverDirectoryIsTheEnvironmentFolderOfTheSystemDirectory) {
    // Stops at the environment folder; the version folder belongs to the paths of the driver
    // files.
    const std::u16string expected = SystemDirectory() + u"\\spool\\drivers\\w32x86";
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // Counted in bytes and with the terminator: a path of 40 characters needs 41 * 2 = 82.
    EXPECT_EQ(needed, (expected.size() + 1) * sizeof(WCHAR));
    std::vector<WCHAR> dir(needed / sizeof(WCHAR), u'x');
    // needed is read for the size before the call and overwritten by it. The failed call stores
    // the full size again, which the next call relies on.
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(dir.data()),
                                            needed - 1, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, const_cast<LPWSTR>(u"Windows NT x86"), 1,
                                           reinterpret_cast<LPBYTE>(dir.data()), needed, &needed));
    EXPECT_EQ(Wide(dir.data()), expected);

    // Level 1 is the only one this function serves.
    EXPECT_FALSE(GetPrinterDriverDirectoryW(nullptr, nullptr, 2, reinterpret_cast<LPBYTE>(dir.data()),
                                            needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
    // The literal spells \\server; a directory on another machine is refused as a bad parameter.
    EXPECT_FALSE(GetPrinterDriverDirectoryW(const_cast<LPWSTR>(u"\\\\server"), nullptr, 1,
                                            reinterpret_cast<LPBYTE>(dir.data()), needed, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // It follows the system directory.
    PlatformSetSystemDirectory("/tmp/elsewhere/system32");
    // Sized afresh, because needed still describes the path under the old system directory.
    std::vector<WCHAR> moved(MAX_PATH);
    ASSERT_TRUE(GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(moved.data()),
                                           MAX_PATH * sizeof(WCHAR), &needed));
    // Must be read while the override is in force; after the reset it would give the usual
    // directory.
    std::u16string movedSystem = SystemDirectory();
    // Null brings back the default, so that later tests do not inherit the changed directory.
    PlatformSetSystemDirectory(nullptr);
    EXPECT_EQ(Wide(moved.data()), movedSystem + u"\\spool\\drivers\\w32x86");
    // Shows that the override had an effect; the comparison above would also hold if neither path
    // had moved.
    EXPECT_NE(Wide(moved.data()), expected);
}

}  // namespace
