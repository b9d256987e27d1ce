// The MTF stage: set-up, the worked cases, the line flow, and every tap set and compiled loop
// held equal to a plain 5 x 5 convolution written out here.
#include "filter/pipeline/mtf_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "filter/pipeline/mtf_line_kernels.h"
#include "filter/pipeline/parameter_block.h"

namespace {

using Kernel = std::vector<long long>;  // 25 coefficients and the scale

// Entries count row by row through the 5 x 5 window, so entry = 5 * row + column and 12 is the dot
// itself; entry 2 is row 0, column 2, which is two lines above. Index 25 holds the scale, so
// `entry` must stay within 0 .. 24 or the assignment of the scale overwrites the weight.
Kernel OnlyEntry(int entry, long long weight, long long scale)
{
    Kernel k(26, 0);
    k[entry] = weight;
    k[25] = scale;
    return k;
}

Kernel DefaultKernel()
{
    // The weights add up to 300 - 4 * 50 = 100, the same as the scale, so an evenly coloured area
    // passes through unchanged. Several tests below rely on that balance.
    Kernel k(26, 0);
    k[12] = 300;
    k[7] = k[11] = k[13] = k[17] = -50;
    k[25] = 100;
    return k;
}

std::vector<BYTE> BlockWith(const Kernel& kernel)
{
    // The reset supplies a complete valid block first, then all 26 values are replaced, so no
    // default coefficient survives in the result. The directory only fills the profile paths.
    std::vector<BYTE> block(kParameterBlockSize);
    ParameterBlockReset(block.data(), "dir");
    // The loop runs to 26, not 25, because the setter takes the scale as entry 25.
    for (DWORD e = 0; e < 26; ++e) {
        ParameterBlockSetMtfValue(block.data(), e, static_cast<LONG>(kernel[e]));
    }
    return block;
}

// The plain formula: clamped 5 x 5 neighbourhood, 32-bit wrapping sum, shift for a scale of
// 2^0 .. 2^17, otherwise division truncated toward zero, limited to a byte.
std::vector<BYTE> Reference(const std::vector<BYTE>& in, int width, int lines, const Kernel& kernel)
{
    // A scale of zero counts as one, which also keeps the division below defined.
    const long long scale = kernel[25] == 0 ? 1 : static_cast<LONG>(kernel[25]);
    // A shift of -1 stands for "divide". Scale 1 matches k = 0 and becomes a shift by nothing;
    // negative scales match no power and stay with the division.
    int shift = -1;
    for (int k = 0; k <= 17; ++k) {
        if (scale == (1LL << k)) {
            shift = k;
        }
    }
    std::vector<BYTE> out(in.size());
    for (int y = 0; y < lines; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int b = 0; b < 3; ++b) {
                // The sum is unsigned because wrapping is defined for unsigned arithmetic, while
                // overflow of a signed sum would be undefined behaviour.
                std::uint32_t sum = 0;
                for (int r = 0; r < 5; ++r) {
                    for (int c = 0; c < 5; ++c) {
                        // Clamping repeats the border dot outward: at x = 0 the columns -2, -1 and
                        // 0 all read dot 0. On a page one dot wide, all five columns read the same
                        // dot.
                        const int X = std::clamp(x + c - 2, 0, width - 1);
                        const int Y = std::clamp(y + r - 2, 0, lines - 1);
                        sum += static_cast<std::uint32_t>(static_cast<LONG>(kernel[5 * r + c])) *
                               in[(static_cast<size_t>(Y) * width + X) * 3 + b];
                    }
                }
                // The wrapped sum is read back as a signed 32-bit number before it is widened. In
                // 64 bits the later division cannot overflow, not even for INT_MIN divided by -1.
                const long long s = static_cast<std::int32_t>(sum);
                // Shifting rounds down and division rounds toward zero, so -9 gives -2 with a
                // shift by 3 but -1 when divided by 8. The byte limit turns both into 0, so the
                // difference does not show in the output.
                long long q = shift >= 0 ? (s >> shift) : s / scale;
                q = std::clamp(q, 0LL, 255LL);
                out[(static_cast<size_t>(y) * width + x) * 3 + b] = static_cast<BYTE>(q);
            }
        }
    }
    return out;
}

