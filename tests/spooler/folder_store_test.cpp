// The folder store of the tools: installation through the printer's user-interface driver,
// the round trip of a printer's settings and data through its folder, and damaged files.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "spooler_fixture.h"

namespace {

namespace fs = std::filesystem;

// The spooler calls take LPWSTR even for names they are only asked to look up, so the cast lets
// tests pass literals. Writing through the result is undefined behaviour.
LPWSTR W(const char16_t* text) { return const_cast<LPWSTR>(text); }

// Gives each test a store folder of its own on disk, next to whatever the base fixture prepares.
// Tests install printers into it, and some call Restart so that later checks can only be met from
// the files.
class SpoolerFolderStoreTest : public SpoolerTest {
protected:
    void SetUp() override {
        SpoolerTest::SetUp();
        // The process id and test name together keep test processes running at the same time out
        // of each other's folders.
        store_ = fs::path(::testing::TempDir()) /
                 ("spooler_store_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier aborted run could have the same
        // name. It has to go before the spooler is pointed at the path.
        fs::remove_all(store_);
        ASSERT_TRUE(SpoolerSetStoreFolder(store_.c_str()));
    }
    void TearDown() override {
        SpoolerTest::TearDown();
        fs::remove_all(store_);
    }

    // The setup holds bare pointers. The directory pointer stays good after the return because
    // kDriverDir is static; a local string here would leave it dangling.
    static SPOOLER_PRINTER_SETUP DriverSetup(const char16_t* name) {
        SPOOLER_PRINTER_SETUP setup = Setup(name);
        setup.pDriverDirectory = kDriverDir.c_str();
        setup.pConfigFile = u"FakeUI.DLL";
        return setup;
    }

    // What a fresh process sees: nothing in memory, the same store folder.
    void Restart() {
        // The reset comes first and the folder is set again after it, so handles opened earlier
        // must not be used past this point.
        SpoolerTestReset();
        ASSERT_TRUE(SpoolerSetStoreFolder(store_.c_str()));
    }

    static DWORD ReadDword(HANDLE printer, const char16_t* value) {
        DWORD data = 0, type = 0, needed = 0;
        // EXPECT is used because ASSERT macros need a function returning void. A failed read is
        // therefore reported, and the zero the variable started with is normally returned.
        EXPECT_EQ(GetPrinterDataW(printer, W(value), &type, reinterpret_cast<LPBYTE>(&data), 4, &needed),
                  ERROR_SUCCESS);
        EXPECT_EQ(type, REG_DWORD);
        return data;
    }

    static const std::u16string kDriverDir;
    fs::path store_;
};

// Built during static initialisation, which is over before main starts any test.
const std::u16string SpoolerFolderStoreTest::kDriverDir = WideAscii(SPOOLER_FAKE_DRIVER_DIR);

// A file that cannot be opened gives an empty vector, so callers see a failed comparison and not
// an exception.
std::vector<BYTE> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Truncation matters for the damage cases that shorten a file: without it the old tail would
// remain. Binary mode keeps the bytes exactly as given.
void WriteFile(const fs::path& path, const std::vector<BYTE>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& path, const std::string& text) {
    WriteFile(path, std::vector<BYTE>(text.begin(), text.end()));
}

std::string ReadText(const fs::path& path) {
    std::vector<BYTE> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(SpoolerFolderStoreTest, InstallingRunsTheInitializeEventAndTakesTheDriverDefault) {
    SPOOLER_PRINTER_SETUP setup = DriverSetup(u"Photo printer");
    ASSERT_TRUE(SpoolerInstallPrinter(&setup)) << GetLastError();
    // Installed in mixed case and asked for in capitals: printer names are matched without regard
    // to case.
    EXPECT_TRUE(SpoolerPrinterInstalled(u"PHOTO PRINTER"));
    EXPECT_FALSE(SpoolerInstallPrinter(&setup));
    EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);

    HANDLE printer = Open(u"Photo printer", PRINTER_ACCESS_USE);
    // The driver stores the event in the low 16 bits and the flags above them, so equality with
    // the bare event also proves that installation passed flags of 0.
    EXPECT_EQ(ReadDword(printer, u"LastEvent"), static_cast<DWORD>(PRINTER_EVENT_INITIALIZE));
    auto buffer = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); });
    // The devmode is read through a pointer taken from the fetched buffer, so the buffer has to
    // stay alive until the last check on it.
    const DEVMODEW* devmode = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())->pDevMode;
    ASSERT_NE(devmode, nullptr);
    EXPECT_EQ(devmode->dmSize, sizeof(DEVMODEW));
    EXPECT_EQ(devmode->dmDriverExtra, 8);
    EXPECT_EQ(devmode->dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Wide(devmode->dmDeviceName), u"Photo printer");
    // The private part starts directly after the 220 public bytes. Only the first four of its
    // eight bytes are compared.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const BYTE*>(devmode) + sizeof(DEVMODEW), "FAKE", 4), 0);
    ClosePrinter(printer);

    // The same events can be run later on either store's printers.
    EXPECT_TRUE(SpoolerRunPrinterEvent(u"Photo printer", PRINTER_EVENT_CACHE_REFRESH, 1));
    printer = Open(u"Photo printer", PRINTER_ACCESS_USE);
    // Flags of 1 shifted up by 16 give 0x10000, combined with the event code. The value also shows
    // that the second event replaced the one recorded at installation.
    EXPECT_EQ(ReadDword(printer, u"LastEvent"), (1u << 16) | PRINTER_EVENT_CACHE_REFRESH);
    ClosePrinter(printer);
    SPOOLER_PRINTER_SETUP memory = DriverSetup(u"In memory");
    ASSERT_TRUE(SpoolerTestAddPrinter(&memory));
    EXPECT_TRUE(SpoolerRunPrinterEvent(u"In memory", PRINTER_EVENT_INITIALIZE, 0));
    printer = Open(u"In memory", PRINTER_ACCESS_USE);
    EXPECT_EQ(ReadDword(printer, u"LastEvent"), static_cast<DWORD>(PRINTER_EVENT_INITIALIZE));
    ClosePrinter(printer);
}

