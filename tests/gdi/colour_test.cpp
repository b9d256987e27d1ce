// Palettes and colour translation: where red lives in a device pixel, and how application
// bitmaps (blue lowest) reach an RGB device.
#include "tests/gdi/gdi_fixture.h"

namespace {

using gdi_test::Bitmap;
using gdi_test::Pixel;

// Tests here run inside the leak check, so every palette and translation made in a test body has
// to be deleted before TearDown compares the counts.
class ColourTest : public gdi_test::LeakCheckedTest {};

// Both palettes are released when the test body's scope ends, also when a failed ASSERT returns
// early, so TearDown finds the palette count unchanged.
struct Palettes {
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    ~Palettes() {
        EngDeletePalette(rgb);
        EngDeletePalette(bgr);
    }
};

TEST_F(ColourTest, ApplicationBitmapReachesAnRgbDeviceWithRedLowest) {
    Palettes p;
    XLATEOBJ* x = GdiCreateXlate(p.bgr, p.rgb);
    ASSERT_NE(x, nullptr);
    // Swapping red and blue is neither an identity nor a table lookup, so neither flag may be set.
    EXPECT_EQ(x->flXlate & (XO_TRIVIAL | XO_TABLE), 0u);
    EXPECT_EQ(x->iSrcType, PAL_BGR);
    EXPECT_EQ(x->iDstType, PAL_RGB);
    // Source pixel bytes B=0x11 G=0x22 R=0x33 are the value 0x332211.
    EXPECT_EQ(XLATEOBJ_iXlate(x, 0x332211), 0x112233u);

    Bitmap source(2, 1);
    source.Set(0, 0, Pixel{0x11, 0x22, 0x33});
    source.Set(1, 0, Pixel{0xFF, 0x00, 0x00});  // pure blue
    Bitmap dest(2, 1);
    RECTL r{0, 0, 2, 1};
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(dest.so(), source.so(), nullptr, x, &r, &at));
    EXPECT_EQ(dest.Get(0, 0), (Pixel{0x33, 0x22, 0x11}));
    EXPECT_EQ(dest.Get(1, 0), (Pixel{0x00, 0x00, 0xFF}));

    XLATEOBJ* same = GdiCreateXlate(p.rgb, p.rgb);
    // Source and destination modes are equal, so there is nothing to convert.
    EXPECT_NE(same->flXlate & XO_TRIVIAL, 0u);
    GdiDeleteXlate(same);
    GdiDeleteXlate(x);
}

TEST_F(ColourTest, ForeignTranslationIsReadFromItsPublicFields) {
    // A driver may build its own XLATEOBJ; the engine only looks at the public fields.
    XLATEOBJ swap{0, 0, static_cast<USHORT>(PAL_RGB), static_cast<USHORT>(PAL_BGR), 0, nullptr};
    // Red is the low byte under PAL_RGB and the high byte under PAL_BGR, so 0xFF moves from bits
    // 0-7 to bits 16-23.
    EXPECT_EQ(XLATEOBJ_iXlate(&swap, 0x0000FF), 0xFF0000u);
    ULONG table[2] = {0xABCDEF, 0x010203};
    XLATEOBJ lookup{0, XO_TABLE, 0, 0, 2, table};
    EXPECT_EQ(XLATEOBJ_iXlate(&lookup, 1), 0x010203u);
    EXPECT_EQ(XLATEOBJ_iXlate(&lookup, 2), 0u);  // beyond the table
    EXPECT_EQ(XLATEOBJ_iXlate(nullptr, 0x123456), 0x123456u);
}