// What one run leaves behind: `out` holds the page followed by two spare lines, and `produced`
// sums the line counts that the calls returned.
struct StageRun {
    std::vector<BYTE> out;
    DWORD produced = 0;
    MTF_CONTEXT context{};
};

// Runs the stage over a page, `chunk` lines per call, with the given compiled loop.
StageRun RunStage(const std::vector<BYTE>& in, DWORD width, DWORD lines, const Kernel& kernel,
             WORD lineKernel = MTF_LINE_KERNEL_PORTABLE, DWORD chunk = 0)
{
    // The block and the line block live until the end of this function, so they outlast every
    // MtfRun call that works through the context.
    const std::vector<BYTE> block = BlockWith(kernel);
    std::vector<BYTE> lineBlock(MtfLineBlockBytes(width));
    StageRun run;
    MtfSetup(&run.context, block.data(), width, lines, lineBlock.data());
    // This has to follow MtfSetup, which picks a loop of its own and would overwrite the requested
    // one.
    run.context.lineKernel = lineKernel;
    // The output is filled with 0xEE and is two lines longer than the page, so a write past the
    // last line changes a known value that the caller can compare.
    run.out.assign(static_cast<size_t>(width) * 3 * (lines + 2), 0xEE);
    const size_t lineBytes = static_cast<size_t>(width) * 3;
    // A chunk of zero means the whole page in one call. It must be replaced before the loop, which
    // would otherwise never advance.
    if (chunk == 0) {
        chunk = lines;
    }
    for (DWORD done = 0; done < lines; done += chunk) {
        // The last call gets only what is left: 9 lines in chunks of 4 are fed as 4, 4 and 1.
        const DWORD n = std::min(chunk, lines - done);
        // Input advances by the lines fed, output by the lines produced. The two differ during the
        // page because the stage holds lines back until it has seen the ones below them.
        run.produced += MtfRun(&run.context, in.data() + done * lineBytes, n, run.out.data() + run.produced * lineBytes);
    }
    return run;
}

// Every compiled loop this processor runs. The grouped ones fall back to the ungrouped vector
// loop for kernels they cannot take, so asking for them is always valid.
std::vector<WORD> LineKernels()
{
    // The portable loop needs no processor support, so the list is never empty and each test
    // checks at least one loop.
    std::vector<WORD> kernels = {MTF_LINE_KERNEL_PORTABLE};
    if (MtfVectorKernelSupported()) {
        kernels.push_back(MTF_LINE_KERNEL_AVX2);
        kernels.push_back(MTF_LINE_KERNEL_AVX2_GROUPED);
    }
    if (MtfWideVectorKernelSupported()) {
        kernels.push_back(MTF_LINE_KERNEL_AVX512_GROUPED);
    }
    return kernels;
}

std::vector<BYTE> RandomPage(size_t bytes, std::mt19937& random)
{
    // The low byte of each generator value is kept. The caller owns the generator, so successive
    // pages differ while a fixed seed gives the same page on each run.
    std::vector<BYTE> page(bytes);
    for (BYTE& b : page) {
        b = static_cast<BYTE>(random());
    }
    return page;
}

// Checks the stage against the formula with every compiled loop; the two spare lines after
// the page must stay untouched.
void ExpectMatchesReference(const std::vector<BYTE>& in, DWORD width, DWORD lines, const Kernel& kernel,
                            const std::string& what)
{
    // The expected page gets the same two lines of 0xEE that RunStage adds, so one comparison
    // covers both the result and the untouched space behind it.
    std::vector<BYTE> expected = Reference(in, static_cast<int>(width), static_cast<int>(lines), kernel);
    expected.resize(expected.size() + static_cast<size_t>(width) * 3 * 2, 0xEE);
    for (WORD lineKernel : LineKernels()) {
        const StageRun run = RunStage(in, width, lines, kernel, lineKernel);
        // A failed ASSERT leaves only this helper, not the test that called it, so a calling loop
        // goes on with its next kernel.
        ASSERT_EQ(run.produced, lines) << what;
        ASSERT_EQ(run.out, expected) << what << " loop " << lineKernel;
    }
}

