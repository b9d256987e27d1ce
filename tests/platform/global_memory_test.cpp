/*
 * Checks the GlobalAlloc family together with test hooks that count live blocks and make
 * allocations fail on demand. The failure switches are set through free functions and not held by
 * the fixture, so it resets them after each test. Counts are compared with a value read at the
 * start of the test, never with fixed numbers.
 */
#include <gtest/gtest.h>

#include "platform/kernel_testing.h"

namespace {

class GlobalMemory : public ::testing::Test {
protected:
    void TearDown() override { PlatformResetAllocationFaults(); }
};

TEST_F(GlobalMemory, MoveableBlocksAreZeroFilledAndLockToTheirData) {
    SIZE_T live = PlatformLiveAllocationCount();
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 4336);
    ASSERT_NE(handle, nullptr);
    auto* data = static_cast<BYTE*>(GlobalLock(handle));
    ASSERT_NE(data, nullptr);
    // A moveable handle is not the data address, so callers must lock it first; GlobalHandle leads
    // back from the data.
    EXPECT_NE(static_cast<void*>(data), handle);
    for (SIZE_T i = 0; i < 4336; ++i) ASSERT_EQ(data[i], 0) << i;
    EXPECT_EQ(GlobalSize(handle), 4336u);
    EXPECT_EQ(GlobalHandle(data), handle);
    EXPECT_EQ(PlatformLiveAllocationCount(), live + 1);
    // FALSE is the good result here: it means the lock count has dropped to zero.
    EXPECT_FALSE(GlobalUnlock(handle));
    // GlobalFree returns null on success and hands the handle back on failure.
    EXPECT_EQ(GlobalFree(handle), nullptr);
    EXPECT_EQ(PlatformLiveAllocationCount(), live);
}

TEST_F(GlobalMemory, FixedBlocksAreTheirOwnHandle) {
    void* block = GlobalAlloc(GPTR, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalLock(block), block);
    EXPECT_EQ(GlobalHandle(block), block);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

TEST_F(GlobalMemory, StaleAndForeignHandlesAreRefused) {
    HGLOBAL handle = GlobalAlloc(GHND, 8);
    ASSERT_EQ(GlobalFree(handle), nullptr);
    EXPECT_EQ(GlobalFree(handle), handle);  // a second free is refused, not a double free
    EXPECT_EQ(GlobalLock(handle), nullptr);
    int local = 0;
    EXPECT_EQ(GlobalHandle(&local), nullptr);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST_F(GlobalMemory, TheNthAllocationFromNowFails) {
    // The count includes the failing call: with 3, a and b succeed, c fails and d succeeds again.
    PlatformFailAllocationAfter(3);
    HGLOBAL a = GlobalAlloc(GPTR, 1);
    HGLOBAL b = GlobalAlloc(GPTR, 1);
    SetLastError(0);
    HGLOBAL c = GlobalAlloc(GPTR, 1);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    HGLOBAL d = GlobalAlloc(GPTR, 1);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_NE(d, nullptr);  // the switch fires once
    for (HGLOBAL h : {a, b, d}) GlobalFree(h);
}

TEST_F(GlobalMemory, EveryAllocationFailsWhileSwitchedOn) {
    SIZE_T serial = PlatformAllocationSerial();
    PlatformFailAllAllocations(TRUE);
    EXPECT_EQ(GlobalAlloc(GHND, 1), nullptr);
    EXPECT_EQ(GlobalAlloc(GPTR, 1), nullptr);
    // Refused requests leave the serial alone, so after two failures the next success moves it by
    // exactly one.
    EXPECT_EQ(PlatformAllocationSerial(), serial);
    PlatformFailAllAllocations(FALSE);
    HGLOBAL h = GlobalAlloc(GPTR, 1);
    EXPECT_NE(h, nullptr);
    EXPECT_EQ(PlatformAllocationSerial(), serial + 1);
    GlobalFree(h);
}

}  // namespace
