// Devices: what GDI keeps per DrvEnablePDEV so that a surface associated with an hdev learns
// the driver's dhpdev.
#include "gdi_objects.h"
#include "platform/gdi_testing.h"

using namespace gdi;

PLATFORM_API HDEV GdiTestCreateDevice() {
    // Zeroed memory leaves dhpdev and palette null until GdiTestSetDevice fills them in.
    auto* device = static_cast<Device*>(GlobalAlloc(GPTR, sizeof(Device)));
    if (device == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    void* handle = AddObject(ObjectType::Device, device);
    if (handle == nullptr) {
        // With the table full no handle leads to the block, so it is freed here.
        GlobalFree(device);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return static_cast<HDEV>(handle);
}

PLATFORM_API BOOL GdiTestSetDevice(HDEV hdev, DHPDEV dhpdev, HPALETTE devicePalette) {
    Device* device = FindDevice(hdev);
    if (device == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Both values are stored as given and replace earlier ones, so the call can be repeated.
    device->dhpdev = dhpdev;
    device->palette = devicePalette;
    return TRUE;
}

PLATFORM_API BOOL GdiTestDeleteDevice(HDEV hdev) {
    Device* device = FindDevice(hdev);
    if (device == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // RemoveObject only empties the slot; the block is freed separately, after the handle has
    // stopped resolving to it.
    RemoveObject(hdev);
    GlobalFree(device);
    return TRUE;
}

PLATFORM_API ULONG GdiTestLiveDeviceCount() { return LiveObjectCount(ObjectType::Device); }
