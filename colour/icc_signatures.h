// The ICC four-character codes the engine looks at.
#pragma once

#include "colour/icc_byte_order.h"

// Data colour spaces and connection spaces.
constexpr DWORD kIccSpaceRgb = IccSignature('R', 'G', 'B', ' ');
constexpr DWORD kIccSpaceCmyk = IccSignature('C', 'M', 'Y', 'K');
constexpr DWORD kIccSpaceGray = IccSignature('G', 'R', 'A', 'Y');
constexpr DWORD kIccSpaceXyz = IccSignature('X', 'Y', 'Z', ' ');
// The lower-case letters and the trailing space are part of the code, so a comparison only matches
// when all four characters do.
constexpr DWORD kIccSpaceLab = IccSignature('L', 'a', 'b', ' ');

// The file signature at header offset 36.
constexpr DWORD kIccFileSignature = IccSignature('a', 'c', 's', 'p');

// Element types.
constexpr DWORD kIccTypeLut8 = IccSignature('m', 'f', 't', '1');
constexpr DWORD kIccTypeLut16 = IccSignature('m', 'f', 't', '2');
constexpr DWORD kIccTypeCurve = IccSignature('c', 'u', 'r', 'v');
// Same characters, and so the same value, as kIccSpaceXyz: only the place a code was read from
// tells an element type from a colour space.
constexpr DWORD kIccTypeXyz = IccSignature('X', 'Y', 'Z', ' ');

// Tags.
constexpr DWORD kIccTagA2B0 = IccSignature('A', '2', 'B', '0');
constexpr DWORD kIccTagA2B1 = IccSignature('A', '2', 'B', '1');
constexpr DWORD kIccTagA2B2 = IccSignature('A', '2', 'B', '2');
// B2A tables run from the connection space to device values, the direction of kDestinationStage;
// A2B tables run the direction of kSourceStage.
constexpr DWORD kIccTagB2A0 = IccSignature('B', '2', 'A', '0');
constexpr DWORD kIccTagB2A1 = IccSignature('B', '2', 'A', '1');
constexpr DWORD kIccTagB2A2 = IccSignature('B', '2', 'A', '2');
// The three colorants and the three curves below form the matrix description of an RGB profile,
// the alternative to tables.
constexpr DWORD kIccTagRedColorant = IccSignature('r', 'X', 'Y', 'Z');
constexpr DWORD kIccTagGreenColorant = IccSignature('g', 'X', 'Y', 'Z');
constexpr DWORD kIccTagBlueColorant = IccSignature('b', 'X', 'Y', 'Z');
constexpr DWORD kIccTagRedTrc = IccSignature('r', 'T', 'R', 'C');
constexpr DWORD kIccTagGreenTrc = IccSignature('g', 'T', 'R', 'C');
constexpr DWORD kIccTagBlueTrc = IccSignature('b', 'T', 'R', 'C');
