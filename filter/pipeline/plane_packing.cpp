#include "filter/pipeline/plane_packing.h"

#include <cstring>

namespace {

// Eight dots make 72 bits, nine whole bytes, so the body of a line is packed eight dots at a
// time without carrying bits between groups; only the last group of a line is partial.
constexpr DWORD kGroupDots = 8;
constexpr DWORD kGroupBytes = kGroupDots * kPlaneValueBits / 8;

inline void StoreBigEndian64(BYTE* out, ULONGLONG v) {
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<BYTE>(v);
        v >>= 8;
    }
}

inline void PackGroup(const WORD* values, BYTE* out) {
    ULONGLONG bits = 0;
    for (DWORD k = 0; k < kGroupDots - 1; ++k) {
        bits = (bits << kPlaneValueBits) | (values[k * kPlaneCount] & kPlaneValueMask);
    }
    DWORD last = values[(kGroupDots - 1) * kPlaneCount] & kPlaneValueMask;
    StoreBigEndian64(out, (bits << 1) | (last >> 8));  // 63 + 1 bits
    out[8] = static_cast<BYTE>(last);
}

// The last dots of a line (fewer than a group), then zeros to the end of the plane line.
void PackTail(const WORD* values, DWORD dots, BYTE* out, DWORD bytesLeft) {
    ULONGLONG bits = 0;
    DWORD pending = 0;
    DWORD written = 0;
    for (DWORD k = 0; k < dots; ++k) {
        bits = (bits << kPlaneValueBits) | (values[k * kPlaneCount] & kPlaneValueMask);
        pending += kPlaneValueBits;
        while (pending >= 8) {
            pending -= 8;
            out[written++] = static_cast<BYTE>(bits >> pending);
        }
    }
    if (pending > 0) out[written++] = static_cast<BYTE>(bits << (8 - pending));
    std::memset(out + written, 0, bytesLeft - written);
}

}  // namespace

void PackPlaneLine(const WORD* values, DWORD width, BYTE* const planeLines[kPlaneCount],
                   DWORD planeLineBytes) {
    DWORD groups = width / kGroupDots;
    DWORD tailDots = width % kGroupDots;
    for (DWORD j = 0; j < kPlaneCount; ++j) {
        const WORD* v = values + j;
        BYTE* out = planeLines[j];
        for (DWORD g = 0; g < groups; ++g) {
            PackGroup(v, out);
            v += kGroupDots * kPlaneCount;
            out += kGroupBytes;
        }
        PackTail(v, tailDots, out, planeLineBytes - groups * kGroupBytes);
    }
}
