// Band geometry and page placement of the graphics driver, tested on its flavour-free modules.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "graphics/band_geometry.h"
#include "graphics/column_tiles.h"
#include "graphics/page_placement.h"
#include "graphics_reference.h"

using namespace graphics;

namespace {

struct BandCase {
    const char* name;
    LONG width, height;
    bool strips;
    LONG stride, minCount, bands, bitmapW, bitmapH;
    BandRecord first, last;
};

// The band tables of the pages that need banding, and one that does not.
const BandCase kBandCases[] = {
    {"4x6_portrait_100", 1240, 1844, false, 3720, 1, 1, 1240, 1844,
     {0, 0, 1240, 1844, 1240, 1844, 3720, 1}, {0, 0, 1240, 1844, 1240, 1844, 3720, 1}},
    {"6x9_portrait_400", 7376, 10960, false, 22128, 15, 15, 7376, 731,
     {0, 0, 7376, 731, 7376, 731, 22128, 1}, {0, 10234, 7376, 731, 7376, 726, 22128, 1}},
    {"4x6_landscape_400", 7376, 4960, true, 22128, 7, 7, 1054, 4960,
     {6324, 0, 1054, 4960, 1052, 4960, 3164, 1}, {0, 0, 1054, 4960, 1054, 4960, 3164, 1}},
};

bool SameBand(const BandRecord& a, const BandRecord& b) {
    return a.x == b.x && a.y == b.y && a.bitmapWidth == b.bitmapWidth &&
           a.bitmapHeight == b.bitmapHeight && a.usedWidth == b.usedWidth &&
           a.usedHeight == b.usedHeight && a.rowStride == b.rowStride && a.render == b.render;
}

TEST(BandGeometry, TablesOfTheLargePages) {
    for (const BandCase& c : kBandCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PageRowStride(c.width), c.stride);
        EXPECT_EQ(MinimumBandCount(c.width, c.height), c.minCount);
        BandTable t;
        ASSERT_TRUE(BuildBandTable(&t, c.width, c.height, c.strips, c.minCount));
        ASSERT_EQ(t.count, c.bands);
        EXPECT_TRUE(SameBand(t.bands[0], c.first));
        EXPECT_TRUE(SameBand(t.bands[t.count - 1], c.last));
        EXPECT_EQ(t.bands[0].bitmapWidth, c.bitmapW);
        EXPECT_EQ(t.bands[0].bitmapHeight, c.bitmapH);
    }
}

// Whatever the count, the bands cover every row (or column) of the page exactly once, in order:
// top down for bands, right to left for strips; every band fits its bitmap.
TEST(BandGeometry, BandsTileThePageForEveryCount) {
    const LONG sizes[][2] = {{1240, 1844}, {387, 535}, {7376, 4960}, {26, 9}, {1, 1}};
    for (const auto& s : sizes) {
        for (bool strips : {false, true}) {
            for (LONG n : {1L, 2L, 3L, 5L, 7L, 64L, 128L}) {
                SCOPED_TRACE(testing::Message() << s[0] << "x" << s[1] << " strips " << strips
                                                << " n " << n);
                BandTable t;
                if (!BuildBandTable(&t, s[0], s[1], strips, n)) {
                    // Only a strip count that rounding pushes past the table may be refused.
                    EXPECT_TRUE(strips);
                    continue;
                }
                ASSERT_GE(t.count, 1);
                ASSERT_LE(t.count, kMaxBandCount);
                LONG next = strips ? s[0] : 0;
                for (LONG j = 0; j < t.count; ++j) {
                    const BandRecord& b = t.bands[j];
                    EXPECT_EQ(b.render, 1);
                    EXPECT_LE(b.usedWidth, b.bitmapWidth);
                    EXPECT_LE(b.usedHeight, b.bitmapHeight);
                    EXPECT_GE(b.rowStride, b.bitmapWidth * 3);
                    EXPECT_EQ(b.rowStride % 4, 0);
                    if (strips) {
                        EXPECT_EQ(b.x + b.usedWidth, next);
                        EXPECT_EQ(b.usedHeight, s[1]);
                        next = b.x;
                    } else {
                        EXPECT_EQ(b.y, next);
                        EXPECT_EQ(b.usedWidth, s[0]);
                        next = b.y + b.usedHeight;
                    }
                }
                EXPECT_EQ(next, strips ? 0 : s[1]);
            }
        }
    }
}