TEST(MtfSetup, ContextFromTheKernel)
{
    struct Case {
        Kernel kernel;
        WORD wide;
        WORD path;
        DWORD divide;
        DWORD shift;
        LONG scale;
    };
    // Entry 6 is row 1, column 1: still inside the inner 3 x 3 window but off the cross, so the
    // narrow path has to take all nine taps.
    Kernel corner = DefaultKernel();
    corner[6] = 1;
    // Entry 22 is row 4, column 2: it lies on the vertical arm but in the outer ring, so the
    // window widens while the path stays a cross.
    Kernel wideCross = DefaultKernel();
    wideCross[22] = 3;
    Kernel wideFull = DefaultKernel();
    wideFull[0] = -1;
    Kernel wideInner = DefaultKernel();
    wideInner[2] = 1;
    wideInner[18] = 1;  // an inner corner with the wide window is off the cross too
    // The columns are kernel, wide, path, divide, shift and scale. The scales cover the borders of
    // the shift: 2^17 is the last one that shifts, while 2^18 and -4 divide. A scale of 0 is
    // expected to arrive as 1, and a kernel of nothing but zeros still takes the narrow cross.
    const Case cases[] = {
        {DefaultKernel(), 0, MTF_PATH_NARROW_CROSS, 1, 0, 100},
        {corner, 0, MTF_PATH_NARROW_FULL, 1, 0, 100},
        {wideCross, 1, MTF_PATH_WIDE_CROSS, 1, 0, 100},
        {wideFull, 1, MTF_PATH_WIDE_FULL, 1, 0, 100},
        {wideInner, 1, MTF_PATH_WIDE_FULL, 1, 0, 100},
        {OnlyEntry(12, 1, 0), 0, MTF_PATH_NARROW_CROSS, 0, 0, 1},
        {OnlyEntry(12, 1, 1), 0, MTF_PATH_NARROW_CROSS, 0, 0, 1},
        {OnlyEntry(12, 1, 4), 0, MTF_PATH_NARROW_CROSS, 0, 2, 4},
        {OnlyEntry(12, 1, 1 << 17), 0, MTF_PATH_NARROW_CROSS, 0, 17, 1 << 17},
        {OnlyEntry(12, 1, 1 << 18), 0, MTF_PATH_NARROW_CROSS, 1, 0, 1 << 18},
        {OnlyEntry(12, 1, -4), 0, MTF_PATH_NARROW_CROSS, 1, 0, -4},
        {OnlyEntry(2, 1, 1), 1, MTF_PATH_WIDE_CROSS, 0, 0, 1},
        {OnlyEntry(24, 1, 3), 1, MTF_PATH_WIDE_FULL, 1, 0, 3},
        {OnlyEntry(12, 0, 1), 0, MTF_PATH_NARROW_CROSS, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> block = BlockWith(c.kernel);
        std::vector<BYTE> lineBlock(MtfLineBlockBytes(10));
        MTF_CONTEXT context;
        // The context starts as garbage, so a checked field that MtfSetup fails to write shows up
        // as a wrong value and not as a lucky zero.
        std::memset(&context, 0xA5, sizeof context);
        MtfSetup(&context, block.data(), 10, 20, lineBlock.data());
        DWORD mask = 0;
        for (int e = 0; e < 25; ++e) {
            EXPECT_EQ(context.kernel[e], c.kernel[e]);
            if (c.kernel[e] != 0) {
                // Bit e stands for a nonzero entry e, so the default kernel sets bits 7, 11, 12,
                // 13 and 17. The scale has no bit.
                mask |= 1u << e;
            }
        }
        EXPECT_EQ(context.coefficientMask, mask);
        EXPECT_EQ(context.wideWindow, c.wide);
        EXPECT_EQ(context.path, c.path);
        EXPECT_EQ(context.divide, c.divide);
        EXPECT_EQ(context.shift, c.shift);
        EXPECT_EQ(context.scale, c.scale);
        EXPECT_EQ(context.divisor, c.scale);
        EXPECT_EQ(context.width, 10u);
        EXPECT_EQ(context.lines, 20u);
        EXPECT_EQ(context.lineCounter, 0u);
        EXPECT_EQ(context.bytesPerDot, 3);
        // A window line is the page line plus 12 bytes, the size of four dots: 10 dots give 30 +
        // 12 = 42 bytes.
        EXPECT_EQ(context.lineStride, 10u * 3 + 12);
        for (DWORD i = 0; i < kMtfWindowLines; ++i) {
            EXPECT_EQ(context.windowLines[i], lineBlock.data() + i * (10 * 3 + 12));
        }
    }
    // Seven window lines make up the block: 7 * (5532 + 12) = 38808 bytes. The widest 16-bit width
    // needs 1376319 bytes, so the result must not be cut to 16 bits.
    EXPECT_EQ(MtfLineBlockBytes(1844), 7u * (1844 * 3 + 12));
    EXPECT_EQ(MtfLineBlockBytes(65535), 7u * (65535ull * 3 + 12));
}

// These expectations hold only where the processor has the vector loops, hence the skip; elsewhere
// the choice of loop has nothing to show.
TEST(MtfSetup, VectorLoopsAreChosenWhereTheyApply)
{
    if (!MtfVectorKernelSupported()) {
        GTEST_SKIP() << "no vector loops on this processor";
    }
    struct Case { Kernel kernel; bool grouped; bool divide16; };
    Kernel big = DefaultKernel();
    // 40000 is above 32767, the largest signed 16-bit number, and the table below expects the
    // grouped loops to refuse this kernel.
    big[12] = 40000;
    // The flags are `grouped` and `divide16`. Scale 4 is grouped without a 16-bit division because
    // it shifts; 1000 is grouped but expected to divide another way; a scale of -1 rules out
    // grouping altogether.
    const Case cases[] = {
        {DefaultKernel(), true, true},
        {OnlyEntry(12, 1, 4), true, false},
        {OnlyEntry(12, 1, 3), true, true},
        {OnlyEntry(12, 1, 1000), true, false},
        {OnlyEntry(12, 1, -1), false, false},
        {big, false, false},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> block = BlockWith(c.kernel);
        MTF_CONTEXT context;
        // No line block is needed here: setup still fills in the kernel analysis, and only running
        // the stage depends on the lines.
        MtfSetup(&context, block.data(), 8, 8, nullptr);
        EXPECT_EQ(context.groups.usable != 0, c.grouped) << c.kernel[25];
        EXPECT_EQ(context.groups.divideBy16 != 0, c.divide16) << c.kernel[25];
        // The comparison counts on the grouped loops being numbered from
        // MTF_LINE_KERNEL_AVX2_GROUPED upward, so a new ungrouped loop must not get a higher
        // number.
        EXPECT_EQ(context.lineKernel >= MTF_LINE_KERNEL_AVX2_GROUPED, c.grouped);
    }
    // Where a 16-bit multiply-high stands in for the division, it is exact for every sum that
    // the limit lets through.
    int found = 0;
    for (LONG d = 2; d <= 255; ++d) {
        const std::vector<BYTE> block = BlockWith(OnlyEntry(12, 1, d));
        MTF_CONTEXT context;
        MtfSetup(&context, block.data(), 8, 8, nullptr);
        // Powers of two shift and never use the multiplier, so they are passed over along with
        // divisors for which no 16-bit form was set up.
        if (!context.groups.divideBy16 || context.divide == 0) {
            continue;
        }
        ++found;
        // The limit is the largest sum whose quotient still fits a byte: for d = 100 it is 25599,
        // which gives 255, while 25600 would give 256.
        ASSERT_EQ(context.groups.divide16Limit, 256 * d - 1);
        const std::uint32_t m = context.groups.divide16Multiplier;
        const std::uint32_t s = context.groups.divide16Shift;
        // Every dividend up to the limit is tried, at most 65279 for d = 255. With a multiplier
        // below 2^16 the product then stays within 32 bits.
        for (std::uint32_t n = 0; n <= static_cast<std::uint32_t>(256 * d - 1); ++n) {
            ASSERT_EQ(((n * m) >> 16) >> s, n / static_cast<std::uint32_t>(d)) << n << " / " << d;
        }
    }
    // Without this check the loop would pass even if setup never offered the 16-bit form for any
    // divisor.
    EXPECT_GT(found, 0);

    // The default kernel's taps: the centre alone, the four neighbours as one group.
    const std::vector<BYTE> block = BlockWith(DefaultKernel());
    MTF_CONTEXT context;
    MtfSetup(&context, block.data(), 8, 8, nullptr);
    ASSERT_EQ(context.groups.groupCount, 2);
    EXPECT_EQ(context.groups.groupWeight[0], -50);
    // groupEnd is a running count of taps, not a group size: the four neighbours end at 4, and the
    // centre adds one tap and ends at 5.
    EXPECT_EQ(context.groups.groupEnd[0], 4);
    EXPECT_EQ(context.groups.groupWeight[1], 300);
    EXPECT_EQ(context.groups.groupEnd[1], 5);
}

TEST(MtfStage, DefaultKernelOnFlatAreasAndASingleDot)
{
    const DWORD width = 9, lines = 7;
    // For 77 the sum is 300 * 77 - 4 * 50 * 77 = 7700, and 7700 / 100 is 77 again. Repeated
    // borders keep this true at the edges as well.
    for (int v : {0, 1, 77, 128, 254, 255}) {
        const std::vector<BYTE> flat(width * lines * 3, static_cast<BYTE>(v));
        for (WORD lineKernel : LineKernels()) {
            const StageRun run = RunStage(flat, width, lines, DefaultKernel(), lineKernel);
            ASSERT_EQ(run.produced, lines);
            EXPECT_EQ(std::vector<BYTE>(run.out.begin(), run.out.begin() + flat.size()), flat) << v;
        }
    }
    // One white dot on black: 765 limited to 255 at the dot, -127 limited to 0 around it.
    std::vector<BYTE> dot(width * lines * 3, 0);
    const size_t at = (3 * width + 4) * 3;
    dot[at] = dot[at + 1] = dot[at + 2] = 255;
    for (WORD lineKernel : LineKernels()) {
        const StageRun run = RunStage(dot, width, lines, DefaultKernel(), lineKernel);
        EXPECT_EQ(run.out[at], 255);
        for (size_t neighbour : {at - 3, at + 3, at - width * 3, at + width * 3}) {
            EXPECT_EQ(run.out[neighbour], 0);
        }
        // With the dot held at 255 and its neighbours at 0, the page comes out exactly as it went
        // in, so comparing everything also catches stray changes further away.
        EXPECT_EQ(std::vector<BYTE>(run.out.begin(), run.out.begin() + dot.size()), dot);
    }
}

TEST(MtfStage, SingleTapKernelsCopyAndShiftThePage)
{
    std::mt19937 random(31);
    const DWORD width = 6, lines = 8;
    const size_t lineBytes = width * 3;
    const std::vector<BYTE> page = RandomPage(width * lines * 3, random);
    // Cuts line y out as a copy, so whole lines can be compared without minding their position in
    // the page.
    auto line = [&](const std::vector<BYTE>& p, DWORD y) {
        return std::vector<BYTE>(p.begin() + y * lineBytes, p.begin() + (y + 1) * lineBytes);
    };
    for (WORD lineKernel : LineKernels()) {
        const StageRun copy = RunStage(page, width, lines, OnlyEntry(12, 1, 1), lineKernel);
        EXPECT_EQ(std::vector<BYTE>(copy.out.begin(), copy.out.begin() + page.size()), page);

        // Entry 2 is the dot two lines above: the page moves down by two lines.
        const StageRun down = RunStage(page, width, lines, OnlyEntry(2, 1, 1), lineKernel);
        ASSERT_EQ(down.produced, lines);
        EXPECT_EQ(line(down.out, 0), line(page, 0));
        EXPECT_EQ(line(down.out, 1), line(page, 0));
        EXPECT_EQ(line(down.out, 2), line(page, 0));
        for (DWORD y = 3; y < lines; ++y) {
            EXPECT_EQ(line(down.out, y), line(page, y - 2)) << y;
        }
        // Entry 22, two lines below: up by two, the last line twice at the end.
        const StageRun up = RunStage(page, width, lines, OnlyEntry(22, 1, 1), lineKernel);
        ASSERT_EQ(up.produced, lines);
        // The bound is written as y + 2 < lines because lines - 2 would wrap for an unsigned count
        // below 2.
        for (DWORD y = 0; y + 2 < lines; ++y) {
            EXPECT_EQ(line(up.out, y), line(page, y + 2)) << y;
        }
        EXPECT_EQ(line(up.out, lines - 2), line(page, lines - 1));
        EXPECT_EQ(line(up.out, lines - 1), line(page, lines - 1));
        // Entry 14, two dots to the right: the last dot repeats at the right edge.
        const StageRun left = RunStage(page, width, lines, OnlyEntry(14, 1, 1), lineKernel);
        for (DWORD y = 0; y < lines; ++y) {
            for (DWORD x = 0; x < width; ++x) {
                // In a line of 6 dots, dot 3 takes dot 5, and dots 4 and 5 also end at dot 5 since
                // nothing lies beyond it.
                const DWORD from = std::min(x + 2, width - 1);
                EXPECT_EQ(0, std::memcmp(&left.out[y * lineBytes + x * 3], &page[y * lineBytes + from * 3], 3));
            }
        }
    }
}

TEST(MtfStage, ShiftAndDivisionOfTheSum)
{
    // A flat page of ones and only the centre weighted gives the sum itself.
    struct Case { long long weight, scale; int expected; };
    // Both roundings and both limits appear here: 7 / 4 shifts to 1, 7 / 3 truncates to 2, -700 /
    // -3 gives 233, and 1000 / 1 is held at 255. The last two reach 128 from either side of the
    // border, 2^24 by a shift of 17 and 2^25 by dividing by 2^18.
    const Case cases[] = {
        {7, 4, 1}, {7, 3, 2}, {-7, 3, 0}, {-7, -3, 2}, {7, -3, 0}, {700, -3, 0}, {-700, -3, 233},
        {-9, 8, 0}, {1000, 1, 255}, {1000, 4, 250}, {255, 0, 255}, {100, 0, 100}, {-1, -1, 1},
        {256 * 200, 1 << 17, 0}, {1 << 24, 1 << 17, 128}, {1 << 25, 1 << 18, 128},
    };
    for (const Case& c : cases) {
        const std::vector<BYTE> ones(4 * 3 * 3, 1);
        for (WORD lineKernel : LineKernels()) {
            const StageRun run = RunStage(ones, 4, 3, OnlyEntry(12, c.weight, c.scale), lineKernel);
            // Only the page itself is compared; run.out is longer by the two spare lines.
            for (size_t i = 0; i < ones.size(); ++i) {
                ASSERT_EQ(run.out[i], c.expected) << c.weight << " / " << c.scale;
            }
        }
    }
}

TEST(MtfStage, LineFlowDelaysAndCatchesUp)
{
    std::mt19937 random(41);
    const DWORD width = 5, lines = 9;
    const std::vector<BYTE> page = RandomPage(width * lines * 3, random);
    Kernel wide = DefaultKernel();
    // Entry 2 looks only upward, yet the expected delay grows to two lines: the delay follows the
    // size of the window, not the direction of its taps.
    wide[2] = 7;
    struct Case { Kernel kernel; DWORD delay; };
    for (const Case& c : {Case{DefaultKernel(), 1}, Case{wide, 2}}) {
        // The reference run feeds the whole page at once through the portable loop, while the
        // context below keeps the loop that setup chose, so the results must agree across both
        // feeding and loop.
        const StageRun whole = RunStage(page, width, lines, c.kernel);
        const std::vector<BYTE> block = BlockWith(c.kernel);
        std::vector<BYTE> lineBlock(MtfLineBlockBytes(width));
        std::vector<BYTE> out(width * 3 * (lines + 2));
        MTF_CONTEXT context;
        MtfSetup(&context, block.data(), width, lines, lineBlock.data());
        DWORD produced = 0;
        for (DWORD y = 0; y < lines; ++y) {
            const DWORD n = MtfRun(&context, page.data() + y * width * 3, 1, out.data() + produced * width * 3);
            // The first `delay` calls return nothing, the middle ones one line each, and the last
            // also flushes what was held back. For the wide window and 9 lines that is 0, 0, six
            // times 1, then 3, which adds up to 9.
            const DWORD expected = y + 1 == lines ? c.delay + 1 : (y >= c.delay ? 1 : 0);
            EXPECT_EQ(n, expected) << "line " << y;
            produced += n;
        }
        EXPECT_EQ(produced, lines);
        EXPECT_EQ(0, std::memcmp(out.data(), whole.out.data(), width * 3 * lines));
        // The page is complete: further lines produce nothing and write nothing.
        std::vector<BYTE> untouched = out;
        EXPECT_EQ(MtfRun(&context, page.data(), 3, out.data()), 0u);
        EXPECT_EQ(out, untouched);
        // A fresh set-up starts the page again.
        MtfSetup(&context, block.data(), width, lines, lineBlock.data());
        std::vector<BYTE> again(out.size());
        EXPECT_EQ(MtfRun(&context, page.data(), lines, again.data()), lines);
        EXPECT_EQ(0, std::memcmp(again.data(), whole.out.data(), width * 3 * lines));
    }
}

TEST(MtfStage, WithoutALineBlockNothingRuns)
{
    const std::vector<BYTE> block = BlockWith(DefaultKernel());
    MTF_CONTEXT context;
    // A null line block must turn the run into a no-op that reports zero lines and leaves the
    // output alone.
    MtfSetup(&context, block.data(), 4, 4, nullptr);
    std::vector<BYTE> page(4 * 4 * 3, 9), out(page.size(), 0);
    EXPECT_EQ(MtfRun(&context, page.data(), 4, out.data()), 0u);
    EXPECT_EQ(out, std::vector<BYTE>(page.size(), 0));
    std::vector<BYTE> lineBlock(MtfLineBlockBytes(1));
    // A width of zero must stop the stage as well, even though a line block is present this time.
    MtfSetup(&context, block.data(), 0, 4, lineBlock.data());
    EXPECT_EQ(MtfRun(&context, page.data(), 4, out.data()), 0u);
}

// Random coefficients for one tap set; at least one coefficient that selects the set.
Kernel RandomKernel(WORD path, std::mt19937& random, long long limit)
{
    std::uniform_int_distribution<long long> weight(-limit, limit);
    std::vector<int> entries;
    // -1 means that no entry is required: the narrow cross is what remains when nothing else is
    // set, even if every weight is zero.
    int selector = -1;
    switch (path) {
    case MTF_PATH_NARROW_CROSS: entries = {7, 11, 12, 13, 17}; break;
    // The selector is one of the upper corners, 6 or 8. Either one, when nonzero, forces the full
    // 3 x 3 path.
    case MTF_PATH_NARROW_FULL: entries = {6, 7, 8, 11, 12, 13, 16, 17, 18}; selector = 6 + 2 * (random() % 2); break;
    case MTF_PATH_WIDE_CROSS: entries = {2, 7, 10, 11, 12, 13, 14, 17, 22}; selector = 22; break;
    default:
        for (int e = 0; e < 25; ++e) {
            entries.push_back(e);
        }
        // Entry 24 is the outermost corner, in the wide window and off the cross, so it selects
        // the widest path by itself.
        selector = 24;
        break;
    }
    // Some weights repeat, as in symmetric kernels, so that taps share a weight.
    const long long shared[] = {weight(random), weight(random), weight(random)};
    Kernel k(26, 0);
    for (int e : entries) {
        const unsigned pick = random() % 6;
        // Of six equally likely picks, 0 drops the tap, 1 to 3 take a shared weight and 4 and 5
        // draw a new one. Kernels thus mix missing, grouped and single taps.
        k[e] = pick == 0 ? 0 : pick < 3 ? shared[pick] : pick == 3 ? shared[0] : weight(random);
    }
    // The draw may have zeroed the selector, which could let the kernel fall back to a smaller
    // path, so it is set to 1.
    if (selector >= 0 && k[selector] == 0) {
        k[selector] = 1;
    }
    return k;
}

TEST(MtfStage, EveryPathEqualsThePlainFormulaOnSmallPages)
{
    std::mt19937 random(51);
    const long long scales[] = {100, 1, 2, 4, 3, -3, 1 << 17, 1 << 18, -1, 7, 99999, 0, 256, -256,
                                5, 50, 101, 200, 254, 255, 257, 1000};
    // The loop needs the path constants to be consecutive, from the narrow cross to the wide full
    // window.
    for (WORD path = MTF_PATH_NARROW_CROSS; path <= MTF_PATH_WIDE_FULL; ++path) {
        // Widths and heights below 5 are smaller than the window, so both borders clamp for the
        // same dot.
        for (DWORD width : {1u, 2u, 3u, 4u, 5u, 7u, 16u, 33u}) {
            for (DWORD lines : {1u, 2u, 3u, 4u, 5u, 9u}) {
                for (bool flat : {false, true}) {
                    Kernel kernel = RandomKernel(path, random, 9999);
                    kernel[25] = scales[random() % std::size(scales)];
                    const std::vector<BYTE> page =
                        flat ? std::vector<BYTE>(width * lines * 3, static_cast<BYTE>(random()))
                             : RandomPage(width * lines * 3, random);
                    const std::vector<BYTE> block = BlockWith(kernel);
                    MTF_CONTEXT context;
                    MtfSetup(&context, block.data(), width, lines, nullptr);
                    // The path is checked separately because a larger path than necessary would
                    // produce the same bytes and go unnoticed in the comparison below.
                    ASSERT_EQ(context.path, path);
                    ExpectMatchesReference(page, width, lines, kernel,
                                           "path " + std::to_string(path) + " " + std::to_string(width) + "x" +
                                               std::to_string(lines) + " scale " + std::to_string(kernel[25]));
                }
            }
        }
    }
}

TEST(MtfStage, ExtremeCoefficientsAndScales)
{
    std::mt19937 random(61);
    const DWORD width = 37, lines = 6;
    const std::vector<BYTE> page = RandomPage(width * lines * 3, random);
    const std::vector<BYTE> white(width * lines * 3, 255);
    // The dialog's limits: no 32-bit overflow is possible.
    for (long long w : {9999LL, -9999LL}) {
        // This fills the scale with w too, so k[25] has to be set afterwards. On the white page
        // the sum is at most 25 * 9999 * 255 = 63743625 in size, far below 2^31.
        Kernel k(26, w);
        k[25] = 99999;
        ExpectMatchesReference(white, width, lines, k, "all " + std::to_string(w));
        k[25] = 1;
        ExpectMatchesReference(page, width, lines, k, "all " + std::to_string(w) + " scale 1");
    }
    // A block from outside may hold anything: the sum wraps as 32-bit arithmetic does.
    std::uniform_int_distribution<long long> any(INT_MIN, INT_MAX);
    const long long scales[] = {INT_MIN, INT_MAX, -1, 2, -2, 1 << 30, 3, 641, -77777};
    for (int round = 0; round < 40; ++round) {
        Kernel k(26);
        for (long long& v : k) {
            v = any(random);
        }
        // Odd rounds take a scale from the list, so that its extremes are likely to occur; even
        // rounds use any 32-bit value.
        k[25] = round % 2 ? scales[random() % std::size(scales)] : any(random);
        ExpectMatchesReference(page, width, lines, k, "random " + std::to_string(round));
    }
}

TEST(MtfDivide, MatchesTruncatingDivision)
{
    std::mt19937 random(71);
    std::uniform_int_distribution<long long> any(INT_MIN, INT_MAX);
    std::vector<LONG> divisors = {2, 3, 5, 7, 100, 641, 99999, 1 << 18, 1 << 30, INT_MAX, INT_MIN, -2, -3, -100, -(1 << 20)};
    for (int i = 0; i < 200; ++i) {
        // Shifting by 0 to 30 bits spreads the divisors over all magnitudes. Without it nearly all
        // of them would be huge, and small ones would hardly be tested.
        LONG d = static_cast<LONG>(any(random) >> (random() % 31));
        // Divisors from -1 to 1 are replaced: zero cannot divide, and INT_MIN / -1 would be 2^31,
        // which does not fit a LONG.
        if (d >= -1 && d <= 1) {
            d = 9;
        }
        divisors.push_back(d);
    }
    std::vector<LONG> dividends = {0, 1, -1, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 255, -255};
    for (LONG d : divisors) {
        const MTF_DIVISION division = MtfDivisionFor(d);
        std::vector<LONG> values = dividends;
        // Quotients change next to multiples of the divisor, so an inexact method fails there
        // first: for 7 the values 13, 14 and 15 must give 1, 2 and 2. Products too large for a
        // LONG wrap when cast and merely serve as further dividends.
        for (LONG m : {-2, -1, 0, 1, 2}) {
            values.push_back(static_cast<LONG>(static_cast<long long>(d) * m));
            values.push_back(static_cast<LONG>(static_cast<long long>(d) * m + 1));
            values.push_back(static_cast<LONG>(static_cast<long long>(d) * m - 1));
        }
        for (int i = 0; i < 200; ++i) {
            values.push_back(static_cast<LONG>(any(random)));
        }
        for (LONG n : values) {
            ASSERT_EQ(MtfDivide(n, d, division), static_cast<LONG>(static_cast<long long>(n) / d)) << n << " / " << d;
        }
    }
}

}  // namespace
