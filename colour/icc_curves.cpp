// Curves and 16-bit tables to byte tables; grid steps for lookup-table interpolation.
#include "colour/icc_curves.h"

#include <cmath>

#include "colour/double_conversion.h"
#include "colour/icc_byte_order.h"
#include "colour/icc_signatures.h"

namespace {

constexpr DWORD kCurveCountOffset = 8;
constexpr DWORD kCurveEntriesOffset = 12;
// Scales 16 bits to 8: 65535 is 255 * 257, so full scale lands on 255.
constexpr double kOneOver257 = 0.0038910505836575876;

}  // namespace

// Resamples the entries linearly at 256 positions. Needs a count of at least 2, as smaller counts
// would divide by zero or wrap the last cell.
void SampledTableToBytes(const BYTE* entries, DWORD count, BYTE table[256]) {
    double step = 255.0 / static_cast<double>(count - 1);
    LONG lastCell = static_cast<LONG>(count - 2);
    for (DWORD i = 0; i < kByteTableEntries; ++i) {
        LONG k = ClampTruncate(i / step, 0, 0x7FFFFFFF);
        // Keeps k + 1 inside the table. With two entries, i = 255 gives k = 1, pulled back to 0,
        // and the interpolation then reaches the second entry in full.
        if (k >= lastCell) k = lastCell;
        double a = ReadBigEndian16(entries + 2 * static_cast<DWORD>(k)) * kOneOver257;
        double b = ReadBigEndian16(entries + 2 * static_cast<DWORD>(k + 1)) * kOneOver257;
        double v = a + (i - k * step) * (b - a) / step;
        table[i] = ClampTruncateToByte(v + 0.5);
    }
}

bool CurveElementToTable(const BYTE* element, DWORD size, BYTE table[256]) {
    if (size < kCurveEntriesOffset || ReadBigEndian32(element) != kIccTypeCurve) return false;
    DWORD count = ReadBigEndian32(element + kCurveCountOffset);
    // Dividing the remaining size avoids the overflow that doubling a huge count could cause; the
    // size check above keeps the subtraction from wrapping.
    if (count > (size - kCurveEntriesOffset) / 2) return false;
    const BYTE* entries = element + kCurveEntriesOffset;
    if (count == 0) {
        for (DWORD i = 0; i < kByteTableEntries; ++i) table[i] = static_cast<BYTE>(i);
    } else if (count == 1) {
        // A single entry is a gamma in 1/256 units: 0x0200 means 2.0.
        double gamma = ReadBigEndian16(entries) / 256.0;
        for (DWORD i = 0; i < kByteTableEntries; ++i) {
            double p = std::pow(i / 255.0, gamma);
            if (p < 0.0) p = 0.0;
            if (p > 1.0) p = 1.0;
            table[i] = ClampTruncateToByte(p * 255.0 + 0.5);
        }
    } else {
        SampledTableToBytes(entries, count, table);
    }
    return true;
}

// Needs at least two grid points, so that a cell exists.
void BuildGridStepTable(DWORD gridPoints, GridStep steps[256]) {
    double step = 255.0 / static_cast<double>(gridPoints - 1);
    DWORD lastCell = gridPoints - 2;
    for (DWORD x = 0; x < kByteTableEntries; ++x) {
        double q = x / step;
        DWORD k = static_cast<DWORD>(ClampTruncate(q, 0, 0x7FFFFFFF)) & 0xFF;
        // Input 255 falls on the last node, so it is expressed as the end of the last cell: with
        // 17 points, index 15 and fraction 65536. A reader can thus use index + 1 for every input,
        // but must allow for a fraction of a full 65536.
        if (k >= gridPoints - 1) k = lastCell;
        LONG fraction = ClampTruncate((q - k) * 65536.0 + 0.5, 0, 65536);
        steps[x].index = k;
        steps[x].fraction = static_cast<DWORD>(fraction);
    }
}
