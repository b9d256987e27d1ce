// The parts of a rectangle that a clip object lets through, for the drawing code.
#pragma once

#include "platform/gdi_testing.h"

namespace gdi {

// Ordered copy of r (left <= right, top <= bottom).
RECTL Ordered(const RECTL& r);
RECTL Intersect(const RECTL& a, const RECTL& b);
inline bool IsEmpty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Writes the non-empty parts of `bound` inside pco (null or DC_TRIVIAL: `bound` itself) to
// `out` and returns their number, at most GDI_CLIP_MAX_RECTS. Returns -1 for a DC_COMPLEX clip
// the engine did not make (its rectangles cannot be reached).
LONG ClipParts(CLIPOBJ* pco, const RECTL& bound, RECTL* out);

}  // namespace gdi
