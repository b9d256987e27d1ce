// One process-wide table of engine objects, as GDI keeps one. Handle value:
// type in bits 24..27, generation in bits 16..23, slot + 1 in bits 0..15.
#include <initializer_list>

#include "gdi_objects.h"

namespace gdi {
namespace {

// Keeps slot + 1 within the 16 bits the handle has for it.
constexpr ULONG kSlots = 16383;

// A null object marks a free slot. The generation outlives the object, so the next user of the
// slot gets a different handle.
struct Slot {
    void* object;
    ObjectType type;
    BYTE generation;
};

Slot g_slots[kSlots];
ULONG g_uniqueness = 0;

// A surface (type 1) in slot 0 with generation 1 becomes 0x01010001. Adding 1 to the slot keeps
// the low 16 bits from being 0, which Decode rejects.
ULONG_PTR Encode(ObjectType type, BYTE generation, ULONG slot) {
    return (static_cast<ULONG_PTR>(type) << 24) | (static_cast<ULONG_PTR>(generation) << 16) |
           (slot + 1);
}

Slot* Decode(const void* handle, ObjectType type) {
    auto value = reinterpret_cast<ULONG_PTR>(handle);
    // Any bit above 27 rules the value out, which turns away most ordinary pointers before the
    // table is touched.
    if ((value >> 28) != 0 || ((value >> 24) & 0xF) != static_cast<ULONG>(type)) {
        return nullptr;
    }
    ULONG index = static_cast<ULONG>(value & 0xFFFF);
    if (index == 0 || index > kSlots) {
        return nullptr;
    }
    Slot& slot = g_slots[index - 1];
    // The slot must be in use, hold the same type and carry the handle's generation; a handle from
    // before the slot was reused fails on the last test.
    if (slot.object == nullptr || slot.type != type ||
        slot.generation != static_cast<BYTE>((value >> 16) & 0xFF)) {
        return nullptr;
    }
    return &slot;
}

}  // namespace

void* AddObject(ObjectType type, void* object) {
    // Takes the lowest free slot, so slots are reused soon and the generation has to tell old and
    // new handles apart.
    for (ULONG i = 0; i < kSlots; ++i) {
        if (g_slots[i].object == nullptr) {
            g_slots[i].object = object;
            g_slots[i].type = type;
            // Raised on each use of the slot and wraps from 255 to 0 to stay in its eight bits.
            g_slots[i].generation = static_cast<BYTE>(g_slots[i].generation + 1);
            return reinterpret_cast<void*>(Encode(type, g_slots[i].generation, i));
        }
    }
    return nullptr;
}

void* FindObject(const void* handle, ObjectType type) {
    Slot* slot = Decode(handle, type);
    return slot != nullptr ? slot->object : nullptr;
}

void RemoveObject(const void* handle) {
    // The caller does not name the type, so each is tried; a handle matches one at most. A dead
    // handle changes nothing, and the object's memory stays with the caller.
    for (ObjectType type : {ObjectType::Surface, ObjectType::Palette, ObjectType::Device}) {
        if (Slot* slot = Decode(handle, type)) {
            slot->object = nullptr;
            return;
        }
    }
}

ULONG LiveObjectCount(ObjectType type) {
    ULONG n = 0;
    for (const Slot& slot : g_slots) {
        if (slot.object != nullptr && slot.type == type) {
            ++n;
        }
    }
    return n;
}

Surface* FindSurface(HSURF hsurf) {
    return static_cast<Surface*>(FindObject(hsurf, ObjectType::Surface));
}

Surface* SurfaceOf(const SURFOBJ* pso) {
    if (pso == nullptr) {
        return nullptr;
    }
    Surface* surface = FindSurface(pso->hsurf);
    // The address is compared as well, because a copied SURFOBJ carries the same hsurf without
    // having the private fields behind it.
    return surface != nullptr && &surface->so == pso ? surface : nullptr;
}

Palette* FindPalette(HPALETTE hpal) {
    return static_cast<Palette*>(FindObject(hpal, ObjectType::Palette));
}

Device* FindDevice(HDEV hdev) { return static_cast<Device*>(FindObject(hdev, ObjectType::Device)); }

// Counts before returning, so the first value is 1 and differs from a zero-filled iUniq.
ULONG NextUniqueness() { return ++g_uniqueness; }

namespace {
constexpr ULONG kOwnedSlots = 1024;
const void* g_owned[kOwnedSlots];
}  // namespace

// Returns false when all places are taken. Register a record once: a second entry would survive
// one UnregisterOwned.
bool RegisterOwned(const void* record) {
    for (const void*& slot : g_owned) {
        if (slot == nullptr) {
            slot = record;
            return true;
        }
    }
    return false;
}

void UnregisterOwned(const void* record) {
    for (const void*& slot : g_owned) {
        if (slot == record) {
            slot = nullptr;
            return;
        }
    }
}

bool IsOwned(const void* record) {
    // Free places hold null, so without this test a null record would count as owned.
    if (record == nullptr) {
        return false;
    }
    for (const void* slot : g_owned) {
        if (slot == record) {
            return true;
        }
    }
    return false;
}

ULONG BitsPerPixel(ULONG format) {
    switch (format) {
        case BMF_1BPP: return 1;
        case BMF_4BPP: return 4;
        case BMF_8BPP: return 8;
        case BMF_16BPP: return 16;
        case BMF_24BPP: return 24;
        case BMF_32BPP: return 32;
        // Compressed formats such as BMF_4RLE end here, having no fixed pixel size.
        default: return 0;
    }
}

}  // namespace gdi
