// Direct tests of the settings code, compiled once per build flavour against settings_xp or
// settings_vista; each copy checks the expectations of its own flavour.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "platform/kernel_testing.h"
#include "platform/spooler_testing.h"
#include "flavour_expectations.h"
#include "settings/paper_table.h"
#include "settings/platform_code.h"
#include "settings/resolve_settings.h"
#include "settings/settings_object.h"

using namespace settings;

// Two steps are needed because ## pastes its operands unexpanded: the outer macro expands
// SETTINGS_FLAVOUR first, and the inner one then joins the result to the suite name.
#define SETTINGS_CAT2(a, b) a##b
#define SETTINGS_CAT(a, b) SETTINGS_CAT2(a, b)
// Suite names carry the flavour (SettingsObject_xp, SettingsObject_vista).
#define FLAVOUR_TEST(suite, name) TEST_F(SETTINGS_CAT(suite##_, SETTINGS_FLAVOUR), name)

namespace {

// The whole test file reads its expected numbers through E and O, so one test body serves both
// builds. The shift moves the later private fields: zoom is at 852 in the Xp build and at 860 in
// the Vista build.
constexpr const FlavourExpectations& E = kVista ? kVistaBuild : kXp;
constexpr DevmodeOffsets O = {E.shift};

std::u16string kPrinter = u"QPX-P4410 Photo";

class SpoolerFixture : public ::testing::Test {
protected:
    // Each test begins with a reset spooler holding one open printer and with version 5.1. The
    // printer has to be added before it can be opened, and the version is set again in TearDown
    // because some tests change it.
    void SetUp() override {
        SpoolerTestReset();
        PlatformResetAllocationFaults();
        PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
        SPOOLER_PRINTER_SETUP setup = {};
        setup.pPrinterName = kPrinter.c_str();
        ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        ASSERT_TRUE(OpenPrinterW(kPrinter.data(), &printer_, &defaults));
    }
    void TearDown() override {
        ClosePrinter(printer_);
        SpoolerTestReset();
        PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
    }

    Bytes Defaults() {
        // The 0xEE fill makes a byte that BuildDefaults leaves unwritten show up in the checks for
        // zero.
        Bytes object(E.objectSize, 0xEE);
        BuildDefaults(object.data(), printer_, kPrinter.c_str());
        return object;
    }
    DWORD SetValue(const Bytes& value) {
        std::u16string name = u"Private DevMode";
        // The value may be of any length, which lets tests store records that are too short, too
        // long or random.
        return SetPrinterDataW(printer_, name.data(), REG_BINARY,
                               const_cast<BYTE*>(value.data()), static_cast<DWORD>(value.size()));
    }
    void StoreDevmode(const Bytes& devmode) {
        // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked as failed
        // but runs on.
        ASSERT_TRUE(SpoolerSetPrinterDevmode(kPrinter.c_str(),
                                             reinterpret_cast<const DEVMODEW*>(devmode.data())));
    }
    Bytes Resolve(const Bytes* input, DWORD flags, DWORD outSize) {
        // outSize must cover what the flags ask to be copied: devmodeSize for kResolveCopyDevmode,
        // objectSize for kResolveCopyObject. The 0xCD fill shows which bytes were left alone.
        Bytes out(outSize, 0xCD);
        EXPECT_EQ(ResolveSettings(out.data(), input ? reinterpret_cast<const DEVMODEW*>(input->data()) : nullptr,
                                  printer_, kPrinter.c_str(), flags),
                  1);
        return out;
    }

