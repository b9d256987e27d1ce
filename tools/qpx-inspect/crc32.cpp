/*
 * Computes a CRC-32 byte by byte with a 256-entry table built at compile time.
 */
#include "tools/qpx-inspect/crc32.h"

namespace {

struct Crc32Table {
    DWORD entry[256];
    constexpr Crc32Table() : entry() {
        for (DWORD n = 0; n < 256; ++n) {
            DWORD c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entry[n] = c;
        }
    }
};
constexpr Crc32Table kTable;

}  // namespace

DWORD Crc32Update(DWORD crc, const BYTE* bytes, size_t size) {
    // Undoes the inversion of the previous return, so pieces chain; 0 becomes all ones.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = kTable.entry[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
