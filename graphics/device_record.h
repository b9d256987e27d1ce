// The device record (the PDEV GDI knows as DHPDEV): one per DrvEnablePDEV, zero-filled from
// GlobalAlloc, marked at both ends with 0x401D and carrying its own size, so that every entry
// point can tell a record of this build from anything else before using it.
//
// Its size is part of the driver's contract (24,996 bytes in the Windows 2000/XP build, 25,048 in
// the Vista build) and is kept on this 64-bit build too: the fields are laid out at 4-byte packing
// with every pointer-sized field on an 8-byte boundary, and the space after the last field is
// explicit reserved room up to the end marker.
#pragma once

#include <cstddef>

#include "graphics/band_geometry.h"
#include "graphics/command_stream.h"
#include "graphics/page_placement.h"
#include "graphics/spool_writer.h"
#include "platform/winddi.h"
#include "settings/flavour.h"
#include "settings/settings_object.h"

namespace graphics {

using settings::kVista;

constexpr WORD kDeviceRecordMarker = 0x401D;

constexpr DWORD DeviceRecordSize() {
    if constexpr (kVista) {
        return 25048;
    } else {
        return 24996;
    }
}
constexpr DWORD kDeviceRecordSize = DeviceRecordSize();

// Work buffers of the surface: 0 gathers landscape source lines, 1 and 2 are line buffers of the
// placement and raster steps, 3 is not used, 4 is the page canvas.
constexpr int kWorkBufferCount = 5;
constexpr DWORD kWorkBufferSizes[kWorkBufferCount] = {65536, 65536, 65536, 0, kCanvasBufferSize};
constexpr int kGatherBuffer = 0;
constexpr int kRasterLineBuffer = 1;
constexpr int kCanvasBuffer = 4;

constexpr LONG kSurfaceKindEngineBitmap = 1;
constexpr LONG kColourModeRgb24 = 2;
constexpr LONG kPortrait = 1;
constexpr LONG kLandscape = 2;

// Values the page flow takes from the settings object at the refresh points.
struct PageSettings {
    LONG paperCode;
    LONG canvasWidth;     // dots of the paper row
    LONG canvasHeight;
    LONG zoom;
    PlacementState placement;
    LONG blockValid;
    LONG blockLength;
    BYTE parameterArea[kParameterAreaSize];
};

// The settings object sits right after the marker and size; pad so that the pointer to it
// lands on an 8-byte boundary.
constexpr DWORD kSettingsAt = 8;
constexpr DWORD kSettingsPad = (8 - (kSettingsAt + settings::kSettingsObjectSize) % 8) % 8;

#pragma pack(push, 4)
struct DeviceFields {
    // ---- record marker
    WORD marker;
    WORD markerPad;
    DWORD size;

    // ---- settings object, as resolve settings produced it at enable time
    BYTE settings[settings::kSettingsObjectSize];
    BYTE settingsPad[kSettingsPad ? kSettingsPad : 8];
    BYTE* settingsObject;  // points at `settings`

    // ---- device settings
    LONG orientation;      // privOrientation
    LONG resolution;       // zoomed, the same in x and y
    LONG resolutionY;
    LONG aspect;           // zoomed aspect value
    LONG copies;           // privCopies, replaced by SETCOPYCOUNT
    DWORD spoolCapacity;
    LONG surfaceKind;
    LONG colourMode;
    DWORD workBufferSizes[kWorkBufferCount];

    // ---- paper geometry
    LONG paperWidth;       // 0.1 mm, exchanged for landscape
    LONG paperLength;
    LONG pageWidth;        // the page bitmap at the zoomed resolution (Wb x Hb)
    LONG pageHeight;
    LONG bandRowStride;
    LONG minBandCount;
    LONG maxBandCount;
    LONG bandStrips;       // landscape: vertical strips from the right
    LOGFONTW fonts[3];     // default, variable-pitch and fixed-pitch fonts

    // ---- handles
    HANDLE printer;        // hDriver
    HDEV hdev;             // from DrvCompletePDEV
    HPALETTE palette;
    HSURF surface;
    HBITMAP shadowBitmap;  // Vista: the engine bitmap behind the device surface
    SURFOBJ* shadowSurface;

    // ---- page flow
    BYTE* workBuffers[kWorkBufferCount];
    BYTE* bufferBlock;     // the spool writer's output buffer
    SpoolWriter writer;
    BandTable bands;
    LONG currentBand;
    POINTL bandOrigin;
    BOOL banding;

    // ---- page settings
    PageSettings page;
};
#pragma pack(pop)

static_assert((kSettingsAt + settings::kSettingsObjectSize + sizeof(DeviceFields::settingsPad)) % 8 == 0);
static_assert(offsetof(DeviceFields, settings) == kSettingsAt);
static_assert(offsetof(DeviceFields, settingsObject) % 8 == 0);
static_assert(offsetof(DeviceFields, printer) % 8 == 0);
static_assert(offsetof(DeviceFields, workBuffers) % 8 == 0);
static_assert(offsetof(DeviceFields, writer) % 8 == 0);
static_assert(sizeof(DeviceFields) % 4 == 0);

#pragma pack(push, 4)
struct DeviceRecord : DeviceFields {
    BYTE reserved[kDeviceRecordSize - sizeof(DeviceFields) - sizeof(WORD)];
    WORD endMarker;  // the last two bytes
};
#pragma pack(pop)

static_assert(sizeof(DeviceRecord) == kDeviceRecordSize);
static_assert(sizeof(DeviceFields) + sizeof(DeviceRecord::reserved) + sizeof(WORD) ==
              kDeviceRecordSize);

// True for a record of this build: not null, marker and size at the start, marker at the end.
bool IsValidDeviceRecord(const void* record);

// The record behind a DHPDEV or behind a surface GDI hands in (its dhpdev); null when invalid.
DeviceRecord* DeviceRecordOf(DHPDEV dhpdev);
DeviceRecord* DeviceRecordOfSurface(const SURFOBJ* surface);

// Page settings from the settings object: paper code, canvas size, zoom and the parameter block.
void RefreshPageSettings(DeviceRecord* record);

}  // namespace graphics
