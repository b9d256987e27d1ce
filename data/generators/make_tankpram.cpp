// Writes TankPram.bin: the heat-tank parameter sets of the first thermal engine, for a type-3
// engine (yellow, magenta, cyan). Layout, little-endian: a 32-bit set count, then per set the
// six 32-bit values of yellow, of magenta and of cyan. README.md explains every value.
//
// usage: make_tankpram <output file>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/generators/byte_writer.h"

namespace {

// One colour's tank, in the order the file stores it.
struct TankParameters {
    std::int32_t ceiling;     // highest heat a cell can hold
    std::int32_t startHeat;   // heat of every cell when a page starts
    std::int32_t gainLimit;   // most a density may be raised, in 1/256
    std::int32_t cutLimit;    // most a density may be lowered, in 1/256
    std::int32_t spread;      // share of a heat difference that flows to a neighbour, in 1/256
    std::int32_t decay;       // heat a cell loses every line
};

struct ParameterSet {
    const char* media;
    TankParameters yellow, magenta, cyan;
};

// A start heat of 2048 with ceiling 16384 and decay 12 stands for a density of about 2: the head
// is barely warm after the ribbon feed between pages. Cyan, printed last onto a ribbon path that
// is already warm, needs the strongest edge correction, yellow the weakest.
constexpr ParameterSet kSets[] = {
    {"standard glossy media",
     {16384, 2048, 80, 64, 40, 12},
     {16384, 2048, 88, 64, 40, 12},
     {16384, 2048, 96, 72, 40, 12}},
    // Matte receiver layer: takes dye more readily and carries heat away faster, so more decay
    // and gentler correction.
    {"matte media",
     {16384, 2048, 64, 48, 40, 16},
     {16384, 2048, 72, 48, 40, 16},
     {16384, 2048, 80, 56, 40, 16}},
    // Sticker stock: the thick backing stores heat, so a larger ceiling (slower response) and
    // less decay; neighbours share more heat through the warmer platen.
    {"sticker media",
     {24576, 2048, 88, 72, 48, 10},
     {24576, 2048, 96, 72, 48, 10},
     {24576, 2048, 104, 80, 48, 10}},
    // First page after the head has cooled to room temperature.
    {"cold head",
     {16384, 0, 80, 64, 40, 12},
     {16384, 0, 88, 64, 40, 12},
     {16384, 0, 96, 72, 40, 12}},
    // Continuous printing in a warm room: the head starts warm (worth a density of about 6) and
    // sheds heat more slowly.
    {"warm head, continuous printing",
     {16384, 6144, 80, 64, 40, 10},
     {16384, 6144, 88, 64, 40, 10},
     {16384, 6144, 96, 72, 40, 10}},
};
constexpr std::uint32_t kSetCount = sizeof(kSets) / sizeof(kSets[0]);
static_assert(kSetCount >= 1 && kSetCount <= 16, "the engine holds at most 16 sets");

constexpr std::size_t kValuesPerTank = 6;
constexpr std::size_t kTanksPerSet = 3;
constexpr std::size_t kFileBytes = 4 + kSetCount * kTanksPerSet * kValuesPerTank * 4;
static_assert(sizeof(TankParameters) == kValuesPerTank * 4);

void PutTank(std::vector<std::uint8_t>& out, const TankParameters& t) {
    for (std::int32_t v : {t.ceiling, t.startHeat, t.gainLimit, t.cutLimit, t.spread, t.decay})
        qpx_data::PutLeS32(out, v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_tankpram <output file>\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kFileBytes);
    qpx_data::PutLe32(bytes, kSetCount);
    for (const ParameterSet& set : kSets) {
        PutTank(bytes, set.yellow);
        PutTank(bytes, set.magenta);
        PutTank(bytes, set.cyan);
    }
    if (bytes.size() != kFileBytes) {
        std::fprintf(stderr, "make_tankpram: %zu bytes instead of %zu\n", bytes.size(), kFileBytes);
        return 1;
    }
    return qpx_data::WriteWholeFile(argv[1], bytes) ? 0 : 1;
}
