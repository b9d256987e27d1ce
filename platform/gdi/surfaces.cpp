// Bitmaps and device surfaces, their association with a device and the banding mark.
#include <cstring>

#include "gdi_objects.h"
#include "platform/gdi_testing.h"

using namespace gdi;

namespace {

// Pairs a zeroed block with a handle. If no handle can be made, the block is released again, so a
// null return leaves nothing behind. Setting the last error is left to the callers.
Surface* NewSurface() {
    auto* surface = static_cast<Surface*>(GlobalAlloc(GPTR, sizeof(Surface)));
    if (surface == nullptr) {
        return nullptr;
    }
    void* handle = AddObject(ObjectType::Surface, surface);
    if (handle == nullptr) {
        GlobalFree(surface);
        return nullptr;
    }
    // The surface carries its own handle so that FreeSurface can unregister it from the pointer
    // alone.
    surface->so.hsurf = static_cast<HSURF>(handle);
    surface->so.iUniq = NextUniqueness();
    return surface;
}

// The handle has to be removed first, since it is read out of the block freed last. Pixels are
// freed only through bitsMemory, which stays null for a buffer the caller supplied.
void FreeSurface(Surface* surface) {
    RemoveObject(surface->so.hsurf);
    if (surface->bitsMemory != nullptr) {
        GlobalFree(surface->bitsMemory);
    }
    GlobalFree(surface);
}

}  // namespace

