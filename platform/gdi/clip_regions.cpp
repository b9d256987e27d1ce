// Clip objects: a rectangle list behind the public CLIPOBJ, with the enumeration drivers use.
#include <algorithm>
#include <cstring>

#include "clip_regions.h"
#include "gdi_objects.h"

namespace gdi {
namespace {

// The public CLIPOBJ must stay first: OwnClip casts its address back to the whole record. The
// first `count` rectangles are ordered and non-empty.
struct Clip {
    CLIPOBJ co;
    ULONG count;
    RECTL rects[GDI_CLIP_MAX_RECTS];
    ULONG order[GDI_CLIP_MAX_RECTS];  // enumeration order of the last cEnumStart
    // Position in `order` of the next rectangle to hand out; for a rectangle clip, 1 once its
    // rectangle has been given.
    ULONG next;
};

// The registry is asked before the cast, because a CLIPOBJ built by a driver has no private part
// behind it.
Clip* OwnClip(CLIPOBJ* pco) { return IsOwned(pco) ? reinterpret_cast<Clip*>(pco) : nullptr; }

}  // namespace

// Accepts mirrored rectangles: left 10, right 4 becomes left 4, right 10.
RECTL Ordered(const RECTL& r) {
    return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom)};
}

// Rectangles that do not meet give an inverted result, not zeros: columns 0 to 5 and 8 to 10 yield
// left 8, right 5. IsEmpty recognises it.
RECTL Intersect(const RECTL& a, const RECTL& b) {
    return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
}

LONG ClipParts(CLIPOBJ* pco, const RECTL& bound, RECTL* out) {
    LONG n = 0;
    auto add = [&](const RECTL& r) {
        RECTL part = Intersect(bound, r);
        // Empty overlaps are left out, so the result can be 0 even for a valid clip. The count
        // test keeps writes inside the caller's array.
        if (!IsEmpty(part) && n < static_cast<LONG>(GDI_CLIP_MAX_RECTS)) {
            out[n++] = part;
        }
    };
    if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
        add(bound);
    } else if (pco->iDComplexity == DC_RECT) {
        // Needs the public bounds only, so a rectangle clip made by a driver works too.
        add(pco->rclBounds);
    } else {
        Clip* clip = OwnClip(pco);
        if (clip == nullptr) {
            return -1;
        }
        for (ULONG i = 0; i < clip->count; ++i) {
            add(clip->rects[i]);
        }
    }
    return n;
}

}  // namespace gdi

using namespace gdi;

