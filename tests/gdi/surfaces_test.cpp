// Bitmaps, device surfaces, their association, locking and deletion.
#include <cstring>

#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi_test::Bitmap;

// Creates bitmaps and device surfaces and checks the SURFOBJ fields, the pixel bytes and the last
// error that result. A surface is owned through its handle: EngLockSurface gives the SURFOBJ to
// look at, EngUnlockSurface hands it back, and EngDeleteSurface ends the handle. Devices are set
// up with their driver value before a surface is associated with them, and the allocation tests
// reset the fault after each attempt.
class SurfaceTest : public gdi_test::LeakCheckedTest {};

TEST_F(SurfaceTest, BitmapStrideAndScanOrder) {
    struct Case {
        LONG width;
        ULONG format;
        FLONG flags;
        LONG stride;       // asked for
        LONG expectStride;
    };
    const Case cases[] = {
        {5, BMF_24BPP, BMF_TOPDOWN, 0, 16},   // 15 bytes rounded up to 4
        {5, BMF_24BPP, 0, 0, 16},             // bottom-up: first scan line at the end
        {5, BMF_24BPP, BMF_TOPDOWN, 15, 15},  // exact, unaligned width as given
        {5, BMF_24BPP, BMF_TOPDOWN, 20, 20},
        {9, BMF_1BPP, BMF_TOPDOWN, 2, 2},     // ceil(9 / 8)
        {3, BMF_32BPP, 0, 0, 12},
    };
    for (const Case& c : cases) {
        Bitmap b(c.width, 4, c.format, c.flags, c.stride);
        ASSERT_NE(b.so(), nullptr) << c.width << " " << c.stride;
        SURFOBJ* so = b.so();
        bool topDown = (c.flags & BMF_TOPDOWN) != 0;
        EXPECT_EQ(so->lDelta, topDown ? c.expectStride : -c.expectStride);
        EXPECT_EQ(so->cjBits, static_cast<ULONG>(4 * c.expectStride));
        BYTE* bits = static_cast<BYTE*>(so->pvBits);
        // pvScan0 is the top line of the picture, wherever it lies in memory. For the 5 pixel
        // bottom-up case it is 3 * 16 = 48 bytes in, and lDelta is -16, so that stepping by lDelta
        // goes down the picture in both orders.
        EXPECT_EQ(static_cast<BYTE*>(so->pvScan0), topDown ? bits : bits + 3 * c.expectStride);
        EXPECT_EQ(so->iType, STYPE_BITMAP);
        EXPECT_EQ(so->iBitmapFormat, c.format);
        EXPECT_EQ(so->hsurf, b.handle());
        EXPECT_EQ((so->fjBitmap & BMF_TOPDOWN) != 0, topDown);
        for (ULONG i = 0; i < so->cjBits; ++i) {
            ASSERT_EQ(bits[i], 0) << "bits start zero-filled";
        }
    }
}

TEST_F(SurfaceTest, BitmapOverCallerBitsUsesThem) {
    // Two lines of 8 bytes: 6 bytes of pixels and 2 of padding each.
    BYTE bits[2 * 8] = {};
    auto bitmap = EngCreateBitmap(SIZEL{2, 2}, 8, BMF_24BPP, 0, bits);
    ASSERT_NE(bitmap, nullptr);
    auto hsurf = reinterpret_cast<HSURF>(bitmap);
    SURFOBJ* so = EngLockSurface(hsurf);
    EXPECT_EQ(so->pvScan0, bits + 8);  // bottom-up
    RECTL top{0, 0, 2, 1};
    // Erases only the top line, which is the second in memory. The colour is stored low byte
    // first, so 0x123456 becomes 56 34 12, and byte 0, in the bottom line, must stay zero.
    ASSERT_TRUE(EngEraseSurface(so, &top, 0x123456));
    EXPECT_EQ(bits[8], 0x56);
    EXPECT_EQ(bits[9], 0x34);
    EXPECT_EQ(bits[10], 0x12);
    EXPECT_EQ(bits[0], 0);
    GDI_SURFACE_INFO info{};
    ASSERT_TRUE(GdiTestSurfaceInfo(hsurf, &info));
    EXPECT_FALSE(info.ownsBits);
    EngUnlockSurface(so);
    EXPECT_TRUE(EngDeleteSurface(hsurf));
}

