// Creating engines, reading parameter files, choosing sets and widths, and what each failure
// reports and leaves behind.
#include "tests/calorix/calorix_library.h"

namespace calorix_test {
namespace {

// The sets all differ, so a page filtered with the wrong set or another channel's values can show
// up as a byte difference.
const TankValues kYellow{16384, 2048, 80, 64, 40, 12};
const TankValues kMagenta{16384, 2048, 88, 64, 40, 12};
const TankValues kCyan{16384, 2048, 96, 72, 40, 12};
const TankValues kBlack{12000, 500, 70, 50, 30, 20};
const TankValues kSteep{900, 600, 200, 180, 100, 30};

constexpr int kDots = 64;
// TestPage splits its lines into thirds, so 12 gives four random lines, four of seven-dot bands
// and four of two flat halves.
constexpr int kLines = 12;

// Filters a page through `engine` (already set up with parameters) and compares every byte
// with the reference model for `tanks`.
void ExpectPageMatches(HANDLE engine, int type, const std::vector<TankValues>& tanks,
                       std::uint32_t seed) {
    CalorixLibrary& lib = Calorix();
    ASSERT_EQ(lib.SetDotsPerLine(engine, kDots), 0);
    lib.PreFilter(engine);
    const auto page = TestPage(kDots, kLines, type, seed);
    std::vector<std::uint8_t> out(page.size());
    for (int y = 0; y < kLines; ++y)
        lib.Filter(engine, page.data() + y * kDots * type, out.data() + y * kDots * type);
    const auto expected = ReferencePage(tanks, kDots, kLines, type, page);
    EXPECT_EQ(FirstDifference(out, expected), -1);
}

TEST(CalorixSetup, CreationReportsEachStatus) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    const std::string good = dir.File("TankPram.bin");
    WriteBytes(good, ParameterFile(2, {{kYellow, kMagenta, kCyan}, {kCyan, kMagenta, kYellow}}));
    auto full = ReadBytes(good);
    // Four bytes of count, then 3 tanks of 6 four-byte values make 72 bytes a set: 148 in total
    // for two sets.
    ASSERT_EQ(full.size(), 4u + 2 * 72);
    const std::string oneShort = dir.File("short.bin");
    WriteBytes(oneShort, std::vector<std::uint8_t>(full.begin(), full.end() - 1));
    const std::string noCount = dir.File("nocount.bin");
    WriteBytes(noCount, {2, 0, 0});
    const std::string seventeen = dir.File("seventeen.bin");
    std::vector<std::vector<TankValues>> many(17, {kYellow, kMagenta, kCyan});
    // Complete for its count, 4 + 17 * 72 = 1228 bytes, so the refusal expected below rests on the
    // number of sets and not on a short read.
    WriteBytes(seventeen, ParameterFile(17, many));

    struct Case {
        INT type;
        std::string path;  // empty: no parameter file
        SHORT status;
    } cases[] = {
        {3, good, 0},
        {3, "", 0},
        {1, good, 0},  // a type-1 engine reads 24 bytes per set: the file holds more, that is fine
        {3, oneShort, 9002},
        {3, noCount, 9002},
        {3, seventeen, 9002},
        {3, dir.File("missing.bin"), 9001},
        {0, good, 9003},
        {5, "", 9003},
        {-1, "", 9003},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " file " + c.path);
        const SIZE_T live = PlatformLiveAllocationCount();
        // No case expects this value, so a status left unwritten fails the check, on success as
        // well.
        SHORT status = 12345;
        HANDLE engine = lib.InitEx(c.type, c.path.empty() ? nullptr : c.path.c_str(), &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(engine != nullptr, c.status == 0);
        // Fin also runs after a refused creation, with a null handle. The count must still return
        // to its start, so InitEx has to release whatever it took before failing.
        lib.Fin(engine);
        EXPECT_EQ(PlatformLiveAllocationCount(), live);
    }
}

TEST(CalorixSetup, EngineMemoryFailureGives9000AndNothingSurvives) {
    CalorixLibrary& lib = Calorix();
    const SIZE_T live = PlatformLiveAllocationCount();
    PlatformFailAllocationAfter(1);
    SHORT status = 0;
    EXPECT_EQ(lib.InitEx(3, nullptr, &status), nullptr);
    EXPECT_EQ(status, 9000);
    PlatformResetAllocationFaults();
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
    // A null status address is tolerated.
    HANDLE engine = lib.InitEx(3, nullptr, nullptr);
    EXPECT_NE(engine, nullptr);
    lib.Fin(engine);
}

TEST(CalorixSetup, InitEngineHasNoSetsAndIsTypeThree) {
    CalorixLibrary& lib = Calorix();
    SHORT status = -1;
    HANDLE engine = lib.Init(&status);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(status, 0);
    // An engine that has read no file has no valid number, not even 0, or 256, whose low byte is
    // 0. The tables are shared, but the limit is the engine's own.
    for (LONG n : {0, 1, 255, 256}) EXPECT_EQ(lib.SetParameterTableNo(engine, n), 9004) << n;
    // Three channels, three bytes per dot, and black inactive.
    for (int c = 0; c < 3; ++c) lib.Give(engine, c, std::vector<TankValues>{kYellow, kMagenta, kCyan}[c]);
    lib.Give(engine, 3, kSteep);
    ExpectPageMatches(engine, 3, {kYellow, kMagenta, kCyan}, 7);
    lib.Fin(engine);
}

TEST(CalorixSetup, SetNumbersCountOnlyTheirLowByte) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    const std::string file = dir.File("TankPram.bin");
    WriteBytes(file, ParameterFile(2, {{kYellow, kMagenta, kCyan}, {kSteep, kBlack, kSteep}}));
    SHORT status = -1;
    HANDLE engine = lib.InitEx(3, file.c_str(), &status);
    ASSERT_NE(engine, nullptr);

