// Whole-page conversion between bitmap and raw files.
#include "tests/calorix/calorix_library.h"

namespace calorix_test {
namespace {

// Writes small bitmap and raw files into a scratch folder, converts them with Filter1Page and
// compares the resulting files with ReferencePage. Pages are held in memory top row first and
// without padding; Bitmap turns them into the stored form and TopDownRows turns a result back. An
// engine keeps its dots and lines between calls: a bitmap input sets them from its header, while a
// raw input has no header and uses what was set before. The three tanks differ, so a test that
// uses them together also notices swapped channels.
const TankValues kTank{700, 350, 255, 97, 128, 25};
const TankValues kTank2{300, 0, 130, 33, 64, 40};
const TankValues kTank3{5000, 4000, 17, 201, 90, 3};

// Rounds a row up to a multiple of four bytes: width 37 gives 111 + 3 = 114, and clearing the low
// two bits leaves 112.
std::uint32_t RowBytes(int width) { return (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u; }

// A bitmap file from top-down rows of 3 x width bytes: stored bottom-up, rows padded.
std::vector<std::uint8_t> Bitmap(int width, int height, const std::vector<std::uint8_t>& topDown,
                                 int rowsStored = -1) {
    // The header still claims the full height, so a smaller rowsStored makes a file that ends
    // early, after a whole row.
    if (rowsStored < 0) rowsStored = height;
    std::vector<std::uint8_t> f{'B', 'M'};
    // 54 is the 14-byte file header plus the 40-byte information header, and so also the offset of
    // the first pixel.
    PutLe32(f, 54 + RowBytes(width) * height);
    PutLe32(f, 0);
    PutLe32(f, 54);
    PutLe32(f, 40);
    PutLe32(f, static_cast<std::uint32_t>(width));
    PutLe32(f, static_cast<std::uint32_t>(height));
    f.insert(f.end(), {1, 0, 24, 0});
    // The last six header fields; only the horizontal and vertical resolution, k = 2 and 3, are
    // nonzero.
    for (int k = 0; k < 6; ++k) PutLe32(f, k == 2 || k == 3 ? 2834 : 0);
    for (int r = 0; r < rowsStored; ++r) {
        // The bottom row goes first. With height 10 and four rows stored, the file holds image
        // rows 9, 8, 7 and 6.
        const int top = height - 1 - r;
        f.insert(f.end(), topDown.begin() + top * width * 3, topDown.begin() + (top + 1) * width * 3);
        f.resize(f.size() + RowBytes(width) - width * 3, 0xEE);  // padding the reader must not keep
    }
    return f;
}

// Raw rows of a bitmap file, top row first, padding dropped.
std::vector<std::uint8_t> TopDownRows(const std::vector<std::uint8_t>& bmp, int width, int height) {
    std::vector<std::uint8_t> rows;
    for (int top = 0; top < height; ++top) {
        // The top row is the last one stored: for height 23 it is file row 22.
        const auto* row = bmp.data() + 54 + static_cast<std::size_t>(height - 1 - top) * RowBytes(width);
        rows.insert(rows.end(), row, row + width * 3);
    }
    return rows;
}

HANDLE Engine(INT type, const std::vector<TankValues>& tanks) {
    SHORT status = -1;
    HANDLE engine = Calorix().InitEx(type, nullptr, &status);
    EXPECT_NE(engine, nullptr);
    // There may be more tanks than the type has active channels; the test of types 1 to 4 gives
    // all four each time.
    for (std::size_t c = 0; c < tanks.size(); ++c) Calorix().Give(engine, static_cast<int>(c), tanks[c]);
    return engine;
}

TEST(CalorixPage, BitmapToRawAndBackMatchTheReference) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    const int width = 37, height = 23;  // 111 bytes a row: one padding byte
    const auto image = TestPage(width, height, 3, 17);
    WriteBytes(dir.File("in.bmp"), Bitmap(width, height, image));
    const auto expected = ReferencePage({kTank, kTank2, kTank3}, width, height, 3, image);

    HANDLE engine = Engine(3, {kTank, kTank2, kTank3});
    EXPECT_EQ(lib.Filter1Page(engine, dir.File("in.bmp").c_str(), dir.File("out.raw").c_str()), 0);
    EXPECT_EQ(ReadBytes(dir.File("out.raw")), expected);

    // Raw back to a bitmap uses the engine's dots and lines, which the bitmap set.
    WriteBytes(dir.File("image.raw"), image);
    EXPECT_EQ(lib.Filter1Page(engine, dir.File("image.raw").c_str(), dir.File("out.BMP").c_str()), 0);
    const auto bmp = ReadBytes(dir.File("out.BMP"));
    // This has to stop the test on a mismatch, because TopDownRows and the padding loop index the
    // file by the expected size.
    ASSERT_EQ(bmp.size(), 54 + RowBytes(width) * height);
    // The same rows as from the first call, so heat left by one page must not carry into the next.
    EXPECT_EQ(TopDownRows(bmp, width, height), expected);
    // Written padding must be 0. Width 37 leaves one such byte, at offset 111 of each 112-byte
    // row.
    for (int r = 0; r < height; ++r) EXPECT_EQ(bmp[54 + r * RowBytes(width) + width * 3], 0) << r;

    // Bitmap to bitmap: the same rows, the same orientation.
    EXPECT_EQ(lib.Filter1Page(engine, dir.File("in.bmp").c_str(), dir.File("again.bmp").c_str()), 0);
    // Equality with the bitmap made from raw input also shows that the 0xEE padding of in.bmp was
    // not copied.
    EXPECT_EQ(ReadBytes(dir.File("again.bmp")), bmp);
    lib.Fin(engine);
}

TEST(CalorixPage, HeaderIsWrittenByteForByte) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    HANDLE engine = Engine(3, {kTank, kTank, kTank});
    // The two low bytes of this width differ, so a wrong byte order would show in the header.
    // 20532 is a multiple of four, so the rows have no padding.
    ASSERT_EQ(lib.SetDotsPerLine(engine, 0x1ABC & 0x3FFF), 0);  // 6844 dots: 20532 bytes a row
    lib.SetLinesPerPage(engine, 2);
    WriteBytes(dir.File("in.raw"), std::vector<std::uint8_t>(6844 * 3 * 2, 128));
    ASSERT_EQ(lib.Filter1Page(engine, dir.File("in.raw").c_str(), dir.File("out.bmp").c_str()), 0);
    const auto bmp = ReadBytes(dir.File("out.bmp"));
    const std::vector<std::uint8_t> header{
        'B', 'M', 0x9E, 0xA0, 0x00, 0x00,  // 54 + 20532 x 2 = 41118
        0, 0, 0, 0,                        // reserved
        54, 0, 0, 0, 40, 0, 0, 0,          // pixel offset, information header size
        0xBC, 0x1A, 0, 0, 2, 0, 0, 0,      // width 6844, height 2
        1, 0, 24, 0,                       // planes, bits per pixel
        0, 0, 0, 0, 0, 0, 0, 0,            // no compression, no image size
        0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0,  // 2834 pixels per metre
        0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(bmp.size(), 41118u);
    EXPECT_EQ(std::vector<std::uint8_t>(bmp.begin(), bmp.begin() + 54), header);
    lib.Fin(engine);
}

TEST(CalorixPage, OnlyDotBmpAndDotBMPAreBitmaps) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    const int dots = 20, lines = 6;
    const auto raw = TestPage(dots, lines, 3, 2);
    const auto expected = ReferencePage({kTank, kTank2, kTank3}, dots, lines, 3, raw);
    HANDLE engine = Engine(3, {kTank, kTank2, kTank3});
    // Near misses of the two accepted endings: mixed case, a longer ending, another ending, and
    // the letters without a dot. Each must be read as raw.
    for (const char* name : {"page.Bmp", "page.bmpx", "page.raw", "bmp"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(lib.SetDotsPerLine(engine, dots), 0);
        lib.SetLinesPerPage(engine, lines);
        WriteBytes(dir.File(name), raw);
        EXPECT_EQ(lib.Filter1Page(engine, dir.File(name).c_str(), dir.File("out.dat").c_str()), 0);
        EXPECT_EQ(ReadBytes(dir.File("out.dat")), expected);
    }
    lib.Fin(engine);
}

TEST(CalorixPage, BadInputFailsAndTheOutputHoldsWholeRows) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    const int width = 9, height = 10;
    const auto image = TestPage(width, height, 3, 4);
    const auto good = Bitmap(width, height, image);
    WriteBytes(dir.File("claims-more.bmp"), Bitmap(width, height, image, 4));
    // One byte less than the 54-byte header.
    WriteBytes(dir.File("short-header.bmp"), std::vector<std::uint8_t>(good.begin(), good.begin() + 53));
    WriteBytes(dir.File("empty.bmp"), {});
    WriteBytes(dir.File("good.bmp"), good);
    auto tooWide = good;
    // Bytes 18 to 21 hold the width, low byte first. Only the header changes; the pixel rows are
    // still those of a 9-dot image.
    tooWide[18] = 0x7E;  // 16382 dots: wider than a heat row may be
    tooWide[19] = 0x3F;
    WriteBytes(dir.File("too-wide.bmp"), tooWide);

