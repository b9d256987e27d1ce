// The instance API as the print-time consumer and the user-interface driver use it: exports,
// argument and state rules, error codes, the parameter block in and out.
#include <gtest/gtest.h>

#include <cstring>

#include "filter/pipeline/parameter_block.h"
#include "filter_test_support.h"

namespace filter_test {
namespace {

// Calls the library through its exports and checks results, error codes and what is left in the
// caller's variables. Tests without the fixture look up exports or pass a null instance, while
// fixture tests work on one newly opened instance whose blocks are counted again at the end. Page
// tests follow the order initpage, startpage, convert, endpage, freepage, and also step out of it
// to see the refusal. Block tests fetch the 4336-byte parameter block, edit a copy and set it
// back. Out variables often start with odd values, so that a write or a missing write shows.
constexpr const char* kExportNames[10] = {
    "plugin_filter_open",      "plugin_filter_close",      "plugin_filter_initpage",
    "plugin_filter_startpage", "plugin_filter_endpage",    "plugin_filter_freepage",
    "plugin_filter_do",        "plugin_filter_disposPtr",  "plugin_filter_preference",
    "plugin_filter_setPrinterParam"};

// Whatever a test obtains beyond instance_, such as output buffers or further instances, it must
// dispose of itself, or the count in TearDown no longer matches.
class FilterApi : public ::testing::Test {
protected:
    // The baseline is taken before open, so it excludes the instance. If open fails, the test body
    // is skipped but TearDown still runs with a null instance, which close and disposPtr accept.
    void SetUp() override {
        ASSERT_TRUE(lib_.complete());
        baseline_ = PlatformLiveAllocationCount();
        SHORT error = -1;
        instance_ = lib_.open(&error);
        ASSERT_NE(instance_, nullptr);
        ASSERT_EQ(error, 0);
    }
    // Close comes first because it needs the instance block that disposPtr then frees. It may be
    // the second close of the same instance, as in the last test.
    void TearDown() override {
        lib_.close(instance_);
        lib_.disposPtr(instance_);
        EXPECT_EQ(PlatformLiveAllocationCount(), baseline_) << "blocks leaked";
    }

    // Being a member, the library is there before SetUp and goes away only after TearDown, so it
    // outlives the instance.
    FilterLibrary lib_;
    void* instance_ = nullptr;
    SIZE_T baseline_ = 0;
};

TEST(FilterExports, OrdinalsOneToTenAreTheTenExportsInOrder) {
    FilterLibrary lib;
    ASSERT_TRUE(lib.complete());
    for (WORD ordinal = 1; ordinal <= 10; ++ordinal) {
        // Ordinals count from 1 and the array from 0: ordinal 10 is compared with slot 9,
        // plugin_filter_setPrinterParam. The null check is needed as well, since two failed
        // lookups would compare equal.
        FARPROC byOrdinal = GetProcAddress(lib.module, MAKEINTRESOURCEA(ordinal));
        EXPECT_NE(byOrdinal, nullptr) << ordinal;
        EXPECT_EQ(byOrdinal, GetProcAddress(lib.module, kExportNames[ordinal - 1])) << ordinal;
    }
}

TEST(FilterExports, ColourEngineFunctionsByNameAliasAndOrdinalRunTheSameCode) {
    // Plain names at ordinals 11 .. 23, the decorated aliases (argument bytes on the 32-bit
    // platform) at 24 .. 36, both in the same order.
    struct ColourExport {
        const char* name;
        const char* alias;
    };
    const ColourExport exports[13] = {
        {"SDKCMCloseProfile", "_SDKCMCloseProfile_@4"},
        {"SDKCMConvertColorWorldToIPB", "_SDKCMConvertColorWorldToIPB_@8"},
        {"SDKCMCreatLUT", "_SDKCMCreatLUT_@24"},
        {"SDKCMCreateColorWorld", "_SDKCMCreateColorWorld_@20"},
        {"SDKCMDisposeColorWorld", "_SDKCMDisposeColorWorld_@4"},
        {"SDKCMGetNumsOfInPixComp", "_SDKCMGetNumsOfInPixComp_@4"},
        {"SDKCMGetNumsOfOutPixComp", "_SDKCMGetNumsOfOutPixComp_@4"},
        {"SDKCMGetPartialProfileElement", "_SDKCMGetPartialProfileElement_@20"},
        {"SDKCMGetProfileHeader", "_SDKCMGetProfileHeader_@8"},
        {"SDKCMGetTagTableInfo", "_SDKCMGetTagTableInfo_@12"},
        {"SDKCMMatchPixelMap", "_SDKCMMatchPixelMap_@12"},
        {"SDKCMMatchPlaneMap", "_SDKCMMatchPlaneMap_@12"},
        {"SDKCMOpenProfile", "_SDKCMOpenProfile_@8"},
    };
    FilterLibrary lib;
    ASSERT_TRUE(lib.complete());
    for (WORD i = 0; i < 13; ++i) {
        const ColourExport& e = exports[i];
        FARPROC byName = GetProcAddress(lib.module, e.name);
        // Stops here on a null address, because a missing alias or ordinal would otherwise equal
        // it and pass.
        ASSERT_NE(byName, nullptr) << e.name;
        EXPECT_EQ(GetProcAddress(lib.module, e.alias), byName) << e.alias;
        // With i = 2, SDKCMCreatLUT is expected at ordinals 13 and 26. The order of the table is
        // therefore part of the check.
        EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(11 + i)), byName) << e.name;
        EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(24 + i)), byName) << e.alias;
    }
    // The last alias sits at 24 + 12 = 36, so 37 must be unused.
    EXPECT_EQ(GetProcAddress(lib.module, MAKEINTRESOURCEA(37)), nullptr);
    // A decorated name is an alias only: the host symbol table has the plain name alone.
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "_SDKCMOpenProfile_@8"), nullptr);
}