    HANDLE printer_ = nullptr;
};

using SettingsObject_xp = SpoolerFixture;
using SettingsObject_vista = SpoolerFixture;
using Tables_xp = ::testing::Test;
using Tables_vista = ::testing::Test;

// Width and length are in tenths of a millimetre, so 921 is 92.1 mm.
struct PaperExpect {
    LONG code;
    LONG width, length;
    const char16_t* name;
};
// The order matters: row i is compared with row i of the table under test, and the first row, 277,
// is also what its fallback lookups must return.
constexpr PaperExpect kPapers[] = {
    {277, 921, 1311, u"3.5 x 5 [inch]"}, {276, 1050, 1561, u"4 x 6 [inch]"},
    {278, 1311, 1812, u"5 x 7 [inch]"},  {280, 1561, 2320, u"6 x 9 [inch]"},
    {282, 925, 1461, u"sticker paper size"},
};

const PaperExpect* PaperOf(LONG code) {
    for (const PaperExpect& p : kPapers) {
        if (p.code == code) return &p;
    }
    return nullptr;
}

// Every rule a devmode handed out by resolve settings must keep, checked byte by byte.
::testing::AssertionResult KeepsInvariants(const Bytes& d) {
    auto fail = [](const char* what, LONG v) {
        return ::testing::AssertionFailure() << what << " = " << v;
    };
    // The row is looked up first because the public paper size, width, length and form name are
    // later compared with it. An unknown code ends the check here, before the null pointer could
    // be used.
    const PaperExpect* paper = PaperOf(Get32(d, O.paperCode()));
    if (!paper) return fail("privPaperCode", Get32(d, O.paperCode()));
    const LONG orientation = Get32(d, O.orientation());
    if (orientation != 1 && orientation != 2) return fail("privOrientation", orientation);
    const LONG copies = Get32(d, O.copies());
    if (copies < 1 || copies > 570) return fail("privCopies", copies);
    const LONG zoom = Get32(d, O.zoom());
    if (zoom < 25 || zoom > 400) return fail("privZoom", zoom);
    const LONG valid = Get32(d, O.blockValid());
    if (valid != 0 && valid != 1) return fail("privBlockValid", valid);
    const LONG length = Get32(d, O.blockLength());
    if (length < 0 || length > 5120) return fail("privBlockLength", length);
    if (static_cast<DWORD>(Get32(d, O.signature())) != 0x28116119u) return fail("privSignature", 0);

    // dmSize and dmDriverExtra must add up to the whole devmode: 220 + 5780 = 6000 for Xp, 220 +
    // 5788 = 6008 for Vista.
    if (Get16(d, dm::kSpecVersion) != 0x0401 || Get16(d, dm::kDriverVersion) != 0x0200 ||
        Get16(d, dm::kSize) != 220 || static_cast<DWORD>(Get16(d, dm::kDriverExtra)) != E.privateSize ||
        Get32(d, dm::kFields) != 0x2F0F) {
        return fail("public header", Get32(d, dm::kFields));
    }
    // From here the public fields must mirror the private ones. The private values have passed
    // their range checks by now, so they fit the 16-bit public fields; copies, for example, is at
    // most 570.
    if (Get16(d, dm::kOrientation) != orientation) return fail("dmOrientation", Get16(d, dm::kOrientation));
    if (Get16(d, dm::kPaperSize) != paper->code) return fail("dmPaperSize", Get16(d, dm::kPaperSize));
    if (Get16(d, dm::kPaperWidth) != paper->width || Get16(d, dm::kPaperLength) != paper->length) {
        return fail("dmPaperWidth", Get16(d, dm::kPaperWidth));
    }
    if (Get16(d, dm::kCopies) != copies) return fail("dmCopies", Get16(d, dm::kCopies));
    if (Get16(d, dm::kDefaultSource) != E.defaultSource || Get16(d, dm::kPrintQuality) != 300 ||
        Get16(d, dm::kYResolution) != 300 || Get16(d, dm::kColor) != 2 || Get16(d, dm::kDuplex) != 1 ||
        Get16(d, dm::kTTOption) != 1 || Get16(d, dm::kCollate) != 0 || Get32(d, dm::kMediaType) != 1 ||
        Get16(d, dm::kScale) != 0) {
        return fail("public constant fields", 0);
    }
    if (GetText(d, dm::kFormName, 32) != paper->name) return fail("dmFormName", paper->code);
    // The form name takes 32 characters from offset 102, so it ends at 166. From there to the end
    // of the public part everything must be zero but the four bytes of the media type, 196 to 199,
    // which were checked above.
    for (DWORD off = 166; off < 220; ++off) {
        if (off >= dm::kMediaType && off < dm::kMediaType + 4) continue;
        if (d[off] != 0) return fail("public byte not zero at", static_cast<LONG>(off));
    }
    // The device name has 32 two-byte characters, so bytes 62 and 63 are the last one; it must be
    // NUL however long the printer name is.
    if (d[dm::kDeviceName + 62] != 0 || d[dm::kDeviceName + 63] != 0) return fail("dmDeviceName NUL", 0);
    return ::testing::AssertionSuccess();
}

}  // namespace

