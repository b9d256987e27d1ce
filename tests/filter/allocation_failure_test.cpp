// Every allocation of open, initpage and do made to fail in turn: the documented code, nothing
// leaked, and the instance (or the library) still works afterwards.
#include <gtest/gtest.h>

#include "engine_reference.h"
#include "filter_test_support.h"

namespace filter_test {
namespace {

// Bounds the walk, so that a call that keeps failing ends in a failed assertion and not in an
// endless loop.
constexpr DWORD kWalkLimit = 64;

// Clears the fault when the test is left early by a failed ASSERT, so that it cannot reach into
// the next test.
struct Disarm {
    ~Disarm() { PlatformResetAllocationFaults(); }
};

// Allocation n fails in round n. The first round that succeeds has fewer than n allocations to
// make, which shows that each one before it has had its turn.
TEST(AllocationFailure, OpenFailsCleanlyAtEveryAllocation) {
    FilterLibrary lib;
    ASSERT_TRUE(lib.complete());
    Disarm disarm;
    SIZE_T before = PlatformLiveAllocationCount();
    void* instance = nullptr;
    DWORD n = 1;
    for (; n <= kWalkLimit; ++n) {
        SHORT error = -1;
        PlatformFailAllocationAfter(n);
        instance = lib.open(&error);
        // Cleared before the result is looked at, so that only open itself can meet the fault.
        PlatformResetAllocationFaults();
        if (instance) {
            EXPECT_EQ(error, 0);
            break;
        }
        // The instance itself comes first; what fails after it is an engine's initialisation.
        EXPECT_EQ(error, n == 1 ? 1000 : 1007) << "allocation " << n;
        EXPECT_EQ(PlatformLiveAllocationCount(), before) << "allocation " << n;
        EXPECT_FALSE(HostLibraryLoaded(DriverDir() + "/Calorix.so")) << "allocation " << n;
    }
    ASSERT_NE(instance, nullptr) << "open never succeeded";
    // Success in the first round would mean that the fault never struck and nothing was tested.
    EXPECT_GT(n, 1u);
    DWORD size = 0;
    ASSERT_EQ(lib.preference(instance, 5, 4, nullptr, &size, nullptr), 1);
    // Selects the first engine, since the page is compared with FirstEnginePage below.
    ASSERT_TRUE(lib.SetParam(instance, 1, 0));
    std::vector<BYTE> raster = PictureRaster(12, 9);
    PageResult page = ConvertPage(lib, instance, raster, 12, 9, 0, raster.size());
    EXPECT_EQ(page.result, 1);
    EXPECT_EQ(page.output, FirstEnginePage(DriverDir(), raster, 12, 9));
    lib.close(instance);
    // close leaves the instance's own block allocated; only after disposPtr can the count return
    // to its starting value.
    lib.disposPtr(instance);
    EXPECT_EQ(PlatformLiveAllocationCount(), before);
}

// One instance per engine choice: the second engine's page has the most buffers.
class PageAllocationFailure : public ::testing::TestWithParam<BYTE> {
protected:
    void SetUp() override {
        ASSERT_TRUE(lib_.complete());
        SHORT error = -1;
        instance_ = lib_.open(&error);
        ASSERT_NE(instance_, nullptr);
        ASSERT_TRUE(lib_.SetParam(instance_, 1, GetParam()));
        // The reference: the same page from a second instance without any fault.
        reference_ = lib_.open(&error);
        ASSERT_NE(reference_, nullptr);
        ASSERT_TRUE(lib_.SetParam(reference_, 1, GetParam()));
        PageResult page = ConvertPage(lib_, reference_, raster_, kWidth, kLines, 0, SIZE_T(-1));
        ASSERT_EQ(page.result, 1);
        expected_ = page.output;
    }
    // The fault is cleared first, because a test that stopped early may have left it armed.
    void TearDown() override {
        PlatformResetAllocationFaults();
        for (void* i : {instance_, reference_}) {
            lib_.close(i);
            lib_.disposPtr(i);
        }
    }

