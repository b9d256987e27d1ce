// The engine's objects and its handle table. Surfaces, palettes and devices live in GlobalAlloc
// blocks and are reached through small handle values (type, generation, slot), so that a stale
// or foreign handle is recognised instead of being followed.
#pragma once

#include "platform/winddi.h"

namespace gdi {

enum class ObjectType : ULONG { Surface = 1, Palette = 2, Device = 3 };

struct Surface {
    SURFOBJ so;          // first: a SURFOBJ* handed out is the address of the surface
    HGLOBAL bitsMemory;  // null when the caller gave the bits or the surface has none
    ULONG locks;
    BOOL deletePending;
    FLONG hooks;
    BOOL banding;
};

struct Palette {
    ULONG mode;
    ULONG count;
    FLONG masks[3];
    ULONG* colours;      // count entries (0x00BBGGRR) for PAL_INDEXED, in the same block
};

struct Device {
    DHPDEV dhpdev;
    HPALETTE palette;
};

// Registers an object and returns its handle value; null when the table is full.
void* AddObject(ObjectType type, void* object);
// The object for a live handle of that type, else null.
void* FindObject(const void* handle, ObjectType type);
void RemoveObject(const void* handle);
ULONG LiveObjectCount(ObjectType type);

Surface* FindSurface(HSURF hsurf);
// The surface a SURFOBJ belongs to, when the engine made it.
Surface* SurfaceOf(const SURFOBJ* pso);
Palette* FindPalette(HPALETTE hpal);
Device* FindDevice(HDEV hdev);

ULONG NextUniqueness();

// Records the engine made whose public part a driver may also build itself (clip objects,
// colour translations): the engine only reads its private part behind one it registered.
bool RegisterOwned(const void* record);
void UnregisterOwned(const void* record);
bool IsOwned(const void* record);

// Bits a pixel of a BMF_ format, 0 for formats without plain pixels.
ULONG BitsPerPixel(ULONG format);

// A device colour of the palette for a colour 0x00BBGGRR (null palette: PAL_RGB).
ULONG ColourToDevice(const Palette* palette, COLORREF colour);
// The colour 0x00BBGGRR of a device colour of the palette (null palette: PAL_BGR).
COLORREF DeviceToColour(const Palette* palette, ULONG deviceColour);

}  // namespace gdi
