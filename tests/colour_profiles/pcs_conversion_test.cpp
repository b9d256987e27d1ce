// Lab encoding, XYZ <-> Lab and the matrix inversion, including degenerate inputs.
#include <cmath>

#include <gtest/gtest.h>

#include "colour/pcs_conversion.h"

namespace {

// The D50 white point, scaled so that Y is 1.
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};

TEST(LabEncoding, WhiteRoundTripsAndEveryByteIsClamped) {
    double white[3] = {100.0, 0.0, 0.0};
    BYTE pcs[3];
    EncodeLab(white, pcs);
    EXPECT_EQ(pcs[0], 255);
    EXPECT_EQ(pcs[1], 128);
    EXPECT_EQ(pcs[2], 128);
    double back[3];
    DecodeLab(pcs, back);
    EXPECT_NEAR(back[0], 100.0, 1e-12);
    EXPECT_EQ(back[1], 0.0);
    EXPECT_EQ(back[2], 0.0);

    const struct { double lab[3]; BYTE expected[3]; } cases[] = {
        {{-0.3, -128.6, 127.6}, {0, 0, 255}},      // slightly negative sums truncate to 0
        {{120.0, -500.0, 500.0}, {255, 0, 255}},
        {{40.0, 0.49, -0.51}, {102, 128, 127}},
        {{std::nan(""), INFINITY, -INFINITY}, {0, 255, 0}},
    };
    for (const auto& c : cases) {
        EncodeLab(c.lab, pcs);
        EXPECT_EQ(pcs[0], c.expected[0]) << c.lab[0];
        EXPECT_EQ(pcs[1], c.expected[1]) << c.lab[1];
        EXPECT_EQ(pcs[2], c.expected[2]) << c.lab[2];
    }
}

TEST(XyzLab, WhiteDarkAndRoundTrip) {
    double lab[3];
    XyzToLab(kD50, kD50, lab);
    EXPECT_NEAR(lab[0], 100.0, 1e-9);
    EXPECT_NEAR(lab[1], 0.0, 1e-9);
    EXPECT_NEAR(lab[2], 0.0, 1e-9);

    double dark[3] = {0.005 * kD50[0], 0.005, 0.005 * kD50[2]};   // below the cube-root knee
    XyzToLab(dark, kD50, lab);
    // Below the knee L* is linear in Y, here 4.5165; the cube-root formula would give a negative
    // value.
    EXPECT_NEAR(lab[0], 903.3 * 0.005, 1e-9);

    // The third colour lies below the knee in all three components, so the inverse has to take its
    // linear branch too.
    const double colours[][3] = {{0.2, 0.3, 0.1}, {0.6, 0.4, 0.7}, {0.004, 0.006, 0.002}, {0.9, 0.95, 0.05}};
    for (const auto& xyz : colours) {
        double back[3];
        XyzToLab(xyz, kD50, lab);
        LabToXyz(lab, kD50, back);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], xyz[k], 2e-4) << k;
    }
}

TEST(MatrixInverse, InvertsColorantMatricesAndLeavesSingularOnesNonFinite) {
    const double m[3][3] = {{0.4361, 0.3851, 0.1431}, {0.2225, 0.7169, 0.0606}, {0.0139, 0.0971, 0.7141}};
    double q[3][3];
    // The inversion works in place, so the original stays in m for the product check.
    std::copy(&m[0][0], &m[0][0] + 9, &q[0][0]);
    InvertMatrix3x3(q);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            double v = q[r][0] * m[0][c] + q[r][1] * m[1][c] + q[r][2] * m[2][c];
            EXPECT_NEAR(v, r == c ? 1.0 : 0.0, 1e-12) << r << "," << c;
        }
    }
    // Equal columns make the determinant zero. The function has no result to test here, so a
    // caller can recognise a singular matrix only by its non-finite elements.
    double singular[3][3] = {{0.3, 0.3, 0.3}, {0.4, 0.4, 0.4}, {0.2, 0.2, 0.2}};
    InvertMatrix3x3(singular);
    bool anyNonFinite = false;
    for (auto& row : singular) {
        for (double v : row) anyNonFinite |= !std::isfinite(v);
    }
    EXPECT_TRUE(anyNonFinite);
}

}  // namespace
