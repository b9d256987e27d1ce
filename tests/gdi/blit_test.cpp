// Unscaled drawing: copies, fills and erasing, clipped by surfaces and clip objects; the clip
// objects and their enumeration.
#include <vector>

#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::Pixel;

// Tests for unscaled drawing on small bitmaps and for the clip objects that limit it. Most drawing
// tests prepare a surface with known pixels, make one Eng call, and compare pixels with a rule
// worked out independently from the rectangles. Clip rectangles go in through GdiSetClipRects,
// after which the drawing calls and the enumeration calls read the same object. An enumeration
// must be started before its rectangles are fetched, and each start begins a new pass.
class BlitTest : public gdi_test::LeakCheckedTest {};

// The colour is computed from the coordinates, so a copied pixel tells where it came from:
// position 3,2 gives 3, 2 and 3 + 16 * 2 = 35.
Pixel Coded(LONG x, LONG y) {
    return Pixel{static_cast<BYTE>(x), static_cast<BYTE>(y), static_cast<BYTE>(x + 16 * y)};
}

// Right and bottom edges are outside, as in the drawing calls: {0, 0, 2, 2} covers four pixels.
bool Inside(LONG x, LONG y, const RECTL& r) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Owns its clip object and deletes it at the end of the scope, also when an ASSERT leaves the test
// early. Don't copy a Clip: both copies would delete the same object.
struct Clip {
    CLIPOBJ* co = EngCreateClip();
    ~Clip() { EngDeleteClip(co); }
};