    // The order matters, since all cases run on one engine: the refused 2 expects the set chosen
    // by 257, which is 0x101 and so has low byte 1. -256 is 0xFFFFFF00, low byte 0.
    struct Case { LONG number; LONG result; std::vector<TankValues> tanks; } cases[] = {
        {1, 0, {kSteep, kBlack, kSteep}},
        {256, 0, {kYellow, kMagenta, kCyan}},  // low 8 bits: set 0
        {257, 0, {kSteep, kBlack, kSteep}},
        {2, 9004, {kSteep, kBlack, kSteep}},  // refused: the set of the last good choice stays
        {-256, 0, {kYellow, kMagenta, kCyan}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(lib.SetParameterTableNo(engine, c.number), c.result);
        // Adding 1000 keeps the seed positive for -256, giving 744, and each case still gets a
        // page of its own.
        ExpectPageMatches(engine, 3, c.tanks, static_cast<std::uint32_t>(c.number + 1000));
    }
    lib.Fin(engine);
}

TEST(CalorixSetup, TablesAreSharedAndABadFileLeavesThemAlone) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    const std::string first = dir.File("first.bin"), second = dir.File("second.bin");
    WriteBytes(first, ParameterFile(2, {{kYellow, kMagenta, kCyan}, {kSteep, kSteep, kSteep}}));
    WriteBytes(second, ParameterFile(1, {{kBlack, kSteep, kYellow}}));
    SHORT status = -1;
    HANDLE a = lib.InitEx(3, first.c_str(), &status);
    ASSERT_NE(a, nullptr);

    // A file that announces two sets but ends inside the second, and one with too many sets,
    // would overwrite set 1 if read piecemeal.
    auto truncated = ParameterFile(2, {{kBlack, kBlack, kBlack}, {kBlack, kBlack, kBlack}});
    truncated.pop_back();
    WriteBytes(dir.File("truncated.bin"), truncated);
    WriteBytes(dir.File("many.bin"),
               ParameterFile(17, std::vector<std::vector<TankValues>>(17, {kBlack, kBlack, kBlack})));
    for (const char* bad : {"truncated.bin", "many.bin"}) {
        EXPECT_EQ(lib.InitEx(3, dir.File(bad).c_str(), &status), nullptr);
        EXPECT_EQ(status, 9002);
    }
    // Set 1 is chosen only after both refusals, so the page shows what the shared table holds once
    // the bad files have been turned away.
    ASSERT_EQ(lib.SetParameterTableNo(a, 1), 0);
    ExpectPageMatches(a, 3, {kSteep, kSteep, kSteep}, 11);

    // Reading the second file rewrites row 0 for every engine of the process.
    HANDLE b = lib.InitEx(3, second.c_str(), &status);
    ASSERT_NE(b, nullptr);
    // Chosen again after the second load, so that the engine takes row 0 as it now stands.
    ASSERT_EQ(lib.SetParameterTableNo(a, 0), 0);
    ExpectPageMatches(a, 3, {kBlack, kSteep, kYellow}, 12);
    EXPECT_EQ(lib.SetParameterTableNo(b, 1), 9004);  // b loaded one set only
    lib.Fin(a);
    lib.Fin(b);
}

