// Gamma curve sets and the IPB export of a world.
#include <gtest/gtest.h>

#include <array>

#include "world_fixture.h"

namespace {

using namespace world_test;

// Checks the tone tables that SDKCMCreatLUT computes from gamma numbers and the block that
// SDKCMConvertColorWorldToIPB writes from a world's grid. Both calls fill a buffer of the caller,
// so the tests preset it with a marker byte. The export is held against the grid nodes themselves,
// and worlds of other shapes must leave the buffer alone.
TEST(CurveSet, GammaTables) {
    // Five tables of 256 bytes, one for each gamma argument in order, starting at 0, 256, 512, 768
    // and 1024.
    std::array<BYTE, 1280> set;
    set.fill(0xAA);
    // 100 is gamma 1.0; only the low 16 bits of a slot count, so 0x12340064 is 100 as well.
    SDKCMCreatLUT(100, 0, 220, static_cast<LONG>(0x12340064), -100, set.data());
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(set[i], i) << "identity, entry " << i;
        EXPECT_EQ(set[256 + i], 255) << "pow(0, 0) counts as 1, entry " << i;
        EXPECT_EQ(set[768 + i], i) << "low word only, entry " << i;
        // 1 / x^1 is at least 1 everywhere, infinite at 0: all clamp to 255.
        EXPECT_EQ(set[1024 + i], 255) << "negative gamma, entry " << i;
    }
    // (128 / 255)^2.2 x 255 + 0.5 = 56.48; (64 / 255)^2.2 x 255 + 0.5 = 12.48.
    EXPECT_EQ(set[512 + 0], 0);
    EXPECT_EQ(set[512 + 64], 12);
    EXPECT_EQ(set[512 + 128], 56);
    EXPECT_EQ(set[512 + 255], 255);
    EXPECT_EQ(SDKCMCreatLUT(100, 100, 100, 100, 100, nullptr), -1);
}

TEST(IpbExport, EveryOtherNodeInReverseAxisOrderAsTwelveBitValues) {
    World w = RandomWorld(3, 3, 7);
    ASSERT_TRUE(w);
    // A null buffer asks for the size: 6 header bytes and 3 planes of 17 x 17 x 17 two-byte
    // values, 6 + 3 x 9826 = 29484.
    EXPECT_EQ(SDKCMConvertColorWorldToIPB(w.get(), nullptr), 29484);
    std::vector<BYTE> ipb(29484 + 16, 0x5C);
    ASSERT_EQ(SDKCMConvertColorWorldToIPB(w.get(), ipb.data()), 29484);
    const BYTE header[6] = {0x1B, 0x5A, 0x33, 0x03, 0x04, 0x04};
    EXPECT_EQ(std::memcmp(ipb.data(), header, 6), 0);
    for (std::size_t i = 29484; i < ipb.size(); ++i) ASSERT_EQ(ipb[i], 0x5C) << "written past the block";
    // Values are stored high byte first, one whole plane per output component.
    auto value = [&](int k, int entry) { return (ipb[6 + 9826 * k + 2 * entry] << 8) | ipb[6 + 9826 * k + 2 * entry + 1]; };
    int mismatches = 0;
    for (int r = 0; r < 17; ++r) {
        for (int g = 0; g < 17; ++g) {
            for (int b = 0; b < 17; ++b) {
                const BYTE* node = Node(w, 3, {2 * r, 2 * g, 2 * b});
                // A node byte times 16 is at most 255 x 16 = 4080, which fits twelve bits.
                for (int k = 0; k < 3; ++k) mismatches += value(k, (b * 17 + g) * 17 + r) != node[k] * 16;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(value(k, 0), Node(w, 3, {0, 0, 0})[k] * 16);
        // The last entry: (16 x 17 + 16) x 17 + 16 = 4912.
        EXPECT_EQ(value(k, 4912), Node(w, 3, {32, 32, 32})[k] * 16);
        EXPECT_EQ(value(k, 1), Node(w, 3, {2, 0, 0})[k] * 16) << "input channel 0 varies fastest";
    }
}

TEST(IpbExport, OnlyRgbToRgbWorlds) {
    for (auto [inputs, outputs] : {std::pair{3, 4}, std::pair{4, 3}, std::pair{4, 4}}) {
        World w = RandomWorld(inputs, outputs, 3);
        ASSERT_TRUE(w);
        std::vector<BYTE> ipb(29484, 0x5C);
        EXPECT_EQ(SDKCMConvertColorWorldToIPB(w.get(), nullptr), 0);
        EXPECT_EQ(SDKCMConvertColorWorldToIPB(w.get(), ipb.data()), 0);
        EXPECT_EQ(std::count(ipb.begin(), ipb.end(), 0x5C), 29484) << inputs << " to " << outputs;
    }
    EXPECT_EQ(SDKCMConvertColorWorldToIPB(nullptr, nullptr), 0);
}

}  // namespace
