/*
 * Computes the words expected for a line: each plane's bytes become levels through its table, are
 * corrected by the heat of its three tanks, and are written out inverted. That heat is carried
 * from line to line: Correct feeds it, then two Smooth passes and one Flow pass spread it for the
 * next line. Dot j lives in cell j + 2, so the passes can read neighbours on both sides.
 */
#include "reference_model.h"

#include <algorithm>

namespace {

// The built-in sets, tank 1, 2, 3 of each plane: time constant, start heat, decay, rise gain,
// fall gain, spread.
const ReferenceTank kSet0[3][3] = {
    {{1979, 0, 0, 255, 230, 22}, {25000, 0, 0, 60, 75, 127}, {200000, 0, 0, 32, 0, 127}},
    {{1979, 0, 0, 255, 270, 22}, {25000, 0, 0, 60, 75, 127}, {200000, 0, 0, 32, 0, 127}},
    {{1979, 0, 0, 255, 215, 22}, {25000, 0, 0, 60, 75, 127}, {200000, 0, 0, 32, 0, 127}},
};
const ReferenceTank kSetsAbove0[3] = {
    {1365, 0, 0, 1024, 1024, 11}, {1365, 0, 0, 1024, 1024, 11}, {52768, 0, 0, 128, 128, 64}};

}  // namespace

const ReferenceTank& ReferenceEngine::Tank(int set, int plane, int tank) {
    return set == 0 ? kSet0[plane][tank] : kSetsAbove0[tank];
}

ReferenceEngine::ReferenceEngine() {
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < 256; ++i) table_[k][i] = static_cast<std::uint16_t>(32 * i);
        for (auto& row : heat_[k]) row.assign(kCells, 0);
    }
}

void ReferenceEngine::SetTable(int plane, const std::uint16_t* table) {
    std::copy(table, table + 256, table_[plane]);
}

void ReferenceEngine::StartPage() {
    for (int k = 0; k < 3; ++k)
        for (int t = 0; t < 3; ++t) heat_[k][t].assign(kCells, Tank(set_, k, t).startHeat);
}

// A tank's equivalent e grows with its heat, and the tank gains the gap between the level and e.
// For level 200 and time constant 1979, m is 16922: a cold cell has e = 0 and takes 200; at heat
// 200, e is 51 and d is 149.
void ReferenceEngine::Correct(int k, std::vector<std::int64_t>& level) {
    std::uint32_t m[3];
    for (int t = 0; t < 3; ++t) m[t] = 33488896u / static_cast<std::uint32_t>(Tank(set_, k, t).timeConstant);
    for (int j = 0; j < dots_; ++j) {
        const std::int64_t g = static_cast<std::uint16_t>(level[j]);
        std::int64_t sum = 0;
        for (int t = 0; t < 3; ++t) {
            std::int64_t& cell = heat_[k][t][j + 2];
            const std::int64_t e = (cell * m[t]) >> 16;
            const std::int64_t d = g - e;
            cell += d;
            sum += (d >= 0 ? Tank(set_, k, t).riseGain : Tank(set_, k, t).fallGain) * d;
        }
        // The engine clamps the corrected level as it is, instead of storing it in 16 bits and
        // reading that back as signed, which would turn levels beyond 32767 (the darkest dots of
        // tables after creation, under sets 1 to 8) into white and very negative ones into black.
        level[j] = std::clamp<std::int64_t>(g + (sum >> 9), 0, 511);
    }
}

// The copy keeps cells already written from affecting those to their right. For a lone heat of 100
// with spread 127, h is 63 and the peak becomes 100 - 197 + 146 = 49; the shifts round down, for
// negative values too.
void ReferenceEngine::Smooth(const ReferenceTank& t, std::vector<std::int64_t>& row) {
    const std::vector<std::int64_t> old = row;
    const std::int64_t h = t.spread / 2, q = t.decay;
    std::vector<std::int64_t> s(kCells, 0);
    for (int p = 1; p + 1 < kCells; ++p) s[p] = h * (old[p - 1] - 2 * old[p] + old[p + 1]);
    for (int j = 2; j <= dots_ + 1; ++j) {
        const std::int64_t v = old[j] + (s[j] >> 6) - ((h * ((2 * s[j] - s[j - 1] - s[j + 1]) >> 7)) >> 7) - q;
        row[j] = v < 0 ? 0 : v;
    }
}

void ReferenceEngine::Flow(const ReferenceTank& t, std::vector<std::int64_t>& row) {
    const std::vector<std::int64_t> old = row;
    const std::int64_t h = t.spread / 2, q = t.decay;
    std::vector<std::int64_t> f(kCells, 0);  // f[1] = 0: cell 2 receives nothing from the left
    // What cell j passes to cell j + 1 leaves one and enters the other in the same amount. The
    // last flow goes to a cell beyond the line that isn't written, so heat can leave at the right
    // end but not at the left.
    for (int j = 2; j <= dots_ + 1; ++j) f[j] = ((old[j] - old[j + 1]) * h) >> 7;
    for (int j = 2; j <= dots_ + 1; ++j) {
        const std::int64_t v = old[j] - f[j] + f[j - 1] - q;
        row[j] = v < 0 ? 0 : v;
    }
}

void ReferenceEngine::Filter(const std::uint8_t* input, std::uint16_t* output) {
    std::vector<std::int64_t> level(dots_);
    for (int k = 0; k < 3; ++k) {
        for (int j = 0; j < dots_; ++j) level[j] = table_[k][255 - input[3 * j + (2 - k)]];
        if (switch_ == 1) {
            Correct(k, level);
            for (int t = 0; t < 3; ++t) {
                Smooth(Tank(set_, k, t), heat_[k][t]);
                Smooth(Tank(set_, k, t), heat_[k][t]);
                Flow(Tank(set_, k, t), heat_[k][t]);
            }
        }
        // Correct leaves levels of 0 to 511, where the modulo changes nothing; with the switch off
        // a table entry can be larger and wraps.
        for (int j = 0; j < dots_; ++j) output[3 * j + (2 - k)] = static_cast<std::uint16_t>(511 - level[j] % 512);
    }
}