TEST_F(ColourTest, IndexedAndBitFieldPalettes) {
    ULONG entries[4] = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};  // black, red, green, blue
    HPALETTE indexed = EngCreatePalette(PAL_INDEXED, 4, entries, 0, 0, 0);
    HPALETTE bits565 = EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    ASSERT_NE(indexed, nullptr);
    ASSERT_NE(bits565, nullptr);
    GDI_PALETTE_INFO info{};
    ASSERT_TRUE(GdiTestPaletteInfo(indexed, &info));
    EXPECT_EQ(info.iMode, PAL_INDEXED);
    EXPECT_EQ(info.cColors, 4u);

    XLATEOBJ* fromIndexed = GdiCreateXlate(indexed, rgb);
    EXPECT_NE(fromIndexed->flXlate & XO_TABLE, 0u);
    EXPECT_EQ(XLATEOBJ_iXlate(fromIndexed, 1), 0x0000FFu);  // red: lowest byte on RGB
    EXPECT_EQ(XLATEOBJ_iXlate(fromIndexed, 3), 0xFF0000u);
    ULONG back[8] = {};
    EXPECT_EQ(XLATEOBJ_cGetPalette(fromIndexed, XO_SRCPALETTE, 8, back), 4u);
    EXPECT_EQ(back[2], 0x00FF00u);
    // Without a buffer the call still answers the entry count, so a caller can size its array
    // first.
    EXPECT_EQ(XLATEOBJ_cGetPalette(fromIndexed, XO_SRCPALETTE, 0, nullptr), 4u);

    // A 4-bit source through the table, high nibble first.
    Bitmap source(3, 1, BMF_4BPP);
    // Nibbles 1, 3 and 2 select red, blue and green; the last low nibble is padding because the
    // row is three pixels wide.
    static_cast<BYTE*>(source.so()->pvScan0)[0] = 0x13;
    static_cast<BYTE*>(source.so()->pvScan0)[1] = 0x20;
    Bitmap dest(3, 1);
    RECTL r{0, 0, 3, 1};
    POINTL at{0, 0};
    ASSERT_TRUE(EngCopyBits(dest.so(), source.so(), nullptr, fromIndexed, &r, &at));
    EXPECT_EQ(dest.Get(0, 0), (Pixel{0xFF, 0, 0}));
    EXPECT_EQ(dest.Get(1, 0), (Pixel{0, 0, 0xFF}));
    EXPECT_EQ(dest.Get(2, 0), (Pixel{0, 0xFF, 0}));

    XLATEOBJ* from565 = GdiCreateXlate(bits565, rgb);
    EXPECT_EQ(XLATEOBJ_iXlate(from565, 0xF800), 0x0000FFu);  // full red field is 255
    EXPECT_EQ(XLATEOBJ_iXlate(from565, 0x001F), 0xFF0000u);
    // The field holds 0x0400 >> 5 = 32, and 32 * 255 / 63 is 129.5, expected here as 130 (0x82); a
    // plain shift left by two would give 0x80.
    EXPECT_EQ(XLATEOBJ_iXlate(from565, 0x0400), 0x008200u);  // green 32 of 63
    ULONG masks[3] = {};
    // A bit-field palette has no colour entries, so its three masks come back instead, with green
    // second.
    EXPECT_EQ(XLATEOBJ_cGetPalette(from565, XO_SRCPALETTE, 3, masks), 3u);
    EXPECT_EQ(masks[1], 0x07E0u);

    GdiDeleteXlate(fromIndexed);
    GdiDeleteXlate(from565);
    EngDeletePalette(indexed);
    EngDeletePalette(bits565);
    EngDeletePalette(rgb);
}

TEST_F(ColourTest, RefusesPalettesItCannotUse) {
    ULONG one = 0;
    // An indexed palette needs both a non-zero count and an array; this call and the next each
    // lack one of them.
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 0, &one, 0, 0, 0), nullptr);
    EXPECT_EQ(EngCreatePalette(PAL_INDEXED, 1, nullptr, 0, 0, 0), nullptr);
    EXPECT_EQ(EngCreatePalette(PAL_CMYK, 0, nullptr, 0, 0, 0), nullptr);
    // This reads the error left by the PAL_CMYK call, the last one made before it.
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(GdiCreateXlate(reinterpret_cast<HPALETTE>(0x77), nullptr), nullptr);
}

}  // namespace
