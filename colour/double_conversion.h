// The one way the engine turns a double into an integer. Profiles can be degenerate (a singular
// colorant matrix, a zero white point), and the arithmetic then yields infinities or NaN; a plain
// cast of those is undefined behaviour, so every conversion clamps first and maps NaN to 0
// (itself clamped into the range).
#pragma once

#include "platform/win_types.h"

// Truncates toward zero into low .. high. NaN gives 0 clamped into low .. high.
inline LONG ClampTruncate(double v, LONG low, LONG high) {
    if (v != v) v = 0.0;
    if (v <= static_cast<double>(low)) return low;
    if (v >= static_cast<double>(high)) return high;
    return static_cast<LONG>(v);
}

// Truncates toward zero into 0 .. 255 (a slightly negative value gives 0, NaN gives 0).
inline BYTE ClampTruncateToByte(double v) {
    return static_cast<BYTE>(ClampTruncate(v, 0, 255));
}