TEST(BandGeometry, RefusesImpossibleTables) {
    BandTable t;
    EXPECT_FALSE(BuildBandTable(&t, 0, 100, false, 1));
    EXPECT_FALSE(BuildBandTable(&t, 100, 100, false, 0));
    EXPECT_FALSE(BuildBandTable(&t, 100, 100, false, 129));
    // 129 columns in 128 strips: the stride rounds down to 1-column strips, 129 of them.
    EXPECT_FALSE(BuildBandTable(&t, 129, 10, true, 128));
    // 26 columns in 5 strips round to 5-column strips, which need 6: still a table.
    ASSERT_TRUE(BuildBandTable(&t, 26, 10, true, 5));
    EXPECT_EQ(t.count, 6);
    EXPECT_EQ(MinimumBandCount(100000, 65535), kMaxBandCount);
}

// ---- Placement offsets -------------------------------------------------------------------------

TEST(Placement, BitmapSizesAndOffsetsOfEveryPaperAndZoom) {
    // Paper rows in micrometres, in the order of the reference table.
    const LONG microns[5][2] = {
        {92118, 131064}, {104987, 156126}, {131064, 181187}, {156126, 231987}, {92456, 146135}};
    for (int p = 0; p < 5; ++p) {
        const reference::Paper& paper = reference::kPapers[p];
        for (LONG zoom : reference::kZooms) {
            for (bool landscape : {false, true}) {
                SCOPED_TRACE(testing::Message() << paper.name << " " << zoom << "% "
                                                << (landscape ? "landscape" : "portrait"));
                LONG wb = 0, hb = 0, ewb = 0, ehb = 0;
                PageBitmapSize(microns[p][0], microns[p][1], zoom, landscape, &wb, &hb);
                reference::BitmapSize(paper, zoom, landscape, &ewb, &ehb);
                EXPECT_EQ(wb, ewb);
                EXPECT_EQ(hb, ehb);
                const LONG sw = landscape ? hb : wb;
                const LONG sh = landscape ? wb : hb;
                PlacementState s;
                PlacementStart(&s, zoom, paper.dotsWidth, paper.dotsLength, sw, sh);
                const reference::Offsets o = reference::PlacementOffsets(
                    zoom, paper.dotsWidth, paper.dotsLength, sw, sh);
                EXPECT_EQ(s.x, o.x);
                EXPECT_EQ(s.y, o.y);
                EXPECT_EQ(s.sourceCounter, 0);
                EXPECT_EQ(s.canvasRow, zoom < 100 ? o.y : 0);
            }
        }
    }
}

// The worked examples, each a fixed pair of numbers.
TEST(Placement, WorkedOffsets) {
    struct Case {
        LONG wt, ht, sw, sh, zoom, x, y;
    } cases[] = {
        {1240, 1844, 620, 922, 50, 310, 461},     // 4 x 6, 50 %
        {1240, 1844, 2480, 3688, 200, 620, 922},  // 4 x 6, 200 %
        {1240, 1844, 4960, 7376, 400, 1860, 2766},
        {1092, 1726, 273, 431, 25, 409, 647},     // sticker, 25 %
        {1088, 1548, 816, 1161, 75, 136, 193},    // 3.5 x 5, 75 %: both halves round up
        {1844, 2740, 7376, 10960, 400, 2766, 4110},
        {1240, 1844, 1240, 1844, 100, 0, 0},
    };
    for (const Case& c : cases) {
        PlacementState s;
        PlacementStart(&s, c.zoom, c.wt, c.ht, c.sw, c.sh);
        EXPECT_EQ(s.x, c.x) << c.zoom;
        EXPECT_EQ(s.y, c.y) << c.zoom;
    }
}

// ---- Placement of band pixels ------------------------------------------------------------------

constexpr BYTE kOutsideUsedArea = 0x5A;

// Renders the bands of a page from the test picture (only those the crop window reaches, the rest
// left as garbage) and places them band after band.
struct PlacedPage {
    std::vector<BYTE> canvas;
    std::vector<bool> bandRead;
    PlacementState state;
};

