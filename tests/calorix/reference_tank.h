// An independent statement of the heat model, written straight from the per-dot rules for the
// tests to compare the library against. It keeps 64-bit heat, divides where the rules divide and
// takes no shortcut; where the rules leave their ground it applies the engine's documented
// choices: model values clamped (ceiling >= 1, start heat 0..ceiling, gain 0..255, cut 0..256,
// spread 0..256, decay >= 0), a cell at the ceiling counts as infinitely hot, a density factor
// above 255 weighs as 255, and a cell's own heat never drops below 0.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace calorix_test {

struct TankValues {
    std::int32_t ceiling, startHeat, gainLimit, cutLimit, spread, decay;
};

// How often each branch of the model ran, so a test can show its data reached all of them.
struct BranchTally {
    long raised = 0, lowered = 0, carried = 0, saturated = 0, clampedFactor = 0;
    long spreadBoth = 0, spreadLeft = 0, spreadRight = 0, spreadNone = 0;
};

class ReferenceTank {
public:
    explicit ReferenceTank(const TankValues& v) { Give(v); }

    // New model values; the heat row stays as it is.
    void Give(const TankValues& v) {
        ceiling_ = std::max<long long>(v.ceiling, 1);
        start_ = std::min<long long>(std::max<long long>(v.startHeat, 0), ceiling_);
        gain_ = std::min<long long>(std::max<long long>(v.gainLimit, 0), 255);
        cut_ = std::min<long long>(std::max<long long>(v.cutLimit, 0), 256);
        spread_ = std::min<long long>(std::max<long long>(v.spread, 0), 256);
        decay_ = std::max<long long>(v.decay, 0);
    }

    void StartPage(int dots) { heat_.assign(static_cast<std::size_t>(dots) + 2, start_); }

    // One line; byte k of dot i sits at in[i * stride].
    void Filter(const std::uint8_t* in, std::uint8_t* out, int stride, BranchTally* tally = nullptr) {
        BranchTally scratch;
        BranchTally& n = tally ? *tally : scratch;
        const int dots = static_cast<int>(heat_.size()) - 2;
        heat_[0] = std::max(heat_[0] - decay_, 0LL);
        for (int i = 0; i < dots; ++i) {
            long long& own = heat_[i + 1];
            long long& left = heat_[i];
            long long& right = heat_[i + 2];
            own = std::max(own - decay_, 0LL);
            const long long h = own;
            const long long d = 255 - in[i * stride];

            // Heat equivalent; "infinite" at the ceiling.
            const bool atCeiling = h >= ceiling_;
            const long long t = atCeiling ? (1LL << 40) : decay_ * h / (ceiling_ - h);
            if (atCeiling) ++n.saturated;

            long long o = d;
            bool carry = false;
            if (d > t) {
                long long factor = d - t;
                if (factor > 255) { factor = 255; ++n.clampedFactor; }
                o = d + ((factor * std::min(gain_, 255 - d)) >> 8);
                ++n.raised;
            } else if (d < t) {
                long long factor = t - d;
                if (factor > 255) { factor = 255; ++n.clampedFactor; }
                o = d - ((factor * std::min(cut_, d)) >> 8);
                carry = cut_ <= d && (factor * cut_) % 128 != 0;
                ++n.lowered;
                if (carry) ++n.carried;
            }
            out[i * stride] = static_cast<std::uint8_t>(255 - (o % 256));

            const long long s = o + decay_;
            const long long q = h * s / ceiling_;
            long long g = s - q;
            if (carry && g != 0) g -= 1;
            if (q > 255) g += q - 255;

            long long a = h + g;
            if (a > left && a > right) {
                const long long dl = a - left, dr = a - right;
                a -= (spread_ * ((dl + dr) >> 1)) >> 7;
                left = std::min(left + ((spread_ * dl) >> 8), ceiling_);
                right = std::min(right + ((spread_ * dr) >> 8), ceiling_);
                ++n.spreadBoth;
            } else if (a > left) {
                const long long e = (spread_ * (a - left)) >> 7;
                a -= e;
                left = std::min(left + e, ceiling_);
                ++n.spreadLeft;
            } else if (a > right) {
                const long long e = (spread_ * (a - right)) >> 7;
                a -= e;
                right = std::min(right + e, ceiling_);
                ++n.spreadRight;
            } else {
                ++n.spreadNone;
            }
            own = std::min(std::max(a, 0LL), ceiling_);
        }
        heat_[dots + 1] = std::max(heat_[dots + 1] - decay_, 0LL);
    }

private:
    long long ceiling_, start_, gain_, cut_, spread_, decay_;
    std::vector<long long> heat_;
};

}  // namespace calorix_test
