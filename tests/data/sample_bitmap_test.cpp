// The demo's sample picture: a standard bottom-up 24-bit BMP that any reader accepts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "file_bytes.h"

namespace {

TEST(SampleBitmap, IsABottomUp24BitBmpWithTheSceneUpright) {
    auto b = ReadFileBytes(QPX_SAMPLE_BITMAP);
    ASSERT_GE(b.size(), 54u);
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    std::uint32_t width = Le32At(b, 18);
    std::int32_t height = static_cast<std::int32_t>(Le32At(b, 22));
    ASSERT_GT(width, 0u);
    ASSERT_GT(height, 0) << "positive height: rows stored bottom-up";
    std::uint32_t rowBytes = (width * 3 + 3) / 4 * 4;
    EXPECT_EQ(Le32At(b, 2), b.size());
    EXPECT_EQ(b.size(), 54u + rowBytes * height);
    EXPECT_EQ(Le32At(b, 10), 54u);
    EXPECT_EQ(Le32At(b, 14), 40u);
    EXPECT_EQ(Le16At(b, 26), 1u);
    EXPECT_EQ(Le16At(b, 28), 24u);
    EXPECT_EQ(Le32At(b, 30), 0u);

    // Pixel (x, y) counted from the top of the picture, as B, G, R.
    auto pixel = [&](std::uint32_t x, std::int32_t y) {
        std::size_t at = 54 + std::size_t(height - 1 - y) * rowBytes + x * 3;
        return std::array<int, 3>{b[at], b[at + 1], b[at + 2]};
    };
    for (std::int32_t y = 0; y < height; ++y)
        for (std::uint32_t pad = width * 3; pad < rowBytes; ++pad)
            ASSERT_EQ(b[54 + y * rowBytes + pad], 0) << "row padding";

    auto sky = pixel(2, 2), ground = pixel(2, height - 3);
    EXPECT_GT(sky[0], sky[2]) << "blue sky at the top";
    EXPECT_GT(ground[1], ground[0]) << "green ground at the bottom";

    // Not a flat picture: many distinct colours and both extremes of the grey wedge.
    std::array<bool, 4096> seen{};
    int distinct = 0, black = 0, white = 0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            auto p = pixel(x, y);
            int key = (p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4);
            distinct += !seen[key];
            seen[key] = true;
            black += p[0] == 0 && p[1] == 0 && p[2] == 0;
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    EXPECT_GT(distinct, 500);
    EXPECT_GT(black, 0);
    EXPECT_GT(white, 0);
}

}  // namespace