PLATFORM_API CLIPOBJ* APIENTRY EngCreateClip() {
    // GPTR zeroes the block, so the clip starts with no rectangles and the enumeration at its
    // beginning.
    auto* clip = static_cast<Clip*>(GlobalAlloc(GPTR, sizeof(Clip)));
    if (clip == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // An unregistered clip would be taken for a foreign one by OwnClip, so creation fails when the
    // registry is full.
    if (!RegisterOwned(clip)) {
        GlobalFree(clip);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    clip->co.iUniq = NextUniqueness();
    clip->co.iDComplexity = DC_TRIVIAL;
    clip->co.iFComplexity = FC_RECT;
    clip->co.iMode = TC_RECTANGLES;
    return &clip->co;
}

PLATFORM_API void APIENTRY EngDeleteClip(CLIPOBJ* pco) {
    if (Clip* clip = OwnClip(pco)) {
        // Taken off the registry before the memory goes, so the old address is no longer accepted.
        // A foreign or null pointer is ignored.
        UnregisterOwned(clip);
        GlobalFree(clip);
    }
}

PLATFORM_API BOOL GdiSetClipRects(CLIPOBJ* pco, ULONG count, const RECTL* rects) {
    Clip* clip = OwnClip(pco);
    // All checks come before the first change, so a refused call leaves the clip as it was.
    if (clip == nullptr || count > GDI_CLIP_MAX_RECTS || (count != 0 && rects == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    clip->count = 0;
    RECTL bounds{0, 0, 0, 0};
    for (ULONG i = 0; i < count; ++i) {
        RECTL r = Ordered(rects[i]);
        if (IsEmpty(r)) {
            continue;
        }
        // The first kept rectangle replaces the zero bounds; merging with them would stretch the
        // box to the origin.
        bounds = clip->count == 0 ? r
                                  : RECTL{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                                          std::max(bounds.right, r.right),
                                          std::max(bounds.bottom, r.bottom)};
        // Starts in input order, so CLIPOBJ_bEnum works even before an enumeration is started.
        clip->order[clip->count] = clip->count;
        clip->rects[clip->count++] = r;
    }
    clip->co.iUniq = NextUniqueness();
    clip->co.rclBounds = bounds;
    clip->next = 0;
    // Tests the caller's count, not the kept one. Passing 0 removes clipping, while two empty
    // rectangles give a DC_RECT with empty bounds, through which ClipParts lets nothing.
    if (count == 0) {
        clip->co.iDComplexity = DC_TRIVIAL;
        clip->co.iFComplexity = FC_RECT;
    } else if (clip->count <= 1) {
        // Everything clipped away is still a rectangle clip: an empty one.
        clip->co.iDComplexity = DC_RECT;
        clip->co.iFComplexity = FC_RECT;
    } else {
        clip->co.iDComplexity = DC_COMPLEX;
        // Two to four rectangles are FC_RECT4, five or more FC_COMPLEX.
        clip->co.iFComplexity = clip->count <= 4 ? FC_RECT4 : FC_COMPLEX;
    }
    return TRUE;
}

PLATFORM_API ULONG APIENTRY CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType,
                                               ULONG iDirection, ULONG cLimit) {
    Clip* clip = OwnClip(pco);
    if (pco == nullptr || iType != CT_RECTANGLES) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    ULONG count;
    if (clip == nullptr || pco->iDComplexity != DC_COMPLEX) {
        count = pco->iDComplexity == DC_TRIVIAL || IsEmpty(pco->rclBounds) ? 0 : 1;
        if (clip != nullptr) {
            clip->next = 0;
        }
    } else {
        count = clip->count;
        for (ULONG i = 0; i < count; ++i) {
            clip->order[i] = i;
        }
        bool up = iDirection == CD_RIGHTUP || iDirection == CD_LEFTUP;
        bool left = iDirection == CD_LEFTDOWN || iDirection == CD_LEFTUP;
        if (iDirection != CD_ANY) {
            // Sorts indices and leaves the rectangles in place. Rows decide first, then columns:
            // tops 0 and 10 come out as 10, 0 when going up. CD_ANY keeps input order.
            std::sort(clip->order, clip->order + count, [&](ULONG a, ULONG b) {
                const RECTL& ra = clip->rects[a];
                const RECTL& rb = clip->rects[b];
                if (ra.top != rb.top) {
                    return up ? ra.top > rb.top : ra.top < rb.top;
                }
                return left ? ra.left > rb.left : ra.left < rb.left;
            });
        }
        clip->next = 0;
    }
    // A limit of 0 means no limit. Five rectangles with a limit of 4 return 0xFFFFFFFF, yet the
    // enumeration is ready to run.
    return cLimit != 0 && count > cLimit ? 0xFFFFFFFFu : count;
}

PLATFORM_API BOOL APIENTRY CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul) {
    auto* enumRects = reinterpret_cast<ENUMRECTS*>(pul);
    if (pco == nullptr || enumRects == nullptr || cj < sizeof(ENUMRECTS)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Whole rectangles that fit after the header: 68 bytes less 4, divided by 16, is 4. The size
    // check above guarantees at least one, so each call on an unfinished list makes progress.
    ULONG capacity = static_cast<ULONG>((cj - offsetof(ENUMRECTS, arcl)) / sizeof(RECTL));
    Clip* clip = OwnClip(pco);
    enumRects->c = 0;
    if (pco->iDComplexity != DC_COMPLEX) {
        // A rectangle clip enumerates its one rectangle once.
        bool pending = pco->iDComplexity == DC_RECT && !IsEmpty(pco->rclBounds) &&
                       (clip == nullptr || clip->next == 0);
        if (pending) {
            enumRects->arcl[0] = pco->rclBounds;
            enumRects->c = 1;
            if (clip != nullptr) {
                clip->next = 1;
            }
        }
        // FALSE means nothing follows, not that nothing was delivered; the caller must still read
        // c.
        return FALSE;
    }
    if (clip == nullptr) {
        return FALSE;
    }
    while (enumRects->c < capacity && clip->next < clip->count) {
        // `next` survives between calls, so the following call continues where this one stopped.
        enumRects->arcl[enumRects->c++] = clip->rects[clip->order[clip->next++]];
    }
    return clip->next < clip->count ? TRUE : FALSE;
}
