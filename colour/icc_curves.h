// Turning ICC curves and 16-bit tables into the engine's 256-entry byte tables, and the grid
// steps that place an input byte inside a lookup-table grid.
#pragma once

#include "platform/win_types.h"

constexpr DWORD kByteTableEntries = 256;

// Sampled-table rule: `count` (>= 2) big-endian 16-bit entries, read in place, resampled to 256
// bytes by linear interpolation.
void SampledTableToBytes(const BYTE* bigEndianEntries, DWORD count, BYTE table[256]);

// A 'curv' element (its complete bytes): no entries give the identity, one entry a u8Fixed8
// gamma, more entries the sampled-table rule. False (table untouched) when the type is not
// 'curv' or the element is shorter than its entry count says.
bool CurveElementToTable(const BYTE* element, DWORD size, BYTE table[256]);

// Where byte value x lies in a grid of N points: the lower node of its cell (0 .. N - 2) and the
// position inside the cell as a 16-bit fraction (0 .. 65536, 65536 meaning the upper node).
struct GridStep {
    DWORD index;
    DWORD fraction;
};

constexpr DWORD kMinGridPoints = 2;
constexpr DWORD kMaxGridPoints = 255;   // the grid size is one byte in the element

// gridPoints must be 2 .. 255.
void BuildGridStepTable(DWORD gridPoints, GridStep steps[256]);
