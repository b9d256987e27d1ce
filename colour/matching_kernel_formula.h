// The per-pixel interpolation every kernel computes, shared by the plain kernels and the tails
// of the vector kernels so that both give the same bytes by construction.
#pragma once

#include <cstdint>

#include "colour/colour_world.h"

template <int In>
inline std::uint64_t PixelKey(const BYTE* p) {
    std::uint64_t key = p[0] | (static_cast<std::uint64_t>(p[1]) << 8) |
                        (static_cast<std::uint64_t>(p[2]) << 16);
    if constexpr (In == 4) key |= static_cast<std::uint64_t>(p[3]) << 24;
    return key;
}

// A rounded step between two interpolated values (each 256 times a byte value) with an 8-bit
// weight 0 .. 256.
inline std::int32_t RoundedStep(std::int32_t low, std::int32_t high, std::int32_t weight) {
    return low + (((high - low) * weight + 128) >> 8);
}

// The exact first step between two node bytes.
inline std::int32_t ExactStep(std::int32_t low, std::int32_t high, std::int32_t weight) {
    return low * 256 + (high - low) * weight;
}

// Input bytes p (In of them) to Out output bytes through the grid.
template <int In, int Out>
inline void InterpolateNode(const DWORD* weights, const BYTE* grid, const BYTE* p, BYTE* out) {
    if constexpr (In == 3) {
        const BYTE* n = grid + ((p[0] >> kRgbCellShift) << 14) + ((p[1] >> kRgbCellShift) << 8) +
                        ((p[2] >> kRgbCellShift) << 2);
        const std::int32_t w0 = static_cast<std::int32_t>(weights[p[0]]);
        const std::int32_t w1 = static_cast<std::int32_t>(weights[p[1]]);
        const std::int32_t w2 = static_cast<std::int32_t>(weights[p[2]]);
        constexpr DWORD a = kRgbAxisStep[0], b = kRgbAxisStep[1], c = kRgbAxisStep[2];
        for (int k = 0; k < Out; ++k) {
            std::int32_t e00 = ExactStep(n[k], n[c + k], w2);
            std::int32_t e01 = ExactStep(n[b + k], n[b + c + k], w2);
            std::int32_t e10 = ExactStep(n[a + k], n[a + c + k], w2);
            std::int32_t e11 = ExactStep(n[a + b + k], n[a + b + c + k], w2);
            std::int32_t f0 = RoundedStep(e00, e01, w1);
            std::int32_t f1 = RoundedStep(e10, e11, w1);
            std::int32_t g = RoundedStep(f0, f1, w0);
            out[k] = static_cast<BYTE>((g + 128) >> 8);
        }
    } else {
        const BYTE* n = grid + (p[0] >> kCmykCellShift) * kCmykAxisStep[0] +
                        (p[1] >> kCmykCellShift) * kCmykAxisStep[1] +
                        (p[2] >> kCmykCellShift) * kCmykAxisStep[2] +
                        (p[3] >> kCmykCellShift) * kCmykAxisStep[3];
        const std::int32_t w[4] = {static_cast<std::int32_t>(weights[p[0]]), static_cast<std::int32_t>(weights[p[1]]),
                                   static_cast<std::int32_t>(weights[p[2]]), static_cast<std::int32_t>(weights[p[3]])};
        // Corner j is one node up along axis k when bit (3 - k) of j is set.
        DWORD corner[16];
        for (DWORD j = 0; j < 16; ++j) {
            corner[j] = ((j >> 3) & 1) * kCmykAxisStep[0] + ((j >> 2) & 1) * kCmykAxisStep[1] +
                        ((j >> 1) & 1) * kCmykAxisStep[2] + (j & 1) * kCmykAxisStep[3];
        }
        for (int k = 0; k < Out; ++k) {
            std::int32_t v[8];
            for (int j = 0; j < 8; ++j) v[j] = ExactStep(n[corner[2 * j] + k], n[corner[2 * j + 1] + k], w[3]);
            for (int j = 0; j < 4; ++j) v[j] = RoundedStep(v[2 * j], v[2 * j + 1], w[2]);
            for (int j = 0; j < 2; ++j) v[j] = RoundedStep(v[2 * j], v[2 * j + 1], w[1]);
            std::int32_t g = RoundedStep(v[0], v[1], w[0]);
            out[k] = static_cast<BYTE>((g + 128) >> 8);
        }
    }
}
