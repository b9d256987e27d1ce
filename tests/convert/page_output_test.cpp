// Layout of the printer-ready data, unpacking of the second engine's 9-bit planes, and the
// all-or-nothing writing of a page's files.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert/png_reader.h"
#include "tools/common/page_output.h"

namespace {

namespace fs = std::filesystem;

TEST(PageOutput, PlaneLinesAreNineBitsPerDotRoundedToEvenBytes) {
    EXPECT_EQ(NineBitPlaneLineBytes(1), 2u);
    EXPECT_EQ(NineBitPlaneLineBytes(2), 4u);  // 18 bits -> 3 bytes -> 4
    // 8 dots are 72 bits, exactly 9 bytes, and still grow to 10 because the count must be even. 16
    // dots fill 18 bytes with no padding, and 1844 dots need 2074.5, so 2075 and then 2076.
    EXPECT_EQ(NineBitPlaneLineBytes(8), 10u);
    EXPECT_EQ(NineBitPlaneLineBytes(16), 18u);
    EXPECT_EQ(NineBitPlaneLineBytes(1844), 2076u);
}

TEST(PageOutput, SecondVariantKeepsThreeBytesPerDotOnlyForSixByNine) {
    struct Case {
        int variant;
        DWORD width, lines;
        OutputLayout layout;
        ULONGLONG bytes;
    };
    // The third and fourth rows differ by a single line, which is enough to switch variant 2 from
    // RGB lines to planes. The fifth swaps width and height of the third and also gets planes, so
    // the match depends on orientation.
    const Case cases[] = {
        {1, 1844, 1240, OutputLayout::kRgbLines, 1844ull * 1240 * 3},
        {1, 1844, 2741, OutputLayout::kRgbLines, 1844ull * 2741 * 3},
        {2, 1844, 2740, OutputLayout::kRgbLines, 1844ull * 2740 * 3},
        {2, 1844, 2741, OutputLayout::kNineBitPlanes, 3ull * 2741 * 2076},
        {2, 2740, 1844, OutputLayout::kNineBitPlanes, 3ull * 1844 * NineBitPlaneLineBytes(2740)},
        {2, 16, 8, OutputLayout::kNineBitPlanes, 3ull * 8 * 18},
    };
    for (const Case& c : cases) {
        PageOutputLayout layout = PageOutputLayoutFor(c.variant, c.width, c.lines);
        EXPECT_EQ(layout.layout, c.layout) << c.variant << " " << c.width << "x" << c.lines;
        EXPECT_EQ(layout.bytes, c.bytes) << c.variant << " " << c.width << "x" << c.lines;
    }
}

// Two dots, one line. Plane 0 (blue) holds 511, 0; plane 1 (green) 256, 1; plane 2 (red) 341,
// 170, packed by hand most significant bit first into 4-byte plane lines.
TEST(PageOutput, UnpacksPlanesIntoRgbWithNoColorantAsWhite) {
    const BYTE planes[] = {
        0xFF, 0x80, 0x00, 0x00,  // 111111111 000000000
        0x80, 0x00, 0x40, 0x00,  // 100000000 000000001
        0xAA, 0xAA, 0x80, 0x00,  // 101010101 010101010
    };
    PageOutputLayout layout = PageOutputLayoutFor(2, 2, 1);
    ASSERT_EQ(layout.planeLineBytes, 4u);
    EXPECT_EQ(NineBitValue(planes, 0), 511);
    EXPECT_EQ(NineBitValue(planes, 1), 0);
    // Plane 2 starts after two planes of one 4-byte line each. Its dot 1 begins at bit 9: the low
    // seven bits of the second byte, 0101010, and the top two of the third, 10, make 170.
    EXPECT_EQ(NineBitValue(planes + 8, 0), 341);
    EXPECT_EQ(NineBitValue(planes + 8, 1), 170);
    std::vector<BYTE> rgb;
    // Each sample is scaled from 0..511 to 0..255 and rounded to nearest; cutting off the fraction
    // would give 127 and 84 in place of 128 and 85. The planes come in blue, green, red order, so
    // the first dot reads 170, 128, 255.
    PreviewRgbFromPageOutput(layout, planes, &rgb);
    // 341 x 255 / 511 = 170.2, 256 -> 127.75, 170 -> 84.8, 1 -> 0.499
    const std::vector<BYTE> expected = {170, 128, 255, 85, 0, 0};
    EXPECT_EQ(rgb, expected);
}

// Every bit position of a line: values written at the positions a 9-bit packer uses come back.
TEST(PageOutput, ReadsValuesAtEveryBitPhase) {
    // Dot x starts at bit 9x, which is x modulo 8 within its byte, so 17 dots pass through all
    // eight phases twice. The test values wrap at 512: dot 5 holds 498 and dot 6 holds 595 - 512 =
    // 83.
    const DWORD width = 17;
    std::vector<BYTE> line(NineBitPlaneLineBytes(width), 0);
    for (DWORD x = 0; x < width; ++x) {
        WORD v = static_cast<WORD>((x * 97 + 13) & 0x1FF);
        for (int b = 0; b < 9; ++b) {
            DWORD bit = 9 * x + b;
            // Packs from the most significant bit down. For dot 1 the top bit is bit 9 of the
            // line, so it lands in byte 1 under mask 0x40.
            if (v & (0x100 >> b)) line[bit / 8] |= static_cast<BYTE>(0x80 >> (bit % 8));
        }
    }
    for (DWORD x = 0; x < width; ++x) EXPECT_EQ(NineBitValue(line.data(), x), (x * 97 + 13) & 0x1FF);
}

class PageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/qpx-page-output-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string dir;
};