// The error is reset before each call, so every 1006 comes from the call just made. The refused
// convert and preference also set their count or size to 0, while setPrinterParam is checked for
// its error only.
TEST(FilterExports, NullInstanceIsRefusedWithInvalidExceptByEndpage) {
    FilterLibrary lib;
    ASSERT_TRUE(lib.complete());
    SHORT error = 0;
    EXPECT_EQ(lib.initpage(nullptr, 8, 8, 0, &error), 0);
    EXPECT_EQ(error, 1006);
    error = 0;
    EXPECT_EQ(lib.startpage(nullptr, &error), 0);
    EXPECT_EQ(error, 1006);
    error = 0;
    EXPECT_EQ(lib.freepage(nullptr, &error), 0);
    EXPECT_EQ(error, 1006);
    error = 0;
    BYTE raster[3] = {};
    BYTE* out = nullptr;
    DWORD lines = 77;
    EXPECT_EQ(lib.convert(nullptr, raster, 1, &out, &lines, &error), 0);
    EXPECT_EQ(error, 1006);
    EXPECT_EQ(lines, 0u);
    EXPECT_EQ(out, nullptr);
    error = 0;
    // A size that would be right for the block, so the null instance is the only thing to refuse.
    DWORD size = 4336;
    EXPECT_EQ(lib.preference(nullptr, 2, 0, nullptr, &size, &error), 0);
    EXPECT_EQ(error, 1006);
    EXPECT_EQ(size, 0u);
    error = 0;
    BYTE value = 0;
    size = 1;
    EXPECT_EQ(lib.setPrinterParam(nullptr, 1, &value, &size, &error), 0);
    EXPECT_EQ(error, 1006);
    // Endpage counts a null instance as success and still writes the error, turning 55 into 0.
    error = 55;
    EXPECT_EQ(lib.endpage(nullptr, &error), 1);
    EXPECT_EQ(error, 0);
    // Neither reports anything; both must simply return.
    lib.close(nullptr);
    lib.disposPtr(nullptr);
}

// The second argument of preference selects the action: 0 resets the block, 1 sets it, 2 gets it,
// and 4 and 5 switch a stage on and off.
TEST_F(FilterApi, DefaultBlockComesOutWithItsHeaderAndMtfOn) {
    DWORD size = 0;
    SHORT error = -1;
    // A get with a null buffer is a size query: it succeeds and stores the number of bytes needed.
    EXPECT_EQ(lib_.preference(instance_, 2, 0, nullptr, &size, &error), 1);
    EXPECT_EQ(size, 4336u);
    EXPECT_EQ(error, 0);
    std::vector<BYTE> block = lib_.GetBlock(instance_);
    // Two little-endian 32-bit values: F0 10 00 00 is 0x10F0 = 4336, the block size, and 08 05 00
    // 20 is the signature 0x20000508.
    const BYTE header[8] = {0xF0, 0x10, 0x00, 0x00, 0x08, 0x05, 0x00, 0x20};
    EXPECT_EQ(std::memcmp(block.data(), header, 8), 0);
    const BYTE mtfOn[4] = {1, 0, 0, 0};
    EXPECT_EQ(std::memcmp(block.data() + 536, mtfOn, 4), 0);
    // The default profiles live in the module directory.
    std::string input(reinterpret_cast<const char*>(block.data() + kInputProfileOffset));
    EXPECT_NE(input.find("R17O50.ICC"), std::string::npos) << input;
    EXPECT_EQ(input.find('\\'), 0u) << "a module path written as the system writes it";
}

