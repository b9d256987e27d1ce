// Table builders of the tone curves (points, free-hand strokes, gammas, type changes).
#include "filter/pipeline/tone_curve_builders.h"

#include <cmath>
#include <cstring>

#include "filter/pipeline/parameter_block.h"

namespace {

BYTE LimitToByte(double value)
{
    // Truncation toward zero, then the byte range; the comparisons come first so that no
    // out-of-range double is ever converted.
    if (!(value >= 0.0)) {
        // NaN lands here as well, because NaN >= 0.0 is false.
        return 0;
    }
    if (value >= 255.0) {
        return 255;
    }
    return static_cast<BYTE>(static_cast<int>(value));
}

// Points a builder may evaluate: 0 .. 20 of them, inside the table, inputs strictly rising.
bool PointsUsable(const int* x, const int* y, DWORD count)
{
    // Checked before any point is read, since the callers' arrays hold kToneMaxPoints values.
    if (count > kToneMaxPoints) {
        return false;
    }
    for (DWORD j = 0; j < count; ++j) {
        if (x[j] < 0 || x[j] > 255 || y[j] < 0 || y[j] > 255) {
            return false;
        }
        // Two equal inputs would make an interval of width zero, and both table builders divide by
        // that width.
        if (j > 0 && x[j] <= x[j - 1]) {
            return false;
        }
    }
    return true;
}

void TableFromTwoPoints(BYTE* table, int x0, int y0, int x1, int y1)
{
    const int span = x1 - x0;
    for (int i = 0; i <= span; ++i) {
        // Multiplying before dividing keeps the fraction until the end: (0, 10) to (4, 20) gives
        // 10, 12, 15, 17, 20.
        table[x0 + i] = static_cast<BYTE>(y0 + (y1 - y0) * i / span);
    }
}

// Natural cubic spline through n = 3 .. 20 points, in double precision, solved by the
// elimination the curve files were made with so that stored tables come out identical.
void TableFromSpline(BYTE* table, const int* x, const int* y, int n)
{
    // h holds the interval widths, s their slopes, d and r the diagonal and right side of the
    // tridiagonal system, and sigma one sixth of the second derivative at each point.
    double h[kToneMaxPoints] = {};
    double s[kToneMaxPoints] = {};
    double d[kToneMaxPoints] = {};
    double r[kToneMaxPoints] = {};
    double sigma[kToneMaxPoints] = {};
    for (int j = 0; j <= n - 2; ++j) {
        h[j] = static_cast<double>(x[j + 1] - x[j]);
        s[j] = static_cast<double>(y[j + 1] - y[j]) / h[j];
    }
    d[1] = 2.0 * static_cast<double>(x[2] - x[0]);
    r[1] = s[1] - s[0];
    // Forward elimination. Strictly rising inputs keep each d[j] greater than h[j], so the
    // divisions are defined. With three points the loop does not run, as sigma[1] is the only
    // unknown.
    for (int j = 1; j <= n - 3; ++j) {
        const double m = h[j] / d[j];
        r[j + 1] = (s[j + 1] - s[j]) - m * r[j];
        d[j + 1] = 2.0 * static_cast<double>(x[j + 2] - x[j]) - m * h[j];
    }
    // Zero curvature at both ends is what makes the spline natural.
    sigma[0] = 0.0;
    sigma[n - 1] = 0.0;
    sigma[n - 2] = r[n - 2] / d[n - 2];
    for (int j = n - 3; j >= 1; --j) {
        sigma[j] = (r[j] - h[j] * sigma[j + 1]) / d[j];
    }

    // Only x_0 .. x_(n-1) are evaluated: the ends are overwritten below anyway, and past the
    // last point there is no interval to evaluate.
    for (int i = x[0]; i <= x[n - 1]; ++i) {
        int low = 0;
        int high = n - 1;
        while (low < high) {  // first c with x_c >= i
            const int middle = (low + high) / 2;
            if (x[middle] >= i) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        // A point's own input belongs to the interval on its left, except x[0], which uses
        // interval 0. So k stays at n - 2 or below, where h and s are filled.
        const int k = low == 0 ? 0 : low - 1;
        const double t = static_cast<double>(i - x[k]);
        const double hk = h[k];
        // For (0, 0), (100, 150), (200, 200) sigma[1] is -0.0025, and i = 50 gives 84.375, stored
        // as 84; a straight line would give 75.
        const double value = y[k] + t * (s[k] - hk * (2.0 * sigma[k] + sigma[k + 1])) +
                             3.0 * sigma[k] * t * t + ((sigma[k + 1] - sigma[k]) / hk) * t * t * t;
        // Adding 0.5 rounds to nearest. The limit is needed because a spline can swing outside 0
        // .. 255 between points that lie inside it.
        table[i] = LimitToByte(value + 0.5);
    }
}

// The caller must have limited `count` to the size of x and y.
void ReadChannelPoints(const BYTE* record, DWORD channel, DWORD count, int* x, int* y)
{
    for (DWORD j = 0; j < count; ++j) {
        x[j] = ToneCurvePointX(record, channel, j);
        y[j] = ToneCurvePointY(record, channel, j);
    }
}

}  // namespace

void ToneTableReflect(BYTE* table)
{
    // The copy is needed because the second half would otherwise read entries already replaced. If
    // entry 10 was 200, entry 245 becomes 55; reflecting twice restores the table.
    BYTE old[kToneTableEntries];
    std::memcpy(old, table, sizeof old);
    for (DWORD i = 0; i < kToneTableEntries; ++i) {
        table[i] = static_cast<BYTE>(255 - old[255 - i]);
    }
}

bool ToneTableFromPoints(BYTE* table, const int* x, const int* y, DWORD count)
{
    if (!PointsUsable(x, y, count)) {
        return false;
    }
    if (count < 2) {
        // True here means only that the points were acceptable, not that the table was built;
        // ToneCurveFlipOrientation therefore tests the count itself.
        return true;
    }
    if (count == 2) {
        TableFromTwoPoints(table, x[0], y[0], x[1], y[1]);
    } else {
        TableFromSpline(table, x, y, static_cast<int>(count));
    }
    const int last = static_cast<int>(count) - 1;
    for (int i = 0; i < x[0]; ++i) {
        table[i] = static_cast<BYTE>(y[0]);
    }
    for (int i = x[last] + 1; i <= 255; ++i) {
        table[i] = static_cast<BYTE>(y[last]);
    }
    return true;
}

void ToneTableStroke(BYTE* table, int previousX, int previousY, int currentX, int currentY)
{
    if (previousX == currentX) {
        // A vertical move has no slope to divide by, so it sets the single entry under the pen.
        if (currentX >= 0 && currentX <= 255) {
            table[currentX] = static_cast<BYTE>(currentY);
        }
        return;
    }
    int xa = previousX, ya = previousY, xb = currentX, yb = currentY;
    // Ordering the ends left to right makes the divisor positive and lets the loop count upward.
    if (xb < xa) {
        xa = currentX, ya = currentY, xb = previousX, yb = previousY;
    }
    // The editor's integer slope in hundredths: the last entry may fall one short of the pen.
    // 64-bit so that coordinates from outside the area cannot overflow.
    const long long slope = (static_cast<long long>(yb) - ya) * 100 / (static_cast<long long>(xb) - xa);
    for (int x = xa < 0 ? 0 : xa; x <= xb && x <= 255; ++x) {
        // The offset is measured from xa even when the loop starts at 0, so clipping does not
        // shift the line: (-10, 0) to (10, 20) puts 10 in entry 0.
        table[x] = static_cast<BYTE>(ya + (static_cast<long long>(x) - xa) * slope / 100);
    }
}

void ToneTableGamma(BYTE* table, double gamma, SHORT polarity)
{
    if (!(gamma > 0.0)) {
        std::memset(table, 255, kToneTableEntries);
    } else {
        for (DWORD i = 0; i < kToneTableEntries; ++i) {
            // With gamma 2.0, entry 128 is 64.25 + 0.5, stored as 64; reflected for ink, that
            // makes entry 127 equal 191.
            table[i] = LimitToByte(std::pow(static_cast<double>(i) / 255.0, gamma) * 255.0 + 0.5);
        }
    }
    if (polarity == kPolarityInk) {
        ToneTableReflect(table);
    }
}

SHORT ToneGammaX100FromValue(double gamma)
{
    const double hundredths = (gamma + 0.005) * 100.0;
    // Only NaN differs from itself. It must be caught here, as it would pass both range tests and
    // reach the integer conversion.
    if (!(hundredths == hundredths)) {
        return 0;
    }
    if (hundredths >= 32767.0) {
        return 32767;
    }
    if (hundredths <= -32768.0) {
        return -32768;
    }
    return static_cast<SHORT>(static_cast<int>(hundredths));
}

bool ToneChannelFromPoints(BYTE* record, DWORD channel)
{
    const SHORT count = ToneCurvePointCount(record, channel);
    // This must precede the read, because PointsUsable sees the count only after the local arrays
    // have been filled.
    if (count < 0 || count > static_cast<SHORT>(kToneMaxPoints)) {
        return false;
    }
    int x[kToneMaxPoints];
    int y[kToneMaxPoints];
    ReadChannelPoints(record, channel, static_cast<DWORD>(count), x, y);
    return ToneTableFromPoints(ToneCurveLut(record, channel), x, y, static_cast<DWORD>(count));
}

void ToneChannelStroke(BYTE* record, DWORD channel, int previousX, int previousY, int currentX, int currentY)
{
    ToneTableStroke(ToneCurveLut(record, channel), previousX, previousY, currentX, currentY);
}

void ToneChannelSetGammaValue(BYTE* record, DWORD channel, double gamma)
{
    ToneCurveSetGammaX100(record, channel, ToneGammaX100FromValue(gamma));
    ToneTableGamma(ToneCurveLut(record, channel), gamma, ToneCurvePolarity(record));
}

void ToneChannelGammaFromStored(BYTE* record, DWORD channel)
{
    // The hundredths are all that is left of a typed value: 2.236 comes back as 2.24, so this
    // table can differ slightly from the one first built.
    const double gamma = ToneCurveGammaX100(record, channel) * 0.01;
    ToneTableGamma(ToneCurveLut(record, channel), gamma, ToneCurvePolarity(record));
}

void ToneChannelSetType(BYTE* record, DWORD channel, SHORT type)
{
    // Without this return, choosing points again would replace the user's own points with sixteen
    // samples.
    if (type == ToneCurveType(record, channel)) {
        return;
    }
    switch (type) {
    case kCurveTypePoints: {
        // Sixteen points on the current curve, every 17 entries, so the drawn shape survives.
        const BYTE* lut = ToneCurveLut(record, channel);
        std::memset(record + ToneCurvePointOffset(channel, 0), 0, kCurveChannelPointBytes);
        for (DWORD j = 0; j < 16; ++j) {
            // j = 15 gives 255, so the samples reach both ends of the table and their inputs rise
            // strictly.
            const DWORD x = 17 * j;
            ToneCurveSetPoint(record, channel, j, static_cast<SHORT>(x), lut[x]);
        }
        ToneCurveSetPointCount(record, channel, 16);
        ToneCurveSetType(record, channel, kCurveTypePoints);
        // Runs after all samples are taken, since it rewrites the table they are read from;
        // entries between samples may change a little.
        ToneChannelFromPoints(record, channel);
        break;
    }
    case kCurveTypeFreeHand:
        ToneCurveSetPointCount(record, channel, 0);
        ToneCurveSetType(record, channel, kCurveTypeFreeHand);
        break;
    case kCurveTypeGamma:
        ToneCurveSetPointCount(record, channel, 0);
        ToneCurveSetType(record, channel, kCurveTypeGamma);
        // Uses the record's current polarity, so an ink record gets the reflected table.
        ToneChannelGammaFromStored(record, channel);
        break;
    default:
        break;
    }
}

void ToneCurveFlipOrientation(BYTE* record)
{
    ToneCurveSetPolarity(record, ToneCurvePolarity(record) == kPolarityInk ? kPolarityLight : kPolarityInk);
    for (DWORD channel = 0; channel < kToneChannelCount; ++channel) {
        const SHORT count = ToneCurvePointCount(record, channel);
        const bool pointsChannel = ToneCurveType(record, channel) == kCurveTypePoints;
        bool recomputed = false;
        if (pointsChannel && count >= 0 && count <= static_cast<SHORT>(kToneMaxPoints)) {
            int x[kToneMaxPoints];
            int y[kToneMaxPoints];
            const DWORD n = static_cast<DWORD>(count);
            ReadChannelPoints(record, channel, n, x, y);
            for (DWORD k = 0; k < n; ++k) {
                // Taking the points from last to first keeps the inputs rising: (0, 10), (100,
                // 200) become (155, 55), (255, 245). They come from the local copy, as the record
                // is overwritten on the way.
                ToneCurveSetPoint(record, channel, k, static_cast<SHORT>(255 - x[n - 1 - k]),
                                  static_cast<SHORT>(255 - y[n - 1 - k]));
            }
            // With fewer than two points the rebuild would report success and leave the table in
            // its old orientation, hence the test on n.
            recomputed = n >= 2 && ToneChannelFromPoints(record, channel);
        }
        // A channel whose points cannot carry the curve keeps its effect by reflection.
        if (!recomputed) {
            ToneTableReflect(ToneCurveLut(record, channel));
        }
    }
}
