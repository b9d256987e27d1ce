// Whole pages through the filter engine compared with the thermal engines called directly:
// the first engine's 3-byte lines, the second engine's 9-bit planes, DatTrns.bin and the 6x9
// page that stays on the first engine.
#include <gtest/gtest.h>

#include "engine_reference.h"
#include "filter/pipeline/parameter_block.h"
#include "filter_test_support.h"

namespace filter_test {
namespace {

// An instance with every optional stage off, so the thermal stage sees the raster as given.
void* OpenWithStagesOff(const FilterLibrary& lib) {
    SHORT error = -1;
    void* instance = lib.open(&error);
    EXPECT_NE(instance, nullptr);
    EXPECT_EQ(error, 0);
    // The expectations above record a failure but do not stop, so the null goes back to the
    // caller, which asserts on it before use.
    if (!instance) return nullptr;
    DWORD size = 0;
    EXPECT_EQ(lib.preference(instance, 5, 4, nullptr, &size, &error), 1);  // MTF off
    return instance;
}

// Closes the instance first, since close still needs it, then releases its memory with the same
// export that frees page buffers.
void Dispose(const FilterLibrary& lib, void* instance) {
    lib.close(instance);
    lib.disposPtr(instance);
}

std::vector<BYTE> SwapBytes0And2(std::vector<BYTE> raster) {
    // The bound i + 2 keeps every swap inside the raster and also copes with an empty one.
    for (SIZE_T i = 0; i + 2 < raster.size(); i += 3) std::swap(raster[i], raster[i + 2]);
    return raster;
}

// Distinct level tables with odd values and values above 255, so that byte order, rounding and
// the table order all show in the output.
std::vector<WORD> LevelFileValues() {
    std::vector<WORD> values(768);
    for (DWORD t = 0; t < 3; ++t) {
        // Entry 0 is 1, 14 and 27 in the three tables, so a mixed-up table order shows at once.
        // The last entry of table 2 is 1338 + 27 = 1365, which modulo 512 gives 341. The modulo
        // keeps the unscaled values within nine bits.
        for (DWORD i = 0; i < 256; ++i) values[t * 256 + i] = static_cast<WORD>((i * (t + 1) * 7 / 4 + 13 * t + 1) % 512);
    }
    return values;
}

LevelTables ScaledTables(const std::vector<WORD>& values, DWORD percent) {
    LevelTables tables{};
    for (DWORD t = 0; t < 3; ++t) {
        // Multiplies before dividing, and the division drops the fraction: 341 at 50 percent gives
        // 170, at 255 percent 869. Results above 511 are kept here; the nine-bit packing later
        // uses only their low bits.
        for (DWORD i = 0; i < 256; ++i) tables[t][i] = static_cast<WORD>(values[t * 256 + i] * percent / 100);
    }
    return tables;
}

// The reference engine gets a raster that was already swapped, so a match shows that the byte swap
// acts on the dots before the thermal stage.
TEST(ThermalPipeline, StagesOffFirstEngineIsTheSwappedRasterAsTheEngineCorrectsIt) {
    FilterLibrary lib;
    ASSERT_TRUE(lib.complete());
    void* instance = OpenWithStagesOff(lib);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(lib.SetParam(instance, 1, 0));
    const DWORD width = 45, lines = 37;
    std::vector<BYTE> raster = PictureRaster(width, lines);
    // Both pages use one instance, so the second initpage also has to replace the swap setting of
    // the first.
    for (LONG byteSwap : {0, 1}) {
        PageResult page = ConvertPage(lib, instance, raster, width, lines, byteSwap,
                                      SIZE_T{width} * 3 * lines);
        ASSERT_EQ(page.result, 1);
        EXPECT_EQ(page.error, 0);
        EXPECT_EQ(page.outputLines, lines);
        // The buffer has room for two lines more than the page: 45 * 3 * 39 = 5265 bytes.
        EXPECT_EQ(page.bufferBytes, SIZE_T{width} * 3 * (lines + 2));
        std::vector<BYTE> expected =
            FirstEnginePage(DriverDir(), byteSwap ? SwapBytes0And2(raster) : raster, width, lines);
        EXPECT_EQ(page.output, expected) << "byte swap " << byteSwap;
        // Without this, an engine and a reference that both passed the raster through would match.
        // It tells most with the swap off, as a swapped page differs from the raster anyway.
        EXPECT_NE(page.output, raster) << "the engine must have corrected something";
    }
    Dispose(lib, instance);
}

// One initpage serves two startpage, do and endpage rounds, and the output goes into memory the
// test owns.
TEST(ThermalPipeline, CallerBufferAndSecondPageOfTheSameSize) {
    FilterLibrary lib;
    void* instance = OpenWithStagesOff(lib);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(lib.SetParam(instance, 1, 0));
    const DWORD width = 30, lines = 20;
    std::vector<BYTE> raster = PictureRaster(width, lines);
    std::vector<BYTE> expected = FirstEnginePage(DriverDir(), raster, width, lines);
    SHORT error = -1;
    ASSERT_EQ(lib.initpage(instance, width, lines, 0, &error), 1);
    // The fill value makes writes past the page visible. The page takes 30 * 3 * 20 = 1800 bytes
    // of the 1980.
    std::vector<BYTE> buffer(SIZE_T{width} * 3 * (lines + 2), 0xAA);
    for (int pageNumber = 0; pageNumber < 2; ++pageNumber) {
        // Every page starts the engine afresh, so both pages come out alike.
        ASSERT_EQ(lib.startpage(instance, &error), 1);
        // A fresh copy for each page, because convert receives a writable pointer and the second
        // page must start from the same dots.
        std::vector<BYTE> source = raster;
        BYTE* out = buffer.data();
        DWORD outLines = 0;
        ASSERT_EQ(lib.convert(instance, source.data(), lines, &out, &outLines, &error), 1);
        // The engine must keep the pointer it was given. The vector owns that memory, so disposPtr
        // is not called on it.
        EXPECT_EQ(out, buffer.data());
        EXPECT_EQ(outLines, lines);
        // Compares only the length of the expected page, which leaves the spare lines to the next
        // check.
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), buffer.begin())) << pageNumber;
        EXPECT_EQ(buffer[expected.size()], 0xAA) << "the spare lines are not written";
        ASSERT_EQ(lib.endpage(instance, &error), 1);
    }
    Dispose(lib, instance);
}