TEST_F(BlitTest, SourceCopyHonoursClipAndBothSurfaces) {
    Bitmap source(12, 10);
    source.Fill(Coded);
    // Coded can't produce this colour here, since its first byte is x and x stays below 12. An
    // untouched pixel is therefore never mistaken for a copied one.
    const Pixel white{0xEE, 0xEE, 0xEE};
    // Destination rectangles reaching past the source and past the destination, with and
    // without a two-rectangle clip; both EngCopyBits and EngBitBlt(SRCCOPY).
    struct Case {
        RECTL dest;
        // The source position that lands on the destination's left top corner, even when that
        // corner lies off the surface.
        POINTL from;
        std::vector<RECTL> clip;
        bool viaBitBlt;
    };
    const Case cases[] = {
        {{2, 3, 8, 7}, {1, 1}, {}, false},
        {{2, 3, 8, 7}, {1, 1}, {}, true},
        {{-3, -2, 20, 20}, {0, 0}, {}, false},            // cut by both surfaces
        {{0, 0, 10, 8}, {6, 5}, {}, true},                 // source runs out at 12 x 10
        {{0, 0, 10, 8}, {0, 0}, {{1, 1, 4, 3}, {6, 2, 9, 7}}, false},
        {{0, 0, 10, 8}, {2, 2}, {{1, 1, 4, 3}, {6, 2, 9, 7}}, true},
        {{0, 0, 10, 8}, {0, 0}, {{20, 20, 30, 30}}, false},  // clipped away
    };
    for (const Case& c : cases) {
        Bitmap dest(10, 8);
        dest.Fill([&](LONG, LONG) { return white; });
        Clip clip;
        // An empty list sets zero rectangles, which means no clipping, so one call serves the
        // cases with and without a clip.
        ASSERT_TRUE(GdiSetClipRects(clip.co, static_cast<ULONG>(c.clip.size()), c.clip.data()));
        RECTL rect = c.dest;
        POINTL from = c.from;
        BOOL ok = c.viaBitBlt ? EngBitBlt(dest.so(), source.so(), nullptr, clip.co, nullptr, &rect,
                                          &from, nullptr, nullptr, nullptr, ROP4_SRCCOPY)
                              : EngCopyBits(dest.so(), source.so(), clip.co, nullptr, &rect, &from);
        ASSERT_TRUE(ok);
        for (LONG y = 0; y < 8; ++y) {
            for (LONG x = 0; x < 10; ++x) {
                // Source coordinates follow from the uncut destination corner. With the corner at
                // -3,-2 and the start at 0,0, destination pixel 0,0 must show source pixel 3,2;
                // cutting the rectangle without moving the start would shift the picture.
                LONG sx = x - c.dest.left + c.from.x;
                LONG sy = y - c.dest.top + c.from.y;
                bool inClip = c.clip.empty();
                for (const RECTL& r : c.clip) {
                    inClip = inClip || Inside(x, y, r);
                }
                // A pixel is drawn only if it lies in the destination, the clip and the source.
                // For the start 6,5 the 12 x 10 source runs out after six columns and five rows,
                // and the rest must stay white.
                bool drawn = Inside(x, y, c.dest) && inClip && sx >= 0 && sy >= 0 && sx < 12 &&
                             sy < 10;
                ASSERT_EQ(dest.Get(x, y), drawn ? Coded(sx, sy) : white)
                    << "case dest.left " << c.dest.left << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(BlitTest, OverlappingCopyWithinOneSurface) {
    // Overlapping areas need a copy order that depends on the direction of the shift. A fixed
    // order would, for some of these shifts, read pixels it has already overwritten.
    for (POINTL shift : {POINTL{2, 3}, POINTL{-2, -3}, POINTL{1, 0}, POINTL{-1, 0}}) {
        Bitmap b(10, 10);
        b.Fill(Coded);
        // The 4 x 4 square at 3,3 stays within the 10 x 10 surface for each shift, so no edge
        // clipping gets mixed in.
        RECTL dest{3 + shift.x, 3 + shift.y, 7 + shift.x, 7 + shift.y};
        POINTL from{3, 3};
        ASSERT_TRUE(EngCopyBits(b.so(), b.so(), nullptr, nullptr, &dest, &from));
        for (LONG y = dest.top; y < dest.bottom; ++y) {
            for (LONG x = dest.left; x < dest.right; ++x) {
                ASSERT_EQ(b.Get(x, y), Coded(x - shift.x, y - shift.y)) << shift.x << "," << shift.y;
            }
        }
    }
}

TEST_F(BlitTest, SolidFillsAndErase) {
    Bitmap b(6, 4);
    RECTL all{0, 0, 6, 4};
    ASSERT_TRUE(EngEraseSurface(b.so(), &all, 0xFFFFFF));
    Clip clip;
    // The second rectangle reaches past the 6 x 4 surface and has to be cut there as well.
    RECTL parts[] = {{0, 0, 2, 2}, {4, 2, 9, 9}};
    ASSERT_TRUE(GdiSetClipRects(clip.co, 2, parts));
    // The lowest byte of the colour comes first in the pixel: 0x332211 is read back as 0x11, 0x22,
    // 0x33.
    BRUSHOBJ brush{0x332211, nullptr, 0};
    RECTL fill{1, 1, 6, 4};
    // A pattern fill reads no source, so source surface and source point may be null.
    ASSERT_TRUE(EngBitBlt(b.so(), nullptr, nullptr, clip.co, nullptr, &fill, nullptr, nullptr,
                          &brush, nullptr, ROP4_PATCOPY));
    for (LONG y = 0; y < 4; ++y) {
        for (LONG x = 0; x < 6; ++x) {
            // Filled means inside the fill and inside at least one clip part. That leaves pixel
            // 1,1 of the first part and columns 4 and 5 of rows 2 and 3 for the second.
            bool filled = Inside(x, y, fill) && (Inside(x, y, parts[0]) || Inside(x, y, parts[1]));
            ASSERT_EQ(b.Get(x, y), filled ? (Pixel{0x11, 0x22, 0x33}) : (Pixel{255, 255, 255}));
        }
    }
    RECTL corner{0, 0, 1, 1};
    // Blackness and whiteness need neither a source nor a brush.
    ASSERT_TRUE(EngBitBlt(b.so(), nullptr, nullptr, nullptr, nullptr, &corner, nullptr, nullptr,
                          nullptr, nullptr, ROP4_BLACKNESS));
    EXPECT_EQ(b.Get(0, 0), (Pixel{0, 0, 0}));
    ASSERT_TRUE(EngBitBlt(b.so(), nullptr, nullptr, nullptr, nullptr, &corner, nullptr, nullptr,
                          nullptr, nullptr, ROP4_WHITENESS));
    EXPECT_EQ(b.Get(0, 0), (Pixel{255, 255, 255}));
    // A rectangle given right-to-left is the same rectangle.
    RECTL reversed{3, 4, 2, 3};
    ASSERT_TRUE(EngEraseSurface(b.so(), &reversed, 0x000000));
    EXPECT_EQ(b.Get(2, 3), (Pixel{0, 0, 0}));
    EXPECT_EQ(b.Get(3, 3), (Pixel{255, 255, 255}));

    // One bit per pixel, leftmost pixel in the highest bit. Setting pixels 2 to 8 gives 00111111 =
    // 0x3F in the first byte and, for pixel 8 alone, 0x80 in the second; pixel 9 stays clear.
    Bitmap mono(10, 1, BMF_1BPP);
    RECTL bits{2, 0, 9, 1};
    ASSERT_TRUE(EngEraseSurface(mono.so(), &bits, 1));
    EXPECT_EQ(static_cast<BYTE*>(mono.so()->pvScan0)[0], 0x3F);
    EXPECT_EQ(static_cast<BYTE*>(mono.so()->pvScan0)[1], 0x80);
}

TEST_F(BlitTest, RefusesWhatItCannotDraw) {
    Bitmap dest(4, 4);
    Bitmap source(4, 4);
    RECTL r{0, 0, 4, 4};
    POINTL at{0, 0};
    // A solid colour of 0xFFFFFFFF marks a brush that has no solid colour, that is, a real
    // pattern.
    BRUSHOBJ pattern{0xFFFFFFFF, nullptr, 0};
    struct Case {
        ROP4 rop;
        BRUSHOBJ* brush;
        SURFOBJ* mask;
        DWORD error;
    };
    // A brush that is missing is reported as a bad parameter, while a pattern brush, a mask or a
    // raster operation outside the handled set is reported as not supported.
    const Case cases[] = {
        {ROP4_SRCINVERT, nullptr, nullptr, ERROR_NOT_SUPPORTED},
        {ROP4_PATCOPY, &pattern, nullptr, ERROR_NOT_SUPPORTED},
        {ROP4_PATCOPY, nullptr, nullptr, ERROR_INVALID_PARAMETER},
        {0xAACC, nullptr, source.so(), ERROR_NOT_SUPPORTED},  // masked
    };
    for (const Case& c : cases) {
        // Clears the error first, so a value left by the previous case can't satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(EngBitBlt(dest.so(), source.so(), c.mask, nullptr, nullptr, &r, &at, &at,
                               c.brush, nullptr, c.rop));
        EXPECT_EQ(GetLastError(), c.error) << std::hex << c.rop;
    }
    // A copy without a start point is refused, and so is one without a source surface.
    EXPECT_FALSE(EngCopyBits(dest.so(), source.so(), nullptr, nullptr, &r, nullptr));
    EXPECT_FALSE(EngCopyBits(dest.so(), nullptr, nullptr, nullptr, &r, &at));
    // The formats differ and no colour translation is passed, so the copy must fail.
    Bitmap wide(4, 4, BMF_32BPP);
    EXPECT_FALSE(EngCopyBits(wide.so(), source.so(), nullptr, nullptr, &r, &at));
    // A clip a driver built itself: its bounds are usable, its rectangle list is not.
    CLIPOBJ own{0, {1, 1, 2, 2}, DC_RECT, FC_RECT, TC_RECTANGLES, 0};
    BRUSHOBJ grey{0x808080, nullptr, 0};
    EXPECT_TRUE(EngBitBlt(dest.so(), nullptr, nullptr, &own, nullptr, &r, nullptr, nullptr, &grey,
                          nullptr, ROP4_PATCOPY));
    // The bounds {1, 1, 2, 2} hold the single pixel 1,1. Pixel 2,2 is still black, which also
    // shows that the refused calls above drew nothing there.
    EXPECT_EQ(dest.Get(1, 1), (Pixel{0x80, 0x80, 0x80}));
    EXPECT_EQ(dest.Get(2, 2), (Pixel{0, 0, 0}));
    // A complex clip needs its rectangle list, and this hand-made object has none to offer.
    // Drawing by the bounds alone would paint too much, so the call has to refuse.
    own.iDComplexity = DC_COMPLEX;
    EXPECT_FALSE(EngBitBlt(dest.so(), nullptr, nullptr, &own, nullptr, &r, nullptr, nullptr,
                           &grey, nullptr, ROP4_PATCOPY));
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
}

TEST_F(BlitTest, ClipEnumerationInEveryDirection) {
    Clip clip;
    RECTL parts[] = {{0, 0, 2, 2}, {5, 0, 7, 2}, {0, 4, 3, 6}, {4, 4, 6, 5}};
    ASSERT_TRUE(GdiSetClipRects(clip.co, 4, parts));
    EXPECT_EQ(clip.co->iDComplexity, DC_COMPLEX);
    // The bounds are the smallest rectangle around the parts: 7 comes from the second part and 6
    // from the third.
    EXPECT_EQ(clip.co->rclBounds.right, 7);
    EXPECT_EQ(clip.co->rclBounds.bottom, 6);
    struct Case {
        ULONG direction;
        std::vector<LONG> lefts;  // expected order, by left then top
        std::vector<LONG> tops;
    };
    // The vertical direction orders the rows and the horizontal one orders the rectangles within a
    // row. Left-up starts with the row at top 4, right to left: 4, then 0.
    const Case cases[] = {
        {CD_RIGHTDOWN, {0, 5, 0, 4}, {0, 0, 4, 4}},
        {CD_LEFTDOWN, {5, 0, 4, 0}, {0, 0, 4, 4}},
        {CD_RIGHTUP, {0, 4, 0, 5}, {4, 4, 0, 0}},
        {CD_LEFTUP, {4, 0, 5, 0}, {4, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        // A limit of 0 means no limit, and the start returns the full count. Starting again for
        // each direction also rewinds the enumeration.
        EXPECT_EQ(CLIPOBJ_cEnumStart(clip.co, FALSE, CT_RECTANGLES, c.direction, 0), 4u);
        // Three at a time: the first call reports more to come.
        struct {
            ULONG c;
            RECTL arcl[3];
        } buffer;
        std::vector<RECTL> seen;
        BOOL more;
        do {
            // The last call returns FALSE but still delivers rectangles, here three and then one.
            // They must be stored before the loop tests the result, or the final batch would be
            // lost.
            more = CLIPOBJ_bEnum(clip.co, sizeof(buffer), reinterpret_cast<ULONG*>(&buffer));
            seen.insert(seen.end(), buffer.arcl, buffer.arcl + buffer.c);
        } while (more);
        ASSERT_EQ(seen.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(seen[i].left, c.lefts[i]) << c.direction << " " << i;
            EXPECT_EQ(seen[i].top, c.tops[i]) << c.direction << " " << i;
        }
    }
    // Four rectangles exceed the limit of 3, so the count comes back as 0xFFFFFFFF instead of a
    // number.
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip.co, FALSE, CT_RECTANGLES, CD_ANY, 3), 0xFFFFFFFFu);

    RECTL one{1, 2, 3, 4};
    ASSERT_TRUE(GdiSetClipRects(clip.co, 1, &one));
    EXPECT_EQ(clip.co->iDComplexity, DC_RECT);
    EXPECT_EQ(CLIPOBJ_cEnumStart(clip.co, FALSE, CT_RECTANGLES, CD_ANY, 0), 1u);
    ENUMRECTS single{};
    // FALSE says that nothing is left after this call, not that it failed: the one rectangle is in
    // the buffer.
    EXPECT_FALSE(CLIPOBJ_bEnum(clip.co, sizeof(single), reinterpret_cast<ULONG*>(&single)));
    EXPECT_EQ(single.c, 1u);
    EXPECT_EQ(single.arcl[0].bottom, 4);
    // Zero rectangles make the clip trivial, so drawing is unrestricted; they don't describe an
    // empty area that hides everything.
    ASSERT_TRUE(GdiSetClipRects(clip.co, 0, nullptr));
    EXPECT_EQ(clip.co->iDComplexity, DC_TRIVIAL);
}

}  // namespace
