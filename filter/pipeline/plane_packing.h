// The second thermal engine's lines as the printer takes them: three colour planes of 9-bit
// values, one per dot from left to right, most significant bit first and starting at the first
// bit of the plane line; the bits after the last value up to the end of the line are zero.
#pragma once

#include "platform/win_types.h"

constexpr DWORD kPlaneCount = 3;
constexpr DWORD kPlaneValueBits = 9;
constexpr WORD kPlaneValueMask = (1u << kPlaneValueBits) - 1;

// ceil(9 x width / 8), made even.
constexpr DWORD PlaneLineBytes(DWORD width) {
    DWORD bytes = static_cast<DWORD>((static_cast<ULONGLONG>(width) * kPlaneValueBits + 7) / 8);
    return bytes + (bytes & 1);
}

// `values` holds one engine line: three 16-bit values per dot, dot after dot. The low nine bits
// of value j of every dot go to planeLines[j], which receives exactly planeLineBytes bytes.
void PackPlaneLine(const WORD* values, DWORD width, BYTE* const planeLines[kPlaneCount],
                   DWORD planeLineBytes);
