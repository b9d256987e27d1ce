// One pixel, three bytes: the unit of every plain copy of the placement and the raster.
#pragma once

#include <cstddef>
#include <cstring>

#include "platform/win_types.h"

namespace graphics {

inline void CopyPixel(BYTE* to, const BYTE* from) { std::memcpy(to, from, 3); }

}  // namespace graphics