PlacedPage PlacePage(const reference::Paper& paper, LONG zoom, bool landscape, LONG wb, LONG hb,
                     LONG bandCount, PlacementPath path) {
    PlacedPage out;
    // Whatever the previous page left; what no line reaches is whitened before the raster.
    out.canvas.assign(static_cast<size_t>(paper.dotsWidth) * paper.dotsLength * 3, 0x77);
    std::vector<BYTE> gather(65536);
    BandTable t;
    EXPECT_TRUE(BuildBandTable(&t, wb, hb, landscape, bandCount));
    const LONG sw = landscape ? hb : wb;
    const LONG sh = landscape ? wb : hb;
    PlacementStart(&out.state, zoom, paper.dotsWidth, paper.dotsLength, sw, sh);
    const reference::Offsets o =
        reference::PlacementOffsets(zoom, paper.dotsWidth, paper.dotsLength, sw, sh);
    std::vector<BYTE> bitmap;
    LONG linesBefore = 0;
    for (LONG j = 0; j < t.count; ++j) {
        const BandRecord& b = t.bands[j];
        bitmap.assign(static_cast<size_t>(b.rowStride) * b.bitmapHeight, kOutsideUsedArea);
        const LONG lines = landscape ? b.usedWidth : b.usedHeight;
        const bool wanted = zoom <= 100 ||
                            (linesBefore < o.y + paper.dotsLength && linesBefore + lines > o.y);
        if (wanted) {
            for (LONG y = 0; y < b.usedHeight; ++y) {
                for (LONG x = 0; x < b.usedWidth; ++x) {
                    reference::TestPixel(b.x + x, b.y + y,
                                         &bitmap[static_cast<size_t>(y) * b.rowStride + x * 3]);
                }
            }
        }
        linesBefore += lines;
        PlacementBuffers buffers = {out.canvas.data(), gather.data(), 65536};
        out.bandRead.push_back(PlaceBand(&out.state, buffers, bitmap.data(), b, landscape, path));
    }
    WhitenUnplaced(&out.state, out.canvas.data());
    return out;
}

struct PlacementCase {
    LONG code;
    LONG zoom;
    bool landscape;
    LONG bandCount;  // 0: the minimum count for the page
};

// Every paper at 50 and 100 % both ways, the enlarged ones cropped in bands and strips, and band
// counts above the minimum so that band edges fall inside the picture.
const PlacementCase kPlacementCases[] = {
    {277, 50, false, 0}, {277, 50, true, 0}, {276, 100, false, 0}, {276, 100, true, 0},
    {278, 50, false, 0}, {278, 50, true, 0}, {280, 100, false, 0}, {280, 100, true, 0},
    {282, 25, false, 0}, {282, 25, true, 0}, {277, 75, true, 3},   {276, 100, true, 5},
    {276, 50, false, 4}, {278, 200, false, 0}, {278, 200, true, 0}, {276, 400, false, 0},
    {276, 400, true, 0}, {282, 200, true, 9}, {280, 75, false, 2},
};

TEST(Placement, CanvasOfEveryCaseMatchesTheRulesOnBothPaths) {
    for (const PlacementCase& c : kPlacementCases) {
        const reference::Paper& paper = reference::PaperOf(c.code);
        SCOPED_TRACE(testing::Message() << paper.name << " " << c.zoom << "% "
                                        << (c.landscape ? "landscape" : "portrait") << " bands "
                                        << c.bandCount);
        LONG wb = 0, hb = 0;
        reference::BitmapSize(paper, c.zoom, c.landscape, &wb, &hb);
        const LONG bands = c.bandCount ? c.bandCount : MinimumBandCount(wb, hb);
        const std::vector<BYTE> expected = reference::ExpectedCanvas(
            paper.dotsWidth, paper.dotsLength, wb, hb, c.zoom, c.landscape,
            [](LONG x, LONG y, BYTE* px) { reference::TestPixel(x, y, px); });
        const PlacedPage fast =
            PlacePage(paper, c.zoom, c.landscape, wb, hb, bands, PlacementPath::kFast);
        const PlacedPage plain =
            PlacePage(paper, c.zoom, c.landscape, wb, hb, bands, PlacementPath::kPlain);
        ASSERT_EQ(plain.canvas.size(), expected.size());
        const auto firstBad = std::mismatch(plain.canvas.begin(), plain.canvas.end(), expected.begin());
        EXPECT_TRUE(firstBad.first == plain.canvas.end())
            << "plain path differs at canvas byte " << (firstBad.first - plain.canvas.begin());
        EXPECT_TRUE(fast.canvas == plain.canvas) << "fast path differs from the plain path";
        EXPECT_EQ(fast.bandRead, plain.bandRead);
        EXPECT_EQ(fast.state.sourceCounter, plain.state.sourceCounter);
        EXPECT_EQ(fast.state.canvasRow, plain.state.canvasRow);
        EXPECT_EQ(plain.state.sourceCounter, c.landscape ? wb : hb);
    }
}

