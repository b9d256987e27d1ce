// Gamma curve sets: five power curves, one 256-byte table each.
#include <cmath>

#include "colour/colour_world.h"
#include "colour/double_conversion.h"

LONG WINAPI SDKCMCreatLUT(LONG gamma0, LONG gamma1, LONG gamma2, LONG gamma3, LONG gamma4,
                          BYTE* curveSet) {
    if (curveSet == nullptr) return -1;
    // Each gamma arrives as a 16-bit number in a 32-bit slot: only the low word counts.
    const LONG slots[kCurveSetTables] = {gamma0, gamma1, gamma2, gamma3, gamma4};
    for (DWORD k = 0; k < kCurveSetTables; ++k) {
        double exponent = static_cast<SHORT>(slots[k] & 0xFFFF) * 0.01;
        BYTE* table = curveSet + 256 * k;
        for (DWORD i = 0; i < 256; ++i) {
            // pow(0, 0) is 1, so a gamma of 0 fills the table with 255; a negative gamma sends
            // entry 0 to infinity, which the clamp turns into 255 as well.
            double v = std::pow(i / 255.0, exponent) * 255.0 + 0.5;
            table[i] = ClampTruncateToByte(v);
        }
    }
    return 0;
}
