// The IPB block of an RGB-to-RGB world: every second node of the 33-point grid, 17 points per
// axis, as three arrays of big-endian 12-bit values with input channel 0 varying fastest.
#include "colour/colour_world.h"
#include "colour/icc_byte_order.h"

namespace {

constexpr BYTE kIpbHeader[] = {0x1B, 0x5A, 0x33, 0x03, 0x04, 0x04};   // ESC 'Z' '3' 3 4 4
constexpr DWORD kIpbPoints = 17;
constexpr DWORD kIpbEntries = kIpbPoints * kIpbPoints * kIpbPoints;
constexpr DWORD kIpbComponentBytes = kIpbEntries * 2;
// The components are stored one whole array after another, not interleaved: 6 header bytes, then
// 9826 bytes for each array.
constexpr DWORD kIpbComponentOffset[3] = {sizeof kIpbHeader, sizeof kIpbHeader + kIpbComponentBytes,
                                          sizeof kIpbHeader + 2 * kIpbComponentBytes};
constexpr DWORD kIpbBytes = sizeof kIpbHeader + 3 * kIpbComponentBytes;
static_assert(kIpbEntries == 4913 && kIpbComponentOffset[1] == 9832 && kIpbComponentOffset[2] == 19658);
static_assert(kIpbBytes == 29484);

}  // namespace

// A null buffer asks for the size, so a caller can call twice: once to learn the byte count, once
// to fill. The world is checked first, so an unsuitable one gives 0 in both cases.
LONG WINAPI SDKCMConvertColorWorldToIPB(LPVOID world, LPVOID buffer) {
    const COLOUR_WORLD_HEADER* w = ColourWorldFromHandle(world);
    if (w == nullptr || w->gridPoints != kRgbGridPoints || w->inputComponents != 3 ||
        w->outputComponents != 3) {
        return 0;
    }
    if (buffer == nullptr) return static_cast<LONG>(kIpbBytes);
    BYTE* out = static_cast<BYTE*>(buffer);
    for (DWORD i = 0; i < sizeof kIpbHeader; ++i) out[i] = kIpbHeader[i];
    const BYTE* grid = ColourWorldGrid(w);
    DWORD entry = 0;
    for (DWORD b = 0; b < kIpbPoints; ++b) {
        for (DWORD g = 0; g < kIpbPoints; ++g) {
            for (DWORD r = 0; r < kIpbPoints; ++r, ++entry) {
                // The factor 2 skips every other node: index 16 lands on node 32, the last of the
                // 33, so both ends of each axis are kept.
                const BYTE* node = grid + 2 * r * kRgbAxisStep[0] + 2 * g * kRgbAxisStep[1] +
                                   2 * b * kRgbAxisStep[2];
                for (DWORD k = 0; k < 3; ++k) {
                    // Times 16 moves the byte to the top of the 12-bit range: 255 becomes 4080,
                    // not 4095.
                    WriteBigEndian16(out + kIpbComponentOffset[k] + 2 * entry, static_cast<WORD>(node[k] * 16));
                }
            }
        }
    }
    return static_cast<LONG>(kIpbBytes);
}
