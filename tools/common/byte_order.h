// Explicit byte-order access for the records the tools read and write. The records are byte
// formats with a fixed order per field, so every access says which order it means.
#pragma once

#include "platform/win_types.h"

inline WORD ReadBigEndian16(const BYTE* p) {
    return static_cast<WORD>((static_cast<WORD>(p[0]) << 8) | p[1]);
}

inline DWORD ReadLittleEndian32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

inline void WriteBigEndian16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

inline void WriteLittleEndian32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