TEST_F(SurfaceTest, RefusesBitmapsItCannotDescribe) {
    struct Case {
        SIZEL size;
        LONG stride;
        ULONG format;
    };
    // In order: no width, a negative height, a stride of 11 where 4 pixels need 12 bytes, a format
    // without plain scan lines, a negative stride, and a width whose line of 0xC0000000 bytes does
    // not fit a LONG.
    const Case cases[] = {
        {{0, 4}, 0, BMF_24BPP},  {{4, -1}, 0, BMF_24BPP}, {{4, 4}, 11, BMF_24BPP},
        {{4, 4}, 0, BMF_JPEG},   {{4, 4}, -12, BMF_24BPP}, {{0x40000000, 0x40000000}, 0, BMF_24BPP},
    };
    for (const Case& c : cases) {
        // Clears the error of the previous case, which would otherwise satisfy the check below.
        SetLastError(0);
        EXPECT_EQ(EngCreateBitmap(c.size, c.stride, c.format, BMF_TOPDOWN, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST_F(SurfaceTest, AllocationFailureLeavesNothing) {
    // The record, then the bits: either failing gives no bitmap and frees the other.
    for (DWORD n = 1; n <= 2; ++n) {
        PlatformFailAllocationAfter(n);
        SetLastError(0);
        EXPECT_EQ(EngCreateBitmap(SIZEL{100, 100}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        PlatformResetAllocationFaults();
    }
    // With the fault set on the third allocation creation must succeed, which shows that the two
    // failures above cover every allocation it makes.
    PlatformFailAllocationAfter(3);
    HBITMAP b = EngCreateBitmap(SIZEL{100, 100}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    PlatformResetAllocationFaults();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(EngDeleteSurface(reinterpret_cast<HSURF>(b)));
}

TEST_F(SurfaceTest, PageSizedCanvasWorks) {
    // 20 MB, as the largest zoomed page surfaces are.
    Bitmap b(3700, 1890);
    ASSERT_NE(b.so(), nullptr);
    RECTL all{0, 0, b.width(), b.height()};
    ASSERT_TRUE(EngEraseSurface(b.so(), &all, 0xFFFFFF));
    EXPECT_EQ(b.Get(3699, 1889), (gdi_test::Pixel{255, 255, 255}));
}

TEST_F(SurfaceTest, AssociationGivesTheDevicesDhpdevAndHooks) {
    HDEV hdev = GdiTestCreateDevice();
    ASSERT_NE(hdev, nullptr);
    // Only its address matters: it stands as the driver's opaque value for both the device and the
    // surface, and is compared but never read.
    int driverRecord = 0;
    auto dhpdev = reinterpret_cast<DHPDEV>(&driverRecord);
    ASSERT_TRUE(GdiTestSetDevice(hdev, dhpdev, nullptr));

    HSURF device = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(&driverRecord), SIZEL{10, 20},
                                          BMF_24BPP);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(EngAssociateSurface(device, hdev, HOOK_BITBLT | HOOK_STRETCHBLT));
    EXPECT_TRUE(EngMarkBandingSurface(device));
    SURFOBJ* so = EngLockSurface(device);
    ASSERT_NE(so, nullptr);
    EXPECT_EQ(so->iType, STYPE_DEVICE);
    EXPECT_EQ(so->pvScan0, nullptr);
    EXPECT_EQ(so->dhpdev, dhpdev);
    EXPECT_EQ(so->hdev, hdev);
    EXPECT_EQ(so->dhsurf, reinterpret_cast<DHSURF>(&driverRecord));
    GDI_SURFACE_INFO info{};
    ASSERT_TRUE(GdiTestSurfaceInfo(device, &info));
    EXPECT_EQ(info.hooks, HOOK_BITBLT | HOOK_STRETCHBLT);
    EXPECT_TRUE(info.banding);
    EXPECT_EQ(info.locks, 1u);

    // Engine drawing needs bits: a device surface is the driver's to draw on.
    RECTL r{0, 0, 1, 1};
    EXPECT_FALSE(EngEraseSurface(so, &r, 0));

    // Deleting a locked surface takes effect at its last unlock.
    EXPECT_TRUE(EngDeleteSurface(device));
    EXPECT_EQ(EngLockSurface(device), nullptr);
    EngUnlockSurface(so);
    EXPECT_FALSE(GdiTestSurfaceInfo(device, &info));
    EXPECT_FALSE(EngDeleteSurface(device));

    // An unknown device or surface is refused.
    Bitmap b(2, 2);
    EXPECT_FALSE(EngAssociateSurface(b.handle(), nullptr, 0));
    EXPECT_TRUE(GdiTestDeleteDevice(hdev));
    EXPECT_FALSE(EngAssociateSurface(b.handle(), hdev, 0));  // stale handle
    EXPECT_FALSE(EngMarkBandingSurface(reinterpret_cast<HSURF>(0x1234)));
}

TEST_F(SurfaceTest, HandlesSurviveA32BitCopy) {
    // Drivers copy device descriptions of the 32-bit layout; handles must fit.
    Bitmap b(1, 1);
    HPALETTE pal = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    // The upper half of the handle must be zero, or a copy through a 32-bit field would lose part
    // of it. The shift by 32 relies on ULONG_PTR having 64 bits.
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(b.handle()) >> 32, 0u);
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(pal) >> 32, 0u);
    EXPECT_TRUE(EngDeletePalette(pal));
    EXPECT_FALSE(EngDeletePalette(pal));
}

}  // namespace