// ---- Records and tables --------------------------------------------------------------------

FLAVOUR_TEST(Tables, SizesOfTheRecords) {
    EXPECT_EQ(kDevmodeSize, E.devmodeSize);
    EXPECT_EQ(kPrivateSize, E.privateSize);
    EXPECT_EQ(kPrinterSettingsRecordSize, E.recordSize);
    EXPECT_EQ(kSettingsObjectSize, E.objectSize);
    // The record starts right behind the devmode, so the object is the sum of the two: 6000 + 148
    // = 6148 for Xp, 6008 + 160 = 6168 for Vista.
    EXPECT_EQ(kObjRecord, E.devmodeSize);
}

FLAVOUR_TEST(Tables, PaperTableRowsAndLookups) {
    ASSERT_EQ(PaperCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const PaperRow& row = PaperRowByIndex(i);
        EXPECT_EQ(row.code, kPapers[i].code);
        EXPECT_EQ(row.width, kPapers[i].width);
        EXPECT_EQ(row.length, kPapers[i].length);
        EXPECT_EQ(std::u16string(row.name), kPapers[i].name);
        EXPECT_EQ(PaperRowOfCode(row.code), i);
        // Micrometres are the 300-dpi dots rounded up; 0.1 mm the micrometres rounded.
        EXPECT_EQ(row.widthMicrons, (row.widthDots * 25400 + 299) / 300) << i;
        // Adding 299 before dividing by 300 rounds up: 301 dots are 25484.67 micrometres and
        // become 25485. Adding 50 before dividing by 100 rounds to the nearest, which makes that
        // 255 tenths of a millimetre.
        EXPECT_EQ(row.lengthMicrons, (row.lengthDots * 25400 + 299) / 300) << i;
        EXPECT_EQ(row.width, (row.widthMicrons + 50) / 100) << i;
        EXPECT_EQ(row.length, (row.lengthMicrons + 50) / 100) << i;
    }
    // The lookups treat a miss differently: PaperRowOfCode answers -1, while PaperRowByIndex and
    // PaperRowForCode fall back to the first row. Code 281 lies between two codes of the table, so
    // a nearest match would be caught.
    EXPECT_EQ(PaperRowOfCode(9), -1);
    EXPECT_EQ(PaperRowOfCode(0), -1);
    EXPECT_EQ(PaperRowByIndex(-1).code, 277);
    EXPECT_EQ(PaperRowByIndex(5).code, 277);
    EXPECT_EQ(PaperRowForCode(281).code, 277);
    // The square root of 180000 is 424.26, so the diagonal is 424.
    EXPECT_EQ(kResolution.diagonal, std::lround(std::sqrt(300.0 * 300.0 * 2)));
}

