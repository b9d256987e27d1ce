// Small helpers for the GDI stand-in's tests: engine bitmaps that free themselves, pixel access
// and a leak check around each test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "platform/gdi_testing.h"
#include "platform/kernel_testing.h"
#include "platform/winddi.h"

namespace gdi_test {

using Pixel = std::array<BYTE, 3>;

// An engine bitmap, locked for the test's lifetime.
class Bitmap {
public:
    // Failure does not throw: if the bitmap cannot be created, both members are null. The size and
    // pixel methods dereference so_, so they need a bitmap that was created and locked.
    Bitmap(LONG width, LONG height, ULONG format = BMF_24BPP, FLONG flags = BMF_TOPDOWN,
           LONG stride = 0)
        : handle_(reinterpret_cast<HSURF>(
              EngCreateBitmap(SIZEL{width, height}, stride, format, flags, nullptr))),
          so_(handle_ != nullptr ? EngLockSurface(handle_) : nullptr) {}
    // The lock is given up before the surface is deleted, and each step is skipped if its part of
    // the construction failed.
    ~Bitmap() {
        if (so_ != nullptr) {
            EngUnlockSurface(so_);
        }
        if (handle_ != nullptr) {
            EngDeleteSurface(handle_);
        }
    }
    // A copy would unlock and delete the same surface a second time.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    SURFOBJ* so() const { return so_; }
    HSURF handle() const { return handle_; }
    LONG width() const { return so_->sizlBitmap.cx; }
    LONG height() const { return so_->sizlBitmap.cy; }

    // Assumes three bytes per pixel, so it suits 24-bit bitmaps only. Widening y before the
    // multiplication also keeps a negative lDelta correct. With lDelta 252, pixel (2, 1) lies at
    // 252 + 6 = 258.
    BYTE* At(LONG x, LONG y) const {
        return static_cast<BYTE*>(so_->pvScan0) + static_cast<LONG_PTR>(y) * so_->lDelta + 3 * x;
    }
    Pixel Get(LONG x, LONG y) const {
        const BYTE* p = At(x, y);
        return Pixel{p[0], p[1], p[2]};
    }
    void Set(LONG x, LONG y, Pixel v) const {
        BYTE* p = At(x, y);
        p[0] = v[0];
        p[1] = v[1];
        p[2] = v[2];
    }
    void Fill(const std::function<Pixel(LONG, LONG)>& f) const {
        for (LONG y = 0; y < height(); ++y) {
            for (LONG x = 0; x < width(); ++x) {
                Set(x, y, f(x, y));
            }
        }
    }

private:
    // Must stay declared before so_, because members are initialised in this order and so_ is
    // locked from handle_.
    HSURF handle_;
    SURFOBJ* so_;
};

// Checks that a test leaves no global memory block and no engine object behind.
class LeakCheckedTest : public ::testing::Test {
protected:
    // Records starting counts instead of expecting zero, so objects that exist before the test are
    // not blamed on it. A derived fixture should finish its own setup before calling this.
    void SetUp() override {
        PlatformResetAllocationFaults();
        blocks_ = PlatformLiveAllocationCount();
        surfaces_ = GdiTestLiveSurfaceCount();
        palettes_ = GdiTestLivePaletteCount();
        devices_ = GdiTestLiveDeviceCount();
    }
    void TearDown() override {
        // Any fault still armed by the test is cleared here, so it cannot reach the next one.
        PlatformResetAllocationFaults();
        EXPECT_EQ(GdiTestLiveSurfaceCount(), surfaces_);
        EXPECT_EQ(GdiTestLivePaletteCount(), palettes_);
        EXPECT_EQ(GdiTestLiveDeviceCount(), devices_);
        EXPECT_EQ(PlatformLiveAllocationCount(), blocks_);
    }

private:
    SIZE_T blocks_ = 0;
    ULONG surfaces_ = 0;
    ULONG palettes_ = 0;
    ULONG devices_ = 0;
};

}  // namespace gdi_test
