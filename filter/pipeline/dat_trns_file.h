// DatTrns.bin: the second thermal engine's level tables, read for every page it serves.
// Exactly 1536 bytes: 768 unsigned 16-bit big-endian values, three tables of 256 one after
// another (table 0 first). Each value is scaled by the printer's tone percentage.
#pragma once

#include "platform/win_types.h"

constexpr DWORD kDatTrnsTableCount = 3;
constexpr DWORD kDatTrnsTableEntries = 256;
constexpr DWORD kDatTrnsValueBytes = 2;
constexpr DWORD kDatTrnsFileBytes = kDatTrnsTableCount * kDatTrnsTableEntries * kDatTrnsValueBytes;
static_assert(kDatTrnsFileBytes == 1536);

using DAT_TRNS_TABLES = WORD[kDatTrnsTableCount][kDatTrnsTableEntries];

// Decodes the file's bytes: every value v becomes v x percent / 100 (integer division), kept as
// 16 bits.
void DatTrnsDecode(const BYTE* bytes, BYTE percent, DAT_TRNS_TABLES tables);

// Reads and decodes the file at `path`. False when it cannot be opened, is not exactly
// kDatTrnsFileBytes long or cannot be read completely; the file is closed in every case.
bool DatTrnsRead(const char* path, BYTE percent, DAT_TRNS_TABLES tables);