TEST(ThermalPipeline, ToneCurvesRunInOrderBeforeTheEngine) {
    FilterLibrary lib;
    void* instance = OpenWithStagesOff(lib);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(lib.SetParam(instance, 1, 0));
    std::vector<BYTE> block = lib.GetBlock(instance);
    // Input: master inverts, component 1 (byte 1) halves. Output: master adds 10 (to 255).
    BYTE* in = ParameterBlockInputCurve(block.data());
    BYTE* outCurve = ParameterBlockOutputCurve(block.data());
    for (DWORD i = 0; i < 256; ++i) {
        // Table 0 is the master curve and component c has table c + 1, so byte 1 of a dot uses
        // table 2.
        ToneCurveLut(in, 0)[i] = static_cast<BYTE>(255 - i);
        ToneCurveLut(in, 2)[i] = static_cast<BYTE>(i / 2);
        ToneCurveLut(outCurve, 0)[i] = static_cast<BYTE>(std::min<DWORD>(i + 10, 255));
    }
    // Filling the tables is not enough; each curve set has its own switch in the block, and the
    // block takes effect through SetBlock.
    ParameterBlockSetI32(block.data(), kInputCurveOnOffset, 1);
    ParameterBlockSetI32(block.data(), kOutputCurveOnOffset, 1);
    ASSERT_TRUE(lib.SetBlock(instance, block));

    const DWORD width = 19, lines = 11;
    std::vector<BYTE> raster = RandomRaster(SIZE_T{width} * 3 * lines, 7);
    std::vector<BYTE> curved = raster;
    // The steps do not commute, so a wrong order shows. A byte 1 of 100 becomes 155, then 77, then
    // 87; halving before inverting would give 50, 205 and 215.
    for (SIZE_T i = 0; i < curved.size(); ++i) {
        BYTE v = static_cast<BYTE>(255 - curved[i]);
        if (i % 3 == 1) v = static_cast<BYTE>(v / 2);
        // The unsigned sum is clamped before the cast, so 250 gives 255 and does not wrap to 4.
        curved[i] = static_cast<BYTE>(std::min<DWORD>(v + 10u, 255u));
    }
    PageResult page = ConvertPage(lib, instance, raster, width, lines, 0, curved.size());
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(page.output, FirstEnginePage(DriverDir(), curved, width, lines));
    Dispose(lib, instance);
}