    struct Case { std::string in, out; } cases[] = {
        {dir.File("claims-more.bmp"), dir.File("a.raw")},
        {dir.File("claims-more.bmp"), dir.File("a.bmp")},
        {dir.File("short-header.bmp"), dir.File("b.raw")},
        {dir.File("empty.bmp"), dir.File("c.raw")},
        {dir.File("too-wide.bmp"), dir.File("d.raw")},
        {dir.File("missing.bmp"), dir.File("e.raw")},
        {dir.File("good.bmp"), dir.File("no-such-folder/f.raw")},
    };
    // One engine serves all these cases and the pages after them, so a failed call must leave it
    // usable.
    HANDLE engine = Engine(3, {kTank, kTank, kTank});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in + " -> " + c.out);
        EXPECT_EQ(lib.Filter1Page(engine, c.in.c_str(), c.out.c_str()), -1);
        const auto out = ReadBytes(c.out);
        const bool bmp = c.out.ends_with(".bmp");
        // A call may fail before it writes anything, so a header is expected only if the output
        // has bytes.
        const std::size_t head = bmp && !out.empty() ? 54 : 0;
        // The sizes are unsigned: without this stop, a shorter file would make the subtraction
        // below wrap.
        ASSERT_GE(out.size(), head);
        // For width 9 a whole row is 28 bytes in a bitmap and 27 in a raw file.
        EXPECT_EQ((out.size() - head) % (bmp ? RowBytes(width) : width * 3), 0u) << out.size();
    }

    // A raw page that ends inside its fourth row: three whole rows come out, then -1.
    ASSERT_EQ(lib.SetDotsPerLine(engine, width), 0);
    lib.SetLinesPerPage(engine, height);
    // 9 * 3 * 3 + 5 = 86 bytes: three rows of 27 and five bytes of the fourth.
    WriteBytes(dir.File("short.raw"), std::vector<std::uint8_t>(image.begin(), image.begin() + width * 3 * 3 + 5));
    EXPECT_EQ(lib.Filter1Page(engine, dir.File("short.raw").c_str(), dir.File("g.raw").c_str()), -1);
    const auto expected = ReferencePage({kTank, kTank, kTank}, width, 3, 3, std::vector<std::uint8_t>(image.begin(), image.begin() + width * 9));
    EXPECT_EQ(ReadBytes(dir.File("g.raw")), expected);

    // Width 0: nothing to convert, a header-only bitmap.
    auto empty = Bitmap(0, 5, {});
    WriteBytes(dir.File("zero.bmp"), empty);
    EXPECT_EQ(lib.Filter1Page(engine, dir.File("zero.bmp").c_str(), dir.File("zero-out.bmp").c_str()), 0);
    EXPECT_EQ(ReadBytes(dir.File("zero-out.bmp")).size(), 54u);
    lib.Fin(engine);
}

