// The filter parameter block, shown on its own or inside a devmode or a command-stream page.
#pragma once

#include <cstddef>

#include "platform/win_types.h"
#include "tools/qpx-inspect/report.h"

enum class BlockDetail {
    kSummary,  // size and signature, stage switches, intent, profile and MTF file paths
    kFull,     // every field: kernel rows, both tone curves channel by channel
};

// Whether `length` bytes would be taken by the filter engine as a block: exactly the block's
// size, with its size and signature words. `why` says what is wrong, or "valid".
bool BlockUsable(const BYTE* bytes, size_t length, char* why, size_t whySize);

// Prints the fields that lie wholly inside the `length` bytes; `base` is the offset of the
// block's first byte in the file. Returns the offset (from the block's start) of the first
// field that did not fit, or the block size when all did.
DWORD ShowBlockFields(Report* report, const BYTE* bytes, size_t length, ULONGLONG base,
                      BlockDetail detail);

// The top-level field an offset inside the block belongs to, for messages.
const char* BlockFieldAt(DWORD offset, DWORD* fieldStart, DWORD* fieldEnd);

// Text of an 8-bit string field for the listing: quoted, control and non-ASCII bytes as \xNN.
void QuoteText(const BYTE* text, size_t capacity, char* out, size_t outSize);