PLATFORM_API HBITMAP APIENTRY EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl,
                                              PVOID pvBits) {
    ULONG bpp = BitsPerPixel(iFormat);
    if (bpp == 0 || sizl.cx <= 0 || sizl.cy <= 0 || lWidth < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ULONGLONG minimum = (static_cast<ULONGLONG>(sizl.cx) * bpp + 7) / 8;
    // A zero lWidth picks rows rounded up to 4 bytes. For 10 pixels at 24 bits, 240 bits need at
    // least 30 bytes, and (240 + 31) / 32 * 4 gives a stride of 32. A given lWidth is taken in
    // bytes and only has to reach that minimum.
    ULONGLONG stride = lWidth != 0 ? static_cast<ULONGLONG>(lWidth)
                                   : (static_cast<ULONGLONG>(sizl.cx) * bpp + 31) / 32 * 4;
    ULONGLONG bytes = stride * static_cast<ULONGLONG>(sizl.cy);
    // The stride must fit the signed lDelta, also when negated, and the total must fit the 32-bit
    // cjBits. The sums are done in 64 bits so that this test sees the true sizes.
    if (stride < minimum || stride > 0x7FFFFFFF || bytes > 0xFFFFFFFFull) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Surface* surface = NewSurface();
    if (surface == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    BYTE* bits = static_cast<BYTE*>(pvBits);
    if (bits == nullptr) {
        // GlobalAlloc blocks are always zero-filled, so BMF_NOZEROINIT changes nothing here.
        surface->bitsMemory = GlobalAlloc(GPTR, static_cast<SIZE_T>(bytes));
        if (surface->bitsMemory == nullptr) {
            // Cleanup runs before SetLastError so that nothing it calls can replace the error code
            // the caller reads.
            FreeSurface(surface);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        bits = static_cast<BYTE*>(surface->bitsMemory);
    }
    SURFOBJ& so = surface->so;
    so.sizlBitmap = sizl;
    so.cjBits = static_cast<ULONG>(bytes);
    so.pvBits = bits;
    bool topDown = (fl & BMF_TOPDOWN) != 0;
    so.lDelta = topDown ? static_cast<LONG>(stride) : -static_cast<LONG>(stride);
    // pvScan0 is the top row, and adding lDelta moves one row down. With stride 32 and 4 rows (128
    // bytes), a bottom-up bitmap starts at bits + 96 with lDelta -32, so its last row lies at bits
    // + 0.
    so.pvScan0 = topDown ? bits : bits + (bytes - stride);
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    so.fjBitmap = static_cast<USHORT>(fl & (BMF_TOPDOWN | BMF_NOZEROINIT | BMF_DONTCACHE |
                                            BMF_USERMEM | BMF_KMSECTION | BMF_NOTSYSMEM));
    return reinterpret_cast<HBITMAP>(so.hsurf);
}

PLATFORM_API HSURF APIENTRY EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl,
                                                   ULONG iFormatCompat) {
    if (sizl.cx <= 0 || sizl.cy <= 0 || BitsPerPixel(iFormatCompat) == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Surface* surface = NewSurface();
    if (surface == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // No pixel memory belongs to a device surface: pvBits, pvScan0, cjBits and lDelta keep the
    // zeros from allocation.
    surface->so.dhsurf = dhsurf;
    surface->so.sizlBitmap = sizl;
    surface->so.iBitmapFormat = iFormatCompat;
    surface->so.iType = STYPE_DEVICE;
    return surface->so.hsurf;
}

PLATFORM_API BOOL APIENTRY EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
    Surface* surface = FindSurface(hsurf);
    Device* device = FindDevice(hdev);
    // Both handles and the hook bits are checked before anything is written, so a failed call
    // leaves the surface as it was.
    if (surface == nullptr || device == nullptr || (flHooks & ~HOOK_FLAGS & ~HOOK_MOVEPANNING &
                                                    ~HOOK_SYNCHRONIZEACCESS) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    surface->so.hdev = hdev;
    // Copies the value the device holds at this moment, so the device must have its dhpdev before
    // the surface is associated.
    surface->so.dhpdev = device->dhpdev;
    surface->hooks = flHooks;
    return TRUE;
}

PLATFORM_API BOOL APIENTRY EngMarkBandingSurface(HSURF hsurf) {
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    surface->banding = TRUE;
    return TRUE;
}

PLATFORM_API SURFOBJ* APIENTRY EngLockSurface(HSURF hsurf) {
    Surface* surface = FindSurface(hsurf);
    // A surface waiting for deletion takes no new locks; otherwise its release could be put off
    // for ever.
    if (surface == nullptr || surface->deletePending) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    ++surface->locks;
    return &surface->so;
}

PLATFORM_API void APIENTRY EngUnlockSurface(SURFOBJ* pso) {
    Surface* surface = SurfaceOf(pso);
    // An unlock without a matching lock is ignored, which keeps the count from dropping below
    // zero.
    if (surface == nullptr || surface->locks == 0) {
        return;
    }
    // Completes a delete that EngDeleteSurface postponed. With two locks held, the first unlock
    // leaves one and frees nothing; the second frees the surface, and pso is invalid from then on.
    if (--surface->locks == 0 && surface->deletePending) {
        FreeSurface(surface);
    }
}

PLATFORM_API BOOL APIENTRY EngDeleteSurface(HSURF hsurf) {
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr || surface->deletePending) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (surface->locks != 0) {
        // Success here means the delete was accepted: the SURFOBJ stays valid for those holding a
        // lock until the last one unlocks.
        surface->deletePending = TRUE;
        return TRUE;
    }
    FreeSurface(surface);
    return TRUE;
}

PLATFORM_API BOOL GdiTestSurfaceInfo(HSURF hsurf, GDI_SURFACE_INFO* info) {
    Surface* surface = FindSurface(hsurf);
    if (surface == nullptr || info == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    info->iType = surface->so.iType;
    info->iBitmapFormat = surface->so.iBitmapFormat;
    info->sizl = surface->so.sizlBitmap;
    info->lDelta = surface->so.lDelta;
    info->fjBitmap = surface->so.fjBitmap;
    info->ownsBits = surface->bitsMemory != nullptr;
    info->hdev = surface->so.hdev;
    info->hooks = surface->hooks;
    info->banding = surface->banding;
    info->locks = surface->locks;
    return TRUE;
}

PLATFORM_API ULONG GdiTestLiveSurfaceCount() { return LiveObjectCount(ObjectType::Surface); }