TEST(CalorixPage, RowsWiderThan5461DotsConvertExactly) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    const int width = 6001, height = 3;  // 18003 bytes a row: beyond 16 bits for 3 x width
    const auto image = TestPage(width, height, 3, 6);
    WriteBytes(dir.File("wide.bmp"), Bitmap(width, height, image));
    HANDLE engine = Engine(3, {kTank, kTank2, kTank3});
    ASSERT_EQ(lib.Filter1Page(engine, dir.File("wide.bmp").c_str(), dir.File("wide.raw").c_str()), 0);
    // Reports only the first differing position, or -1 for none, instead of printing 54009 bytes
    // on a failure.
    EXPECT_EQ(FirstDifference(ReadBytes(dir.File("wide.raw")),
                              ReferencePage({kTank, kTank2, kTank3}, width, height, 3, image)), -1);
    lib.Fin(engine);
}

TEST(CalorixPage, OtherTypesCorrectTheirActiveColoursOnly) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    const int width = 31, height = 12;
    const auto image = TestPage(width, height, 3, 9);
    WriteBytes(dir.File("in.bmp"), Bitmap(width, height, image));
    const std::vector<TankValues> tanks{kTank, kTank2, kTank3, kTank};
    for (INT type = 1; type <= 4; ++type) {
        SCOPED_TRACE(type);
        HANDLE engine = Engine(type, tanks);
        ASSERT_EQ(lib.Filter1Page(engine, dir.File("in.bmp").c_str(), dir.File("out.raw").c_str()), 0);
        lib.Fin(engine);
        // Colours without an active channel pass; black never takes part (no fourth byte).
        const int corrected = std::min<int>(type, 3);
        auto expected = ReferencePage(std::vector<TankValues>(tanks.begin(), tanks.begin() + corrected),
                                      width, height, 3, image);
        // The reference is given only the corrected colours, so the other bytes are taken from the
        // input. Rows are unpadded, so i % 3 is the colour throughout the page: type 1 corrects
        // byte 0 and passes bytes 1 and 2.
        for (std::size_t i = 0; i < expected.size(); ++i)
            if (static_cast<int>(i % 3) >= corrected) expected[i] = image[i];
        EXPECT_EQ(ReadBytes(dir.File("out.raw")), expected);
    }
}