TEST(CalorixSetup, EveryTypeFiltersItsChannelsAgainstTheReference) {
    CalorixLibrary& lib = Calorix();
    const std::vector<TankValues> all{kYellow, kSteep, kCyan, kBlack};
    // The type is both the number of active channels and the bytes per dot: type 2 filters
    // 128-byte lines against kYellow and kSteep.
    for (INT type = 1; type <= 4; ++type) {
        SCOPED_TRACE(type);
        SHORT status = -1;
        HANDLE engine = lib.InitEx(type, nullptr, &status);
        ASSERT_NE(engine, nullptr);
        for (int c = 0; c < 4; ++c) lib.Give(engine, c, all[c]);  // inactive ones ignore it
        ExpectPageMatches(engine, type, std::vector<TankValues>(all.begin(), all.begin() + type),
                          static_cast<std::uint32_t>(type));
        lib.Fin(engine);
    }
}

TEST(CalorixSetup, WidthChangeStopsAtTheFirstRowItCannotGet) {
    CalorixLibrary& lib = Calorix();
    SHORT status = -1;
    HANDLE engine = lib.InitEx(3, nullptr, &status);
    ASSERT_NE(engine, nullptr);
    for (int c = 0; c < 3; ++c) lib.Give(engine, c, kSteep);
    // Taken after the parameters are given, so the heat tables are already counted and only the
    // line rows can move the number from here on.
    const SIZE_T live = PlatformLiveAllocationCount();
    PlatformFailAllocationAfter(2);  // yellow's row comes, magenta's does not
    EXPECT_EQ(lib.SetDotsPerLine(engine, kDots), 9000);
    PlatformResetAllocationFaults();
    // The failed change is not rolled back: yellow's row stays allocated.
    EXPECT_EQ(PlatformLiveAllocationCount(), live + 1);
    lib.PreFilter(engine);

    // Yellow is corrected; magenta and cyan have nothing to correct with and pass unchanged.
    const auto page = TestPage(kDots, 1, 3, 5);
    // A one-line page falls in TestPage's last third: dots 0 to 31 hold 0, 40, 80 and the rest
    // 255. None of these is 0xAA, so a magenta or cyan byte that was never written is caught.
    std::vector<std::uint8_t> out(page.size(), 0xAA);
    lib.Filter(engine, page.data(), out.data());
    // With one tank the model fills only every third byte and the others stay zero, so the loop
    // compares channel by channel instead of using FirstDifference.
    const auto expected = ReferencePage({kSteep}, kDots, 1, 3, page);
    for (int i = 0; i < kDots; ++i) {
        EXPECT_EQ(out[i * 3], expected[i * 3]) << i;
        EXPECT_EQ(out[i * 3 + 1], page[i * 3 + 1]) << i;
        EXPECT_EQ(out[i * 3 + 2], page[i * 3 + 2]) << i;
    }
    // Out-of-range widths are refused the same way and leave no rows.
    for (LONG dots : {-1, 16382, 70000}) EXPECT_EQ(lib.SetDotsPerLine(engine, dots), 9000);
    // Back to the count without rows: the refused widths also release the row yellow kept from the
    // failed change above.
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
    // One below the refused 16382, so this is the largest width accepted; the next call shows that
    // 0 is accepted too.
    EXPECT_EQ(lib.SetDotsPerLine(engine, 16381), 0);
    EXPECT_EQ(lib.SetDotsPerLine(engine, 0), 0);
    lib.Fin(engine);
    EXPECT_EQ(PlatformLiveAllocationCount(), live - 4);  // the engine record and its three tables
}

TEST(CalorixSetup, NullOrForeignHandlesAreHarmless) {
    CalorixLibrary& lib = Calorix();
    std::uint8_t in[8] = {1, 2, 3, 4, 5, 6, 7, 8}, out[8] = {};
    int notAnEngine[64] = {};
    for (HANDLE h : {static_cast<HANDLE>(nullptr), static_cast<HANDLE>(notAnEngine)}) {
        EXPECT_EQ(lib.SetDotsPerLine(h, 2), 9000);
        EXPECT_EQ(lib.SetLinesPerPage(h, 77), 77);
        EXPECT_EQ(lib.SetParameterTableNo(h, 0), 9004);
        EXPECT_EQ(lib.Filter(h, in, out), 0);
        EXPECT_EQ(lib.FilterChannel[0](h, in, out), 0);
        EXPECT_EQ(lib.Filter1Page(h, "a.raw", "b.raw"), -1);
        lib.Give(h, 0, kSteep);
        lib.PreFilter(h);
        lib.Fin(h);
    }
    // A refused handle must leave the output untouched, unlike an engine without rows, which
    // copies its input through.
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 8), std::vector<std::uint8_t>(8, 0));
}

}  // namespace
}  // namespace calorix_test
