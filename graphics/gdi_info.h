// The device description GDI asks for at DrvEnablePDEV: GDIINFO (what the device is) and DEVINFO
// (what the driver draws itself), both from the device record's settings and paper geometry.
#pragma once

#include "graphics/device_record.h"

namespace graphics {

// The size of each record on the driver's own platform; a caller's buffer gets at most this
// much, the rest of it zero.
constexpr ULONG kGdiInfoCopyBytes = GDIINFO_SIZE_X86;
constexpr ULONG kDevInfoCopyBytes = DEVINFO_SIZE_X86;

// The three default fonts: a 10-point face at the unzoomed 300 dpi, whatever the zoom.
void BuildDefaultFonts(LOGFONTW fonts[3]);

void FillGdiInfo(const DeviceRecord* record, GDIINFO* info);
void FillDevInfo(const DeviceRecord* record, DEVINFO* info);

}  // namespace graphics
