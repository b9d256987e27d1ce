/*
 * Recognises a device record behind a handle or surface and refreshes the page values cached in
 * it. A block is accepted when its size field and the marker words at both ends agree; both
 * lookups rely on that test and return null otherwise.
 */
#include "graphics/device_record.h"

#include <cstring>

#include "settings/byte_order.h"
#include "settings/paper_table.h"
#include "settings/private_devmode.h"

namespace graphics {

bool IsValidDeviceRecord(const void* record) {
    if (!record) return false;
    const BYTE* bytes = static_cast<const BYTE*>(record);
    // The size is checked before the end marker is read, so nothing past a short block is
    // touched unless it claims to be a whole record.
    if (settings::ReadLe16(bytes) != kDeviceRecordMarker) return false;
    if (settings::ReadLe32(bytes + offsetof(DeviceFields, size)) != kDeviceRecordSize) return false;
    return settings::ReadLe16(bytes + kDeviceRecordSize - sizeof(WORD)) == kDeviceRecordMarker;
}

DeviceRecord* DeviceRecordOf(DHPDEV dhpdev) {
    if (!IsValidDeviceRecord(dhpdev)) return nullptr;
    return reinterpret_cast<DeviceRecord*>(dhpdev);
}

DeviceRecord* DeviceRecordOfSurface(const SURFOBJ* surface) {
    if (!surface) return nullptr;
    return DeviceRecordOf(surface->dhpdev);
}

// The page values are copies, so a later change to the settings object shows up only after another
// call.
void RefreshPageSettings(DeviceRecord* record) {
    if (!record) return;
    using namespace settings;
    const BYTE* object = record->settings;
    PageSettings& page = record->page;
    page.paperCode = ObjGet(object, kPrivPaperCode);
    // The dimensions come from the row found, while page.paperCode keeps the code exactly as
    // stored.
    const PaperRow& row = PaperRowForCode(page.paperCode);
    page.canvasWidth = row.widthDots;
    page.canvasHeight = row.lengthDots;
    page.zoom = ObjGet(object, kPrivZoom);
    page.blockValid = ObjGet(object, kPrivBlockValid);
    page.blockLength = ObjGet(object, kPrivBlockLength);
    // Copies the whole area whatever blockValid and blockLength say.
    std::memcpy(page.parameterArea, PrivatePart(object) + kPrivParameterArea, kParameterAreaSize);
}

}  // namespace graphics
