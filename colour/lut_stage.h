// A lookup-table half of a colour world, read from a lut8 ('mft1') or lut16 ('mft2') element,
// and its evaluation at one point by fixed-point multilinear interpolation.
#pragma once

#include "colour/icc_curves.h"
#include "platform/kernel.h"

// Which half a stage is: a source goes from device values to the connection space (3 or 4 in,
// 3 out), a destination back from the connection space (3 in, 3 or 4 out).
enum StageRole {
    kSourceStage,
    kDestinationStage,
};

constexpr DWORD kMaxStageChannels = 4;

// The element header shared by both layouts, and the lut16 table sizes.
constexpr DWORD kLutInputChannelsOffset = 8;
constexpr DWORD kLutOutputChannelsOffset = 9;
constexpr DWORD kLutGridPointsOffset = 10;
constexpr DWORD kLut8TablesOffset = 48;
constexpr DWORD kLut16InputEntriesOffset = 48;
constexpr DWORD kLut16OutputEntriesOffset = 50;
constexpr DWORD kLut16TablesOffset = 52;
constexpr DWORD kLut16MinTableEntries = 2;
constexpr DWORD kLut16MaxTableEntries = 4096;

struct LutStage {
    DWORD inputChannels;
    DWORD outputChannels;
    DWORD gridPoints;
    BYTE inputTables[kMaxStageChannels][256];
    BYTE outputTables[kMaxStageChannels][256];
    // Bytes between neighbouring nodes along each input axis; axis 0 varies slowest.
    DWORD strides[kMaxStageChannels];
    GridStep gridSteps[256];
    // The CLUT as bytes (a lut16 value keeps only its high byte), owned by the stage.
    HGLOBAL clutMemory;
    const BYTE* clut;
    DWORD clutBytes;
};

// Reads the complete bytes of a lookup-table element. Only 'mft1' and 'mft2' are read; channel
// counts must fit the role, the grid must have 2 .. 255 points, lut16 tables 2 .. 4096 entries,
// and the element must hold every table it declares. False (nothing allocated) otherwise, or
// when no memory can be had for the CLUT.
bool ReadLutStage(const BYTE* element, DWORD size, StageRole role, LutStage* stage);
void FreeLutStage(LutStage* stage);

// True for an 'mft1' or 'mft2' element whose channel counts do not fit the role or whose grid
// has fewer than 2 points. Such a table cannot make a stage, and it is not a missing table
// either: the profile then yields no stage at all.
bool LutShapeRefused(const BYTE* element, DWORD size, StageRole role);

// Interpolates two 16-bit corner values (CLUT bytes x 256) with a 16-bit fraction 0 .. 65536;
// the result is capped at 65280.
DWORD Interpolate16(DWORD a, DWORD b, DWORD fraction);

// One byte per input channel in, one byte per output channel out (input and output tables
// included).
void EvaluateLutStage(const LutStage* stage, const BYTE* input, BYTE* output);
