// Scaled copies: HALFTONE resampling against the plain formulas (area average when reducing,
// bilinear when enlarging), nearest-pixel modes, edges, mirroring, and independence of the clip,
// which banded printing relies on.
#include <cmath>
#include <vector>

#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::Pixel;

// Draws generated bitmaps through EngStretchBlt and compares the result with values worked out in
// the test itself. Stretch fills in the arguments that stay the same, Noise gives repeatable
// picture content, and Taps is the reference for one axis, which the formula test combines over
// both axes. The other tests rely on expectations that need no reference, such as hand-computed
// averages, untouched surroundings, mirrored pixels or a page compared with its bands. Allocation
// faults are state outside the bitmaps, so they are armed after the bitmaps exist and reset before
// the next step.
class StretchTest : public gdi_test::LeakCheckedTest {};

// The rectangles come by value, so that a test can pass braced literals while the engine still
// gets their addresses. The mask, colour adjustment and mask origin stay null, and the halftone
// origin is fixed at 0,0.
BOOL Stretch(Bitmap& dest, Bitmap& source, RECTL d, RECTL s, ULONG mode = HALFTONE,
             CLIPOBJ* clip = nullptr, XLATEOBJ* xlate = nullptr) {
    POINTL origin{0, 0};
    return EngStretchBlt(dest.so(), source.so(), nullptr, clip, xlate, nullptr, &origin, &d, &s,
                         nullptr, mode);
}

// Hashes the coordinates, so a pixel can be computed again at any time, and a picture shifted by
// one pixel is very unlikely to match. The arithmetic is unsigned because the products are meant
// to wrap. Pixel 0,0 hashes to 0 and is therefore black.
Pixel Noise(LONG x, LONG y) {
    ULONG h = static_cast<ULONG>(x) * 73856093u ^ static_cast<ULONG>(y) * 19349663u;
    h = (h ^ (h >> 13)) * 0x5bd1e995u;
    return Pixel{static_cast<BYTE>(h), static_cast<BYTE>(h >> 8), static_cast<BYTE>(h >> 16)};
}

// The plain formula of one axis: source pixels and weights for destination pixel i.
std::vector<std::pair<LONG, double>> Taps(LONG i, LONG d, LONG s, bool halftone) {
    // The source pixel under the destination pixel's centre: for 9 to 3, i = 1 gives 1.5 * 9 / 3 =
    // 4.5, so pixel 4. With s == d this is pixel i itself, so halftone also copies along an axis
    // that is not scaled.
    if (!halftone || s == d) {
        return {{static_cast<LONG>(std::floor((i + 0.5) * s / d)), 1.0}};
    }
    std::vector<std::pair<LONG, double>> taps;
    // Destination pixel i covers the source interval a0 to a1, and each source pixel weighs by its
    // share of it. For 3 to 2, i = 0 covers 0 to 1.5: pixel 0 weighs 1 / 1.5 and pixel 1 weighs
    // 0.5 / 1.5. The weights add up to 1.
    if (s > d) {
        double a0 = static_cast<double>(i) * s / d;
        double a1 = static_cast<double>(i + 1) * s / d;
        for (LONG k = static_cast<LONG>(std::floor(a0)); k < a1; ++k) {
            double overlap = std::min<double>(k + 1, a1) - std::max<double>(k, a0);
            if (overlap > 0) {
                taps.push_back({k, overlap / (a1 - a0)});
            }
        }
        return taps;
    }
    // Both halves are there because positions are measured between pixel centres. For 2 to 8, i =
    // 2 gives 2.5 * 2 / 8 - 0.5 = 0.125, so pixel 0 weighs 0.875 and pixel 1 weighs 0.125.
    double pos = (i + 0.5) * s / d - 0.5;
    // Beyond the outer centres a single end pixel counts. These two exits also keep k + 1 below s
    // further down; a source one pixel wide always leaves through one of them.
    if (pos <= 0) {
        return {{0, 1.0}};
    }
    if (pos >= s - 1) {
        return {{s - 1, 1.0}};
    }
    LONG k = static_cast<LONG>(std::floor(pos));
    return {{k, 1.0 - (pos - k)}, {k + 1, pos - k}};
}

