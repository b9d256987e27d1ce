// A plain re-computation of the second thermal engine's model, written from its formulas for the
// tests alone: whole-row copies for "the values before the pass", 64-bit arithmetic, no speed
// tricks. Its results are what the library must produce.
#pragma once

#include <cstdint>
#include <vector>

struct ReferenceTank {
    std::int64_t timeConstant, startHeat, decay, riseGain, fallGain, spread;
};

class ReferenceEngine {
public:
    static constexpr int kCells = 4096;

    ReferenceEngine();
    void SetDots(int dots) { dots_ = dots; }
    void SetSet(int set) { set_ = set; }
    void SetSwitch(int value) { switch_ = value; }
    void SetTable(int plane, const std::uint16_t* table);
    void StartPage();
    // Three bytes per dot in, three 16-bit words per dot out.
    void Filter(const std::uint8_t* input, std::uint16_t* output);

    std::int64_t Heat(int plane, int tank, int cell) const { return heat_[plane][tank][cell]; }
    static const ReferenceTank& Tank(int set, int plane, int tank);

private:
    void Correct(int plane, std::vector<std::int64_t>& level);
    void Smooth(const ReferenceTank& t, std::vector<std::int64_t>& row);
    void Flow(const ReferenceTank& t, std::vector<std::int64_t>& row);

    int dots_ = 0, set_ = 0, switch_ = 1;
    std::uint16_t table_[3][256];
    std::vector<std::int64_t> heat_[3][3];
};
