// Big-endian number and signature helpers for ICC profile bytes. ICC stores every multi-byte
// number most significant byte first; these build host values with shifts, so the host's own
// byte order never matters.
#pragma once

#include "platform/win_types.h"

inline WORD ReadBigEndian16(const BYTE* p) {
    return static_cast<WORD>((p[0] << 8) | p[1]);
}

inline DWORD ReadBigEndian32(const BYTE* p) {
    return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) |
           (static_cast<DWORD>(p[2]) << 8) | static_cast<DWORD>(p[3]);
}

// s15Fixed16Number: a signed 32-bit value in units of 1/65536.
inline double ReadS15Fixed16(const BYTE* p) {
    return static_cast<double>(static_cast<LONG>(ReadBigEndian32(p))) / 65536.0;
}

inline void WriteBigEndian16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v >> 8);
    p[1] = static_cast<BYTE>(v);
}

inline void WriteBigEndian32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

// A four-character code as a host-order number: the first character is the most significant
// byte, so 'RGB ' is 0x52474220.
constexpr DWORD IccSignature(char a, char b, char c, char d) {
    return (static_cast<DWORD>(static_cast<BYTE>(a)) << 24) |
           (static_cast<DWORD>(static_cast<BYTE>(b)) << 16) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 8) | static_cast<DWORD>(static_cast<BYTE>(d));
}
