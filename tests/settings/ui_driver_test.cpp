// The user-interface driver's devmode, capability, event and job-attribute entry points,
// loaded from the driver directory as the spooler loads them, for both builds.
#include <gtest/gtest.h>

#include <string>

#include "platform/kernel_testing.h"
#include "platform/spooler_testing.h"
#include "flavour_expectations.h"
#include "ui/ui_entry_points.h"

namespace {

// The entry points' own declarations give the pointer types, so a call through them is a call
// with exactly the driver's signature.
using ConvertProc = decltype(&DrvConvertDevMode);
using CapsProc = decltype(&DrvDeviceCapabilities);
using SplCapsProc = decltype(&DrvSplDeviceCaps);
using DocPropsProc = decltype(&DrvDocumentProperties);
using AdvDocPropsProc = decltype(&DrvAdvancedDocumentProperties);
using EventProc = decltype(&DrvPrinterEvent);
using DocEventProc = decltype(&DrvDocumentEvent);
using UpgradeProc = decltype(&DrvUpgradePrinter);
using QueryPrintProc = decltype(&DevQueryPrint);
using QueryPrintExProc = decltype(&DevQueryPrintEx);
using ColorProfileProc = decltype(&DrvQueryColorProfile);
using JobAttrProc = decltype(&DrvQueryJobAttributes);

// Not const, because the entry points take a mutable LPWSTR and W() can only hand one out for a
// non-const string.
std::u16string kPrinter = u"QPX-P4410 Photo";

// Views the raw bytes as a devmode without copying, so the pointer lasts only until the vector is
// resized or destroyed. Tests write fields by byte offset and pass the same buffer to the driver
// through this cast.
PDEVMODEW AsDevmode(Bytes& b) { return reinterpret_cast<PDEVMODEW>(b.data()); }
LPWSTR W(std::u16string& s) { return s.data(); }

// Fixture that loads one build's library per test and holds its entry points. Each test starts
// with a reset spooler that has just kPrinter, reports Windows 5.1 and has no allocation faults.
// The expectations parameter supplies whatever differs between the builds: library name, private
// offsets, sizes and merge behaviour.
class UiDriver : public ::testing::TestWithParam<FlavourExpectations> {
protected:
    void SetUp() override {
        // The printer world and fault settings live outside the fixture object, so they are reset
        // before anything is loaded. A test that changes them can then not colour the next one.
        SpoolerTestReset();
        PlatformResetAllocationFaults();
        PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
        const std::string path = std::string(QPX_DRIVER_DIR) + "/" + E().library;
        module_ = LoadLibraryA(path.c_str());
        // A fatal failure here leaves SetUp at once, so no entry point is looked up in a null
        // module. The test body is then skipped, but TearDown still runs.
        ASSERT_NE(module_, nullptr) << path;
        convert_ = Proc<ConvertProc>("DrvConvertDevMode");
        caps_ = Proc<CapsProc>("DrvDeviceCapabilities");
        splCaps_ = Proc<SplCapsProc>("DrvSplDeviceCaps");
        docProps_ = Proc<DocPropsProc>("DrvDocumentProperties");
        advDocProps_ = Proc<AdvDocPropsProc>("DrvAdvancedDocumentProperties");
        event_ = Proc<EventProc>("DrvPrinterEvent");
        jobAttr_ = Proc<JobAttrProc>("DrvQueryJobAttributes");
        AddPrinter(kPrinter);
    }
    void TearDown() override {
        // Faults are lifted before the spooler is reset, and the library is unloaded last. module_
        // is tested because TearDown also runs when SetUp stopped at a failed load.
        PlatformResetAllocationFaults();
        PlatformSetVersion(5, 1, 2600, VER_PLATFORM_WIN32_NT);
        SpoolerTestReset();
        if (module_) FreeLibrary(module_);
    }

    const FlavourExpectations& E() const { return GetParam(); }
    // The private part does not sit at the same offsets in both builds. Tests name private fields
    // through this object, and E().shift makes the same test body fit either layout.
    DevmodeOffsets Off() const { return {E().shift}; }

    // Looks up an export and gives it the type of the driver's own declaration. A missing export
    // is recorded with EXPECT, since gtest's ASSERT cannot be used in a function that returns a
    // value. The null pointer is still returned, and calling through it would crash the test.
    template <typename T>
    T Proc(const char* name) {
        FARPROC p = GetProcAddress(module_, name);
        EXPECT_NE(p, nullptr) << name;
        return reinterpret_cast<T>(p);
    }

    // setup is taken by value so that only its name is overwritten; driver name, attributes and
    // the rest stay as the caller set them. The ASSERT leaves just this function: a caller goes on
    // after a failed add unless it checks for fatal failures itself.
    static void AddPrinter(const std::u16string& name, SPOOLER_PRINTER_SETUP setup = {}) {
        setup.pPrinterName = name.c_str();
        ASSERT_TRUE(SpoolerTestAddPrinter(&setup));
    }

    // Takes the name by value to get a mutable buffer for OpenPrinterW. The caller owns the handle
    // and closes it. Query tests ask for PRINTER_ACCESS_USE only, which shows that those entry
    // points do their work without administrative rights on the caller's handle.
    HANDLE Open(std::u16string name, ACCESS_MASK access = PRINTER_ALL_ACCESS) {
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, access};
        HANDLE h = nullptr;
        EXPECT_TRUE(OpenPrinterW(name.data(), &h, &defaults));
        return h;
    }

    // The driver's devmode for the printer as CDM_DRIVER_DEFAULT hands it out.
    Bytes DriverDefault(std::u16string name = kPrinter) {
        // The 0xCD fill makes bytes the driver did not write recognisable. size goes in as the
        // buffer's capacity and must come back as the devmode size.
        Bytes out(E().devmodeSize, 0xCD);
        LONG size = static_cast<LONG>(out.size());
        EXPECT_TRUE(convert_(W(name), nullptr, AsDevmode(out), &size, CDM_DRIVER_DEFAULT));
        EXPECT_EQ(size, static_cast<LONG>(E().devmodeSize));
        return out;
    }

    // CDM_CONVERT of `input` for the printer.
    Bytes Convert(Bytes input, std::u16string name = kPrinter) {
        // input was taken by value, so the caller's buffer stays as it was and can be changed and
        // converted again. The 0xCD fill matters to OlderSmallerDevmodeIsCopiedBackAsItIs, which
        // looks for it just behind the copied bytes.
        Bytes out(E().devmodeSize, 0xCD);
        LONG size = static_cast<LONG>(out.size());
        EXPECT_TRUE(convert_(W(name), AsDevmode(input), AsDevmode(out), &size, CDM_CONVERT));
        return out;
    }

    // Makes `devmode` the printer's stored default and writes its "Private DevMode" through the
    // initialisation event, so that the stored settings are used as they are.
    void StoreSettings(const Bytes& devmode, std::u16string name = kPrinter) {
        // The devmode has to be in place and the event has to follow. Without the "Private
        // DevMode" value that the event writes, the driver ignores the stored devmode and answers
        // with its defaults. Both ASSERTs leave only this helper, not the calling test.
        ASSERT_TRUE(SpoolerSetPrinterDevmode(name.c_str(), reinterpret_cast<const DEVMODEW*>(devmode.data())));
        ASSERT_TRUE(event_(W(name), PRINTER_EVENT_INITIALIZE, 0, 0));
    }

    // Reads the printer's "Private DevMode" value. rc receives the spooler's code, so that a
    // missing value (ERROR_FILE_NOT_FOUND) can be told from a stored one. On success the result is
    // cut to the stored length, and on failure it is empty.
    Bytes PrivateDevModeValue(std::u16string name, DWORD* rc) {
        HANDLE h = Open(name);
        // 512 bytes must hold the whole record. A longer one would make GetPrinterDataW fail, and
        // the helper would return an empty vector.
        Bytes value(512, 0);
        DWORD type = 0;
        DWORD needed = 0;
        std::u16string valueName = u"Private DevMode";
        *rc = GetPrinterDataW(h, valueName.data(), &type, value.data(), 512, &needed);
        ClosePrinter(h);
        value.resize(*rc == ERROR_SUCCESS ? needed : 0);
        return value;
    }

    // The procedure pointers below point into this module and are usable only until TearDown frees
    // it.
    HMODULE module_ = nullptr;
    ConvertProc convert_ = nullptr;
    CapsProc caps_ = nullptr;
    SplCapsProc splCaps_ = nullptr;
    DocPropsProc docProps_ = nullptr;
    AdvDocPropsProc advDocProps_ = nullptr;
    EventProc event_ = nullptr;
    JobAttrProc jobAttr_ = nullptr;
};

