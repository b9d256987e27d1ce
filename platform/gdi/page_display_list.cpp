/*
 * Builds a page as a growing array of drawing operations that can be replayed without the caller's
 * data. Each adding call checks its arguments, takes a zeroed slot from NewOp, copies the image
 * (if there is one) into an engine bitmap, fills in the slot and raises page->count last. The slot
 * at page->count is therefore scratch space, and a call that fails part way adds nothing to the
 * page. GdiPageDelete frees the bitmaps along with the array. There is no lock, so calls on one
 * page must not overlap.
 */
#include "page_display_list.h"

#include <cstring>

#include "clip_regions.h"

using namespace gdi;

namespace {

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// A row of packed 24-bit pixels needs 3 * width bytes. The product is taken in 64 bits so that a
// huge width cannot wrap and pass the test. A negative stride fails it too.
bool ValidImage(const GDI_IMAGE* image) {
    return image != nullptr && image->bits != nullptr && image->width > 0 && image->height > 0 &&
           image->stride >= 3LL * image->width;
}

// The engine bitmap a drawing call reads the image from.
HSURF CopyImage(const GDI_IMAGE* image) {
    SIZEL size{image->width, image->height};
    HBITMAP bitmap = EngCreateBitmap(size, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
    if (bitmap == nullptr) {
        return nullptr;
    }
    auto hsurf = reinterpret_cast<HSURF>(bitmap);
    SURFOBJ* so = EngLockSurface(hsurf);
    // Rows are copied one at a time because the two strides may differ; only the 3 * width pixel
    // bytes move, not the source's padding.
    for (LONG y = 0; y < image->height; ++y) {
        std::memcpy(static_cast<BYTE*>(so->pvScan0) + static_cast<LONG_PTR>(y) * so->lDelta,
                    image->bits + static_cast<LONG_PTR>(y) * image->stride,
                    3 * static_cast<size_t>(image->width));
    }
    EngUnlockSurface(so);
    return hsurf;
}

// Returns the slot after the last counted operation without counting it, so until the caller
// raises page->count a second call hands out the same slot. A clip list longer than
// GDI_CLIP_MAX_RECTS is refused because it would overrun op->clip. The pointer is good only until
// a later call grows the array and moves it.
PageOp* NewOp(GDI_PAGE* page, const RECTL* clipRects, ULONG clipCount) {
    if (clipCount > GDI_CLIP_MAX_RECTS || (clipCount != 0 && clipRects == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (page->count == page->capacity) {
        // Capacity runs 8, 16, 32 and so on. The old block is freed only after the new one is
        // filled, so a failed allocation leaves the list intact.
        ULONG capacity = page->capacity == 0 ? 8 : page->capacity * 2;
        auto* ops = static_cast<PageOp*>(GlobalAlloc(GPTR, capacity * sizeof(PageOp)));
        if (ops == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        if (page->ops != nullptr) {
            std::memcpy(ops, page->ops, page->count * sizeof(PageOp));
            GlobalFree(page->ops);
        }
        page->ops = ops;
        page->capacity = capacity;
    }
    PageOp* op = &page->ops[page->count];
    *op = PageOp{};
    op->clipCount = clipCount;
    if (clipCount != 0) {
        std::memcpy(op->clip, clipRects, clipCount * sizeof(RECTL));
    }
    return op;
}

// A copy's source area inside the image, and where it lands.
bool CopyGeometry(const GDI_IMAGE* image, const RECTL* srcRect, POINTL dest, RECTL* source,
                  RECTL* target) {
    RECTL whole{0, 0, image->width, image->height};
    RECTL asked = srcRect != nullptr ? Ordered(*srcRect) : whole;
    RECTL inside = Intersect(asked, whole);
    if (IsEmpty(inside)) {
        return false;
    }
    *source = inside;
    // Whatever clipping cut off at the left and top shifts the target by the same amount. With a
    // 100 by 100 image, asked (-10, -5, 20, 20) and dest (50, 50), inside is (0, 0, 20, 20) and
    // the target is (60, 55, 80, 75).
    LONG x = dest.x + (inside.left - asked.left);
    LONG y = dest.y + (inside.top - asked.top);
    *target = RECTL{x, y, x + (inside.right - inside.left), y + (inside.bottom - inside.top)};
    return true;
}

BOOL AddCopy(GDI_PAGE* page, PageOpKind kind, const GDI_IMAGE* image, const RECTL* srcRect,
             POINTL dest, const RECTL* clipRects, ULONG clipCount) {
    if (page == nullptr || !ValidImage(image)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    RECTL source, target;
    if (!CopyGeometry(image, srcRect, dest, &source, &target)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    PageOp* op = NewOp(page, clipRects, clipCount);
    if (op == nullptr) {
        return FALSE;
    }
    op->image = CopyImage(image);
    if (op->image == nullptr) {
        return FALSE;
    }
    op->kind = kind;
    op->source = source;
    op->dest = target;
    ++page->count;
    return TRUE;
}

}  // namespace

PLATFORM_API GDI_PAGE* GdiPageCreate() {
    auto* page = static_cast<GDI_PAGE*>(GlobalAlloc(GPTR, sizeof(GDI_PAGE)));
    if (page == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    }
    return page;
}

PLATFORM_API void GdiPageDelete(GDI_PAGE* page) {
    if (page == nullptr) {
        return;
    }
    for (ULONG i = 0; i < page->count; ++i) {
        if (page->ops[i].image != nullptr) {
            EngDeleteSurface(page->ops[i].image);
        }
    }
    if (page->ops != nullptr) {
        GlobalFree(page->ops);
    }
    GlobalFree(page);
}

PLATFORM_API BOOL GdiPageStretchImage(GDI_PAGE* page, const GDI_IMAGE* image,
                                      const RECTL* srcRect, const RECTL* destRect, ULONG mode,
                                      const RECTL* clipRects, ULONG clipCount) {
    if (page == nullptr || !ValidImage(image) || destRect == nullptr ||
        (mode != HALFTONE && mode != COLORONCOLOR)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    // Both rectangles are stored with their edges in the order given, since swapped edges ask for
    // a mirrored stretch; Ordered serves only the test for emptiness.
    RECTL source = srcRect != nullptr ? *srcRect : RECTL{0, 0, image->width, image->height};
    if (IsEmpty(Ordered(source)) || IsEmpty(Ordered(*destRect))) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    PageOp* op = NewOp(page, clipRects, clipCount);
    if (op == nullptr) {
        return FALSE;
    }
    op->image = CopyImage(image);
    if (op->image == nullptr) {
        return FALSE;
    }
    op->kind = PageOpKind::Stretch;
    op->source = source;
    op->dest = *destRect;
    op->mode = mode;
    ++page->count;
    return TRUE;
}

PLATFORM_API BOOL GdiPageFillRect(GDI_PAGE* page, const RECTL* rect, COLORREF colour,
                                  const RECTL* clipRects, ULONG clipCount) {
    if (page == nullptr || rect == nullptr || IsEmpty(Ordered(*rect))) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    PageOp* op = NewOp(page, clipRects, clipCount);
    if (op == nullptr) {
        return FALSE;
    }
    op->kind = PageOpKind::Fill;
    op->dest = Ordered(*rect);
    // The top byte of a COLORREF is not part of the colour.
    op->colour = colour & 0x00FFFFFF;
    ++page->count;
    return TRUE;
}

PLATFORM_API BOOL GdiPageCopyImage(GDI_PAGE* page, const GDI_IMAGE* image, const RECTL* srcRect,
                                   POINTL dest, const RECTL* clipRects, ULONG clipCount) {
    return AddCopy(page, PageOpKind::CopyBits, image, srcRect, dest, clipRects, clipCount);
}

PLATFORM_API BOOL GdiPageBlitImage(GDI_PAGE* page, const GDI_IMAGE* image, const RECTL* srcRect,
                                   POINTL dest, const RECTL* clipRects, ULONG clipCount) {
    return AddCopy(page, PageOpKind::Blit, image, srcRect, dest, clipRects, clipCount);
}

PLATFORM_API ULONG GdiPageOperationCount(const GDI_PAGE* page) {
    return page != nullptr ? page->count : 0;
}