TEST_F(StretchTest, HalftoneMatchesThePlainFormulas) {
    struct Case {
        LONG sw, sh, dw, dh;
    };
    // The axes are chosen independently: 13x5 to 5x13 reduces across and enlarges down, 100x9 to
    // 37x9 leaves the height alone, and 9x9 scales neither. The 1x1 source has no neighbour to
    // blend with.
    const Case cases[] = {
        {10, 8, 5, 4},    {7, 7, 3, 2},    {5, 4, 13, 11}, {13, 5, 5, 13}, {1, 1, 4, 3},
        {4, 3, 1, 1},     {100, 9, 37, 9}, {37, 60, 100, 23}, {9, 9, 9, 9},
    };
    for (bool halftone : {true, false}) {
        for (const Case& c : cases) {
            Bitmap source(c.sw, c.sh);
            source.Fill(Noise);
            Bitmap dest(c.dw, c.dh);
            ASSERT_TRUE(Stretch(dest, source, {0, 0, c.dw, c.dh}, {0, 0, c.sw, c.sh},
                                halftone ? HALFTONE : COLORONCOLOR));
            for (LONG y = 0; y < c.dh; ++y) {
                auto ty = Taps(y, c.dh, c.sh, halftone);
                for (LONG x = 0; x < c.dw; ++x) {
                    auto tx = Taps(x, c.dw, c.sw, halftone);
                    for (int ch = 0; ch < 3; ++ch) {
                        double v = 0;
                        // The picture formula is the product of the two axis formulas, so the
                        // weight of a source pixel is wy * wx. Nearest mode has one tap of weight
                        // 1 on each axis, which is why it must match with no tolerance.
                        for (auto [sy, wy] : ty) {
                            for (auto [sx, wx] : tx) {
                                v += wy * wx * source.Get(sx, sy)[ch];
                            }
                        }
                        int got = dest.Get(x, y)[ch];
                        // Fixed-point weights: within one step of the exact value.
                        ASSERT_LE(std::abs(got - v), halftone ? 1.0 : 0.0)
                            << c.sw << "x" << c.sh << "->" << c.dw << "x" << c.dh << " at " << x
                            << "," << y << " ch " << ch;
                    }
                }
            }
        }
    }
}

TEST_F(StretchTest, ReductionAveragesAreas) {
    // 2:1 averages exact 2 x 2 blocks (halves round up); 3:2 weighs a shared pixel by half.
    Bitmap source(4, 2);
    // The first block is (10 + 20 + 50 + 60) / 4 = 35. The 81 leaves a remainder in the second,
    // 55.25, which must round down. The constant 0 and 255 channels show that the weights neither
    // lose nor add brightness.
    const BYTE values[2][4] = {{10, 20, 30, 40}, {50, 60, 70, 81}};
    source.Fill([&](LONG x, LONG y) { return Pixel{values[y][x], 0, 255}; });
    Bitmap half(2, 1);
    ASSERT_TRUE(Stretch(half, source, {0, 0, 2, 1}, {0, 0, 4, 2}));
    EXPECT_EQ(half.Get(0, 0), (Pixel{35, 0, 255}));
    EXPECT_EQ(half.Get(1, 0), (Pixel{55, 0, 255}));  // 221 / 4

    Bitmap three(3, 1);
    three.Fill([](LONG x, LONG) { return Pixel{static_cast<BYTE>(90 * x), 0, 0}; });
    Bitmap two(2, 1);
    ASSERT_TRUE(Stretch(two, three, {0, 0, 2, 1}, {0, 0, 3, 1}));
    EXPECT_EQ(two.Get(0, 0)[0], 30);   // (0 + 90 / 2) / 1.5
    EXPECT_EQ(two.Get(1, 0)[0], 150);  // (90 / 2 + 180) / 1.5

    // Every 2 x 2 block holds two black and two white pixels, 510 / 4 = 127.5, so the whole
    // picture must come out at 128, with no pattern left.
    Bitmap checker(64, 64);
    checker.Fill([](LONG x, LONG y) {
        BYTE v = ((x + y) & 1) != 0 ? 255 : 0;
        return Pixel{v, v, v};
    });
    Bitmap grey(32, 32);
    ASSERT_TRUE(Stretch(grey, checker, {0, 0, 32, 32}, {0, 0, 64, 64}));
    for (LONG y = 0; y < 32; ++y) {
        for (LONG x = 0; x < 32; ++x) {
            ASSERT_EQ(grey.Get(x, y), (Pixel{128, 128, 128}));
        }
    }
}