// ---- The devmode handed out -----------------------------------------------------------------

TEST_P(UiDriver, DefaultDevmodePublishesEveryFieldFromThePrivatePart) {
    const Bytes dm = DriverDefault();
    const DevmodeOffsets o = Off();
    EXPECT_EQ(GetText(dm, dm::kDeviceName, 32), kPrinter);
    EXPECT_EQ(Get16(dm, dm::kSpecVersion), 0x0401);
    EXPECT_EQ(Get16(dm, dm::kDriverVersion), 0x0200);
    // 220 bytes is the public part alone. The private part follows it, and its length is given
    // separately in dmDriverExtra.
    EXPECT_EQ(Get16(dm, dm::kSize), 220);
    EXPECT_EQ(static_cast<DWORD>(Get16(dm, dm::kDriverExtra)), E().privateSize);
    // 0x2F0F flags orientation, paper size, length and width (0x000F), copies, source, quality and
    // colour (0x0F00) and the Y resolution (0x2000). Duplex, TrueType option and collate are
    // filled in below but not flagged.
    EXPECT_EQ(Get32(dm, dm::kFields), 0x2F0F);
    EXPECT_EQ(Get16(dm, dm::kOrientation), 1);
    EXPECT_EQ(Get16(dm, dm::kPaperSize), 277);
    // Paper dimensions are in tenths of a millimetre, so 921 by 1311 is 92.1 by 131.1 mm. The
    // private part repeats both numbers further down.
    EXPECT_EQ(Get16(dm, dm::kPaperWidth), 921);
    EXPECT_EQ(Get16(dm, dm::kPaperLength), 1311);
    EXPECT_EQ(Get16(dm, dm::kCopies), 1);
    EXPECT_EQ(Get16(dm, dm::kDefaultSource), E().defaultSource);
    EXPECT_EQ(Get16(dm, dm::kPrintQuality), 300);
    EXPECT_EQ(Get16(dm, dm::kYResolution), 300);
    EXPECT_EQ(Get16(dm, dm::kColor), 2);
    EXPECT_EQ(Get16(dm, dm::kDuplex), 1);
    EXPECT_EQ(Get16(dm, dm::kTTOption), 1);
    EXPECT_EQ(Get16(dm, dm::kCollate), 0);
    EXPECT_EQ(Get16(dm, dm::kScale), 0);
    EXPECT_EQ(GetText(dm, dm::kFormName, 32), u"3.5 x 5 [inch]");
    EXPECT_EQ(Get32(dm, dm::kMediaType), 1);
    // From here on the private copies of the same settings are read. They must agree with the
    // public fields above: paper 277, orientation 1, one copy.
    EXPECT_EQ(Get32(dm, o.paperCode()), 277);
    EXPECT_EQ(Get32(dm, o.orientation()), 1);
    EXPECT_EQ(Get32(dm, o.copies()), 1);
    EXPECT_EQ(Get32(dm, o.paperWidth()), 921);
    EXPECT_EQ(Get32(dm, o.paperLength()), 1311);
    EXPECT_EQ(Get32(dm, o.modeValue()), 3);
    EXPECT_EQ(Get16(dm, o.colorAdjustment()), 24);        // caSize
    EXPECT_EQ(Get16(dm, o.colorAdjustment() + 6), 10000); // caRedGamma
    EXPECT_EQ(Get16(dm, o.colorAdjustment() + 14), 10000); // caReferenceWhite
    EXPECT_EQ(Get32(dm, o.zoom()), 100);
    EXPECT_EQ(Get32(dm, o.blockValid()), 0);
    EXPECT_EQ(Get32(dm, o.endMarker()), -1);
    EXPECT_EQ(static_cast<DWORD>(Get32(dm, o.signature())), 0x28116119u);
}

