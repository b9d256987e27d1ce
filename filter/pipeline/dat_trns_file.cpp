/*
 * Reads the file in one go into a stack buffer, checks its length, and only then decodes it into
 * the caller's tables.
 */
#include "filter/pipeline/dat_trns_file.h"

#include "platform/kernel.h"

namespace {

WORD ReadBigEndian16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

}  // namespace

void DatTrnsDecode(const BYTE* bytes, BYTE percent, DAT_TRNS_TABLES tables) {
    for (DWORD t = 0; t < kDatTrnsTableCount; ++t) {
        for (DWORD i = 0; i < kDatTrnsTableEntries; ++i) {
            DWORD v = ReadBigEndian16(bytes + (t * kDatTrnsTableEntries + i) * kDatTrnsValueBytes);
            // The product is formed in 32 bits, at most 65535 x 255, so it cannot overflow before
            // the division: 1000 at 85 percent gives 850.
            tables[t][i] = static_cast<WORD>(v * percent / 100);
        }
    }
}

bool DatTrnsRead(const char* path, BYTE percent, DAT_TRNS_TABLES tables) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    BYTE bytes[kDatTrnsFileBytes];
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    DWORD got = 0;
    // Size is checked first, so a longer file is refused, not cut; on failure the tables stay
    // untouched.
    bool ok = size == kDatTrnsFileBytes && high == 0 &&
              ReadFile(file, bytes, kDatTrnsFileBytes, &got, nullptr) && got == kDatTrnsFileBytes;
    CloseHandle(file);
    if (ok) DatTrnsDecode(bytes, percent, tables);
    return ok;
}
