// The two pixel layouts the matching kernels convert: interleaved (pixel map) and one plane per
// component (plane map). In-process records: only the field order is fixed, the pointers have
// the host's width.
#pragma once

#include "platform/win_types.h"

struct SDKCM_PIXELMAP {
    LONG width;        // pixels per row
    LONG height;       // rows
    LONG components;   // bytes per pixel, one per component (3 or 4)
    LONG rowBytes;     // from the start of one row to the next
    BYTE* base;        // first byte of the first row
};

struct SDKCM_PLANEMAP {
    LONG width;
    LONG height;
    LONG components;   // planes in use (3 or 4)
    LONG rowBytes;     // between rows, the same in every plane
    BYTE* planes[4];   // plane k holds component k, one byte per pixel
};