TEST_P(UiDriver, StoredSettingsCountOnlyWithTheirPrivateDevModeValue) {
    Bytes stored = DriverDefault();
    // Only the private copy count becomes 7, while dmCopies in the stored bytes stays 1. A 7 in
    // the public field later on therefore proves that it was derived from the private part and not
    // copied from the stored devmode.
    Set32(stored, Off().copies(), 7);
    ASSERT_TRUE(SpoolerSetPrinterDevmode(kPrinter.c_str(), AsDevmode(stored)));
    // A valid stored devmode without "Private DevMode" beside it still gives the defaults.
    EXPECT_EQ(Get32(DriverDefault(), Off().copies()), 1);

    // The event adds the missing "Private DevMode" value. The devmode stored above is not touched
    // again, yet from now on it counts.
    ASSERT_TRUE(event_(W(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
    const Bytes current = DriverDefault();
    EXPECT_EQ(Get32(current, Off().copies()), 7);
    EXPECT_EQ(Get16(current, dm::kCopies), 7);  // the public part follows the private part
}

TEST_P(UiDriver, StoredFieldsThatBreakTheirInvariantGetTheirDefaults) {
    Bytes stored = DriverDefault();
    // Zoom 999 and orientation 5 are out of range, while 12 copies is valid. The 12 must survive,
    // which shows that each field is repaired alone and one bad value does not throw away the
    // whole stored devmode.
    Set32(stored, Off().zoom(), 999);
    Set32(stored, Off().orientation(), 5);
    Set32(stored, Off().copies(), 12);
    StoreSettings(stored);
    const Bytes dm = DriverDefault();
    EXPECT_EQ(Get32(dm, Off().zoom()), 100);
    EXPECT_EQ(Get32(dm, Off().orientation()), 1);
    EXPECT_EQ(Get32(dm, Off().copies()), 12);
}

TEST_P(UiDriver, PublicFieldsAreTakenFieldByField) {
    // fields becomes the input's dmFields, and the next three values go into the public part
    // whether flagged or not. The want values are read from the private part of the result; copies
    // are checked in the public part too.
    struct Case {
        const char* what;
        DWORD fields;
        SHORT orientation, paper, copies;
        LONG wantOrientation, wantPaper, wantCopies;
    };
    // 570 copies is the largest count taken. 571 and 0 are not clamped but leave the default of 1.
    // Paper 9 (A4) is not in the driver's table, so 277 stays. The last row changes all three
    // values but flags none, so nothing changes.
    const Case cases[] = {
        {"570 copies", DM_COPIES, 1, 277, 570, 1, 277, 570},
        {"571 copies", DM_COPIES, 1, 277, 571, 1, 277, 1},
        {"0 copies", DM_COPIES, 1, 277, 0, 1, 277, 1},
        {"A4", DM_PAPERSIZE, 1, 9, 1, 1, 277, 1},
        {"sticker", DM_PAPERSIZE, 1, 282, 1, 1, 282, 1},
        {"landscape", DM_ORIENTATION, 2, 277, 1, 2, 277, 1},
        {"orientation 3", DM_ORIENTATION, 3, 277, 1, 1, 277, 1},
        {"fields not flagged", 0, 2, 282, 9, 1, 277, 1},
    };
    for (const Case& c : cases) {
        Bytes in = DriverDefault();
        // Replacing the mask limits the merge to the flagged field. The private part of the input
        // still holds the defaults, so the landscape row also shows that a flagged public field
        // wins over the private value in the same devmode: public 2 against private 1 gives 2.
        Set32(in, dm::kFields, static_cast<LONG>(c.fields));
        Set16(in, dm::kOrientation, c.orientation);
        Set16(in, dm::kPaperSize, c.paper);
        Set16(in, dm::kCopies, c.copies);
        const Bytes out = Convert(in);
        EXPECT_EQ(Get32(out, Off().orientation()), c.wantOrientation) << c.what;
        EXPECT_EQ(Get32(out, Off().paperCode()), c.wantPaper) << c.what;
        EXPECT_EQ(Get32(out, Off().copies()), c.wantCopies) << c.what;
        EXPECT_EQ(Get16(out, dm::kCopies), c.wantCopies) << c.what;
        // The mask in the result is the driver's full one again, however few flags the input had.
        EXPECT_EQ(Get32(out, dm::kFields), 0x2F0F) << c.what;
    }
}

TEST_P(UiDriver, PaperSizesOutsideTheExtentsAreTakenOnlyByTheXpBuild) {
    Bytes in = DriverDefault();
    Set32(in, dm::kFields, DM_PAPERSIZE);
    Set16(in, dm::kPaperSize, 280);
    // Width 0 lies below the smallest width, 921. DM_PAPERWIDTH is not flagged, yet the field is
    // looked at along with the paper size. The XP build stores the 0 in its private part, and the
    // other build keeps the 921 it had.
    Set16(in, dm::kPaperWidth, 0);
    const Bytes out = Convert(in);
    EXPECT_EQ(Get32(out, Off().paperCode()), 280);
    EXPECT_EQ(Get32(out, Off().paperWidth()), E().xpMerge ? 0 : 921);
    // Whatever the private width became, the public size is that of paper 280 in the table, 1561
    // by 2320.
    EXPECT_EQ(Get16(out, dm::kPaperWidth), 1561);   // always the table's size
    EXPECT_EQ(Get16(out, dm::kPaperLength), 2320);

    // Inside the extents both builds take them.
    Set16(in, dm::kPaperWidth, 1000);
    // 1000 lies between the width limits 921 and 1561, and 1400 between the length limits 1311 and
    // 2320. Still only DM_PAPERSIZE is flagged in the input.
    Set16(in, dm::kPaperLength, 1400);
    const Bytes inside = Convert(in);
    EXPECT_EQ(Get32(inside, Off().paperWidth()), 1000);
    EXPECT_EQ(Get32(inside, Off().paperLength()), 1400);
}

// Checks the merge of the private part when the devmode is the driver's own and names the same
// printer. Valid private values are taken, an invalid one leaves the current value, and the builds
// differ in how much of the remaining private part they copy.
TEST_P(UiDriver, OwnPrivateFieldsAreTakenAndBrokenOnesKeepTheirValue) {
    Bytes in = DriverDefault();
    Set32(in, Off().zoom(), 250);
    Set32(in, Off().blockValid(), 1);
    // 4336 is a length the driver takes; the table below shows 9000 and -1 being refused. The
    // value written into the parameter area checks that the block's content travels along with its
    // flag and length.
    Set32(in, Off().blockLength(), 4336);
    Set32(in, Off().parameterArea(), 4336);
    Set32(in, Off().colorValues(), 5);
    Set32(in, Off().collate(), 1);
    const Bytes out = Convert(in);
    EXPECT_EQ(Get32(out, Off().zoom()), 250);
    EXPECT_EQ(Get32(out, Off().blockValid()), 1);
    EXPECT_EQ(Get32(out, Off().blockLength()), 4336);
    EXPECT_EQ(Get32(out, Off().parameterArea()), 4336);
    // Only the XP build takes the rest of the private part.
    EXPECT_EQ(Get32(out, Off().colorValues()), E().xpMerge ? 5 : 0);
    EXPECT_EQ(Get32(out, Off().collate()), E().xpMerge ? 1 : 0);

    // One private field is set to a value that breaks its rule. kept is what the result must hold
    // there, which here equals the default because no settings are stored for the printer.
    struct Broken {
        const char* what;
        DWORD offset;
        LONG value;
        LONG kept;
    };
    const DevmodeOffsets o = Off();
    // The zoom rows sit on both sides of the range: 401 is just above the upper limit and 10 is
    // below the lower one. Each refused value leaves the default, for example 100 for zoom and 277
    // for the paper.
    const Broken broken[] = {
        {"zoom 10", o.zoom(), 10, 100},           {"zoom 401", o.zoom(), 401, 100},
        {"block length 9000", o.blockLength(), 9000, 0},
        {"block length -1", o.blockLength(), -1, 0},
        {"block flag 2", o.blockValid(), 2, 0},   {"paper 9", o.paperCode(), 9, 277},
        {"orientation 0", o.orientation(), 0, 1}, {"copies 571", o.copies(), 571, 1},
    };
    for (const Broken& b : broken) {
        Bytes bad = DriverDefault();
        Set32(bad, dm::kFields, 0);  // so that no public field hides what the private part did
        // A marker in an unrelated private field. The XP build must carry the 9 over even though
        // another field in the same private part is broken, so one bad field does not make it
        // refuse the rest.
        Set32(bad, o.colorValues() + 4, 9);
        Set32(bad, b.offset, b.value);
        const Bytes result = Convert(bad);
        EXPECT_EQ(Get32(result, b.offset), b.kept) << b.what;
        EXPECT_EQ(Get32(result, o.colorValues() + 4), E().xpMerge ? 9 : 0) << b.what;
    }
}

TEST_P(UiDriver, ThirtyOneCharacterDeviceNameMatchesItsLongPrinter) {
    // dmDeviceName holds 32 characters including the NUL, so a 40-character name can only appear
    // there as its first 31. The driver must compare with the same cut, or it would take its own
    // devmode for that of another printer.
    std::u16string longName = u"QPX-P4410 in the photo lab on floor two!";
    ASSERT_EQ(longName.size(), 40u);
    AddPrinter(longName);
    Bytes in = DriverDefault(longName);
    EXPECT_EQ(GetText(in, dm::kDeviceName, 32), longName.substr(0, 31));
    // Zoom exists only in the private part, which is taken only when the devmode is recognised as
    // this printer's. A 50 in the result proves the match; a mismatch would give 100.
    Set32(in, Off().zoom(), 50);
    EXPECT_EQ(Get32(Convert(in, longName), Off().zoom()), 50);
}

TEST_P(UiDriver, DevmodeOfAnotherPrinterOrDriver) {
    std::u16string other = u"Office laser";
    AddPrinter(other);
    Bytes ours = DriverDefault(other);  // our layout, but names another printer
    // Two different marks: orientation travels in the public part and zoom in the private part.
    // The result then shows separately which of the two parts was accepted.
    Set32(ours, dm::kFields, DM_ORIENTATION);
    Set16(ours, dm::kOrientation, 2);
    Set32(ours, Off().zoom(), 50);

    Bytes foreign(220 + 100, 0);  // another driver's devmode
    // The device name does match the target printer here. What sets this devmode apart is its
    // driver version and its 100-byte private part, so a matching name alone must not make the
    // private bytes count.
    SetText(foreign, dm::kDeviceName, 32, kPrinter);
    Set16(foreign, dm::kSpecVersion, 0x0401);
    Set16(foreign, dm::kDriverVersion, 0x0100);
    Set16(foreign, dm::kSize, 220);
    Set16(foreign, dm::kDriverExtra, 100);
    Set32(foreign, dm::kFields, DM_ORIENTATION | DM_COPIES);
    Set16(foreign, dm::kOrientation, 2);
    Set16(foreign, dm::kCopies, 3);

    // major is the Windows version reported during the conversion. It is independent of which
    // build is loaded, so both builds run all four rows.
    struct Case {
        const char* what;
        DWORD major;
        const Bytes* input;
        LONG orientation, zoom, copies;
    };
    // XP: the public fields of any devmode count, a private part only when it names this
    // printer. Vista: nothing of a devmode that fails the check, except our own layout naming
    // another printer while running on Vista.
    const bool xp = E().xpMerge;
    // Take the first two rows in the Vista build. On 5.1 the devmode naming "Office laser" is
    // ignored, giving orientation 1 and zoom 100; on 6.0 it is taken whole, giving 2 and 50. The
    // XP build gives 2 and 100 both times. The other driver's devmode gives the same result on
    // either version.
    const Case cases[] = {
        {"other printer on XP", 5, &ours, xp ? 2 : 1, 100, 1},
        {"other printer on Vista", 6, &ours, 2, xp ? 100 : 50, 1},
        {"other driver on XP", 5, &foreign, xp ? 2 : 1, 100, xp ? 3 : 1},
        {"other driver on Vista", 6, &foreign, xp ? 2 : 1, 100, xp ? 3 : 1},
    };
    for (const Case& c : cases) {
        // Set after the inputs were built, so it affects only the conversion. TearDown puts 5.1
        // back.
        PlatformSetVersion(c.major, c.major == 5 ? 1 : 0, 2600, VER_PLATFORM_WIN32_NT);
        const Bytes out = Convert(*c.input);
        EXPECT_EQ(Get32(out, Off().orientation()), c.orientation) << c.what;
        EXPECT_EQ(Get32(out, Off().zoom()), c.zoom) << c.what;
        EXPECT_EQ(Get32(out, Off().copies()), c.copies) << c.what;
        // The result names the printer it was made for, even where the input's private settings
        // for "Office laser" were accepted.
        EXPECT_EQ(GetText(out, dm::kDeviceName, 32), kPrinter) << c.what;
    }
}

// An input with the older version 0x0320 and a public part of 156 bytes is not merged or brought
// up to the current layout. The driver copies its bytes, limits the private part to its own
// private size and adjusts dmDriverExtra to match.
TEST_P(UiDriver, OlderSmallerDevmodeIsCopiedBackAsItIs) {
    struct Case {
        WORD extra;
        WORD kept;
    };
    // With 10 extra bytes, 166 are copied. With 6000, only the build's private size is kept behind
    // the 156 public bytes, because the output buffer is no larger than the driver's own devmode.
    const Case cases[] = {{10, 10}, {0, 0}, {6000, static_cast<WORD>(E().privateSize)}};
    for (const Case& c : cases) {
        Bytes in(156 + c.extra, 0);
        // Neighbouring bytes differ by 7, so a shifted or shortened copy shows up. The header
        // fields must be written after this loop, or the pattern would overwrite them.
        for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<BYTE>(i * 7 + 1);
        Set16(in, dm::kSpecVersion, 0x0320);
        Set16(in, dm::kSize, 156);
        Set16(in, dm::kDriverExtra, c.extra);
        Set32(in, dm::kFields, DM_COPIES);
        Set16(in, dm::kCopies, 4);
        const Bytes out = Convert(in);
        Bytes want(in.begin(), in.begin() + 156 + c.kept);
        // dmDriverExtra is the one field that may differ from the input. In the 6000 case it must
        // state the number of private bytes really copied.
        Set16(want, dm::kDriverExtra, c.kept);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin())) << c.extra;
        // std::equal compares only as many bytes as want holds, so the first byte behind the copy
        // is checked separately for the fill from Convert().
        EXPECT_EQ(out[156 + c.kept], 0xCD) << "nothing written past the copy";
    }
}

TEST_P(UiDriver, DeviceNameStopsAtTheCommaAndFormNameNamesThePaper) {
    std::u16string name = u"QPX-P4410,LocalOnly";
    AddPrinter(name);
    Bytes in = DriverDefault(name);
    // Only the part before the comma goes into dmDeviceName, although the conversion below still
    // passes the full printer name, which is the one registered with the spooler.
    EXPECT_EQ(GetText(in, dm::kDeviceName, 32), u"QPX-P4410");
    Set32(in, dm::kFields, DM_PAPERSIZE);
    // The input still carries the form name of paper 277. The result must show name and size of
    // 282, so the paper code decides and the old form name is replaced.
    Set16(in, dm::kPaperSize, 282);
    const Bytes out = Convert(in, name);
    EXPECT_EQ(GetText(out, dm::kFormName, 32), u"sticker paper size");
    EXPECT_EQ(Get16(out, dm::kPaperWidth), 925);
    EXPECT_EQ(Get16(out, dm::kPaperLength), 1461);
}

TEST_P(UiDriver, ConvertDevModeArgumentsAndBufferSizes) {
    // The 16 spare bytes serve the last call of the test, which passes a buffer larger than a
    // devmode.
    Bytes out(E().devmodeSize + 16, 0);
    Bytes in = DriverDefault();
    LONG size = static_cast<LONG>(E().devmodeSize) - 1;
    SetLastError(0);
    EXPECT_FALSE(convert_(W(kPrinter), nullptr, AsDevmode(out), &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    // With CDM_DRIVER_DEFAULT, a buffer one byte short fails but size is set to what is needed, so
    // a caller can allocate and try again. CDM_CONVERT below fails with the same error and leaves
    // size alone.
    EXPECT_EQ(size, static_cast<LONG>(E().devmodeSize));

    size = static_cast<LONG>(E().devmodeSize);
    // A null output buffer is reported as too small, while a null size pointer in the next call is
    // an invalid parameter, as there is nowhere to report the length.
    EXPECT_FALSE(convert_(W(kPrinter), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_FALSE(convert_(W(kPrinter), nullptr, AsDevmode(out), nullptr, CDM_DRIVER_DEFAULT));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    size = static_cast<LONG>(E().devmodeSize) - 1;
    EXPECT_FALSE(convert_(W(kPrinter), AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(size, static_cast<LONG>(E().devmodeSize) - 1);
    // size is made large enough again so that the following failures come from the missing input,
    // the unsupported mode and the unknown printer, and not from the buffer check.
    size = static_cast<LONG>(E().devmodeSize);
    EXPECT_FALSE(convert_(W(kPrinter), nullptr, AsDevmode(out), &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(convert_(W(kPrinter), AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT351));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    std::u16string unknown = u"No such printer";
    EXPECT_FALSE(convert_(W(unknown), AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A larger buffer is fine; the size comes back as the devmode size.
    size = static_cast<LONG>(out.size());
    EXPECT_TRUE(convert_(W(kPrinter), AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT));
    EXPECT_EQ(size, static_cast<LONG>(E().devmodeSize));
}

TEST_P(UiDriver, ConvertDevModeFailsWhenNoSettingsObjectCanBeHad) {
    Bytes in = DriverDefault();
    Bytes out(E().devmodeSize, 0xCD);
    LONG size = static_cast<LONG>(out.size());
    // Taken after the test's own set-up calls, so that equality at the end means the failed
    // conversion released whatever it had obtained.
    const SIZE_T live = PlatformLiveAllocationCount();
    PlatformFailAllAllocations(TRUE);
    EXPECT_FALSE(convert_(W(kPrinter), AsDevmode(in), AsDevmode(out), &size, CDM_CONVERT));
    PlatformFailAllAllocations(FALSE);
    // This failure sets size to 0 but leaves the output buffer untouched, unlike the buffer-size
    // failures in the previous test.
    EXPECT_EQ(size, 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(out[0], 0xCD);
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
}

// ---- Document properties without a dialog ---------------------------------------------------

TEST_P(UiDriver, DocumentPropertiesWithoutDialog) {
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    Bytes in = DriverDefault();
    Set32(in, dm::kFields, DM_ORIENTATION);
    Set16(in, dm::kOrientation, 2);
    Bytes out(E().devmodeSize, 0xCD);

    // Mode 0 only asks for the size and needs neither devmode.
    EXPECT_EQ(docProps_(nullptr, h, W(kPrinter), nullptr, nullptr, 0), static_cast<LONG>(E().devmodeSize));
    SetLastError(0);
    // Each flag needs its buffer: DM_COPY an output and DM_MODIFY an input. The two calls leave
    // out one of them in turn and must return -1.
    EXPECT_EQ(docProps_(nullptr, h, W(kPrinter), nullptr, AsDevmode(in), DM_COPY), -1);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(docProps_(nullptr, h, W(kPrinter), AsDevmode(out), nullptr, DM_COPY | DM_MODIFY), -1);

    // The result 1 is IDOK, given without any dialog because DM_PROMPT is not set. The flagged
    // orientation of the input ends up in the output.
    EXPECT_EQ(docProps_(nullptr, h, W(kPrinter), AsDevmode(out), AsDevmode(in),
                        DM_COPY | DM_MODIFY | DM_UPDATE), 1);
    EXPECT_EQ(Get32(out, Off().orientation()), 2);
    // DM_UPDATE stores nothing here.
    DWORD rc = 0;
    PrivateDevModeValue(kPrinter, &rc);
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // No settings change is announced either, which fits with nothing having been stored.
    EXPECT_EQ(SpoolerTestBroadcastCount(), 0u);

    // Without DM_UPDATE or DM_COPY nothing is written.
    Bytes untouched(E().devmodeSize, 0xCD);
    // The call succeeds even though the merged devmode goes nowhere: DM_MODIFY alone only names
    // the input.
    EXPECT_EQ(docProps_(nullptr, h, W(kPrinter), AsDevmode(untouched), AsDevmode(in), DM_MODIFY), 1);
    EXPECT_EQ(untouched[0], 0xCD);
    ClosePrinter(h);
}

TEST_P(UiDriver, PromptedDocumentPropertiesFailUntilTheSheetsExist) {
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    Bytes out(E().devmodeSize, 0xCD);
    // DM_PROMPT makes the whole call fail, DM_COPY included, so out keeps its fill. The advanced
    // call fails in the same way and reports ERROR_NOT_SUPPORTED.
    EXPECT_EQ(docProps_(nullptr, h, W(kPrinter), AsDevmode(out), nullptr, DM_COPY | DM_PROMPT), -1);
    EXPECT_EQ(advDocProps_(nullptr, h, W(kPrinter), AsDevmode(out), nullptr), -1);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    EXPECT_EQ(out[0], 0xCD);
    ClosePrinter(h);
}

// ---- Capabilities ---------------------------------------------------------------------------

TEST_P(UiDriver, EveryCapabilityIndex) {
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    const DWORD no = 0xFFFFFFFFu;
    // Indexed by capability number. 0xFFFFFFFF means the driver does not answer the question,
    // which is different from 0, an answer such as "no duplex" or "no collation". The extents pack
    // two numbers: width 921 in the low word and length 1311 in the high word.
    const DWORD expected[36] = {
        no,                          // 0
        0x2F0F, 5, 5,                // fields, papers, paper sizes
        (1311u << 16) | 921u,        // min extent
        (2320u << 16) | 1561u,       // max extent
        no, 0, 220, E().privateSize, // bins, duplex, size, extra
        0x0401, 0x0200, no, 1, no,   // version, driver, bin names, resolutions, dependencies
        1, 5, 90, 570, no,           // truetype, paper names, orientation, copies, bin adjust
        1, no, 0, no, no,            // EMF, data type, collate, manufacturer, model
        no, no, no, no, 5,           // personality, rates, memory, media ready
        0, no, 1, no, no, no,        // staple, ppm, colour, N-up, media type names, media types
    };
    for (DWORD index = 0; index < 36; ++index) {
        EXPECT_EQ(caps_(h, W(kPrinter), index, nullptr, nullptr), expected[index]) << index;
    }
    // 36 is the first index behind the table and is refused like an unsupported one.
    EXPECT_EQ(caps_(h, W(kPrinter), 36, nullptr, nullptr), no);
    // Only the low word selects the capability: 0x10002 answers like index 2, the paper list.
    EXPECT_EQ(caps_(h, W(kPrinter), 0x10002, nullptr, nullptr), 5u);
    ClosePrinter(h);
}

TEST_P(UiDriver, CapabilityListsAreWrittenInTableOrder) {
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    WORD papers[8] = {};
    EXPECT_EQ(caps_(h, W(kPrinter), 0x10002, papers, nullptr), 5u);
    // The buffer has three entries more than there are papers. They must stay 0, which shows that
    // the driver writes five and stops.
    const WORD wantPapers[8] = {277, 276, 278, 280, 282, 0, 0, 0};
    EXPECT_TRUE(std::equal(std::begin(papers), std::end(papers), wantPapers));

    LONG sizes[10] = {};
    EXPECT_EQ(caps_(h, W(kPrinter), DC_PAPERSIZE, sizes, nullptr), 5u);
    // Width and length pairs in the same order as the paper codes above: 277 is 921 by 1311, and
    // 280, the fourth, is 1561 by 2320. Entries at the same position in the two lists belong
    // together.
    const LONG wantSizes[10] = {921, 1311, 1050, 1561, 1311, 1812, 1561, 2320, 925, 1461};
    EXPECT_TRUE(std::equal(std::begin(sizes), std::end(sizes), wantSizes));

    // Given a buffer, the extent queries write width and length as two LONGs, besides the packed
    // form checked in EveryCapabilityIndex.
    LONG pair[2] = {};
    caps_(h, W(kPrinter), DC_MINEXTENT, pair, nullptr);
    EXPECT_EQ(pair[0], 921);
    EXPECT_EQ(pair[1], 1311);
    caps_(h, W(kPrinter), DC_MAXEXTENT, pair, nullptr);
    EXPECT_EQ(pair[0], 1561);
    EXPECT_EQ(pair[1], 2320);
    caps_(h, W(kPrinter), DC_ENUMRESOLUTIONS, pair, nullptr);
    EXPECT_EQ(pair[0], 300);
    EXPECT_EQ(pair[1], 300);

    const char16_t* names[5] = {u"3.5 x 5 [inch]", u"4 x 6 [inch]", u"5 x 7 [inch]",
                                u"6 x 9 [inch]", u"sticker paper size"};
    for (WORD index : {DC_PAPERNAMES, DC_MEDIAREADY}) {
        // Each name has a fixed slot of 64 characters. The '#' fill shows whether the driver
        // clears the rest of a slot or just ends the name with one NUL.
        std::u16string slots(5 * 64, u'#');
        EXPECT_EQ(caps_(h, W(kPrinter), index, slots.data(), nullptr), 5u);
        for (int i = 0; i < 5; ++i) {
            const std::u16string slot = slots.substr(i * 64, 64);
            EXPECT_EQ(std::u16string(slot.c_str()), names[i]) << index;
            // Searches from the end of the name for anything but NUL, so a single '#' left in the
            // slot fails the check.
            EXPECT_EQ(slot.find_first_not_of(u'\0', std::char_traits<char16_t>::length(names[i])),
                      std::u16string::npos) << "slot is NUL-padded";
        }
    }

    // Unsupported lists write nothing even with a buffer.
    for (WORD index : {DC_BINS, DC_BINNAMES, DC_MEDIATYPES}) {
        BYTE buffer[64];
        std::memset(buffer, 0xAB, sizeof(buffer));
        EXPECT_EQ(caps_(h, W(kPrinter), index, buffer, nullptr), 0xFFFFFFFFu);
        EXPECT_EQ(buffer[0], 0xAB);
    }
    ClosePrinter(h);
}

TEST_P(UiDriver, FieldsAnswerIsTheSameWhateverDevmodeIsPassed) {
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    Bytes in = DriverDefault();
    // These flags differ from the driver's set, and duplex and collate are not in it at all. The
    // answer stays 0x2F0F, so it is neither narrowed nor widened by the caller's devmode.
    Set32(in, dm::kFields, DM_ORIENTATION | DM_DUPLEX | DM_COLLATE);
    Set16(in, dm::kOrientation, 2);
    EXPECT_EQ(caps_(h, W(kPrinter), DC_FIELDS, nullptr, AsDevmode(in)), 0x2F0Fu);
    ClosePrinter(h);
}

TEST_P(UiDriver, SpoolerPaperNameListFitsTheBuffer) {
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    struct Case {
        DWORD chars;
        DWORD result;
        int written;
    };
    // The buffer size counts characters, and only whole 64-character slots are used. 200
    // characters hold three names (192), 64 hold one, and 63 hold none, which is an error. 640
    // would hold ten, but there are only five papers. The result is the number written, not the
    // number available.
    const Case cases[] = {{200, 3, 3}, {63, 0xFFFFFFFFu, 0}, {640, 5, 5}, {64, 1, 1}};
    for (const Case& c : cases) {
        for (WORD index : {DC_PAPERNAMES, DC_MEDIAREADY}) {
            std::u16string buffer(640, u'#');
            EXPECT_EQ(splCaps_(h, W(kPrinter), index, buffer.data(), c.chars, nullptr), c.result)
                << c.chars;
            // Looks at the first character of all ten slots, so it also catches names written
            // beyond the size that was passed.
            for (int i = 0; i < 10; ++i) {
                const bool written = i < c.written;
                EXPECT_EQ(buffer[i * 64] != u'#', written) << c.chars << " slot " << i;
            }
        }
    }
    // Without a buffer the call returns the full count, so a caller can size one: 5 names need 320
    // characters.
    EXPECT_EQ(splCaps_(h, W(kPrinter), DC_PAPERNAMES, nullptr, 0, nullptr), 5u);
    std::u16string buffer(640, u'#');
    // This entry point serves just the two name lists tested above. The paper codes, which caps_
    // does answer, are refused here even with a large buffer.
    EXPECT_EQ(splCaps_(h, W(kPrinter), DC_PAPERS, buffer.data(), 640, nullptr), 0xFFFFFFFFu);
    ClosePrinter(h);
}

TEST_P(UiDriver, CapabilityQueriesFailWithoutMemoryAndLeakNothing) {
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    // Counted after the printer is opened, so the handle's own allocations belong to the baseline.
    const SIZE_T live = PlatformLiveAllocationCount();
    PlatformFailAllAllocations(TRUE);
    EXPECT_EQ(caps_(h, W(kPrinter), DC_COPIES, nullptr, nullptr), 0xFFFFFFFFu);
    std::u16string buffer(640, u'#');
    EXPECT_EQ(splCaps_(h, W(kPrinter), DC_PAPERNAMES, buffer.data(), 640, nullptr), 0xFFFFFFFFu);
    PlatformFailAllAllocations(FALSE);
    EXPECT_EQ(PlatformLiveAllocationCount(), live);

    // Each allocation of the call in turn: either the full answer or -1, never a leak.
    bool answered = false;
    // Moves the failing allocation further along until the call gets through with all it needs.
    // The limit of 20 keeps the loop finite, and answered must be true at the end, or the full
    // answer was never reached.
    for (DWORD n = 1; n < 20 && !answered; ++n) {
        PlatformFailAllocationAfter(n);
        const DWORD r = caps_(h, W(kPrinter), DC_COPIES, nullptr, nullptr);
        // The fault is lifted before any check, so it can hit only the call under test.
        PlatformResetAllocationFaults();
        EXPECT_TRUE(r == 570u || r == 0xFFFFFFFFu) << n;
        EXPECT_EQ(PlatformLiveAllocationCount(), live) << n;
        answered = r == 570u;
    }
    EXPECT_TRUE(answered);
    ClosePrinter(h);
}

// ---- Printer events and the other spooler questions ----------------------------------------

TEST_P(UiDriver, PrinterEventsAcceptedByBuild) {
    // Runs from below the first event to beyond the last. Accepted are 1 up to the build's
    // lastEvent; -1, 0 and anything higher must fail with ERROR_INVALID_PARAMETER.
    for (INT ev = -1; ev <= 9; ++ev) {
        SetLastError(0);
        const bool want = ev >= 1 && ev <= E().lastEvent;
        EXPECT_EQ(event_(W(kPrinter), ev, 0, 0) != FALSE, want) << ev;
        if (!want) {
            EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << ev;
        }
    }
}

TEST_P(UiDriver, InitialisationStoresTheDefaultPrinterSettingsRecord) {
    ASSERT_TRUE(event_(W(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
    DWORD rc = 0;
    const Bytes record = PrivateDevModeValue(kPrinter, &rc);
    ASSERT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS));
    // The record's length depends on the build. The checks below cover it completely: three LONGs,
    // thirty LONGs of colour data, four LONGs of 1, then zeros.
    ASSERT_EQ(record.size(), E().recordSize);
    EXPECT_EQ(Get32(record, 0), 2);        // HTFlags
    EXPECT_EQ(Get32(record, 4), 7);        // HTPatternSize
    EXPECT_EQ(Get32(record, 8), 0);        // DevPelsDPI
    // Thirty LONGs from offset 12 reach up to 12 + 4 * 30 = 132, where the next group starts.
    const LONG colorInfo[30] = {6810, 3050, 0,    2260, 6550, 0,     1810, 500, 0,   2000,
                                2450, 65534, 5210, 2100, 0,    4750,  5100, 0,   3324, 3474,
                                10000, 10000, 10000, 10000, 1422, 952, 787, 495, 324, 248};
    for (int i = 0; i < 30; ++i) EXPECT_EQ(Get32(record, 12 + 4 * i), colorInfo[i]) << i;
    // Of these, 132, 136 and 144 are the selectors that HandlingSelectorsOfTheStoredRecord changes
    // for N-up, page order and copies. As stored here, all are 1.
    for (DWORD off : {132u, 136u, 140u, 144u}) EXPECT_EQ(Get32(record, off), 1) << off;
    // Both builds share the layout up to offset 148. Whatever follows must be zero up to the
    // build's own record size.
    for (DWORD off = 148; off < record.size(); ++off) EXPECT_EQ(record[off], 0) << off;
}

TEST_P(UiDriver, InitialisationMarksOnlyTheKnownUserModeDriver) {
    std::u16string name = u"Colour management printer";
    SPOOLER_PRINTER_SETUP setup = {};
    setup.pDriverName = u"VA-DAD Driver/CM with UserMode";
    AddPrinter(name, setup);
    // The loop copies each name because W() needs a mutable string. kPrinter was added without
    // this driver name and serves as the counter-check: it must not be marked in either build.
    for (std::u16string printer : {name, kPrinter}) {
        ASSERT_TRUE(event_(W(printer), PRINTER_EVENT_INITIALIZE, 0, 0));
        HANDLE h = Open(printer);
        BYTE value[64] = {};
        DWORD type = 0;
        DWORD needed = 0;
        std::u16string valueName = u"SPLUserModePrinterDriver";
        const DWORD rc = GetPrinterDataW(h, valueName.data(), &type, value, sizeof(value), &needed);
        ClosePrinter(h);
        if (E().userModeTable && printer == name) {
            ASSERT_EQ(rc, static_cast<DWORD>(ERROR_SUCCESS));
            EXPECT_EQ(type, REG_SZ);
            // The length is in bytes: seven characters of two bytes each. As no NUL is stored, the
            // string below is built with an explicit length of 7.
            ASSERT_EQ(needed, 14u);  // "VUVIRUZ" without its NUL
            EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(value), 7), u"VUVIRUZ");
        } else {
            EXPECT_EQ(rc, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
        }
    }
}

// The event reports success when the printer refuses administrative access, when it does not
// exist, and when memory runs out. A caller therefore cannot tell from the result whether the
// record was written.
TEST_P(UiDriver, InitialisationSucceedsEvenWhenNothingCanBeStored) {
    std::u16string locked = u"Locked printer";
    SPOOLER_PRINTER_SETUP setup = {};
    setup.DeniedAccess = PRINTER_ACCESS_ADMINISTER;
    AddPrinter(locked, setup);
    EXPECT_TRUE(event_(W(locked), PRINTER_EVENT_INITIALIZE, 0, 0));
    std::u16string missing = u"Gone";
    EXPECT_TRUE(event_(W(missing), PRINTER_EVENT_INITIALIZE, 0, 0));
    PlatformFailAllAllocations(TRUE);
    EXPECT_TRUE(event_(W(kPrinter), PRINTER_EVENT_INITIALIZE, 0, 0));
    PlatformFailAllAllocations(FALSE);
    // Reads kPrinter, where only the memory failure was in the way. The value must be absent
    // altogether and not stored in part.
    DWORD rc = 0;
    PrivateDevModeValue(kPrinter, &rc);
    EXPECT_EQ(rc, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_P(UiDriver, FixedAnswersToTheSpooler) {
    auto docEvent = Proc<DocEventProc>("DrvDocumentEvent");
    auto upgrade = Proc<UpgradeProc>("DrvUpgradePrinter");
    auto queryPrint = Proc<QueryPrintProc>("DevQueryPrint");
    auto queryPrintEx = Proc<QueryPrintExProc>("DevQueryPrintEx");
    auto colorProfile = Proc<ColorProfileProc>("DrvQueryColorProfile");
    // The loop stops before DOCUMENTEVENT_LAST. The answer does not depend on the arguments, so
    // null pointers are enough.
    for (INT esc = DOCUMENTEVENT_FIRST; esc < DOCUMENTEVENT_LAST; ++esc) {
        EXPECT_EQ(docEvent(nullptr, nullptr, esc, 0, nullptr, 0, nullptr), DOCUMENTEVENT_UNSUPPORTED);
    }
    BYTE info[16] = {};
    EXPECT_TRUE(upgrade(1, info));
    SetLastError(0);
    // Only level 1 with a non-null buffer is accepted. Level 2 fails for its level, and the last
    // call fails for its null pointer.
    EXPECT_FALSE(upgrade(2, info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(upgrade(1, nullptr));
    // Starts at a non-zero value, so the 0 expected afterwards must have been written by the call.
    // The call without a result pointer must succeed as well.
    DWORD resource = 77;
    EXPECT_TRUE(queryPrint(nullptr, nullptr, &resource));
    EXPECT_EQ(resource, 0u);
    EXPECT_TRUE(queryPrint(nullptr, nullptr, nullptr));
    EXPECT_TRUE(queryPrintEx(nullptr));
    ULONG size = 0;
    FLONG flags = 0;
    EXPECT_FALSE(colorProfile(nullptr, nullptr, 0, nullptr, &size, &flags));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

// ---- Job attributes -------------------------------------------------------------------------

class JobAttributes : public UiDriver {
protected:
    // Stores settings with the given copies, collate and N-up request, and a print processor
    // with the given abilities.
    void Prepare(LONG copies, LONG collate, LONG nupPages, DWORD maxCopies, DWORD nupMask) {
        // Starting from the defaults keeps all the other settings valid, so the three values below
        // are the only ones that differ.
        Bytes stored = DriverDefault();
        Set32(stored, Off().copies(), copies);
        Set32(stored, Off().collate(), collate);
        Set32(stored, Off().nupPages(), nupPages);
        StoreSettings(stored);
        // In order: level 1, the mask of supported page counts per side, the page-order abilities
        // and the highest copy count. The printer must already exist, since the capabilities are
        // attached to it by name.
        const PRINTPROCESSOR_CAPS_1 caps = {1, nupMask, REVERSE_PRINT | BOOKLET_PRINT, maxCopies};
        ASSERT_TRUE(SpoolerTestSetProcessorCaps(kPrinter.c_str(), &caps));
    }

    // The caller's devmode: a plain public devmode of another driver.
    static Bytes CallerDevmode(DWORD nup) {
        // Has no private part, so the copies and N-up that the job tests expect can come only from
        // the printer's stored settings. This devmode contributes its dmNup, and the 600 dpi that
        // the higher levels report.
        Bytes d(220, 0);
        Set16(d, dm::kSpecVersion, 0x0401);
        Set16(d, dm::kSize, 220);
        Set16(d, dm::kPrintQuality, 600);
        Set16(d, dm::kYResolution, 600);
        // 7 is not a valid collate value. It shows whether the call wrote dmCollate: success
        // replaces it with 0 or 1, failure leaves it.
        Set16(d, dm::kCollate, 7);
        Set32(d, dm::kNup, static_cast<LONG>(nup));
        return d;
    }
};

TEST_P(JobAttributes, CopiesAndCollation) {
    struct Case {
        const char* what;
        LONG copies, collate;
        DWORD maxCopies;
        DWORD job, drv;
        SHORT dmCollate;
    };
    // The processor takes over only if its limit is above the count. At a limit of 999 the
    // driver's share is 1 when collated and 570 when not. At 3, and also at exactly 5, the driver
    // is given all 5 copies. The job count stays at the stored number in all rows.
    const Case cases[] = {
        {"collated, processor can", 5, 1, 999, 5, 1, 1},
        {"uncollated, processor can", 5, 0, 999, 5, 570, 0},
        {"processor cannot", 5, 1, 3, 5, 5, 1},
        {"processor exactly at the count", 5, 1, 5, 5, 5, 1},
        {"one copy", 1, 1, 999, 1, 1, 1},
    };
    for (const Case& c : cases) {
        // The reset removes the printer with its settings from the previous case, so it is added
        // again before Prepare() stores new ones.
        SpoolerTestReset();
        AddPrinter(kPrinter);
        Prepare(c.copies, c.collate, 0, c.maxCopies, 0x1);
        HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
        Bytes d = CallerDevmode(1);
        ATTRIBUTE_INFO_1 a = {};
        ASSERT_TRUE(jobAttr_(h, AsDevmode(d), 1, reinterpret_cast<LPBYTE>(&a))) << c.what;
        EXPECT_EQ(a.dwJobNumberOfCopies, c.job) << c.what;
        EXPECT_EQ(a.dwDrvNumberOfCopies, c.drv) << c.what;
        // The call also changes the caller's devmode: the 7 is replaced by the stored collate
        // setting.
        EXPECT_EQ(Get16(d, dm::kCollate), c.dmCollate) << c.what;
        EXPECT_EQ(a.dwJobNumberOfPagesPerSide, 1u);
        EXPECT_EQ(a.dwDrvNumberOfPagesPerSide, 1u);
        EXPECT_EQ(a.dwNupBorderFlags, NO_BORDER_PRINT);
        ClosePrinter(h);
    }
}

TEST_P(JobAttributes, PagesPerSide) {
    struct Case {
        const char* what;
        LONG nupPages;
        DWORD mask, dmNup;
        DWORD pages;
    };
    // Bit n-1 of the mask stands for n pages, so 4-up needs 0x8, and 0x4 offers only 3-up. 33 has
    // no bit in a 32-bit mask and falls back to 1 even with all bits set. DMNUP_ONEUP in the
    // caller's devmode overrides the stored 4.
    const Case cases[] = {
        {"4 up, supported", 4, 0x8, DMNUP_SYSTEM, 4},
        {"4 up, one-up devmode", 4, 0x8, DMNUP_ONEUP, 1},
        {"4 up, not supported", 4, 0x4, DMNUP_SYSTEM, 1},
        {"33 up", 33, 0xFFFFFFFF, DMNUP_SYSTEM, 1},
    };
    for (const Case& c : cases) {
        SpoolerTestReset();
        AddPrinter(kPrinter);
        Prepare(1, 0, c.nupPages, 999, c.mask);
        HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
        Bytes d = CallerDevmode(c.dmNup);
        ATTRIBUTE_INFO_1 a = {};
        ASSERT_TRUE(jobAttr_(h, AsDevmode(d), 1, reinterpret_cast<LPBYTE>(&a))) << c.what;
        EXPECT_EQ(a.dwJobNumberOfPagesPerSide, c.pages) << c.what;
        EXPECT_EQ(a.dwDrvNumberOfPagesPerSide, 1u) << c.what;
        EXPECT_EQ(a.dwNupBorderFlags, NO_BORDER_PRINT) << c.what;
        ClosePrinter(h);
    }
}

TEST_P(JobAttributes, PageOrderAndBorders) {
    struct Case {
        const char* what;
        LONG pageOrder, booklet, nupBorder;
        DWORD processorOrderFlags;
        DWORD jobOrder;  // 0x5A5A5A5A: the caller's value left as it was
        DWORD border;
    };
    // Page order 1 asks for reverse printing, which is passed on only if the processor offers it.
    // With booklet set but no duplex, the order flag becomes 0 although the processor could do
    // both. Page order 2 leaves the caller's field unwritten. The border appears only in the row
    // that sets nupBorder.
    const Case cases[] = {
        {"reverse, processor can", 1, 0, 0, REVERSE_PRINT | BOOKLET_PRINT, REVERSE_PRINT, NO_BORDER_PRINT},
        {"reverse, processor cannot", 1, 0, 0, BOOKLET_PRINT, 0, NO_BORDER_PRINT},
        {"booklet without duplex", 1, 1, 0, REVERSE_PRINT | BOOKLET_PRINT, 0, NO_BORDER_PRINT},
        {"other page-order request", 2, 0, 1, REVERSE_PRINT, 0x5A5A5A5Au, BORDER_PRINT},
    };
    for (const Case& c : cases) {
        SpoolerTestReset();
        AddPrinter(kPrinter);
        Bytes stored = DriverDefault();
        Set32(stored, Off().pageOrder(), c.pageOrder);
        Set32(stored, Off().booklet(), c.booklet);
        // Four pages per side in all rows, matching bit 0x8 of the capabilities below, so the
        // border setting can take effect.
        Set32(stored, Off().nupPages(), 4);
        Set32(stored, Off().nupBorder(), c.nupBorder);
        StoreSettings(stored);
        const PRINTPROCESSOR_CAPS_1 caps = {1, 0x8, c.processorOrderFlags, 999};
        ASSERT_TRUE(SpoolerTestSetProcessorCaps(kPrinter.c_str(), &caps));
        HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
        Bytes d = CallerDevmode(DMNUP_SYSTEM);
        ATTRIBUTE_INFO_1 a;
        // Filled with 0x5A and not zeroed, because 0 is a valid answer here and must be told from
        // a field the call did not write.
        std::memset(&a, 0x5A, sizeof(a));
        ASSERT_TRUE(jobAttr_(h, AsDevmode(d), 1, reinterpret_cast<LPBYTE>(&a))) << c.what;
        EXPECT_EQ(a.dwJobPageOrderFlags, c.jobOrder) << c.what;
        EXPECT_EQ(a.dwDrvPageOrderFlags, 0u) << c.what;
        EXPECT_EQ(a.dwJobNumberOfPagesPerSide, 4u) << c.what;
        EXPECT_EQ(a.dwNupBorderFlags, c.border) << c.what;
        ClosePrinter(h);
    }
}

// A stored record whose selectors pick the other row of the handling tables: N-up and page
// order left alone, copies passed through unchanged; all three left alone computes nothing.
TEST_P(JobAttributes, HandlingSelectorsOfTheStoredRecord) {
    // The three selectors go into the record at 132, 136 and 144. computed is the expected return
    // value, and the remaining members are the attributes and dmCollate after the call.
    struct Case {
        const char* what;
        LONG nupSel, orderSel, copiesSel;
        bool computed;
        DWORD pages, jobOrder, job, drv;
        SHORT dmCollate;
    };
    // The settings ask for 5 uncollated copies, 4-up and reverse order. With all selectors at 1
    // that would give 4 pages, REVERSE_PRINT, job 5 and driver 570. Each of the first three rows
    // sets one selector to 0 and changes just its own answer: pages 1, order 0 or driver copies 5.
    const Case cases[] = {
        {"N-up left alone", 0, 1, 1, true, 1, REVERSE_PRINT, 5, 570, 0},
        {"page order left alone", 1, 0, 1, true, 4, 0, 5, 570, 0},
        {"copies passed through", 1, 1, 0, true, 4, REVERSE_PRINT, 5, 5, 0},
        {"nothing for the processor", 0, 0, 0, false, 0x5A5A5A5Au, 0x5A5A5A5Au, 0x5A5A5A5Au,
         0x5A5A5A5Au, 7},
    };
    for (const Case& c : cases) {
        SpoolerTestReset();
        AddPrinter(kPrinter);
        Bytes stored = DriverDefault();
        Set32(stored, Off().copies(), 5);
        Set32(stored, Off().nupPages(), 4);
        Set32(stored, Off().pageOrder(), 1);
        StoreSettings(stored);
        DWORD rc = 0;
        // The record written by the event is read back, patched and stored again, so everything
        // but the three selectors keeps its valid content.
        Bytes record = PrivateDevModeValue(kPrinter, &rc);
        ASSERT_EQ(record.size(), E().recordSize);
        Set32(record, 132, c.nupSel);
        Set32(record, 136, c.orderSel);
        Set32(record, 144, c.copiesSel);
        // Needs full access, as the same handle writes the printer's data before it is used for
        // the query.
        HANDLE h = Open(kPrinter);
        std::u16string valueName = u"Private DevMode";
        ASSERT_EQ(SetPrinterDataW(h, valueName.data(), REG_BINARY, record.data(),
                                  static_cast<DWORD>(record.size())),
                  static_cast<DWORD>(ERROR_SUCCESS));
        const PRINTPROCESSOR_CAPS_1 caps = {1, 0x8, REVERSE_PRINT, 999};
        ASSERT_TRUE(SpoolerTestSetProcessorCaps(kPrinter.c_str(), &caps));
        Bytes d = CallerDevmode(DMNUP_SYSTEM);
        ATTRIBUTE_INFO_1 a;
        std::memset(&a, 0x5A, sizeof(a));
        EXPECT_EQ(jobAttr_(h, AsDevmode(d), 1, reinterpret_cast<LPBYTE>(&a)) != FALSE, c.computed)
            << c.what;
        EXPECT_EQ(a.dwJobNumberOfPagesPerSide, c.pages) << c.what;
        EXPECT_EQ(a.dwJobPageOrderFlags, c.jobOrder) << c.what;
        EXPECT_EQ(a.dwJobNumberOfCopies, c.job) << c.what;
        EXPECT_EQ(a.dwDrvNumberOfCopies, c.drv) << c.what;
        EXPECT_EQ(Get16(d, dm::kCollate), c.dmCollate) << c.what;
        ClosePrinter(h);
    }
}

TEST_P(JobAttributes, LevelsFillTheirExtraFields) {
    Prepare(2, 1, 0, 999, 0x1);
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    // The same library is run under both versions, because part of level 4 depends on the running
    // Windows and not only on the build.
    for (DWORD major : {5u, 6u}) {
        PlatformSetVersion(major, major == 5 ? 1 : 0, 6000, VER_PLATFORM_WIN32_NT);
        Bytes d = CallerDevmode(1);
        ATTRIBUTE_INFO_4 a;
        std::memset(&a, 0x5A, sizeof(a));
        ASSERT_TRUE(jobAttr_(h, AsDevmode(d), 4, reinterpret_cast<LPBYTE>(&a)));
        EXPECT_EQ(a.dwJobNumberOfCopies, 2u);
        // A build that does not fill level 4 still returns TRUE and sets the copies, but leaves
        // the extra fields as they were. A caller cannot take success as proof that they are
        // valid.
        const bool level4 = E().fillsLevel4;
        EXPECT_EQ(a.dwColorOptimization, level4 ? 0u : 0x5A5A5A5Au);
        EXPECT_EQ(a.dmPrintQuality, level4 ? 600 : 0x5A5A);
        // The duplex, direction, booklet and scaling fields need both the build that fills level 4
        // and a reported version of 6. On 5.1 that build fills only the colour and resolution
        // fields checked above.
        const bool filled = level4 && major == 6;
        EXPECT_EQ(a.dwDuplexFlags, filled ? 2u : 0x5A5A5A5Au) << major;
        EXPECT_EQ(a.dwNupDirection, filled ? 1u : 0x5A5A5A5Au) << major;
        EXPECT_EQ(a.dwBookletFlags, filled ? 0u : 0x5A5A5A5Au) << major;
        EXPECT_EQ(a.dwScalingPercentX, filled ? 100u : 0x5A5A5A5Au) << major;
        EXPECT_EQ(a.dwScalingPercentY, filled ? 100u : 0x5A5A5A5Au) << major;

        // Levels 3 and 2 are filled by both builds on either version. The 600 is the resolution
        // from the caller's devmode, not the driver's own 300.
        ATTRIBUTE_INFO_3 a3;
        std::memset(&a3, 0x5A, sizeof(a3));
        ASSERT_TRUE(jobAttr_(h, AsDevmode(d), 3, reinterpret_cast<LPBYTE>(&a3)));
        EXPECT_EQ(a3.dwColorOptimization, 0u);
        EXPECT_EQ(a3.dmPrintQuality, 600);
        EXPECT_EQ(a3.dmYResolution, 600);
        ATTRIBUTE_INFO_2 a2;
        std::memset(&a2, 0x5A, sizeof(a2));
        ASSERT_TRUE(jobAttr_(h, AsDevmode(d), 2, reinterpret_cast<LPBYTE>(&a2)));
        EXPECT_EQ(a2.dwColorOptimization, 0u);
    }
    ClosePrinter(h);
}

TEST_P(JobAttributes, FailWithoutUsablePrintProcessorCapabilities) {
    struct Case {
        const char* what;
        DWORD attributes;
        bool capsPublished;
        DWORD level;
        const char16_t* processor;
    };
    // Each row spoils one condition and keeps the others usable, so the failure can be put down to
    // that one. In the third row the record is published but carries level 2, and only level 1 is
    // accepted.
    const Case cases[] = {
        {"RAW-only printer", PRINTER_ATTRIBUTE_RAW_ONLY, true, 1, nullptr},
        {"nothing published", 0, false, 1, nullptr},
        {"level 2 record", 0, true, 2, nullptr},
        {"no print processor", 0, true, 1, u""},
    };
    for (const Case& c : cases) {
        SpoolerTestReset();
        SPOOLER_PRINTER_SETUP setup = {};
        setup.Attributes = c.attributes;
        setup.pPrintProcessor = c.processor;
        const PRINTPROCESSOR_CAPS_1 caps = {c.level, 0xF, 0, 999};
        setup.pProcessorCaps = &caps;
        AddPrinter(kPrinter, setup);
        // The printer was added with capabilities, and this takes them away again, leaving a
        // printer that is normal in every other way.
        if (!c.capsPublished) {
            ASSERT_TRUE(SpoolerTestSetProcessorCaps(kPrinter.c_str(), nullptr));
        }
        HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
        Bytes d = CallerDevmode(1);
        ATTRIBUTE_INFO_1 a;
        std::memset(&a, 0x5A, sizeof(a));
        EXPECT_FALSE(jobAttr_(h, AsDevmode(d), 1, reinterpret_cast<LPBYTE>(&a))) << c.what;
        // A failed call must not leave half an answer: neither the attributes nor the caller's
        // dmCollate may have changed.
        EXPECT_EQ(a.dwJobNumberOfCopies, 0x5A5A5A5Au) << c.what;
        EXPECT_EQ(Get16(d, dm::kCollate), 7) << c.what;
        ClosePrinter(h);
    }
}

TEST_P(JobAttributes, FailWithoutMemoryAndLeakNothing) {
    Prepare(5, 1, 0, 999, 0x1);
    HANDLE h = Open(kPrinter, PRINTER_ACCESS_USE);
    const SIZE_T live = PlatformLiveAllocationCount();
    bool succeeded = false;
    bool sawNoMemory = false;
    // Moves the failing allocation along, as in the capability test. A return of TRUE alone does
    // not end the loop: the stored count of 5 must come back too, so an answer made from other
    // settings after a failed allocation is not taken for the full one.
    for (DWORD n = 1; n < 30 && !succeeded; ++n) {
        Bytes d = CallerDevmode(1);
        ATTRIBUTE_INFO_1 a = {};
        SetLastError(0);
        PlatformFailAllocationAfter(n);
        const BOOL ok = jobAttr_(h, AsDevmode(d), 1, reinterpret_cast<LPBYTE>(&a));
        PlatformResetAllocationFaults();
        EXPECT_EQ(PlatformLiveAllocationCount(), live) << n;
        // At least one failure on the way must report ERROR_NOT_ENOUGH_MEMORY. Single failures may
        // leave another code, so it is not demanded of each.
        if (!ok) sawNoMemory = sawNoMemory || GetLastError() == ERROR_NOT_ENOUGH_MEMORY;
        succeeded = ok && a.dwJobNumberOfCopies == 5;
    }
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(sawNoMemory);
    ClosePrinter(h);
}

// Gives the test instances readable endings in place of 0 and 1. gtest requires the names to be
// unique and made of letters, digits and underscores.
std::string FlavourName(const ::testing::TestParamInfo<FlavourExpectations>& info) {
    return info.param.name;
}

// Each fixture needs its own instantiation. The derived fixture inherits the helpers but not the
// tests of UiDriver, so those run once per build and are not repeated under JobAttributes.
INSTANTIATE_TEST_SUITE_P(Builds, UiDriver, ::testing::Values(kXp, kVistaBuild), FlavourName);
INSTANTIATE_TEST_SUITE_P(Builds, JobAttributes, ::testing::Values(kXp, kVistaBuild), FlavourName);

}  // namespace
