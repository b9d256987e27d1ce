/*
 * Shares the driver's function table and its length with other sources.
 */
#pragma once

#include "platform/winddi.h"

namespace graphics {

constexpr ULONG kDdiTableCount = 34;
extern const DRVFN kDdiTable[kDdiTableCount];

}  // namespace graphics
