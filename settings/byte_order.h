// Little-endian field access for the byte records the drivers share. Every record is a plain
// block of bytes; fields are read and written through these helpers, never through a struct
// whose layout the compiler chooses.
#pragma once

#include <cstring>

#include "platform/win_types.h"

namespace settings {

inline WORD ReadLe16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
inline SHORT ReadLe16s(const BYTE* p) { return static_cast<SHORT>(ReadLe16(p)); }
inline DWORD ReadLe32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}
inline LONG ReadLe32s(const BYTE* p) { return static_cast<LONG>(ReadLe32(p)); }

inline void WriteLe16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
inline void WriteLe32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
inline void WriteLe32s(BYTE* p, LONG v) { WriteLe32(p, static_cast<DWORD>(v)); }

// Wide characters in a byte record are UTF-16LE code units.
inline WCHAR ReadWchar(const BYTE* p) { return static_cast<WCHAR>(ReadLe16(p)); }
inline void WriteWchar(BYTE* p, WCHAR c) { WriteLe16(p, static_cast<WORD>(c)); }

}  // namespace settings