TEST(ThermalPipeline, DefaultPipelineKeepsThePageLines) {
    FilterLibrary lib;
    SHORT error = -1;
    void* instance = lib.open(&error);  // MTF on, as by default
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(lib.SetParam(instance, 1, 0));
    const DWORD width = 40, lines = 25;
    std::vector<BYTE> raster = PictureRaster(width, lines);
    PageResult page = ConvertPage(lib, instance, raster, width, lines, 0, SIZE_T{width} * 3 * lines);
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(page.outputLines, lines);
    // If the default stage had no effect, the output would equal the plain first-engine page and
    // this would fail.
    EXPECT_NE(page.output, FirstEnginePage(DriverDir(), raster, width, lines))
        << "the sharpened page differs from the unsharpened one";
    Dispose(lib, instance);
}

// Each test gets its own copy of the package with a known level file, so tests may remove or
// rewrite files without touching the shared driver folder.
class SecondEngine : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because File() on an empty path would name files in the root directory. A
        // fatal failure here also keeps the test body from running.
        ASSERT_FALSE(dir_.path().empty());
        dir_.CopyDriverPackage();
        values_ = LevelFileValues();
        // Has to follow the package copy, which would otherwise overwrite it with the package's
        // own DatTrns.bin.
        dir_.Write("DatTrns.bin", DatTrnsBytes(values_));
    }
    // Outlives the library loaded in a test body: locals are destroyed before the fixture's
    // members, so the folder goes last.
    TempDriverDir dir_;
    std::vector<WORD> values_;
};

TEST_F(SecondEngine, PlanesMatchTheEngineWithScaledLevelTables) {
    FilterLibrary lib(dir_.path());
    ASSERT_TRUE(lib.complete());
    struct Case {
        DWORD width;
        DWORD planeLineBytes;
        int percent;  // -1: never set
    };
    // A plane line has nine bits per dot, rounded up to an even byte count: 8 dots take 72 bits,
    // so 9 and then 10 bytes; 37 dots take 333 bits, so 42 bytes.
    const Case cases[] = {{8, 10, 100}, {16, 18, 50}, {37, 42, -1}, {37, 42, 255}, {16, 18, 0}};
    const DWORD lines = 6;
    for (const Case& c : cases) {
        // A new instance for each case, otherwise the -1 case would inherit the percentage set by
        // the case before it.
        void* instance = OpenWithStagesOff(lib);
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(lib.SetParam(instance, 1, 1));
        if (c.percent >= 0) {
            ASSERT_TRUE(lib.SetParam(instance, 2, static_cast<BYTE>(c.percent)));
        }
        std::vector<BYTE> raster = RandomRaster(SIZE_T{c.width} * 3 * lines, c.width);
        // The planes fill the front of the buffer: at width 8 that is 3 * 6 * 10 = 180 of 3 * 10 *
        // 8 = 240 bytes.
        SIZE_T planes = SIZE_T{3} * lines * c.planeLineBytes;
        PageResult page = ConvertPage(lib, instance, raster, c.width, lines, 0, planes);
        ASSERT_EQ(page.result, 1) << c.width;
        EXPECT_EQ(page.outputLines, lines);
        EXPECT_EQ(page.bufferBytes, SIZE_T{3} * c.planeLineBytes * (lines + 2));
        // A percentage that was never set acts as 255, so both cases of width 37 expect the same
        // tables.
        DWORD percent = c.percent < 0 ? 255 : static_cast<DWORD>(c.percent);
        EXPECT_EQ(page.output, SecondEnginePage(dir_.path(), raster, c.width, lines,
                                                ScaledTables(values_, percent)))
            << "width " << c.width << " percent " << c.percent;
        Dispose(lib, instance);
    }
}