FLAVOUR_TEST(Tables, PlatformCodeFromTheVersion) {
    struct Case {
        DWORD major, minor, build, platform;
        LONG code;
    };
    // The last row is one build past 3790: for 5.2 the exact build counts, not just major and
    // minor. The 6.x rows are where the flavours part, -1 for Xp and 106 for Vista.
    const Case cases[] = {
        {3, 51, 1057, VER_PLATFORM_WIN32_NT, 101},  {4, 0, 1381, VER_PLATFORM_WIN32_NT, 102},
        {4, 10, 2222, VER_PLATFORM_WIN32_WINDOWS, 2}, {5, 0, 2195, VER_PLATFORM_WIN32_NT, 103},
        {5, 1, 2600, VER_PLATFORM_WIN32_NT, 104},  {6, 0, 6000, VER_PLATFORM_WIN32_NT, E.codeOnMajor6},
        {6, 1, 7600, VER_PLATFORM_WIN32_NT, E.codeOnMajor6}, {7, 0, 1, VER_PLATFORM_WIN32_NT, -1},
        {5, 2, 3791, VER_PLATFORM_WIN32_NT, -1},
    };
    for (const Case& c : cases) {
        PlatformSetVersion(c.major, c.minor, c.build, c.platform);
        EXPECT_EQ(PlatformCode(), c.code) << c.major << "." << c.minor;
    }
    // 5.2 build 3790 is told apart by the extended record's product type.
    PlatformSetVersion(5, 2, 3790, VER_PLATFORM_WIN32_NT);
    PlatformSetProductType(VER_NT_WORKSTATION);
    EXPECT_EQ(PlatformCode(), 201);
    PlatformSetProductType(VER_NT_SERVER);
    EXPECT_EQ(PlatformCode(), 105);
    PlatformSetProductType(VER_NT_DOMAIN_CONTROLLER);
    EXPECT_EQ(PlatformCode(), -1);
    // The Tables suites run on the plain ::testing::Test, which restores nothing, so product type
    // and version are put back by hand for the tests that follow.
    PlatformSetProductType(VER_NT_WORKSTATION);
    PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
    // The same rule with the version passed in as arguments; 1 is VER_NT_WORKSTATION and 3 is
    // VER_NT_SERVER.
    EXPECT_EQ(PlatformCodeFor(5, 2, 3790, VER_PLATFORM_WIN32_NT, 1), 201);
    EXPECT_EQ(PlatformCodeFor(5, 2, 3790, VER_PLATFORM_WIN32_NT, 3), 105);
    EXPECT_EQ(PlatformCodeFor(5, 2, 3791, VER_PLATFORM_WIN32_NT, 3), -1);
}

// ---- Settings object ------------------------------------------------------------------------

FLAVOUR_TEST(SettingsObject, DefaultsFillDevmodeAndRecord) {
    const Bytes object = Defaults();
    const Bytes devmode(object.begin(), object.begin() + E.devmodeSize);
    EXPECT_TRUE(KeepsInvariants(devmode));
    EXPECT_EQ(GetText(devmode, dm::kDeviceName, 32), kPrinter);
    const DWORD r = E.devmodeSize;
    EXPECT_EQ(Get32(object, r + 0), 2);
    EXPECT_EQ(Get32(object, r + 4), 7);
    EXPECT_EQ(Get32(object, r + 12 + 36 + 8), 65534);  // cyan Y marks the dye values valid
    EXPECT_EQ(Get32(object, r + 144), 1);
    // The Xp record ends at 148, so the loop has nothing to check there; in the Vista build it
    // covers the 12 further bytes up to 160.
    for (DWORD off = r + 148; off < E.objectSize; ++off) EXPECT_EQ(object[off], 0) << off;
    // Nothing of the 0xEE fill survives: reserved words and the parameter area are zero.
    EXPECT_EQ(Get32(object, O.kPriv + 100), 0);
    // The parameter area is 5120 bytes long and ends where the end marker begins, so 5119 is its
    // last byte.
    EXPECT_EQ(object[O.parameterArea() + 5119], 0);
}

FLAVOUR_TEST(SettingsObject, FlagsZeroOnlyTellsTheObjectSize) {
    Bytes out(E.objectSize, 0xCD);
    // With flags 0 the printer handle, name and input may all be null, and the return value is the
    // object size instead of 1.
    EXPECT_EQ(ResolveSettings(out.data(), nullptr, nullptr, nullptr, 0), static_cast<LONG>(E.objectSize));
    EXPECT_EQ(std::count(out.begin(), out.end(), 0xCD), static_cast<long>(out.size()));
}