TEST_F(FilterApi, GetBlockSizeRules) {
    std::vector<BYTE> buffer(4336, 0xEE);
    SHORT error = 0;
    // One byte short of the block. The refusal also sets the size to 0, so a caller that tries
    // again must fill it in anew.
    DWORD size = 4335;
    EXPECT_EQ(lib_.preference(instance_, 2, 0, buffer.data(), &size, &error), 0);
    EXPECT_EQ(error, 1006);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(buffer[0], 0xEE) << "nothing copied on a refused get";
    error = 0;
    // With a buffer the size address is required, even though the buffer is large enough.
    EXPECT_EQ(lib_.preference(instance_, 2, 0, buffer.data(), nullptr, &error), 0);
    EXPECT_EQ(error, 1006);
}

// Unusable arguments give 1006, and a block whose own header is wrong gives 1106. In both cases
// the instance must keep the block it had.
TEST_F(FilterApi, SetBlockRefusesBadSizesAndHeadersAndKeepsTheBlock) {
    std::vector<BYTE> before = lib_.GetBlock(instance_);
    std::vector<BYTE> changed = before;
    // MTF is on by default, so clearing it makes the edited block differ from the stored one.
    // Without that, a block taken by mistake would go unnoticed.
    changed[kMtfFilterOffset] = 0;  // a visible difference, were it taken

    struct Case {
        const char* what;
        DWORD headerSize;
        DWORD signature;
        DWORD sizeArgument;
        bool nullBuffer;
        bool nullSize;
        SHORT expected;
    };
    // Each row spoils one thing and leaves the rest valid, so the expected code can be traced to a
    // single rule.
    const Case cases[] = {
        {"size argument 4335", 4336, 0x20000508, 4335, false, false, 1006},
        {"null buffer", 4336, 0x20000508, 4336, true, false, 1006},
        {"null size address", 4336, 0x20000508, 4336, false, true, 1006},
        {"block_size 4337", 4337, 0x20000508, 4336, false, false, 1106},
        {"wrong signature", 4336, 0x20000509, 4336, false, false, 1106},
    };
    for (const Case& c : cases) {
        // The refusal has to work without an error address too, when the result 0 is the only sign
        // of it.
        for (bool withErrorAddress : {true, false}) {
            // A new copy for each run, because the header fields are overwritten with the values
            // of the case.
            std::vector<BYTE> block = changed;
            ParameterBlockSetU32(block.data(), kBlockSizeOffset, c.headerSize);
            ParameterBlockSetU32(block.data(), kBlockSignatureOffset, c.signature);
            DWORD size = c.sizeArgument;
            SHORT error = 0;
            LONG result = lib_.preference(instance_, 1, 0, c.nullBuffer ? nullptr : block.data(),
                                          c.nullSize ? nullptr : &size,
                                          withErrorAddress ? &error : nullptr);
            EXPECT_EQ(result, 0) << c.what;
            if (withErrorAddress) {
                EXPECT_EQ(error, c.expected) << c.what;
            }
            // Compares the whole block, so a partial copy would show as well.
            EXPECT_EQ(lib_.GetBlock(instance_), before) << c.what << ", error address " << withErrorAddress;
        }
    }
}