// Stream buffer iterators keep whitespace bytes that formatted reading would skip. A file that
// cannot be opened gives an empty vector, which fails a comparison with real data.
std::vector<BYTE> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(PageFiles, WritesDataAndAPreviewOfTheSameBytes) {
    PageOutputLayout layout = PageOutputLayoutFor(1, 3, 2);
    // 3 dots x 2 lines x 3 bytes is 18, and the largest value, 17 x 14 = 238, still fits a byte,
    // so all samples differ.
    std::vector<BYTE> data(18);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 14);
    PageOutputFiles files = PageOutputPaths(dir, "job", 4, true);
    EXPECT_EQ(files.dataPath, dir + "/job.page4.prn");
    EXPECT_EQ(files.previewPath, dir + "/job.page4.png");
    std::string error;
    ASSERT_TRUE(WritePageOutputs(files, layout, data.data(), &error)) << error;
    EXPECT_EQ(FileBytes(files.dataPath), data);
    TestPicture picture;
    ASSERT_TRUE(ReadRgbPng(files.previewPath, &picture));
    EXPECT_EQ(picture.width, 3u);
    EXPECT_EQ(picture.height, 2u);
    EXPECT_EQ(picture.rgb, data);
    // Exactly the data file and the preview: a leftover temporary file would make the count
    // larger.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The preview cannot be written: the data file must not stay behind as if the page were done,
// and an older file of the same name goes too.
TEST_F(PageFiles, LeavesNothingWhenThePreviewFails) {
    PageOutputLayout layout = PageOutputLayoutFor(1, 2, 2);
    std::vector<BYTE> data(12, 7);
    PageOutputFiles files = PageOutputPaths(dir, "job", 1, true);
    // The unnamed stream closes at the end of this statement, so the old file is complete on disk
    // before the write is tried.
    std::ofstream(files.dataPath) << "from an earlier run";
    files.previewPath = dir + "/missing-folder/job.page1.png";
    std::string error;
    EXPECT_FALSE(WritePageOutputs(files, layout, data.data(), &error));
    EXPECT_NE(error.find("missing-folder"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_empty(dir));
}

}  // namespace