// Every paper both ways at 100 %, and landscape pages cropped and cut into strips, with each
// column kernel forced in turn: the fast path gives the plain path's canvas and counters.
TEST(Placement, EveryColumnKernelGivesThePlainCanvas) {
    std::vector<PlacementCase> cases;
    for (const reference::Paper& p : reference::kPapers) {
        cases.push_back({p.code, 100, false, 0});
        cases.push_back({p.code, 100, true, 0});
    }
    cases.push_back({276, 400, true, 0});
    cases.push_back({277, 75, true, 3});
    cases.push_back({282, 200, true, 9});
    for (const PlacementCase& c : cases) {
        const reference::Paper& paper = reference::PaperOf(c.code);
        LONG wb = 0, hb = 0;
        reference::BitmapSize(paper, c.zoom, c.landscape, &wb, &hb);
        const LONG bands = c.bandCount ? c.bandCount : MinimumBandCount(wb, hb);
        const PlacedPage plain =
            PlacePage(paper, c.zoom, c.landscape, wb, hb, bands, PlacementPath::kPlain);
        for (ColumnKernel kernel : {ColumnKernel::kScalar, ColumnKernel::kSsse3, ColumnKernel::kAvx2}) {
            if (!ColumnKernelAvailable(kernel)) continue;
            SCOPED_TRACE(testing::Message() << paper.name << " " << c.zoom << "% "
                                            << (c.landscape ? "landscape" : "portrait")
                                            << " kernel " << static_cast<int>(kernel));
            ForceColumnKernel(kernel);
            const PlacedPage fast =
                PlacePage(paper, c.zoom, c.landscape, wb, hb, bands, PlacementPath::kFast);
            ForceColumnKernel(ColumnKernel::kAutomatic);
            EXPECT_TRUE(fast.canvas == plain.canvas);
            EXPECT_EQ(fast.bandRead, plain.bandRead);
            EXPECT_EQ(fast.state.sourceCounter, plain.state.sourceCounter);
            EXPECT_EQ(fast.state.canvasRow, plain.state.canvasRow);
        }
    }
}

TEST(Placement, EnlargedPagesSkipTheBandsOutsideTheCrop) {
    // 4 x 6 at 400 %: seven bands of 1054 rows (the last 1052); the crop takes rows 2766..4609.
    const reference::Paper& paper = reference::PaperOf(276);
    const PlacedPage page = PlacePage(paper, 400, false, 4960, 7376, 7, PlacementPath::kFast);
    EXPECT_EQ(page.bandRead, (std::vector<bool>{false, false, true, true, true, false, false}));
    EXPECT_EQ(page.state.canvasRow, 1844);
    // 6 x 9 landscape at 400 %: the strips from the right; the crop takes source lines
    // (bitmap columns from the right) 4110..6849 of 10960.
    const reference::Paper& large = reference::PaperOf(280);
    const LONG n = MinimumBandCount(10960, 7376);
    const PlacedPage strips = PlacePage(large, 400, true, 10960, 7376, n, PlacementPath::kFast);
    BandTable t;
    ASSERT_TRUE(BuildBandTable(&t, 10960, 7376, true, n));
    LONG before = 0;
    for (LONG j = 0; j < t.count; ++j) {
        const bool inside = before < 4110 + 2740 && before + t.bands[j].usedWidth > 4110;
        EXPECT_EQ(strips.bandRead[j], inside) << "strip " << j;
        before += t.bands[j].usedWidth;
    }
    EXPECT_EQ(strips.state.canvasRow, 2740);
}

TEST(Placement, LinesOfAnEnlargedPageOutsideTheCropAreCountedOnly) {
    PlacementState s;
    PlacementStart(&s, 200, 4, 2, 8, 4);  // X = 2, Y = 1
    std::vector<BYTE> canvas(4 * 2 * 3, 0xFF);
    BYTE line[8 * 3];
    for (int i = 0; i < 24; ++i) line[i] = static_cast<BYTE>(i);
    PlaceSourceLine(&s, canvas.data(), line, sizeof(line));  // line 0: above the crop
    EXPECT_EQ(s.canvasRow, 0);
    EXPECT_EQ(s.sourceCounter, 1);
    PlaceSourceLine(&s, canvas.data(), line, sizeof(line));  // line 1 -> canvas row 0
    EXPECT_EQ(canvas[0], 6);   // from pixel 2 on
    EXPECT_EQ(canvas[11], 17);
    PlaceSourceLine(&s, canvas.data(), line, 3);  // shorter than the offset: not even counted
    EXPECT_EQ(s.sourceCounter, 2);
    EXPECT_EQ(s.canvasRow, 1);
}

}  // namespace
