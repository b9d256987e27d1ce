// A page's drawing, recorded once and played for every band.
#pragma once

#include "platform/gdi_job.h"
#include "platform/gdi_testing.h"

namespace gdi {

enum class PageOpKind { Stretch, Fill, CopyBits, Blit };

struct PageOp {
    PageOpKind kind;
    HSURF image;    // the operation's own copy of the image (24-bit, blue lowest), or null
    RECTL source;   // in the image
    RECTL dest;     // on the page, as given (a stretch may mirror)
    ULONG mode;     // stretching mode
    COLORREF colour;
    ULONG clipCount;
    RECTL clip[GDI_CLIP_MAX_RECTS];
};

}  // namespace gdi

struct GDI_PAGE {
    ULONG count;
    ULONG capacity;
    gdi::PageOp* ops;  // GlobalAlloc block of `capacity` entries
};