TEST_F(SpoolerFolderStoreTest, PrinterWhoseDriverFailsIsNotInstalled) {
    // The name contains "Refuse", which makes DrvPrinterEvent return FALSE. The driver loads but
    // declines, so the error differs from that of the absent DLL below.
    SPOOLER_PRINTER_SETUP refused = DriverSetup(u"Refuse me");
    EXPECT_FALSE(SpoolerInstallPrinter(&refused));
    EXPECT_EQ(GetLastError(), ERROR_CAN_NOT_COMPLETE);
    EXPECT_FALSE(SpoolerPrinterInstalled(u"Refuse me"));

    SPOOLER_PRINTER_SETUP missing = DriverSetup(u"No driver");
    missing.pConfigFile = u"Absent.DLL";
    EXPECT_FALSE(SpoolerInstallPrinter(&missing));
    EXPECT_EQ(GetLastError(), ERROR_UNKNOWN_PRINTER_DRIVER);
    // A failed installation must leave nothing behind: the name is not installed, cannot be opened
    // and cannot receive events.
    EXPECT_FALSE(SpoolerPrinterInstalled(u"No driver"));
    HANDLE printer = nullptr;
    EXPECT_FALSE(OpenPrinterW(W(u"No driver"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_FALSE(SpoolerRunPrinterEvent(u"No driver", PRINTER_EVENT_INITIALIZE, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
}

TEST_F(SpoolerFolderStoreTest, SettingsAndDataSurviveARestart) {
    // The caps are not part of PRINTER_INFO_2W; they are read back after the restart as a printer
    // data value.
    PRINTPROCESSOR_CAPS_1 caps{1, 0x9, REVERSE_PRINT, 42};
    SPOOLER_PRINTER_SETUP setup = DriverSetup(u"Round trip");
    setup.pComment = u"über den Wolken";  // non-ASCII survives the text file
    setup.pHelpFile = u"HELP.HLP";
    setup.pProcessorCaps = &caps;
    setup.Attributes = PRINTER_ATTRIBUTE_RAW_ONLY;
    ASSERT_TRUE(SpoolerInstallPrinter(&setup));

    std::vector<BYTE> record(160);
    // Counts down from 255 to 96, so all 160 bytes differ and a shifted, reordered or sign-damaged
    // byte shows up in the comparison.
    for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<BYTE>(255 - i);
    const char16_t text[] = u"VUVIRUZ";
    HANDLE printer = Open(u"Round trip", PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE);
    ASSERT_EQ(SetPrinterDataW(printer, W(u"Private DevMode"), REG_BINARY, record.data(), 160), ERROR_SUCCESS);
    // Seven UTF-16 units make 14 bytes, so the terminator is left out on purpose and the store is
    // handed a string without one.
    ASSERT_EQ(SetPrinterDataW(printer, W(u"Name"), REG_SZ, reinterpret_cast<LPBYTE>(const_cast<char16_t*>(text)), 14),
              ERROR_SUCCESS);
    // A value of zero length is still a value: after the restart it must be found with size 0, not
    // reported as absent.
    ASSERT_EQ(SetPrinterDataW(printer, W(u"Empty"), REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    // Taken before the restart as the reference for the comparison with what is loaded from the
    // folder.
    auto before = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); });
    ClosePrinter(printer);
    // Denied after installation: the driver's own initialisation needs every right.
    ASSERT_TRUE(SpoolerTestSetAccess(u"Round trip", DELETE, FALSE));

    Restart();
    // Opened in lower case, so matching without regard to case has to work for printers known only
    // from disk too.
    printer = Open(u"round trip", PRINTER_ACCESS_USE);
    // Larger than the record, so a needed size of 160 must come from the stored value and not from
    // the buffer length.
    std::vector<BYTE> out(200);
    DWORD type = 0, needed = 0;
    ASSERT_EQ(GetPrinterDataW(printer, W(u"Private DevMode"), &type, out.data(), 200, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(needed, 160u);
    EXPECT_EQ(std::vector<BYTE>(out.begin(), out.begin() + 160), record);
    ASSERT_EQ(GetPrinterDataW(printer, W(u"Name"), &type, out.data(), 200, &needed), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::memcmp(out.data(), text, 14), 0);
    ASSERT_EQ(GetPrinterDataW(printer, W(u"Empty"), &type, out.data(), 200, &needed), ERROR_SUCCESS);
    EXPECT_EQ(needed, 0u);
    EXPECT_EQ(ReadDword(printer, u"LastEvent"), static_cast<DWORD>(PRINTER_EVENT_INITIALIZE));

    auto after = Fetch([&](LPBYTE b, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, b, n, need); });
    auto* a = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
    auto* b = reinterpret_cast<PRINTER_INFO_2W*>(before.data());
    EXPECT_EQ(Wide(a->pComment), u"über den Wolken");
    EXPECT_EQ(Wide(a->pDriverName), Wide(b->pDriverName));
    EXPECT_EQ(a->Attributes, b->Attributes);
    EXPECT_TRUE(a->Attributes & PRINTER_ATTRIBUTE_RAW_ONLY);
    ASSERT_NE(a->pDevMode, nullptr);
    // Compares 220 public and 8 private bytes, 228 in all, so the driver's own part must survive
    // as well.
    EXPECT_EQ(std::memcmp(a->pDevMode, b->pDevMode, sizeof(DEVMODEW) + 8), 0);
    PRINTPROCESSOR_CAPS_1 readCaps{};
    ASSERT_EQ(GetPrinterDataW(printer, W(u"PrintProcCaps_NT EMF 1.006"), &type,
                              reinterpret_cast<LPBYTE>(&readCaps), sizeof readCaps, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(std::memcmp(&readCaps, &caps, sizeof caps), 0);
    auto driver = Fetch([&](LPBYTE p, DWORD n, LPDWORD need) {
        return GetPrinterDriverW(printer, nullptr, 3, p, n, need);
    });
    // The setup gave only the bare file name; the driver information must return it joined to the
    // driver directory.
    EXPECT_EQ(Wide(reinterpret_cast<DRIVER_INFO_3W*>(driver.data())->pHelpFile), kDriverDir + u"\\HELP.HLP");
    ClosePrinter(printer);

    // Denied rights and configuration changes are part of the folder too.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    // PRINTER_ALL_ACCESS includes DELETE, which was denied before the restart, so the whole open
    // fails. The open with only PRINTER_ACCESS_USE above still worked.
    EXPECT_FALSE(OpenPrinterW(W(u"Round trip"), &printer, &all));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    ASSERT_TRUE(SpoolerTestSetAccess(u"Round trip", 0, FALSE));
    // A null devmode clears the setting. After the next restart it must stay null, not come back
    // from an older file or the driver default.
    ASSERT_TRUE(SpoolerSetPrinterDevmode(u"Round trip", nullptr));
    Restart();
    printer = Open(u"Round trip", PRINTER_ALL_ACCESS);
    after = Fetch([&](LPBYTE p, DWORD n, LPDWORD need) { return GetPrinterW(printer, 2, p, n, need); });
    EXPECT_EQ(reinterpret_cast<PRINTER_INFO_2W*>(after.data())->pDevMode, nullptr);
    ClosePrinter(printer);
}

TEST_F(SpoolerFolderStoreTest, NamesThatDifferOnlyInPunctuationGetTheirOwnFolders) {
    // Chosen to collide or break as folder names. If commas became %2C while percent signs were
    // left alone, "a,b" and "a%2Cb" would share one folder. The others bring backslashes, a
    // leading dot and non-ASCII letters.
    const char16_t* names[] = {u"\\\\Server\\Photo,1", u"a,b", u"a%2Cb", u".hidden", u"Ünïcode"};
    DWORD n = 0;
    for (const char16_t* name : names) {
        SPOOLER_PRINTER_SETUP setup = DriverSetup(name);
        ASSERT_TRUE(SpoolerInstallPrinter(&setup)) << Narrow(name);
        HANDLE printer = Open(name);
        // Marks run from 1 to 5 in installation order. Two printers sharing a folder would
        // overwrite each other's mark, which the loop after the restart would notice.
        DWORD mark = ++n;
        ASSERT_EQ(SetPrinterDataW(printer, W(u"Mark"), REG_DWORD, reinterpret_cast<LPBYTE>(&mark), 4),
                  ERROR_SUCCESS);
        ClosePrinter(printer);
    }
    size_t folders = 0;
    for (const auto& entry : fs::directory_iterator(store_)) {
        ASSERT_TRUE(entry.is_directory());
        // A printer called ".hidden" must not produce a folder whose name starts with a dot.
        EXPECT_NE(entry.path().filename().string()[0], '.');
        ++folders;
    }
    EXPECT_EQ(folders, std::size(names));
    Restart();
    n = 0;
    for (const char16_t* name : names) {
        HANDLE printer = Open(name, PRINTER_ACCESS_USE);
        EXPECT_EQ(ReadDword(printer, u"Mark"), ++n) << Narrow(name);
        ClosePrinter(printer);
    }
}

TEST_F(SpoolerFolderStoreTest, DamagedStoreFilesMakeThePrinterUnusable) {
    using Damage = std::function<void(const fs::path& folder)>;
    // Returns a closure that reads the file, edits it in memory and writes it back. Capture by
    // copy is needed because the closure runs long after this call has ended.
    auto editText = [](const char* file, std::function<void(std::string&)> edit) {
        return [=](const fs::path& folder) {
            std::string text = ReadText(folder / file);
            edit(text);
            WriteText(folder / file, text);
        };
    };
    auto editBytes = [](const char* file, std::function<void(std::vector<BYTE>&)> edit) {
        return [=](const fs::path& folder) {
            std::vector<BYTE> bytes = ReadFile(folder / file);
            edit(bytes);
            WriteFile(folder / file, bytes);
        };
    };
    // Changes the first occurrence only. The assertion catches an edit that no longer matches the
    // file format, which would otherwise leave the file undamaged.
    auto replace = [](std::string& text, const std::string& from, const std::string& to) {
        size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // Each case breaks one file in one way. The first puts a directory where printer.txt was, so
    // the path exists but holds no text. The byte edits rely on fixed offsets: in the devmode,
    // offset 70 is the low byte of dmDriverExtra, so 8 becomes 255 and the structure claims 220 +
    // 255 = 475 bytes instead of 228. Changing the layout of a stored file means revisiting these
    // offsets.
    const std::pair<const char*, Damage> cases[] = {
        {"no settings file", [](const fs::path& folder) { fs::remove(folder / "printer.txt"); fs::create_directory(folder / "printer.txt"); }},
        {"empty settings", editText("printer.txt", [](std::string& t) { t.clear(); })},
        {"wrong header", editText("printer.txt", [&](std::string& t) { replace(t, "printer 1", "printer 2"); })},
        {"unknown key", editText("printer.txt", [](std::string& t) { t += "colour=blue\n"; })},
        {"line without =", editText("printer.txt", [](std::string& t) { t += "attributes\n"; })},
        {"repeated key", editText("printer.txt", [](std::string& t) { t += "comment=again\n"; })},
        {"bad number", editText("printer.txt", [&](std::string& t) { replace(t, "attributes=0x", "attributes=0xZ"); })},
        {"number too big", editText("printer.txt", [&](std::string& t) { replace(t, "attributes=0x", "attributes=0x1"); })},
        {"three caps", editText("printer.txt", [&](std::string& t) { replace(t, " 999\n", "\n"); })},
        {"bad flag", editText("printer.txt", [&](std::string& t) { replace(t, "deny-data-writes=0", "deny-data-writes=yes"); })},
        {"another name", editText("printer.txt", [&](std::string& t) { replace(t, "name=Damaged", "name=Other"); })},
        {"no name", editText("printer.txt", [&](std::string& t) { replace(t, "name=Damaged", "name="); })},
        {"data magic", editBytes("data.bin", [](std::vector<BYTE>& b) { b[0] = 'X'; })},
        {"data truncated", editBytes("data.bin", [](std::vector<BYTE>& b) { b.pop_back(); })},
        {"data trailing byte", editBytes("data.bin", [](std::vector<BYTE>& b) { b.push_back(0); })},
        {"data count too high", editBytes("data.bin", [](std::vector<BYTE>& b) { b[8] += 1; })},
        {"data name too long", editBytes("data.bin", [](std::vector<BYTE>& b) { b[12] = 0xFF; b[13] = 0xFF; })},
        {"data size huge", editBytes("data.bin", [](std::vector<BYTE>& b) { b[20] = 0xFF; b[23] = 0x7F; })},
        {"data header only", editBytes("data.bin", [](std::vector<BYTE>& b) { b.resize(5); })},
        {"devmode truncated", editBytes("devmode.bin", [](std::vector<BYTE>& b) { b.pop_back(); })},
        {"devmode extra too big", editBytes("devmode.bin", [](std::vector<BYTE>& b) { b[70] = 0xFF; })},
        {"devmode tiny", editBytes("devmode.bin", [](std::vector<BYTE>& b) { b.resize(10); })},
    };
    for (const auto& [what, damage] : cases) {
        SCOPED_TRACE(what);
        // Each case starts from an empty store. The folder is set once more after the deletion
        // because Restart had set it while the old contents were still there.
        Restart();
        fs::remove_all(store_);
        ASSERT_TRUE(SpoolerSetStoreFolder(store_.c_str()));
        SPOOLER_PRINTER_SETUP setup = DriverSetup(u"Damaged");
        // Gives the settings a comment, so the added "comment=again" line is a true repeat.
        setup.pComment = u"first";
        ASSERT_TRUE(SpoolerInstallPrinter(&setup));
        HANDLE printer = Open(u"Damaged");
        DWORD one = 1;
        ASSERT_EQ(SetPrinterDataW(printer, W(u"Value"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4), ERROR_SUCCESS);
        ClosePrinter(printer);
        // Confirms, before any damage, that the folder is the lower-case name and that the file
        // starts with the 21-character header. Otherwise the edits would miss their target.
        ASSERT_EQ(ReadText(store_ / "damaged" / "printer.txt").substr(0, 21), "qpx-spooler-printer 1");

        damage(store_ / "damaged");
        // Starts as a non-null value so that the check below proves a failed open clears the
        // handle.
        printer = reinterpret_cast<HANDLE>(1);
        // There is no restart between installing and opening, so the open has to notice the
        // changed files and not answer from memory.
        EXPECT_FALSE(OpenPrinterW(W(u"Damaged"), &printer, nullptr));
        // Distinct from ERROR_INVALID_PRINTER_NAME: the printer is there but its files cannot be
        // used.
        EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
        EXPECT_EQ(printer, nullptr);
        // A damaged printer can still be removed.
        EXPECT_TRUE(SpoolerDeletePrinter(u"Damaged"));
        EXPECT_FALSE(SpoolerPrinterInstalled(u"Damaged"));
    }
}

TEST_F(SpoolerFolderStoreTest, DeletedPrinterIsGoneWithItsHandles) {
    SPOOLER_PRINTER_SETUP setup = DriverSetup(u"Short lived");
    ASSERT_TRUE(SpoolerInstallPrinter(&setup));
    HANDLE printer = Open(u"Short lived");
    ASSERT_TRUE(SpoolerDeletePrinter(u"Short lived"));
    // Deletion invalidates handles that are still open, so closing one afterwards fails.
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SpoolerPrinterInstalled(u"Short lived"));
    // Only the printer's folder goes; the store folder itself must remain, since is_empty throws
    // on a path that does not exist.
    EXPECT_TRUE(fs::is_empty(store_));
    EXPECT_FALSE(OpenPrinterW(W(u"Short lived"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_FALSE(SpoolerDeletePrinter(u"Short lived"));

    // Without a store folder nothing can be installed.
    ASSERT_TRUE(SpoolerSetStoreFolder(nullptr));
    EXPECT_FALSE(SpoolerInstallPrinter(&setup));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