TEST_F(FilterApi, BlockCopiedFromOneInstanceMakesTheOtherEqual) {
    // Give the first instance a block unlike the default one.
    std::vector<BYTE> edited = lib_.GetBlock(instance_);
    ParameterBlockSetMtfValue(edited.data(), 12, 417);
    ParameterBlockSetRenderingIntent(edited.data(), 2);
    edited[kInputCurveOffset + kCurveLutOffset + 10] = 99;
    ASSERT_TRUE(lib_.SetBlock(instance_, edited));
    DWORD size = 0;
    // Switches the input curve on by action rather than by editing; the switch is kept in the
    // block and so must travel with it.
    ASSERT_EQ(lib_.preference(instance_, 4, 1, nullptr, &size, nullptr), 1);

    SHORT error = -1;
    void* other = lib_.open(&error);
    ASSERT_NE(other, nullptr);
    std::vector<BYTE> fromFirst = lib_.GetBlock(instance_);
    // The blocks must differ beforehand, or the equality after the copy would prove nothing.
    EXPECT_NE(fromFirst, lib_.GetBlock(other));
    ASSERT_TRUE(lib_.SetBlock(other, fromFirst));
    EXPECT_EQ(lib_.GetBlock(other), fromFirst);

    // Reset brings the default back.
    size = 99;
    // Reset takes no buffer and sets the size from 99 to 0.
    EXPECT_EQ(lib_.preference(other, 0, 0, nullptr, &size, &error), 1);
    EXPECT_EQ(size, 0u);
    // A newly opened instance serves as the yardstick for the default block, so no default values
    // are repeated here.
    void* fresh = lib_.open(&error);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(lib_.GetBlock(other), lib_.GetBlock(fresh));
    // TearDown releases instance_ alone, so these two are closed and disposed of here.
    for (void* i : {other, fresh}) {
        lib_.close(i);
        lib_.disposPtr(i);
    }
}

