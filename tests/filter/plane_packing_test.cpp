// The 9-bit plane packing against the bit-by-bit description, and DatTrns.bin decoding.
#include <gtest/gtest.h>

#include <random>

#include "engine_reference.h"
#include "filter/pipeline/dat_trns_file.h"
#include "filter/pipeline/plane_packing.h"

namespace filter_test {
namespace {

TEST(PlanePacking, LineBytesAreNineBitsPerDotRoundedUpToEven) {
    const std::pair<DWORD, DWORD> cases[] = {{1, 2}, {7, 8}, {8, 10}, {16, 18}, {1844, 2076}, {1240, 1396}};
    for (auto [width, bytes] : cases) EXPECT_EQ(PlaneLineBytes(width), bytes) << width;
}

// Every width from 1 to 40 crosses the eight-dot groups and their tails; the values include
// ones above nine bits and negative ones, of which only the low nine bits may count.
TEST(PlanePacking, MatchesTheBitByBitLayoutAtEveryWidth) {
    std::mt19937 rng(4410);
    for (DWORD width = 1; width <= 40; ++width) {
        std::vector<WORD> values(SIZE_T{width} * 3);
        for (WORD& v : values) v = static_cast<WORD>(rng());
        DWORD lineBytes = PlaneLineBytes(width);
        // Dirty buffers: the packing writes every byte of its lines.
        std::vector<BYTE> packed(3 * lineBytes, 0x5A);
        std::vector<BYTE> reference(3 * lineBytes, 0);
        BYTE* const packedLines[3] = {&packed[0], &packed[lineBytes], &packed[2 * lineBytes]};
        BYTE* const referenceLines[3] = {&reference[0], &reference[lineBytes], &reference[2 * lineBytes]};
        PackPlaneLine(values.data(), width, packedLines, lineBytes);
        ReferencePackLine(values.data(), width, referenceLines);
        EXPECT_EQ(packed, reference) << "width " << width;
    }
}

TEST(PlanePacking, OnlyTheLowNineBitsCount) {
    const DWORD width = 8;  // 72 bits: nine whole bytes and one pad byte per plane
    for (auto [value, expectedByte] : {std::pair<WORD, BYTE>{511, 0xFF}, {512, 0x00}, {0xFFFF, 0xFF}}) {
        std::vector<WORD> values(SIZE_T{width} * 3, value);
        std::vector<BYTE> packed(30, 0x5A);
        BYTE* const lines[3] = {&packed[0], &packed[10], &packed[20]};
        PackPlaneLine(values.data(), width, lines, 10);
        for (DWORD j = 0; j < 3; ++j) {
            for (DWORD b = 0; b < 9; ++b) EXPECT_EQ(packed[10 * j + b], expectedByte) << value;
            EXPECT_EQ(packed[10 * j + 9], 0) << "pad byte";
        }
    }
}

TEST(PlanePacking, EachValueGoesToItsOwnPlane) {
    // Dot 0 carries 1, 2, 3 in values 0, 1, 2: plane j starts with j + 1 in nine bits.
    WORD values[3] = {1, 2, 3};
    BYTE packed[6] = {};
    BYTE* const lines[3] = {&packed[0], &packed[2], &packed[4]};
    PackPlaneLine(values, 1, lines, 2);
    const BYTE expected[6] = {0x00, 0x80, 0x01, 0x00, 0x01, 0x80};
    EXPECT_EQ(std::vector<BYTE>(packed, packed + 6), std::vector<BYTE>(expected, expected + 6));
}

TEST(DatTrnsFile, BigEndianValuesScaledByThePercentage) {
    std::vector<BYTE> bytes(kDatTrnsFileBytes, 0);
    auto put = [&](DWORD index, WORD v) {
        bytes[2 * index] = static_cast<BYTE>(v >> 8);
        bytes[2 * index + 1] = static_cast<BYTE>(v);
    };
    put(0, 0x0102);     // table 0, entry 0
    put(255, 301);      // table 0, entry 255
    put(256, 7);        // table 1, entry 0
    put(767, 0xFFFF);   // table 2, entry 255
    struct Case {
        BYTE percent;
        WORD first, last0, table1, last2;
    };
    const Case cases[] = {
        {100, 0x0102, 301, 7, 0xFFFF},
        {50, 0x0081, 150, 3, 32767},
        // Above 100 % a value can outgrow 16 bits; it is kept as its low 16 bits.
        {255, 657, 767, 17, static_cast<WORD>(65535u * 255 / 100)},
        {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DAT_TRNS_TABLES tables;
        DatTrnsDecode(bytes.data(), c.percent, tables);
        EXPECT_EQ(tables[0][0], c.first) << int(c.percent);
        EXPECT_EQ(tables[0][255], c.last0) << int(c.percent);
        EXPECT_EQ(tables[1][0], c.table1) << int(c.percent);
        EXPECT_EQ(tables[2][255], c.last2) << int(c.percent);
        EXPECT_EQ(tables[1][1], 0) << int(c.percent);
    }
}

}  // namespace
}  // namespace filter_test
