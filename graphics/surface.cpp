/*
 * Gives a device record its page surface and takes it away again. Enabling looks for the first
 * band count whose bitmap the engine can create, associates the surface with the driver's hooks,
 * marks it for banding when there are several bands, and then allocates the output and work
 * buffers. Everything obtained is kept in the record, where null means not held, so release can
 * run on a half-built record and serves both failure and normal disable. Drawing code asks for the
 * surface that really holds the pixels.
 */
#include "graphics/surface.h"

#include "graphics/ddi_entry_points.h"

namespace graphics {

namespace {

// All bits set is white in a 24-bit pixel whatever the channel order.
constexpr ULONG kWhite = 0xFFFFFFFF;

struct CreatedSurface {
    HSURF surface;
    HBITMAP shadowBitmap;
    SURFOBJ* shadowSurface;
};

void DeleteCreated(CreatedSurface* c) {
    // The lock is dropped before the bitmap it belongs to is deleted.
    if (c->shadowSurface) EngUnlockSurface(c->shadowSurface);
    if (c->shadowBitmap) EngDeleteSurface(reinterpret_cast<HSURF>(c->shadowBitmap));
    if (c->surface) EngDeleteSurface(c->surface);
    *c = {};
}

// The surface for the first band of `table`, or false when the engine cannot make it.
bool CreateSurfaceFor(DeviceRecord* r, const BandTable& table, CreatedSurface* out) {
    *out = {};
    // Size and stride come from band 0 alone; EraseSurface relies on the same record.
    const BandRecord& b = table.bands[0];
    const SIZEL size = {b.bitmapWidth, b.bitmapHeight};
    if constexpr (kVista) {
        out->shadowBitmap = EngCreateBitmap(size, b.rowStride, BMF_24BPP, BMF_TOPDOWN, nullptr);
        if (!out->shadowBitmap) return false;
        // A shadow bitmap that cannot be used is released here, before a larger band count is
        // tried, so that the retries do not pile up page-sized bitmaps.
        if (!EngAssociateSurface(reinterpret_cast<HSURF>(out->shadowBitmap), r->hdev, 0)) {
            // No hooks here: drawing aimed at the shadow bitmap is done by the engine and does not
            // come back into the driver.
            DeleteCreated(out);
            return false;
        }
        out->shadowSurface = EngLockSurface(reinterpret_cast<HSURF>(out->shadowBitmap));
        if (!out->shadowSurface) {
            DeleteCreated(out);
            return false;
        }
        // A device surface has no pixels of its own; the record travels as its DHSURF.
        out->surface = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(r), size, BMF_24BPP);
        if (!out->surface) {
            DeleteCreated(out);
            return false;
        }
    } else {
        HBITMAP bitmap = EngCreateBitmap(size, b.rowStride, BMF_24BPP, BMF_TOPDOWN, nullptr);
        if (!bitmap) return false;
        out->surface = reinterpret_cast<HSURF>(bitmap);
    }
    return true;
}

bool CreateSurface(DeviceRecord* r) {
    const bool strips = r->bandStrips != 0;
    // Tries counts upwards, so a range of 1 to 4 settles for 2 only after 1 has failed. An empty
    // range returns false.
    for (LONG n = r->minBandCount; n <= r->maxBandCount; ++n) {
        BandTable table;
        if (!BuildBandTable(&table, r->pageWidth, r->pageHeight, strips, n)) continue;
        CreatedSurface created;
        if (!CreateSurfaceFor(r, table, &created)) continue;
        // The record changes only once everything exists, so a failed attempt leaves nothing in it
        // to undo.
        r->bands = table;
        r->surface = created.surface;
        r->shadowBitmap = created.shadowBitmap;
        r->shadowSurface = created.shadowSurface;
        return true;
    }
    return false;
}

void FreeBuffers(DeviceRecord* r) {
    for (int i = 0; i < kWorkBufferCount; ++i) {
        if (r->workBuffers[i]) GlobalFree(r->workBuffers[i]);
        r->workBuffers[i] = nullptr;
    }
    if (r->bufferBlock) GlobalFree(r->bufferBlock);
    r->bufferBlock = nullptr;
    // The writer's buffer is the same memory as bufferBlock and must be forgotten with it; bytes
    // still waiting are dropped.
    r->writer.buffer = nullptr;
    r->writer.fill = 0;
}

// Fills only the gaps: blocks already held are kept and sizes of 0 are skipped. On failure the
// earlier blocks stay in the record for the caller to release.
bool AllocateBuffers(DeviceRecord* r) {
    if (!r->bufferBlock) {
        r->bufferBlock = static_cast<BYTE*>(GlobalAlloc(GPTR, r->spoolCapacity));
        if (!r->bufferBlock) return false;
    }
    r->writer.buffer = r->bufferBlock;
    r->writer.capacity = r->spoolCapacity;
    for (int i = 0; i < kWorkBufferCount; ++i) {
        if (r->workBuffers[i] || r->workBufferSizes[i] == 0) continue;
        r->workBuffers[i] = static_cast<BYTE*>(GlobalAlloc(GPTR, r->workBufferSizes[i]));
        if (!r->workBuffers[i]) return false;
    }
    return true;
}

HSURF FailSurface(DeviceRecord* r, DWORD error) {
    ReleaseSurface(r);
    // Set after the release, whose own calls could replace the error code.
    SetLastError(error);
    return nullptr;
}

}  // namespace

