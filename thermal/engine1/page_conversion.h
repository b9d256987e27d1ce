// Converting a whole page file through an engine: a 24-bit bitmap (a path ending in ".bmp" or
// ".BMP") or raw rows of 3 bytes per dot, in either direction.
#pragma once

#include "thermal/engine1/tank_engine.h"

namespace calorix {

// True when the path ends in exactly ".bmp" or ".BMP".
bool IsBitmapPath(LPCSTR path);

// 0, or -1 when a file cannot be opened, memory cannot be had, a row cannot be read or written,
// or the bitmap is wider than a heat row may be (the engine then has no rows for the width).
// Rows carry three bytes per dot whatever the engine's type: each byte goes through channel 0,
// 1 or 2 when that channel is active and passes unchanged otherwise; black takes no part.
LONG ConvertPage(TankEngine* engine, LPCSTR inputPath, LPCSTR outputPath);

}  // namespace calorix