FLAVOUR_TEST(SettingsObject, CopyObjectCarriesTheStoredRecord) {
    Bytes object = Defaults();
    const DWORD r = E.devmodeSize;
    Set32(object, r + 132, 0);  // N-up handling selector
    Set32(object, O.copies(), 9);
    // The object is stored in two places: its record through SavePrinterSettings and its devmode
    // as the printer's own. Both must be there before Resolve, which has to join them again in one
    // object.
    ASSERT_TRUE(SavePrinterSettings(object.data(), printer_, kPrinter.c_str()));
    StoreDevmode(Bytes(object.begin(), object.begin() + r));
    const Bytes out = Resolve(nullptr, kResolveCopyObject, E.objectSize);
    EXPECT_EQ(Get32(out, r + 132), 0);
    EXPECT_EQ(Get32(out, O.copies()), 9);
    EXPECT_TRUE(std::equal(object.begin() + r, object.end(), out.begin() + r));
}

FLAVOUR_TEST(SettingsObject, UpdateSavesTheRecordAndAnnouncesTheChange) {
    const Bytes out = Resolve(nullptr, kResolveUpdate, 4);
    EXPECT_EQ(out[0], 0xCD);  // no copy asked for
    // 200 bytes exceed both record sizes, 148 and 160, so the read succeeds and needed gives the
    // length really stored.
    BYTE record[200] = {};
    DWORD type = 0;
    DWORD needed = 0;
    std::u16string name = u"Private DevMode";
    ASSERT_EQ(GetPrinterDataW(printer_, name.data(), &type, record, sizeof(record), &needed),
              static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(needed, E.recordSize);
    // This has to be an ASSERT, since the code below reads broadcast 0.
    ASSERT_EQ(SpoolerTestBroadcastCount(), 1u);
    SPOOLER_BROADCAST b = {};
    ASSERT_TRUE(SpoolerTestGetBroadcast(0, &b));
    EXPECT_EQ(b.message, WM_DEVMODECHANGE);
    EXPECT_EQ(std::u16string(b.text), kPrinter);
}

FLAVOUR_TEST(SettingsObject, StoredRecordOfAnotherLengthGivesDefaults) {
    Bytes object = Defaults();
    Set32(object, O.copies(), 9);
    StoreDevmode(Bytes(object.begin(), object.begin() + E.devmodeSize));
    // A record of the wrong length makes even the good stored devmode count for nothing: in the Xp
    // build lengths 147 and 149 give 1 copy and 148 gives 9. The right length comes last, which
    // also shows that the two refusals left the stored devmode intact.
    for (DWORD length : {E.recordSize - 1, E.recordSize + 1, E.recordSize}) {
        Bytes value(object.begin() + E.devmodeSize, object.end());
        value.resize(length, 0);
        ASSERT_EQ(SetValue(value), static_cast<DWORD>(ERROR_SUCCESS));
        const Bytes out = Resolve(nullptr, kResolveCopyDevmode, E.devmodeSize);
        EXPECT_EQ(Get32(out, O.copies()), length == E.recordSize ? 9 : 1) << length;
    }
}

FLAVOUR_TEST(SettingsObject, DeviceNameRule) {
    struct Case {
        const char16_t* printer;
        const char16_t* stored;
        bool match;
    };
    // Only the text after the last backslash counts, on either side, and case matters. The
    // comparison ends with the shorter name, so an empty one matches everything.
    const Case cases[] = {
        {u"QPX-P4410 Photo", u"QPX-P4410 Photo", true},
        {u"\\\\server\\QPX-P4410 Photo", u"QPX-P4410 Photo", true},
        {u"QPX-P4410 Photo,LocalOnly", u"QPX-P4410 Photo", true},
        {u"QPX-P4410 Photo", u"\\\\other\\QPX-P4410 Photo", true},
        {u"QPX-P4410 Photo", u"qpx-p4410 photo", false},
        {u"QPX-P4410 Photo", u"QPX-P4410", true},  // the shorter is a prefix
        {u"QPX-P4410 Photo", u"Office laser", false},
        {u"", u"Office laser", true},
        {u"QPX-P4410 Photo", u"", true},
        {u"\\\\server\\", u"Office laser", true},  // nothing after the last backslash
    };
    for (const Case& c : cases) {
        Bytes object = Defaults();
        SetText(object, dm::kDeviceName, 32, c.stored);
        EXPECT_EQ(CheckDevmode(reinterpret_cast<const DEVMODEW*>(object.data()), c.printer), c.match)
            << std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored));
        // NameFreeCheck gets no printer name, so it must accept the devmode in every row, those
        // with a foreign name included.
        EXPECT_TRUE(NameFreeCheck(reinterpret_cast<const DEVMODEW*>(object.data())));
    }
    // A dmDeviceName that fills all 32 characters without a NUL is read only to its end.
    Bytes object = Defaults();
    // SetText keeps the last character for a NUL, so a completely full name has to be written
    // character by character.
    for (DWORD i = 0; i < 32; ++i) Set16(object, dm::kDeviceName + 2 * i, u'Q');
    EXPECT_TRUE(CheckDevmode(reinterpret_cast<const DEVMODEW*>(object.data()), u"QQQQ"));
    EXPECT_FALSE(CheckDevmode(reinterpret_cast<const DEVMODEW*>(object.data()), u"QQQR"));
}