    static constexpr DWORD kWidth = 23;
    static constexpr DWORD kLines = 10;
    FilterLibrary lib_;
    void* instance_ = nullptr;
    void* reference_ = nullptr;
    std::vector<BYTE> raster_ = PictureRaster(kWidth, kLines);
    std::vector<BYTE> expected_;
};

TEST_P(PageAllocationFailure, InitpageFailsWith1000AtEveryAllocation) {
    SIZE_T before = PlatformLiveAllocationCount();
    DWORD n = 1;
    LONG result = 0;
    for (; n <= kWalkLimit; ++n) {
        SHORT error = -1;
        PlatformFailAllocationAfter(n);
        result = lib_.initpage(instance_, kWidth, kLines, 0, &error);
        PlatformResetAllocationFaults();
        if (result == 1) break;
        EXPECT_EQ(error, 1000) << "allocation " << n;
        EXPECT_EQ(PlatformLiveAllocationCount(), before) << "allocation " << n;
        // Preset to 0 so that the 1006 expected below must have been written by startpage.
        error = 0;
        EXPECT_EQ(lib_.startpage(instance_, &error), 0) << "a failed page is not started";
        EXPECT_EQ(error, 1006);
    }
    ASSERT_EQ(result, 1);
    EXPECT_GT(n, 2u) << "the MTF block and the thermal buffers are allocated";
    SHORT error = -1;
    // Goes on with the page prepared right after the failed rounds, so damage they left in the
    // instance would show in the output.
    ASSERT_EQ(lib_.startpage(instance_, &error), 1);
    std::vector<BYTE> source = raster_;
    // A null pointer asks the engine to allocate the output, which then has to be released with
    // disposPtr.
    BYTE* out = nullptr;
    DWORD outLines = 0;
    ASSERT_EQ(lib_.convert(instance_, source.data(), kLines, &out, &outLines, &error), 1);
    EXPECT_TRUE(std::equal(expected_.begin(), expected_.end(), out));
    lib_.disposPtr(out);
}

TEST_P(PageAllocationFailure, DoFailsWith1000AndKeepsThePageStarted) {
    SHORT error = -1;
    ASSERT_EQ(lib_.initpage(instance_, kWidth, kLines, 0, &error), 1);
    ASSERT_EQ(lib_.startpage(instance_, &error), 1);
    SIZE_T before = PlatformLiveAllocationCount();
    std::vector<BYTE> source = raster_;
    BYTE* out = nullptr;
    // A value the call would not produce, so that the 0 checked below proves the count was reset.
    DWORD outLines = 99;
    // With a null out pointer the first allocation of the call is the output buffer.
    PlatformFailAllocationAfter(1);
    EXPECT_EQ(lib_.convert(instance_, source.data(), kLines, &out, &outLines, &error), 0);
    PlatformResetAllocationFaults();
    EXPECT_EQ(error, 1000);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(outLines, 0u);
    EXPECT_EQ(PlatformLiveAllocationCount(), before);
    EXPECT_EQ(source, raster_) << "nothing ran before the buffer was had";

    // No new initpage or startpage comes before this call: it succeeds only if the failed one left
    // the page started and its lines unconsumed.
    ASSERT_EQ(lib_.convert(instance_, source.data(), kLines, &out, &outLines, &error), 1);
    EXPECT_EQ(outLines, kLines);
    EXPECT_TRUE(std::equal(expected_.begin(), expected_.end(), out));
    lib_.disposPtr(out);
}

// Parameter 0 runs as First and 1 as Second, the value SetUp hands to SetParam.
INSTANTIATE_TEST_SUITE_P(Engines, PageAllocationFailure, ::testing::Values(BYTE{0}, BYTE{1}),
                         [](const auto& info) { return info.param ? "Second" : "First"; });

}  // namespace
}  // namespace filter_test
