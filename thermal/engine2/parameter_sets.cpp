#include "thermal/engine2/parameter_sets.h"

namespace calorix2 {
namespace {

// Set 0: a fast tank (1979), a medium one (25000) and a slow one (200000) per plane, the fast
// tank's fall gain differing per plane. Sets 1 to 8 share one model: two fast tanks and a slow
// one, with equal rise and fall gains.
constexpr TankRecord kFast0 = {1979, 0, 0, 255, 230, 22};
constexpr TankRecord kFast1 = {1979, 0, 0, 255, 270, 22};
constexpr TankRecord kFast2 = {1979, 0, 0, 255, 215, 22};
constexpr TankRecord kMedium = {25000, 0, 0, 60, 75, 127};
constexpr TankRecord kSlow = {200000, 0, 0, 32, 0, 127};
constexpr TankRecord kShared = {1365, 0, 0, 1024, 1024, 11};
constexpr TankRecord kSharedSlow = {52768, 0, 0, 128, 128, 64};

constexpr PlaneParameters kSharedPlane = {{kShared, kShared, kSharedSlow}};

constexpr ParameterSet kSets[kParameterSetCount] = {
    {{{{kFast0, kMedium, kSlow}}, {{kFast1, kMedium, kSlow}}, {{kFast2, kMedium, kSlow}}}},
    {{kSharedPlane, kSharedPlane, kSharedPlane}},
    {{kSharedPlane, kSharedPlane, kSharedPlane}},
    {{kSharedPlane, kSharedPlane, kSharedPlane}},
    {{kSharedPlane, kSharedPlane, kSharedPlane}},
    {{kSharedPlane, kSharedPlane, kSharedPlane}},
    {{kSharedPlane, kSharedPlane, kSharedPlane}},
    {{kSharedPlane, kSharedPlane, kSharedPlane}},
    {{kSharedPlane, kSharedPlane, kSharedPlane}},
};

// The line passes rely on these properties of every built-in tank (see tank_passes.h): a
// positive time constant of at least 1022, so that the scale fits 15 bits and a tank's
// equivalent never exceeds its heat (heats stay non-negative); a non-negative start heat; gains
// and decay small enough for the 32-bit passes; a spread of at most 127.
constexpr bool TankFitsThePasses(const TankRecord& t) {
    return t.timeConstant >= 1022 && t.startHeat >= 0 && t.decay >= 0 && t.decay <= 65536 &&
           t.riseGain >= 0 && t.riseGain <= 1024 && t.fallGain >= 0 && t.fallGain <= 1024 &&
           t.spread >= 0 && t.spread <= 127;
}

constexpr bool AllTanksFitThePasses() {
    for (const ParameterSet& s : kSets)
        for (const PlaneParameters& p : s.plane)
            for (const TankRecord& t : p.tank)
                if (!TankFitsThePasses(t)) return false;
    return true;
}
static_assert(AllTanksFitThePasses());

}  // namespace

const ParameterSet& BuiltInParameterSet(int n) {
    return kSets[n];
}

}  // namespace calorix2