void ReleaseSurface(DeviceRecord* r) {
    if (!r) return;
    CreatedSurface created = {r->surface, r->shadowBitmap, r->shadowSurface};
    DeleteCreated(&created);
    r->surface = nullptr;
    r->shadowBitmap = nullptr;
    r->shadowSurface = nullptr;
    r->banding = FALSE;
    FreeBuffers(r);
}

SURFOBJ* DrawingTarget(DeviceRecord* r, SURFOBJ* gdiSurface) {
    if constexpr (kVista) {
        // GDI's surface is the device surface; its pixels are the shadow bitmap's.
        if (r && r->shadowSurface) return r->shadowSurface;
        return gdiSurface;
    } else {
        return gdiSurface;
    }
}

void EraseSurface(DeviceRecord* r, SURFOBJ* gdiSurface) {
    SURFOBJ* target = DrawingTarget(r, gdiSurface);
    if (!r || !target) return;
    const BandRecord& b = r->bands.bands[0];
    RECTL all = {0, 0, b.bitmapWidth, b.bitmapHeight};
    EngEraseSurface(target, &all, kWhite);
}

}  // namespace graphics

using namespace graphics;

HSURF APIENTRY DrvEnableSurface(DHPDEV dhpdev) {
    DeviceRecord* r = DeviceRecordOf(dhpdev);
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A surface already in the record is used again rather than created twice.
    if (!r->surface && !CreateSurface(r)) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (!EngAssociateSurface(r->surface, r->hdev, kSurfaceHooks)) {
        return FailSurface(r, ERROR_INVALID_PARAMETER);
    }
    if (r->bands.count > 1) {
        if (!EngMarkBandingSurface(r->surface)) return FailSurface(r, ERROR_INVALID_PARAMETER);
        r->banding = TRUE;
    } else {
        r->banding = FALSE;
    }
    if (!AllocateBuffers(r)) return FailSurface(r, ERROR_NOT_ENOUGH_MEMORY);
    RefreshPageSettings(r);
    return r->surface;
}

void APIENTRY DrvDisableSurface(DHPDEV dhpdev) {
    DeviceRecord* r = DeviceRecordOf(dhpdev);
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return;
    }
    ReleaseSurface(r);
    // Runs after the release, so it works on a record without surface or buffers.
    RefreshPageSettings(r);
}
