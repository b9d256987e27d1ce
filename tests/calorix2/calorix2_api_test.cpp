// Creation, release and the setters of Calorix2, through its exports: status codes, the memory
// it takes and gives back, and what each setter keeps.
#include <vector>

#include "calorix2_library.h"
#include "platform/kernel_testing.h"
#include "reference_model.h"

namespace {

// No call tested here reports -1, so a status that still holds it was never written.
constexpr SHORT kUnset = -1;

TEST_F(Calorix2Test, CreationAnswersTypeThreeOnlyAndLeavesNothingBehindOnFailure) {
    const SIZE_T live = PlatformLiveAllocationCount();
    struct Case {
        LONG type;
        bool made;
        SHORT status;
    };
    for (const Case& c : {Case{3, true, 0}, Case{4, false, 9003}, Case{0, false, 9003},
                          Case{1, false, 9003}, Case{-3, false, 9003}}) {
        SHORT status = kUnset;
        Tank2Handle engine = lib.InitEx(c.type, nullptr, &status);
        EXPECT_EQ(engine != nullptr, c.made) << "type " << c.type;
        EXPECT_EQ(status, c.status) << "type " << c.type;
        lib.Fin(engine);
        EXPECT_EQ(PlatformLiveAllocationCount(), live) << "type " << c.type;
    }
    SHORT status = kUnset;
    Tank2Handle engine = lib.Init(&status);
    EXPECT_NE(engine, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_GT(PlatformLiveAllocationCount(), live);
    lib.Fin(engine);
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
    // Without a status address the engine is still made.
    engine = lib.Init(nullptr);
    EXPECT_NE(engine, nullptr);
    lib.Fin(engine);
    lib.Fin(nullptr);
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
}

TEST_F(Calorix2Test, EveryAllocationFailureGives9000AndNoEngine) {
    const SIZE_T live = PlatformLiveAllocationCount();
    int failures = 0;
    // A higher n lets creation get further before an allocation fails, until none fails and the
    // loop ends at the first engine. If creation needs two allocations, n = 1 and n = 2 fail, n =
    // 3 succeeds and failures is 2, the smallest count the check after the loop accepts. A failed
    // round must also give back what the allocations before the failing one took.
    for (DWORD n = 1; n < 20; ++n) {
        PlatformFailAllocationAfter(n);
        SHORT status = kUnset;
        Tank2Handle engine = lib.Init(&status);
        PlatformResetAllocationFaults();
        if (engine) {
            EXPECT_EQ(status, 0);
            lib.Fin(engine);
            break;
        }
        ++failures;
        EXPECT_EQ(status, 9000) << "allocation " << n;
        EXPECT_EQ(PlatformLiveAllocationCount(), live) << "allocation " << n;
    }
    EXPECT_GE(failures, 2) << "the engine record and its tank rows are allocated";
    EXPECT_EQ(PlatformLiveAllocationCount(), live);

    PlatformFailAllAllocations(TRUE);
    SHORT status = kUnset;
    // Type 4 gives 9003 when memory is available, so 9000 here shows that an allocation is tried
    // before the type is looked at.
    EXPECT_EQ(lib.InitEx(4, nullptr, &status), nullptr);
    PlatformResetAllocationFaults();
    EXPECT_EQ(status, 9000) << "memory is checked before the type";
}

// A small page through the engine: dots per line are what TankDllFilter writes.
class Calorix2SetterTest : public Calorix2Test {
protected:
    void SetUp() override {
        Calorix2Test::SetUp();
        // An ASSERT in the base SetUp leaves only that function, so without this check Init could
        // be called through a null pointer.
        if (HasFatalFailure()) return;
        engine = lib.Init(nullptr);
        ASSERT_NE(engine, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, so engine may still be null. It has to be released
        // before the base class unloads the library that holds Fin.
        if (engine) lib.Fin(engine);
        Calorix2Test::TearDown();
    }
    // Output words of one line of `dots` dots into a buffer of `room` dots filled with 0xBEEF.
    std::vector<WORD> FilterOnce(const std::vector<BYTE>& line, int room) {
        // Filter takes no length: it goes by the dots set in the engine, so room and the line must
        // cover at least that many. 0xBEEF is above 511, the largest word the model gives, so an
        // untouched word can't be mistaken for output.
        std::vector<WORD> out(3 * room, 0xBEEF);
        EXPECT_EQ(lib.Filter(engine, line.data(), out.data()), 0);
        return out;
    }
    Tank2Handle engine = nullptr;
};

TEST_F(Calorix2SetterTest, DotsPerLineUpTo3840AndARefusedCountKeepsTheOldOne) {
    struct Case {
        LONG dots;
        LONG result;
    };
    // The rows build on one another, since a refusal must leave the count of an earlier row in
    // force. 65536 + 8 would become 8 if it were cut to 16 bits before the range check.
    for (const Case& c : {Case{0, 0}, Case{3840, 0}, Case{3841, 9000}, Case{65536 + 8, 9000},
                          Case{-1, 9000}, Case{8, 0}, Case{3841, 9000}}) {
        EXPECT_EQ(lib.SetDotsPerLine(engine, c.dots), c.result) << c.dots;
    }
    // The last accepted count was 8: one line writes 8 dots and nothing beyond.
    lib.PreFilter(engine);
    std::vector<BYTE> line(3 * 12, 0x40);
    std::vector<WORD> out = FilterOnce(line, 12);
    for (int i = 0; i < 3 * 12; ++i) EXPECT_EQ(out[i] == 0xBEEF, i >= 3 * 8) << "word " << i;

    ASSERT_EQ(lib.SetDotsPerLine(engine, 0), 0);
    out = FilterOnce(line, 4);
    for (WORD w : out) EXPECT_EQ(w, 0xBEEF) << "a line of 0 dots writes nothing";
}

TEST_F(Calorix2SetterTest, ParameterSetNumberCountsItsLow8BitsAndARefusalKeepsTheSet) {
    struct Case {
        LONG number;
        LONG result;
        int chosen;  // the set in use afterwards
    };
    // Each row starts from the set left by the one before. 264 is 0x108 with low byte 8 and is
    // accepted; -1 and 255 both have low byte 255, and 0x7FFFFF09 has 9, so these are refused and
    // chosen repeats the previous row.
    const Case cases[] = {{1, 0, 1}, {9, 9004, 1}, {264, 0, 8}, {255, 9004, 8}, {-1, 9004, 8},
                          {256, 0, 0}, {5, 0, 5}, {0x7FFFFF09, 9004, 5}, {0, 0, 0}};
    // A line with edges, so that sets 0 and 1 to 8 give different corrections.
    constexpr int kDots = 16;
    std::vector<BYTE> line(3 * kDots);
    for (int i = 0; i < 3 * kDots; ++i) line[i] = static_cast<BYTE>(i % 7 == 0 ? 250 : 20 + 9 * i);
    ASSERT_EQ(lib.SetDotsPerLine(engine, kDots), 0);
    for (const Case& c : cases) {
        EXPECT_EQ(lib.SetParameterTableNo(engine, c.number), c.result) << c.number;
        // Restarting the page clears the heat left by the previous case. The reference is new in
        // each round, so without this the two could differ for reasons other than the set.
        lib.PreFilter(engine);
        ReferenceEngine ref;
        ref.SetDots(kDots);
        ref.SetSet(c.chosen);
        ref.StartPage();
        std::vector<WORD> expected(3 * kDots);
        ref.Filter(line.data(), expected.data());
        EXPECT_EQ(FilterOnce(line, kDots), expected) << "after number " << c.number;
    }
}

TEST_F(Calorix2SetterTest, TankSwitchReturnsItsValueAndOnlyOneRunsTheModel) {
    constexpr int kDots = 6;
    ASSERT_EQ(lib.SetDotsPerLine(engine, kDots), 0);
    const std::vector<BYTE> line = {0, 1, 2, 100, 101, 102, 200, 201, 202, 255, 254, 253, 7, 77, 177, 30, 60, 90};
    for (LONG value : {0, 1, 2, -1, 1 << 16}) {
        EXPECT_EQ(lib.SetTankSW(engine, value), value);
        lib.PreFilter(engine);
        ReferenceEngine ref;
        ref.SetDots(kDots);
        ref.SetSwitch(value);
        ref.StartPage();
        std::vector<WORD> expected(3 * kDots);
        ref.Filter(line.data(), expected.data());
        EXPECT_EQ(FilterOnce(line, kDots), expected) << "switch " << value;
    }
    EXPECT_EQ(lib.SetTankSW(nullptr, 7), 7);
}

TEST_F(Calorix2SetterTest, ToneTablesAreCopiedAndAppliedPerPlane) {
    std::vector<WORD> tables[3];
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 256; ++i) tables[k].push_back(static_cast<WORD>((i * (k + 1)) % 512));
    const WORD* addresses[3] = {tables[0].data(), tables[1].data(), tables[2].data()};
    EXPECT_EQ(lib.SetToneTable(engine, addresses), 0);
    // An engine that had kept the addresses would now read zeros and give 511 for every word.
    for (auto& t : tables) t.assign(256, 0);  // the caller may reuse its tables at once

    constexpr int kDots = 2;
    ASSERT_EQ(lib.SetDotsPerLine(engine, kDots), 0);
    lib.SetTankSW(engine, 0);
    lib.PreFilter(engine);
    // Dot 0: bytes 255 - 10, 255 - 20, 255 - 30, i.e. entries 10, 20, 30; word m from plane 2 - m.
    const std::vector<BYTE> line = {245, 235, 225, 0, 0, 0};
    std::vector<WORD> out = FilterOnce(line, kDots);
    EXPECT_EQ(out[2], 511 - 30 * 1) << "word 2 from table 0";
    EXPECT_EQ(out[1], 511 - 20 * 2) << "word 1 from table 1";
    EXPECT_EQ(out[0], 511 - 10 * 3) << "word 0 from table 2";
    // Byte 0 selects entry 255: the tables hold 255, 510 and 765 % 512 = 253, which gives 256, 1
    // and 258.
    EXPECT_EQ(out[5], 511 - 255 * 1);
    EXPECT_EQ(out[4], 511 - (255 * 2) % 512);
    EXPECT_EQ(out[3], 511 - (255 * 3) % 512);
}

TEST_F(Calorix2Test, NullHandlesAreIgnored) {
    const WORD table[256] = {};
    const WORD* tables[3] = {table, table, table};
    BYTE line[3] = {1, 2, 3};
    WORD out[3] = {0xBEEF, 0xBEEF, 0xBEEF};
    // These two setters report a null engine with 9000; the calls below return 0, just as they do
    // for a real one.
    EXPECT_EQ(lib.SetDotsPerLine(nullptr, 1), 9000);
    EXPECT_EQ(lib.SetParameterTableNo(nullptr, 0), 9000);
    EXPECT_EQ(lib.SetToneTable(nullptr, tables), 0);
    EXPECT_EQ(lib.PreFilter(nullptr), 0);
    EXPECT_EQ(lib.Filter(nullptr, line, out), 0);
    EXPECT_EQ(out[0], 0xBEEF);
    lib.Fin(nullptr);
}

}  // namespace