// The engine that serves a page is fixed when the page is prepared: a selector set later
// (against the rules) changes neither the buffers nor the layout of that page, and a selector
// never set is served, set up like any page, by the first engine.
TEST_F(SecondEngine, PageKeepsTheEngineItWasPreparedFor) {
    FilterLibrary lib(dir_.path());
    ASSERT_TRUE(lib.complete());
    // At this size the layouts also differ in buffer size: 33 * 3 * 11 = 1089 bytes for 3-byte
    // lines, and 3 * 38 * 11 = 1254 for planes.
    const DWORD width = 33, lines = 9;
    std::vector<BYTE> raster = PictureRaster(width, lines);
    std::vector<BYTE> firstEngine = FirstEnginePage(dir_.path(), raster, width, lines);
    const SIZE_T planeBytes = SIZE_T{3} * lines * ReferencePlaneLineBytes(width);
    std::vector<BYTE> planes =
        SecondEnginePage(dir_.path(), raster, width, lines, ScaledTables(values_, 100));
    struct Case {
        int prepared;  // selector value at initpage, -1 never set
        int later;     // selector value set between initpage and startpage, -1 none
        bool planar;
    };
    for (const Case& c : {Case{-1, -1, false}, Case{0, 1, false}, Case{1, 0, true}}) {
        void* instance = OpenWithStagesOff(lib);
        ASSERT_NE(instance, nullptr);
        ASSERT_TRUE(lib.SetParam(instance, 2, 100));
        if (c.prepared >= 0) {
            ASSERT_TRUE(lib.SetParam(instance, 1, static_cast<BYTE>(c.prepared)));
        }
        SHORT error = -1;
        // The steps are called one by one here because ConvertPage leaves no gap between initpage
        // and startpage for the later selector.
        ASSERT_EQ(lib.initpage(instance, width, lines, 0, &error), 1);
        if (c.later >= 0) {
            ASSERT_TRUE(lib.SetParam(instance, 1, static_cast<BYTE>(c.later)));
        }
        ASSERT_EQ(lib.startpage(instance, &error), 1);
        std::vector<BYTE> source = raster;
        BYTE* out = nullptr;
        DWORD outLines = 0;
        ASSERT_EQ(lib.convert(instance, source.data(), lines, &out, &outLines, &error), 1);
        SIZE_T bytes = GlobalSize(GlobalHandle(out));
        const std::vector<BYTE>& expected = c.planar ? planes : firstEngine;
        // planeBytes / lines is exact, 3 * 38 = 114 bytes for one line of all three planes.
        EXPECT_EQ(bytes, c.planar ? planeBytes / lines * (lines + 2) : SIZE_T{width} * 3 * (lines + 2));
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out))
            << "prepared " << c.prepared << ", later " << c.later;
        lib.disposPtr(out);
        Dispose(lib, instance);
    }
}

