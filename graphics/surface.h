// The surface GDI draws the page into, its band table and the buffers that live with it. The
// Windows 2000/XP build hands GDI an engine bitmap; the Vista build hands it a device surface and
// draws into an engine bitmap behind it (the shadow bitmap).
#pragma once

#include "graphics/device_record.h"

namespace graphics {

// The hooks the surface is associated with: every drawing call GDI can hand to the driver.
constexpr FLONG kSurfaceHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_PLGBLT | HOOK_TEXTOUT |
                                HOOK_PAINT | HOOK_STROKEPATH | HOOK_FILLPATH |
                                HOOK_STROKEANDFILLPATH | HOOK_LINETO | HOOK_COPYBITS |
                                HOOK_STRETCHBLTROP | HOOK_TRANSPARENTBLT | HOOK_ALPHABLEND |
                                HOOK_GRADIENTFILL;

// Deletes the surface (and the shadow bitmap) and frees the output and work buffers, clearing
// every handle and pointer; a record without them is left as it is.
void ReleaseSurface(DeviceRecord* record);

// The surface the pixels of the page really are in: the one GDI passed, or in the Vista build
// the shadow bitmap behind the record's device surface.
SURFOBJ* DrawingTarget(DeviceRecord* record, SURFOBJ* gdiSurface);

// Sets the whole band bitmap to white.
void EraseSurface(DeviceRecord* record, SURFOBJ* gdiSurface);

}  // namespace graphics
