// The column kernels of the placement and the raster, each forced in turn, against the formula
// they compute: line i, pixel p is the pixel of column (first + i) in row p. Every buffer is
// exactly as large as what may be read or written, so that a read or write outside shows in the
// sanitizer build, and the bytes around each line are checked to be untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "graphics/column_tiles.h"
#include "graphics_reference.h"

using namespace graphics;

namespace {

// Restores the automatic choice when a test ends, whatever it forced.
struct KernelForced {
    explicit KernelForced(ColumnKernel k) { ForceColumnKernel(k); }
    ~KernelForced() { ForceColumnKernel(ColumnKernel::kAutomatic); }
};

const ColumnKernel kKernels[] = {ColumnKernel::kScalar, ColumnKernel::kSsse3, ColumnKernel::kAvx2};

const char* Name(ColumnKernel k) {
    return k == ColumnKernel::kScalar ? "scalar" : k == ColumnKernel::kSsse3 ? "ssse3" : "avx2";
}

constexpr BYTE kGuard = 0xA5;
constexpr DWORD kGuardBytes = 16;

struct SpanCase {
    LONG rowPixels;  // pixels per row; rows have no padding
    LONG column;     // first column of the span
    int n;           // columns in the span
    DWORD pixels;    // rows read
    bool upwards;    // last row first, as the quarter-turned raster reads
};

const SpanCase kSpanCases[] = {
    {40, 0, 32, 64, false},     // the left edge: no room before the first group's window
    {40, 8, 32, 64, true},      // the right edge: the last windows start 4 bytes early
    {40, 29, 11, 33, true},     // 11 columns ending at the edge: the groups move left
    {13, 1, 12, 17, false},     // a row one pixel wider than the groups
    {8, 0, 8, 16, true},        // a row of exactly the narrowest width the tiles take
    {8, 3, 5, 31, false},       // both edges at once
    {1240, 617, 32, 100, true}, // the middle of a 4 x 6 canvas row
    {1240, 1229, 11, 47, true}, // the last raster batch of a 4 x 6 canvas
    {100, 50, 1, 200, false},   // a single column: one group, three of its lines to scratch
    {100, 21, 7, 15, false},    // fewer rows than a tile: the formula
    {7, 2, 4, 40, false},       // rows narrower than the tiles take: the formula
    {37, 4, 30, 1, true},
};

TEST(ColumnTiles, EveryKernelGivesTheFormulaOnEverySpan) {
    for (ColumnKernel kernel : kKernels) {
        if (!ColumnKernelAvailable(kernel)) continue;
        KernelForced forced(kernel);
        for (const SpanCase& c : kSpanCases) {
            SCOPED_TRACE(testing::Message() << Name(kernel) << " row " << c.rowPixels << " column "
                                            << c.column << " n " << c.n << " pixels " << c.pixels
                                            << (c.upwards ? " upwards" : ""));
            const DWORD rowBytes = static_cast<DWORD>(c.rowPixels) * 3;
            std::vector<BYTE> source(static_cast<size_t>(rowBytes) * c.pixels);
            for (DWORD y = 0; y < c.pixels; ++y) {
                for (LONG x = 0; x < c.rowPixels; ++x) {
                    reference::TestPixel(x, static_cast<LONG>(y), &source[y * rowBytes + x * 3]);
                }
            }
            const size_t lineBytes = static_cast<size_t>(c.pixels) * 3;
            const size_t pitch = lineBytes + 2 * kGuardBytes;
            std::vector<BYTE> lines(pitch * c.n, kGuard);
            std::vector<BYTE> scratch(lineBytes);
            BYTE* out[4 * kMaxTileGroups];
            for (int k = 0; k < c.n; ++k) out[k] = &lines[k * pitch + kGuardBytes];
            const ptrdiff_t step = c.upwards ? -static_cast<ptrdiff_t>(rowBytes) : rowBytes;
            const BYTE* firstRow = c.upwards ? &source[(c.pixels - 1) * rowBytes] : source.data();
            const ColumnSource from = {firstRow, step, 0, rowBytes};
            ASSERT_TRUE(GatherColumnSpan(out, c.n, from, c.column, scratch.data(), c.pixels));
            for (int k = 0; k < c.n; ++k) {
                const BYTE* line = &lines[k * pitch];
                for (DWORD g = 0; g < kGuardBytes; ++g) {
                    ASSERT_EQ(line[g], kGuard) << "before line " << k;
                    ASSERT_EQ(line[kGuardBytes + lineBytes + g], kGuard) << "after line " << k;
                }
                for (DWORD p = 0; p < c.pixels; ++p) {
                    BYTE expected[3];
                    const LONG row = c.upwards ? static_cast<LONG>(c.pixels - 1 - p) : static_cast<LONG>(p);
                    reference::TestPixel(c.column + k, row, expected);
                    ASSERT_TRUE(std::equal(expected, expected + 3, line + kGuardBytes + 3 * p))
                        << "line " << k << " pixel " << p;
                }
            }
        }
    }
}

// The spans a row cannot hold are refused before anything is touched.
TEST(ColumnTiles, SpansOutsideTheRowAreRefused) {
    std::vector<BYTE> source(24 * 3 * 16, 1), line(16 * 3, kGuard), scratch(16 * 3);
    BYTE* out[1] = {line.data()};
    const ColumnSource from = {source.data(), 24 * 3, 0, 24 * 3};
    EXPECT_FALSE(GatherColumnSpan(out, 1, from, 24, scratch.data(), 16));
    EXPECT_FALSE(GatherColumnSpan(out, 1, from, -1, scratch.data(), 16));
    EXPECT_FALSE(GatherColumnSpan(out, 0, from, 0, scratch.data(), 16));
    EXPECT_FALSE(GatherColumnSpan(out, 4 * kMaxTileGroups + 1, from, 0, scratch.data(), 16));
    EXPECT_FALSE(GatherColumnSpan(out, 1, from, 0, nullptr, 16));
    // 13 columns take four groups of four, which a row of 13 pixels cannot hold.
    std::vector<BYTE> narrow(13 * 3 * 16, 1);
    const ColumnSource narrowRows = {narrow.data(), 13 * 3, 0, 13 * 3};
    BYTE* thirteen[13];
    for (BYTE*& p : thirteen) p = line.data();
    EXPECT_FALSE(GatherColumnSpan(thirteen, 13, narrowRows, 0, scratch.data(), 16));
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](BYTE b) { return b == kGuard; }));
}

}  // namespace