TEST_F(SecondEngine, LevelFileOfAnyOtherSizeOrMissingStopsThePageStart) {
    FilterLibrary lib(dir_.path());
    ASSERT_TRUE(lib.complete());
    void* instance = OpenWithStagesOff(lib);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(lib.SetParam(instance, 1, 1));
    SHORT error = -1;
    // Preparing the page succeeds whatever the level file holds, since the file is read only by
    // startpage.
    ASSERT_EQ(lib.initpage(instance, 8, 3, 0, &error), 1);
    std::vector<BYTE> good = DatTrnsBytes(values_);
    // The three files have 1535, 1537 and 0 bytes; the good one has 1536.
    std::vector<std::vector<BYTE>> bad = {
        std::vector<BYTE>(good.begin(), good.end() - 1), good, {}};
    bad[1].push_back(0);
    for (const std::vector<BYTE>& file : bad) {
        dir_.Write("DatTrns.bin", file);
        // Reset each time, so the 1006 below must come from this call and not from the previous
        // one.
        error = 0;
        EXPECT_EQ(lib.startpage(instance, &error), 0) << file.size() << " bytes";
        EXPECT_EQ(error, 1006);
    }
    dir_.Remove("DatTrns.bin");
    error = 0;
    EXPECT_EQ(lib.startpage(instance, &error), 0) << "missing";
    EXPECT_EQ(error, 1006);
    BYTE* out = nullptr;
    DWORD outLines = 0;
    std::vector<BYTE> raster = PictureRaster(8, 3);
    EXPECT_EQ(lib.convert(instance, raster.data(), 3, &out, &outLines, &error), 0)
        << "a page that did not start is not converted";
    // A refused conversion must not allocate either, as the test would have nothing to release.
    EXPECT_EQ(out, nullptr);

    // The page stayed prepared: with the file back it starts.
    dir_.Write("DatTrns.bin", good);
    EXPECT_EQ(lib.startpage(instance, &error), 1);
    Dispose(lib, instance);
}

TEST_F(SecondEngine, SixByNinePageStaysOnTheFirstEngineAndOneLineMoreGivesPlanes) {
    dir_.Remove("DatTrns.bin");  // the first engine's page must not need it
    FilterLibrary lib(dir_.path());
    ASSERT_TRUE(lib.complete());
    void* instance = OpenWithStagesOff(lib);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(lib.SetParam(instance, 1, 1));
    const DWORD width = 1844;
    std::vector<BYTE> raster = PictureRaster(width, 2741);

    // A prefix of the taller picture, so the two pages differ by just the last line.
    std::vector<BYTE> sixByNine(raster.begin(), raster.begin() + SIZE_T{width} * 3 * 2740);
    // The selector asks for the second engine, yet the size decides: 1844 x 2740 gives 3-byte
    // lines.
    PageResult page = ConvertPage(lib, instance, sixByNine, width, 2740, 0, sixByNine.size());
    ASSERT_EQ(page.result, 1) << page.error;
    EXPECT_EQ(page.outputLines, 2740u);
    EXPECT_EQ(page.bufferBytes, SIZE_T{width} * 3 * 2742);
    EXPECT_EQ(page.output, FirstEnginePage(dir_.path(), sixByNine, width, 2740));

    SHORT error = -1;
    ASSERT_EQ(lib.initpage(instance, width, 2741, 0, &error), 1);
    EXPECT_EQ(lib.startpage(instance, &error), 0) << "a planar page needs DatTrns.bin";
    EXPECT_EQ(error, 1006);

    dir_.Write("DatTrns.bin", DatTrnsBytes(values_));
    // 1844 dots take 16596 bits, which is 2074.5 bytes, rounded up to 2075 and then to the even
    // 2076.
    SIZE_T planes = SIZE_T{3} * 2741 * 2076;
    // ConvertPage calls initpage again, so this page is prepared anew after the refused start.
    page = ConvertPage(lib, instance, raster, width, 2741, 0, planes);
    ASSERT_EQ(page.result, 1);
    EXPECT_EQ(page.outputLines, 2741u);
    EXPECT_EQ(page.bufferBytes, SIZE_T{3} * 2076 * 2743);
    // The percentage was never set on this instance, hence the tables scaled by 255.
    EXPECT_TRUE(page.output == SecondEnginePage(dir_.path(), raster, width, 2741,
                                                ScaledTables(values_, 255)));
    Dispose(lib, instance);
}

}  // namespace
}  // namespace filter_test