TEST_F(FilterApi, StageSwitchesByKind) {
    // Indexed by kind, from 1 to 4. Slot 0 only fills the gap, since kind 0 is refused.
    const DWORD offsets[5] = {0, kInputCurveOnOffset, kOutputCurveOnOffset, kColorMatchingOffset,
                              kMtfFilterOffset};
    for (SHORT kind = 1; kind <= 4; ++kind) {
        // On, off, on: a stage that was already on, as MTF is by default, still has to change
        // twice, so a switch that does nothing is caught.
        for (SHORT type : {4, 5, 4}) {
            DWORD size = 7;
            SHORT error = -1;
            EXPECT_EQ(lib_.preference(instance_, type, kind, nullptr, &size, &error), 1);
            EXPECT_EQ(error, 0);
            EXPECT_EQ(size, 0u);
            std::vector<BYTE> block = lib_.GetBlock(instance_);
            // The switch is stored as a whole 32-bit value, 1 after type 4 and 0 after type 5.
            EXPECT_EQ(ParameterBlockGetI32(block.data(), offsets[kind]), type == 4 ? 1 : 0)
                << "type " << type << " kind " << kind;
        }
    }
    // All four stages are on at this point, so a refused call that switched one off would show in
    // the comparison at the end.
    std::vector<BYTE> before = lib_.GetBlock(instance_);
    for (SHORT type : {4, 5}) {
        // The values just outside 1 to 4, and a negative one. The size is set to 0 on refusal just
        // as on success, so only the result and the error tell them apart.
        for (SHORT kind : {0, 5, -1}) {
            DWORD size = 7;
            SHORT error = 0;
            EXPECT_EQ(lib_.preference(instance_, type, kind, nullptr, &size, &error), 0);
            EXPECT_EQ(error, 1006);
            EXPECT_EQ(size, 0u);
        }
    }
    // An unknown type is refused whatever the kind.
    for (SHORT type : {6, -1, 100}) {
        DWORD size = 7;
        SHORT error = 0;
        EXPECT_EQ(lib_.preference(instance_, type, 0, nullptr, &size, &error), 0) << type;
        EXPECT_EQ(error, 1006);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(lib_.GetBlock(instance_), before);
}

// Type 1 takes only 0 and 1, types 2 to 4 are tried at both ends of the byte range, and 0, 5 and
// -1 are no types at all. The size must be exactly 1, so even a valid value is refused with size
// 0, 2 or 4.
TEST_F(FilterApi, SetPrinterParamAcceptsOneByteOfTheKnownTypes) {
    struct Case {
        SHORT type;
        BYTE value;
        DWORD size;
        bool accepted;
    };
    const Case cases[] = {
        {1, 0, 1, true},    {1, 1, 1, true},    {1, 2, 1, false},  {1, 255, 1, false},
        {2, 0, 1, true},    {2, 255, 1, true},  {3, 0, 1, true},   {3, 255, 1, true},
        {4, 0, 1, true},    {4, 255, 1, true},  {5, 0, 1, false},  {0, 0, 1, false},
        {-1, 0, 1, false},  {2, 50, 0, false},  {2, 50, 2, false}, {1, 0, 4, false},
    };
    for (const Case& c : cases) {
        BYTE value = c.value;
        DWORD size = c.size;
        // Unlike preference, which writes 0 on success, this call does not touch the error then,
        // so a caller must go by the result.
        SHORT error = 1234;  // left alone on success
        LONG result = lib_.setPrinterParam(instance_, c.type, &value, &size, &error);
        EXPECT_EQ(result, c.accepted ? 1 : 0) << "type " << c.type << " value " << int(c.value);
        EXPECT_EQ(error, c.accepted ? 1234 : 1006) << "type " << c.type;
    }
    DWORD size = 1;
    SHORT error = 0;
    EXPECT_EQ(lib_.setPrinterParam(instance_, 2, nullptr, &size, &error), 0);
    EXPECT_EQ(error, 1006);
    BYTE value = 1;
    error = 0;
    EXPECT_EQ(lib_.setPrinterParam(instance_, 1, &value, nullptr, &error), 0);
    EXPECT_EQ(error, 1006);
    // Still usable after the refusals.
    std::vector<BYTE> raster = PictureRaster(8, 4);
    // A whole page is converted to show that the accepted values and the refusals leave the
    // instance able to work.
    PageResult page = ConvertPage(lib_, instance_, raster, 8, 4, 0, 0);
    EXPECT_EQ(page.result, 1);
    EXPECT_EQ(page.error, 0);
}

TEST_F(FilterApi, PageSizeAndOrderRules) {
    SHORT error = 0;
    // Each pair spoils one dimension: 0 is too small, and 65536 is the first value that no longer
    // fits in 16 bits.
    for (auto [width, lines] : {std::pair<DWORD, DWORD>{0, 4}, {4, 0}, {65536, 4}, {4, 65536}}) {
        error = 0;
        EXPECT_EQ(lib_.initpage(instance_, width, lines, 0, &error), 0) << width << " x " << lines;
        EXPECT_EQ(error, 1006);
    }
    error = 0;
    // The refused initpage calls above must not have left a page that can be started.
    EXPECT_EQ(lib_.startpage(instance_, &error), 0) << "no page prepared";
    EXPECT_EQ(error, 1006);

    std::vector<BYTE> raster = PictureRaster(8, 6);
    ASSERT_EQ(lib_.initpage(instance_, 8, 6, 0, &error), 1);
    BYTE* out = nullptr;
    DWORD outLines = 99;
    error = 0;
    // The line count is right here, so the missing startpage is the only reason for the refusal.
    EXPECT_EQ(lib_.convert(instance_, raster.data(), 6, &out, &outLines, &error), 0)
        << "the page was not started";
    EXPECT_EQ(error, 1006);
    EXPECT_EQ(out, nullptr);

    ASSERT_EQ(lib_.startpage(instance_, &error), 1);
    BYTE sentinel = 0;
    // One line fewer and one more than the 6 prepared: convert takes the whole page in one call,
    // not a part of it.
    for (DWORD wrong : {5u, 7u}) {
        // Starting from null and from a real address shows both kinds of unwanted write, a pointer
        // stored and a pointer cleared.
        for (BYTE* start : {static_cast<BYTE*>(nullptr), &sentinel}) {
            out = start;
            error = 0;
            EXPECT_EQ(lib_.convert(instance_, raster.data(), wrong, &out, &outLines, &error), 0);
            EXPECT_EQ(error, 1006);
            EXPECT_EQ(out, start) << "the output address is left as it was";
        }
    }
    // The page is still started and converts with the right count.
    out = nullptr;
    EXPECT_EQ(lib_.convert(instance_, raster.data(), 6, &out, &outLines, &error), 1);
    EXPECT_EQ(outLines, 6u);
    // The buffer handed out by convert belongs to the caller and is released with the same call
    // that disposes of an instance.
    lib_.disposPtr(out);
    EXPECT_EQ(lib_.endpage(instance_, &error), 1);

    // After freepage the page must be prepared again.
    EXPECT_EQ(lib_.freepage(instance_, &error), 1);
    error = 0;
    // Freepage undoes initpage, not just startpage, so starting again is refused until a new
    // initpage.
    EXPECT_EQ(lib_.startpage(instance_, &error), 0);
    EXPECT_EQ(error, 1006);
}

// Uses the default block, in which MTF is on; all 13 lines must come out of the one call, with
// none held back at the end of the page.
TEST_F(FilterApi, MtfPageKeepsItsLinesAndASecondConversionGivesNothing) {
    const DWORD width = 21, lines = 13;
    ASSERT_TRUE(lib_.SetParam(instance_, 1, 0));
    std::vector<BYTE> raster = PictureRaster(width, lines);
    SHORT error = -1;
    ASSERT_EQ(lib_.initpage(instance_, width, lines, 0, &error), 1);
    ASSERT_EQ(lib_.startpage(instance_, &error), 1);
    BYTE* out = nullptr;
    DWORD outLines = 0;
    ASSERT_EQ(lib_.convert(instance_, raster.data(), lines, &out, &outLines, &error), 1);
    EXPECT_EQ(outLines, lines);
    ASSERT_NE(out, nullptr);
    lib_.disposPtr(out);

    // The window has run through the page: a second conversion without a new start produces
    // no line and hands back no buffer.
    out = nullptr;
    outLines = 99;
    error = -1;
    // The result is 1 and the error 0 although nothing was produced, so a caller has to look at
    // the line count or the pointer before using the output.
    EXPECT_EQ(lib_.convert(instance_, raster.data(), lines, &out, &outLines, &error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(outLines, 0u);
    EXPECT_EQ(out, nullptr);

    // A new start begins the page afresh.
    ASSERT_EQ(lib_.startpage(instance_, &error), 1);
    ASSERT_EQ(lib_.convert(instance_, raster.data(), lines, &out, &outLines, &error), 1);
    EXPECT_EQ(outLines, lines);
    lib_.disposPtr(out);
}

// With colour matching on, initpage needs a usable input profile. An empty path is an invalid
// argument, 1006, while a path that leads to no file gives 1005.
TEST_F(FilterApi, UnusableColourMatchingFailsThePageAndKeepsNothingOfIt) {
    struct Case {
        const char* what;
        const char* inputProfile;
        SHORT expected;
    };
    const Case cases[] = {
        {"empty profile path", "", 1006},
        {"profile file missing", "\\nowhere\\missing.icc", 1005},
    };
    for (const Case& c : cases) {
        // The second round fetches the block stored by the first, with matching already on. Both
        // fields are written each time, so the cases do not depend on their order.
        std::vector<BYTE> block = lib_.GetBlock(instance_);
        ASSERT_TRUE(ParameterBlockSetText(block.data(), kInputProfileOffset, c.inputProfile));
        ParameterBlockSetI32(block.data(), kColorMatchingOffset, 1);
        ASSERT_TRUE(lib_.SetBlock(instance_, block));
        // Taken after SetBlock and just before initpage, so the comparison covers only what the
        // failed preparation leaves allocated.
        SIZE_T before = PlatformLiveAllocationCount();
        SHORT error = 0;
        EXPECT_EQ(lib_.initpage(instance_, 16, 8, 0, &error), 0) << c.what;
        EXPECT_EQ(error, c.expected) << c.what;
        EXPECT_EQ(PlatformLiveAllocationCount(), before) << c.what << ": the MTF line block was not released";
        error = 0;
        // A failed initpage must not count as a prepared page, so startpage is refused with its
        // own 1006.
        EXPECT_EQ(lib_.startpage(instance_, &error), 0) << c.what;
        EXPECT_EQ(error, 1006);
    }
}

TEST_F(FilterApi, ClosedInstanceConvertsNothingAndCanStillBeDisposed) {
    std::vector<BYTE> raster = PictureRaster(8, 4);
    SHORT error = -1;
    ASSERT_EQ(lib_.initpage(instance_, 8, 4, 0, &error), 1);
    ASSERT_EQ(lib_.startpage(instance_, &error), 1);
    // Closed in the middle of a started page, without endpage or freepage, so close has to end the
    // page itself.
    lib_.close(instance_);
    error = 0;
    EXPECT_EQ(lib_.initpage(instance_, 8, 4, 0, &error), 0);
    EXPECT_EQ(error, 1006);
    BYTE* out = nullptr;
    DWORD outLines = 0;
    error = 0;
    // The raster and line count match the page started before the close, so the refusal comes from
    // the closed state alone.
    EXPECT_EQ(lib_.convert(instance_, raster.data(), 4, &out, &outLines, &error), 0);
    EXPECT_EQ(error, 1006);
    EXPECT_EQ(out, nullptr);
    // TearDown closes again and disposes; the live-block count shows nothing was left behind.
}

}  // namespace
}  // namespace filter_test
