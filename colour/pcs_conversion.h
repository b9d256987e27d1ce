// The colour arithmetic between the two halves of a colour world: the 8-bit Lab encoding that
// carries the connection-space value, XYZ <-> Lab against a reference white, and the 3 x 3
// inversion that turns a destination colorant matrix around.
#pragma once

#include "platform/win_types.h"

// Byte 0 is L* scaled so that 100 becomes 255; bytes 1 and 2 are a* and b* offset by 128. Each
// byte is truncated, then clamped to 0 .. 255 (NaN gives 0).
void EncodeLab(const double lab[3], BYTE pcs[3]);
void DecodeLab(const BYTE pcs[3], double lab[3]);

// CIE formulas with the engine's constants. A zero white component gives infinities or NaN,
// which the byte encoding later clamps; nothing here traps.
void XyzToLab(const double xyz[3], const double white[3], double lab[3]);
void LabToXyz(const double lab[3], const double white[3], double xyz[3]);

// Gauss-Jordan in place, pivoting on the diagonal and never exchanging rows. A singular matrix
// yields infinite or NaN entries; callers clamp what comes out of it.
void InvertMatrix3x3(double m[3][3]);
