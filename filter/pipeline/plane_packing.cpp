#include "filter/pipeline/plane_packing.h"

#include <bit>
#include <cstring>

namespace {

// Eight dots make 72 bits, nine whole bytes, so the body of a line is packed eight dots at a
// time without carrying bits between groups; only the last group of a line is partial.
constexpr DWORD kGroupDots = 8;
constexpr DWORD kGroupBytes = kGroupDots * kPlaneValueBits / 8;

inline void StoreBigEndian64(BYTE* out, ULONGLONG v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(out, &v, sizeof v);
}

// Eight dots of one plane (every third value) as 72 bits, most significant first.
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
    const DWORD groups = width / kGroupDots;
    const DWORD tailDots = width % kGroupDots;
    BYTE* out0 = planeLines[0];
    BYTE* out1 = planeLines[1];
    BYTE* out2 = planeLines[2];
    // All three planes of a group at once, so the engine line is read once, in order.
    for (DWORD g = 0; g < groups; ++g) {
        PackGroup(values + 0, out0);
        PackGroup(values + 1, out1);
        PackGroup(values + 2, out2);
        values += kGroupDots * kPlaneCount;
        out0 += kGroupBytes;
        out1 += kGroupBytes;
        out2 += kGroupBytes;
    }
    const DWORD bytesLeft = planeLineBytes - groups * kGroupBytes;
    PackTail(values + 0, tailDots, out0, bytesLeft);
    PackTail(values + 1, tailDots, out1, bytesLeft);
    PackTail(values + 2, tailDots, out2, bytesLeft);
}