TEST_F(StretchTest, EnlargementIsSmoothAndKeepsItsEnds) {
    Bitmap source(2, 1);
    source.Set(0, 0, Pixel{0, 0, 0});
    source.Set(1, 0, Pixel{255, 255, 255});
    Bitmap dest(8, 1);
    ASSERT_TRUE(Stretch(dest, source, {0, 0, 8, 1}, {0, 0, 2, 1}));
    // Centres at -0.375, -0.125, 0.125 ... 1.375 source pixels; outside [0, 1] the edge holds.
    const BYTE expected[8] = {0, 0, 32, 96, 159, 223, 255, 255};
    // Between the two centres the value is 255 times the position, rounded to nearest: 0.125 gives
    // 31.875, so 32, and 0.625 gives 159.375, so 159.
    for (LONG x = 0; x < 8; ++x) {
        EXPECT_EQ(dest.Get(x, 0)[0], expected[x]) << x;
    }
    // A photograph-like ramp stays monotonic with bounded steps when enlarged by an odd factor.
    Bitmap ramp(17, 3);
    ramp.Fill([](LONG x, LONG) { return Pixel{static_cast<BYTE>(15 * x), 0, 0}; });
    Bitmap big(121, 5);
    ASSERT_TRUE(Stretch(big, ramp, {0, 0, 121, 5}, {0, 0, 17, 3}));
    // The exact slope is 15 * 17 / 121, about 2.1 per destination pixel, so rounding to whole
    // values leaves steps of at most 3. Every row of the ramp is alike, so any one row will do.
    for (LONG x = 1; x < 121; ++x) {
        int step = big.Get(x, 2)[0] - big.Get(x - 1, 2)[0];
        ASSERT_GE(step, 0) << x;
        ASSERT_LE(step, 3) << x;  // 15 per source pixel over about 7 destination pixels
    }
}