FLAVOUR_TEST(SettingsObject, HeaderWordsThatMakeADevmodeForeign) {
    struct Case {
        DWORD offset;
        LONG value;
        bool wide;
    };
    // Each row spoils one word of an otherwise valid devmode whose name matches, so a refusal can
    // only come from that word.
    const Case cases[] = {
        {dm::kSpecVersion, 0x0400, false}, {dm::kDriverVersion, 0x0201, false},
        {dm::kSize, 218, false},           {dm::kDriverExtra, static_cast<LONG>(E.privateSize) - 4, false},
        {O.signature(), 0x28116118, true},
    };
    for (const Case& c : cases) {
        Bytes object = Defaults();
        if (c.wide) {
            // The header words lie two bytes apart, so a 32-bit write would spoil the neighbour
            // too; the signature is a full 32-bit field.
            Set32(object, c.offset, c.value);
        } else {
            Set16(object, c.offset, c.value);
        }
        EXPECT_FALSE(CheckDevmode(reinterpret_cast<const DEVMODEW*>(object.data()), kPrinter.c_str()))
            << c.offset;
        EXPECT_FALSE(NameFreeCheck(reinterpret_cast<const DEVMODEW*>(object.data()))) << c.offset;
    }
}

// Random inputs of every kind, and random stored settings: whatever goes in, the devmode and
// the object that come out keep every invariant.
FLAVOUR_TEST(SettingsObject, EveryResolvedDevmodeKeepsTheInvariants) {
    // The fixed seed gives the same sequence on every run, so a failure reported as "round N" can
    // be repeated.
    std::mt19937 rng(4410);
    // Gives 0 to n - 1; n must be above zero, as it is the divisor.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The values sit on and just past the limits KeepsInvariants checks: zoom 24/25 and 400/401,
    // copies 570/571, block length 5120/5121. The 22 in the pick calls below is the length of this
    // list and must change with it.
    const LONG interesting[] = {0, 1, 2, 3, -1, 24, 25, 400, 401, 570, 571, 5120, 5121, 276,
                                277, 280, 282, 9, 0x7FFF, -32768, 65535, 0x7FFFFFFF};
    const DWORD privFields[] = {O.paperCode(), O.orientation(), O.copies(), O.zoom(),
                                O.blockValid(), O.blockLength(), O.signature(), O.paperWidth()};
    // The order matters: pick(5) reaches just the first five, the ordinary settings, while the
    // last four are the header words, used when kind is 1.
    const DWORD pubFields[] = {dm::kOrientation, dm::kPaperSize, dm::kPaperWidth, dm::kPaperLength,
                               dm::kCopies, dm::kSize, dm::kDriverExtra, dm::kSpecVersion,
                               dm::kDriverVersion};
    // Taken before the first round and compared after the last, so a block leaked by one of the
    // 3000 Resolve calls shows.
    const SIZE_T live = PlatformLiveAllocationCount();

    for (int round = 0; round < 1500; ++round) {
        // The input: our default devmode, mutated, in a buffer that covers any declared extent.
        Bytes input(220 + 0x10000, 0);
        const Bytes base = Defaults();
        std::copy(base.begin(), base.begin() + E.devmodeSize, input.begin());
        const int kind = pick(4);
        Set32(input, dm::kFields, static_cast<LONG>(rng()));
        for (int i = 0, n = 1 + pick(4); i < n; ++i) {
            // The signature is among these fields, so an input can turn foreign even when kind is
            // 0.
            Set32(input, privFields[pick(8)], interesting[pick(22)]);
            Set16(input, pubFields[pick(5)], interesting[pick(22)]);
        }
        if (kind == 1) Set16(input, pubFields[5 + pick(4)], interesting[pick(22)]);  // foreign header
        if (kind == 2) Set16(input, dm::kSize, pick(220));                          // older record
        if (kind == 3) {
            for (int i = 0, n = 1 + pick(30); i < n; ++i) input[pick(E.devmodeSize)] = static_cast<BYTE>(rng());
        }
        // "Office laser" doesn't match the printer, while an empty name matches any, so both
        // outcomes of the name rule occur.
        if (pick(3) == 0) SetText(input, dm::kDeviceName, 32, pick(2) ? u"Office laser" : u"");

        // Stored settings: sometimes a damaged devmode, sometimes a record of a random length.
        if (pick(3) == 0) {
            // The loop never clears what is stored here or below, so later rounds also run against
            // settings left by earlier ones.
            Bytes stored(base.begin(), base.begin() + E.devmodeSize);
            Set32(stored, privFields[pick(8)], interesting[pick(22)]);
            StoreDevmode(stored);
        }
        if (pick(3) == 0) {
            // The length runs from two bytes short to two bytes long, so about one record in five
            // has the accepted size and its random content gets read.
            Bytes value(E.recordSize - 2 + pick(5), 0);
            for (BYTE& b : value) b = static_cast<BYTE>(rng());
            SetValue(value);
        }
        if (pick(4) == 0) PlatformSetVersion(6, 0, 6000, VER_PLATFORM_WIN32_NT);

        // The devmode inside the object must keep the invariants for every input, an older record
        // included; the exception below is for the devmode copy alone.
        const Bytes object = Resolve(&input, kResolveTakeInput | kResolveCopyObject, E.objectSize);
        ASSERT_TRUE(KeepsInvariants(Bytes(object.begin(), object.begin() + E.devmodeSize)))
            << "round " << round;
        const Bytes devmode = Resolve(&input, kResolveTakeInput | kResolveCopyDevmode, E.devmodeSize);
        // The size is read back from the input because kind doesn't settle it: a random byte or a
        // foreign header value such as 24 can also bring it below 220. It is taken as unsigned, so
        // -32768 counts as 32768 and not as an older record.
        const WORD inputSize = static_cast<WORD>(Get16(input, dm::kSize));
        if (inputSize < 220) {
            // An older record comes back as it is, not as this driver's devmode.
            ASSERT_EQ(static_cast<WORD>(Get16(devmode, dm::kSize)), inputSize) << "round " << round;
        } else {
            ASSERT_TRUE(KeepsInvariants(devmode)) << "round " << round;
        }
        // Version 6.0 holds for one round only. If an ASSERT above leaves the test early, TearDown
        // does this instead.
        PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
    }
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
}
