// OpenPrinterW's access rights and the printer data values, including the print processor's
// published capability record.
#include <cstring>

#include "spooler_fixture.h"

namespace {

// Adds printers through the SpoolerTest calls, opens them with various rights, and reads and
// writes their named values. The printer data functions return their error code directly, while
// OpenPrinterW and ClosePrinter return a BOOL and leave the code in GetLastError. Values belong to
// the printer, so what one handle writes another can read, whereas the right to write depends on
// the handle and on the printer's current settings. The print processor's capability record is
// read like any other value but is set only from the test side.
class SpoolerDataTest : public SpoolerTest {};

// The spooler functions take LPWSTR even for names. Callers pass string literals, so nothing may
// write through the result.
LPWSTR W(const char16_t* text) { return const_cast<LPWSTR>(text); }

TEST_F(SpoolerDataTest, OpenFindsPrintersByNameWithoutRegardToCase) {
    SPOOLER_PRINTER_SETUP setup = Setup(u"Photo Printer");
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    EXPECT_FALSE(SpoolerTestAddPrinter(&setup));
    EXPECT_EQ(GetLastError(), ERROR_PRINTER_ALREADY_EXISTS);

    HANDLE printer = nullptr;
    // Null defaults are accepted; no particular right is asked for.
    EXPECT_TRUE(OpenPrinterW(W(u"photo printer"), &printer, nullptr));
    EXPECT_TRUE(ClosePrinter(printer));
    // A non-null start value, so that the null below proves a failed open overwrites the handle.
    printer = reinterpret_cast<HANDLE>(1);
    // The existing name is only a prefix of this one, which must not count as a match.
    EXPECT_FALSE(OpenPrinterW(W(u"Photo Printer 2"), &printer, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
    EXPECT_EQ(printer, nullptr);
    // The name is valid here, so the error can only concern the missing place for the handle.
    EXPECT_FALSE(OpenPrinterW(W(u"Photo Printer"), nullptr, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(SpoolerDataTest, DeniedRightsRefuseTheOpen) {
    struct Case {
        // Goes into the printer's setup, while requested goes into the defaults of the open. One
        // denied right among those requested refuses the whole open instead of granting the rest.
        // Generic rights are mapped first: GENERIC_ALL fails when only the administer right is
        // denied, and GENERIC_READ when the use right is.
        ACCESS_MASK denied;
        ACCESS_MASK requested;
        bool opens;
    };
    const Case cases[] = {
        {0, PRINTER_ALL_ACCESS, true},
        {PRINTER_ACCESS_ADMINISTER, PRINTER_ALL_ACCESS, false},
        {PRINTER_ACCESS_ADMINISTER, GENERIC_ALL, false},
        {PRINTER_ACCESS_ADMINISTER, PRINTER_ACCESS_USE, true},
        {PRINTER_ACCESS_ADMINISTER, 0, true},  // no right asked: PRINTER_ACCESS_USE
        {PRINTER_ACCESS_USE, GENERIC_READ, false},
        {PRINTER_ALL_ACCESS, PRINTER_ACCESS_USE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.denied << " " << c.requested);
        // Each case adds a printer named P, which would be refused as a duplicate if the previous
        // one were still there.
        SpoolerTestReset();
        SPOOLER_PRINTER_SETUP setup = Setup(u"P");
        setup.DeniedAccess = c.denied;
        ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
        PRINTER_DEFAULTSW defaults{nullptr, nullptr, c.requested};
        HANDLE printer = nullptr;
        EXPECT_EQ(OpenPrinterW(W(u"P"), &printer, &defaults) != FALSE, c.opens);
        if (c.opens) {
            EXPECT_TRUE(ClosePrinter(printer));
        } else {
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        }
    }
}

TEST_F(SpoolerDataTest, ValuesRoundTripWithTypeAndSize) {
    SPOOLER_PRINTER_SETUP setup = Setup(u"P");
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    HANDLE printer = Open(u"P");

    BYTE record[148];
    // As 7 is odd, the 148 bytes are all different, and a shifted or shortened copy cannot compare
    // equal.
    for (size_t i = 0; i < sizeof record; ++i) record[i] = static_cast<BYTE>(i * 7);
    ASSERT_EQ(SetPrinterDataW(printer, W(u"Private DevMode"), REG_BINARY, record, sizeof record),
              ERROR_SUCCESS);

    // Size query without a buffer, then a buffer one byte short: ERROR_MORE_DATA, nothing copied.
    DWORD type = 0, needed = 0;
    EXPECT_EQ(GetPrinterDataW(printer, W(u"Private DevMode"), &type, nullptr, 0, &needed),
              ERROR_MORE_DATA);
    EXPECT_EQ(needed, sizeof record);
    // The type is reported along with the size even though no data could be returned.
    EXPECT_EQ(type, REG_BINARY);
    // The fill value reveals even a partial copy into the short buffer.
    std::vector<BYTE> out(sizeof record, 0xEE);
    EXPECT_EQ(GetPrinterDataW(printer, W(u"Private DevMode"), &type, out.data(), sizeof record - 1,
                              &needed),
              ERROR_MORE_DATA);
    EXPECT_EQ(out, std::vector<BYTE>(sizeof record, 0xEE));

    // A bigger buffer than needed works and reports the true size; names ignore case.
    out.assign(200, 0);
    ASSERT_EQ(GetPrinterDataW(printer, W(u"private devmode"), &type, out.data(), 200, &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(needed, sizeof record);
    EXPECT_EQ(std::memcmp(out.data(), record, sizeof record), 0);

    // Rewriting a value replaces its type and size; another handle sees it.
    DWORD one = 1;
    // The other spelling reaches the same value, which shrinks from 148 bytes of REG_BINARY to 4
    // bytes of REG_DWORD.
    ASSERT_EQ(SetPrinterDataW(printer, W(u"PRIVATE DEVMODE"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
              ERROR_SUCCESS);
    // The use right is enough for reading; only writing asks for more.
    HANDLE second = Open(u"P", PRINTER_ACCESS_USE);
    DWORD read = 0;
    ASSERT_EQ(GetPrinterDataW(second, W(u"Private DevMode"), &type, reinterpret_cast<LPBYTE>(&read), 4,
                              &needed),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(needed, 4u);
    EXPECT_EQ(read, 1u);

    // An unknown name and a null name are told apart: the first is not found, the second is a bad
    // parameter.
    EXPECT_EQ(GetPrinterDataW(printer, W(u"Missing"), &type, out.data(), 200, &needed),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetPrinterDataW(printer, nullptr, &type, out.data(), 200, &needed),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(SetPrinterDataW(printer, W(u""), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4),
              ERROR_INVALID_PARAMETER);
    // Null data is refused when the size says there are 4 bytes to read.
    EXPECT_EQ(SetPrinterDataW(printer, W(u"X"), REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
    ClosePrinter(second);
    ClosePrinter(printer);
    // The printer and its value still exist; it is the closed handle that is refused.
    EXPECT_EQ(GetPrinterDataW(printer, W(u"Private DevMode"), &type, out.data(), 200, &needed),
              ERROR_INVALID_HANDLE);
}

TEST_F(SpoolerDataTest, WritingNeedsTheAdministerRightAndAPrinterThatAllowsIt) {
    SPOOLER_PRINTER_SETUP setup = Setup(u"P");
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    DWORD one = 1;
    // Tries a small write to learn whether the handle may write, and returns the error code of the
    // attempt.
    auto probe = [&](HANDLE printer) {
        return SetPrinterDataW(printer, W(u"Permission"), REG_DWORD, reinterpret_cast<LPBYTE>(&one), 4);
    };

    HANDLE user = Open(u"P", PRINTER_ACCESS_USE);
    EXPECT_EQ(probe(user), ERROR_ACCESS_DENIED);
    HANDLE admin = Open(u"P", PRINTER_ALL_ACCESS);
    EXPECT_EQ(probe(admin), ERROR_SUCCESS);

    ASSERT_TRUE(SpoolerTestSetAccess(u"P", 0, TRUE));
    // The same handle could write a moment ago, so the setting is checked at each write and not
    // just at the open.
    EXPECT_EQ(probe(admin), ERROR_ACCESS_DENIED);
    ClosePrinter(user);
    ClosePrinter(admin);

    // Denying PRINTER_ALL_ACCESS leaves only use handles, which cannot write.
    ASSERT_TRUE(SpoolerTestSetAccess(u"P", PRINTER_ACCESS_ADMINISTER, FALSE));
    HANDLE refused = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_FALSE(OpenPrinterW(W(u"P"), &refused, &all));
    user = Open(u"P", PRINTER_ACCESS_USE);
    EXPECT_EQ(probe(user), ERROR_ACCESS_DENIED);
    ClosePrinter(user);
}

TEST_F(SpoolerDataTest, PrintProcessorPublishesItsCapabilitiesForEmf) {
    // One level 1 record with 4 pages per side (bit 3), reverse order and 3 copies, chosen to
    // differ from the standard record in each field after the level.
    PRINTPROCESSOR_CAPS_1 custom{1, 0x8, REVERSE_PRINT, 3};
    SPOOLER_PRINTER_SETUP withCaps = Setup(u"Custom");
    withCaps.pProcessorCaps = &custom;
    ASSERT_TRUE(SpoolerTestAddPrinter(&withCaps));
    SPOOLER_PRINTER_SETUP standard = Setup(u"Standard");
    ASSERT_TRUE(SpoolerTestAddPrinter(&standard));
    SPOOLER_PRINTER_SETUP none = Setup(u"None");
    none.pPrintProcessor = u"";
    ASSERT_TRUE(SpoolerTestAddPrinter(&none));

    // Opens and closes its own handle for each read and returns the error code. On failure caps
    // may still hold the previous record, so callers look at it only after ERROR_SUCCESS.
    auto read = [&](const char16_t* printerName, const char16_t* value, PRINTPROCESSOR_CAPS_1* caps) {
        HANDLE printer = Open(printerName, PRINTER_ACCESS_USE);
        DWORD type = 0, needed = 0;
        DWORD result = GetPrinterDataW(printer, W(value), &type, reinterpret_cast<LPBYTE>(caps),
                                       sizeof *caps, &needed);
        if (result == ERROR_SUCCESS) {
            EXPECT_EQ(type, REG_BINARY);
            EXPECT_EQ(needed, sizeof *caps);
        }
        ClosePrinter(printer);
        return result;
    };
    PRINTPROCESSOR_CAPS_1 caps{};
    ASSERT_EQ(read(u"Custom", u"PrintProcCaps_NT EMF 1.006", &caps), ERROR_SUCCESS);
    // The record consists of four DWORDs without padding, so comparing raw bytes is exact.
    EXPECT_EQ(std::memcmp(&caps, &custom, sizeof caps), 0);
    // This setup names no record, so the standard one is published.
    ASSERT_EQ(read(u"Standard", u"PrintProcCaps_NT EMF 1.006", &caps), ERROR_SUCCESS);
    EXPECT_EQ(caps.dwLevel, 1u);
    // Bit n - 1 stands for n pages per side: 0x812B has bits 0, 1, 3, 5, 8 and 15 set.
    EXPECT_EQ(caps.dwNupOptions, 0x812Bu);  // 1, 2, 4, 6, 9 and 16 pages per side
    EXPECT_EQ(caps.dwPageOrderFlags, REVERSE_PRINT | BOOKLET_PRINT);
    EXPECT_EQ(caps.dwNumberOfCopies, 999u);
    // The datatype is part of the value's name, and the standard processor has no record for RAW.
    EXPECT_EQ(read(u"Standard", u"PrintProcCaps_RAW", &caps), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(read(u"None", u"PrintProcCaps_NT EMF 1.006", &caps), ERROR_FILE_NOT_FOUND);

    // Withdrawn, and not writable through the printer data.
    ASSERT_TRUE(SpoolerTestSetProcessorCaps(u"Custom", nullptr));
    EXPECT_EQ(read(u"Custom", u"PrintProcCaps_NT EMF 1.006", &caps), ERROR_FILE_NOT_FOUND);
    HANDLE admin = Open(u"Custom");
    // A handle opened the same way writes ordinary values in the round-trip test, so it is the
    // name that is refused here, even with the record withdrawn.
    EXPECT_EQ(SetPrinterDataW(admin, W(u"PrintProcCaps_NT EMF 1.006"), REG_BINARY,
                              reinterpret_cast<LPBYTE>(&custom), sizeof custom),
              ERROR_ACCESS_DENIED);
    ClosePrinter(admin);
}

TEST_F(SpoolerDataTest, RemovedPrinterInvalidatesItsHandles) {
    SPOOLER_PRINTER_SETUP setup = Setup(u"P");
    ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    HANDLE printer = Open(u"P");
    ASSERT_TRUE(SpoolerTestRemovePrinter(u"P"));
    // Left uninitialized because the call must fail on the handle, and nothing reads them
    // afterwards.
    DWORD type, needed;
    BYTE data[4];
    EXPECT_EQ(GetPrinterDataW(printer, W(u"X"), &type, data, 4, &needed), ERROR_INVALID_HANDLE);
    // Removal has already ended the handle, so closing it fails too and no cleanup is left to do.
    EXPECT_FALSE(ClosePrinter(printer));
    EXPECT_FALSE(SpoolerTestRemovePrinter(u"P"));
}

}  // namespace