TEST_F(StretchTest, EdgesAreExactAndFlatAreasStayFlat) {
    const Pixel marker{1, 2, 3};
    const Pixel flat{200, 17, 99};
    // From 1x1, which can only be enlarged or copied, to 640x427, which the one-pixel destination
    // averages from 273280 pixels. Even then the flat colour must come back exactly, so rounding
    // errors in the weights may not add up.
    const SIZEL sources[] = {{1, 1}, {3, 7}, {640, 427}, {11, 5}};
    // Right and bottom are exclusive: the first rectangle is the single pixel 5,4, and the last is
    // one column wide and touches the top edge.
    const RECTL dests[] = {{5, 4, 6, 5}, {2, 3, 29, 21}, {0, 1, 31, 30}, {7, 0, 8, 30}};
    for (SIZEL s : sources) {
        Bitmap source(s.cx, s.cy);
        source.Fill([&](LONG, LONG) { return flat; });
        for (const RECTL& d : dests) {
            Bitmap dest(32, 32);
            dest.Fill([&](LONG, LONG) { return marker; });
            ASSERT_TRUE(Stretch(dest, source, d, {0, 0, s.cx, s.cy}));
            for (LONG y = 0; y < 32; ++y) {
                for (LONG x = 0; x < 32; ++x) {
                    bool inside = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
                    ASSERT_EQ(dest.Get(x, y), inside ? flat : marker)
                        << s.cx << "x" << s.cy << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(StretchTest, IdentityAndNearestPickWholePixels) {
    Bitmap source(9, 6);
    source.Fill(Noise);
    // At equal size no pixels have to be combined, so even BLACKONWHITE, which merges dropped
    // pixels by AND when reducing, must give a plain copy.
    for (ULONG mode : {HALFTONE, COLORONCOLOR, BLACKONWHITE}) {
        Bitmap dest(9, 6);
        ASSERT_TRUE(Stretch(dest, source, {0, 0, 9, 6}, {0, 0, 9, 6}, mode));
        for (LONG y = 0; y < 6; ++y) {
            for (LONG x = 0; x < 9; ++x) {
                ASSERT_EQ(dest.Get(x, y), source.Get(x, y));
            }
        }
    }
    Bitmap third(3, 2);
    ASSERT_TRUE(Stretch(third, source, {0, 0, 3, 2}, {0, 0, 9, 6}, COLORONCOLOR));
    for (LONG y = 0; y < 2; ++y) {
        for (LONG x = 0; x < 3; ++x) {
            EXPECT_EQ(third.Get(x, y), source.Get(3 * x + 1, 3 * y + 1));  // the centre pixel
        }
    }
}

TEST_F(StretchTest, ExchangedEdgesMirror) {
    Bitmap source(5, 4);
    source.Fill(Noise);
    Bitmap dest(5, 4);
    // Left 5 and right 0 mirror the picture across, so column x shows source column 4 - x. The
    // second stretch exchanges top and bottom of the source instead, and row y shows row 3 - y.
    ASSERT_TRUE(Stretch(dest, source, {5, 0, 0, 4}, {0, 0, 5, 4}));
    Bitmap flipped(5, 4);
    ASSERT_TRUE(Stretch(flipped, source, {0, 0, 5, 4}, {0, 4, 5, 0}));
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 5; ++x) {
            ASSERT_EQ(dest.Get(x, y), source.Get(4 - x, y));
            ASSERT_EQ(flipped.Get(x, y), source.Get(x, 3 - y));
        }
    }
}

TEST_F(StretchTest, BandsDrawTheSamePictureAsTheWholePage) {
    // The way a banded page is drawn: each band its own bitmap, the destination moved by the
    // band's origin and clipped to the band. Horizontal bands and vertical strips, odd sizes.
    Bitmap source(53, 41);
    source.Fill(Noise);
    // The picture is 89 x 68 from 53 x 41, neither a whole factor, so a stretch that restarted its
    // sampling at a band's edge would pick other pixels or weights than the whole page.
    const RECTL dest{3, 2, 92, 70};
    const RECTL src{0, 0, 53, 41};
    for (ULONG mode : {HALFTONE, COLORONCOLOR}) {
        Bitmap whole(97, 73);
        ASSERT_TRUE(Stretch(whole, source, dest, src, mode));
        for (bool strips : {false, true}) {
            // Neither size divides the page: 97 is 4 * 23 + 5 and 73 is 4 * 17 + 5, so the last
            // part reaches past the page and the comparison below stops at the page edge.
            LONG band = strips ? 23 : 17;
            LONG extent = strips ? 97 : 73;
            for (LONG at = 0; at < extent; at += band) {
                Bitmap part(strips ? band : 97, strips ? 73 : band);
                CLIPOBJ* clip = EngCreateClip();
                RECTL area{0, 0, part.width(), part.height()};
                GdiSetClipRects(clip, 1, &area);
                LONG dx = strips ? at : 0;
                LONG dy = strips ? 0 : at;
                // The rectangle keeps its full size and may start at negative coordinates; only
                // the clip limits what is drawn. The strip at 92 has its right edge at 0, so
                // nothing of the picture falls in it and the call must still succeed.
                RECTL moved{dest.left - dx, dest.top - dy, dest.right - dx, dest.bottom - dy};
                ASSERT_TRUE(Stretch(part, source, moved, src, mode, clip));
                EngDeleteClip(clip);
                for (LONG y = 0; y < part.height() && y + dy < 73; ++y) {
                    for (LONG x = 0; x < part.width() && x + dx < 97; ++x) {
                        ASSERT_EQ(part.Get(x, y), whole.Get(x + dx, y + dy))
                            << (strips ? "strip " : "band ") << at << " at " << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST_F(StretchTest, TranslatesColoursAndRepeatsEdgesOutsideTheSource) {
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    XLATEOBJ* xlate = GdiCreateXlate(bgr, rgb);
    Bitmap source(2, 2);
    source.Fill([](LONG x, LONG y) { return Pixel{static_cast<BYTE>(10 + x), 0, static_cast<BYTE>(200 + y)}; });
    Bitmap dest(4, 4);
    // The source rectangle reaches a pixel beyond each edge of the 2 x 2 source.
    ASSERT_TRUE(Stretch(dest, source, {0, 0, 4, 4}, {-1, -1, 3, 3}, COLORONCOLOR, nullptr, xlate));
    EXPECT_EQ(dest.Get(0, 0), (Pixel{200, 0, 10}));  // blue and red exchanged, edge repeated
    EXPECT_EQ(dest.Get(3, 3), (Pixel{201, 0, 11}));
    EXPECT_EQ(dest.Get(1, 2), (Pixel{201, 0, 10}));
    GdiDeleteXlate(xlate);
    EngDeletePalette(bgr);
    EngDeletePalette(rgb);
}

TEST_F(StretchTest, RefusesMasksModesAndFormatsItCannotDraw) {
    Bitmap source(4, 4);
    Bitmap dest(4, 4);
    Bitmap wide(4, 4, BMF_32BPP);
    RECTL d{0, 0, 4, 4};
    RECTL s{0, 0, 4, 4};
    EXPECT_FALSE(EngStretchBlt(dest.so(), source.so(), source.so(), nullptr, nullptr, nullptr,
                               nullptr, &d, &s, nullptr, HALFTONE));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    // 7 is not one of the stretch modes, so this is a bad parameter, whereas the mask above is
    // reported as not supported.
    EXPECT_FALSE(Stretch(dest, source, d, s, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(Stretch(wide, source, d, s));
    EXPECT_FALSE(EngStretchBlt(dest.so(), source.so(), nullptr, nullptr, nullptr, nullptr,
                               nullptr, &d, nullptr, nullptr, HALFTONE));
    // A source copy through the raster-operation entry is the same stretch; other operations
    // are not available yet.
    BRUSHOBJ brush{0, nullptr, 0};
    source.Fill(Noise);
    // The halftone origin is null here, unlike in Stretch, and the call must succeed without it.
    EXPECT_TRUE(EngStretchBltROP(dest.so(), source.so(), nullptr, nullptr, nullptr, nullptr,
                                 nullptr, &d, &s, nullptr, HALFTONE, &brush, ROP4_SRCCOPY));
    EXPECT_EQ(dest.Get(3, 2), source.Get(3, 2));
    EXPECT_FALSE(EngStretchBltROP(dest.so(), source.so(), nullptr, nullptr, nullptr, nullptr,
                                  nullptr, &d, &s, nullptr, HALFTONE, &brush, ROP4_SRCAND));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(StretchTest, AllocationFailureDrawsNothing) {
    Bitmap source(30, 30);
    source.Fill(Noise);
    Bitmap dest(20, 20);
    // Fails the first, second and third allocation of the stretch in turn. The bitmaps are created
    // before the loop, so their own allocations are not counted.
    for (DWORD n = 1; n <= 3; ++n) {
        PlatformFailAllocationAfter(n);
        EXPECT_FALSE(Stretch(dest, source, {0, 0, 20, 20}, {0, 0, 30, 30}));
        EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
        PlatformResetAllocationFaults();
        EXPECT_EQ(dest.Get(10, 10), (Pixel{0, 0, 0}));
    }
}

}  // namespace