TEST(CalorixPage, MemoryFailureGivesMinusOne) {
    CalorixLibrary& lib = Calorix();
    ScratchDir dir;
    WriteBytes(dir.File("in.bmp"), Bitmap(4, 2, std::vector<std::uint8_t>(24, 7)));
    HANDLE engine = Engine(3, {kTank, kTank, kTank});
    // Counted after the engine exists, so that only what the conversions add is measured.
    const SIZE_T live = PlatformLiveAllocationCount();
    // 1..3: the heat rows for the bitmap's width; 4: the row buffer.
    for (DWORD n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        PlatformFailAllocationAfter(n);
        EXPECT_EQ(lib.Filter1Page(engine, dir.File("in.bmp").c_str(), dir.File("out.raw").c_str()), -1);
        PlatformResetAllocationFaults();
        // The engine may keep up to three heat rows after a failure, but nothing beyond them may
        // stay allocated.
        EXPECT_LE(PlatformLiveAllocationCount(), live + 3);
    }
    // With the faults cleared, the same engine must convert the page after four failures.
    EXPECT_EQ(lib.Filter1Page(engine, dir.File("in.bmp").c_str(), dir.File("out.raw").c_str()), 0);
    lib.Fin(engine);
}

}  // namespace
}  // namespace calorix_test
