// Writes DatTrns.bin: the level tables of the second thermal engine. Three tables of 256
// big-endian 16-bit levels, 1536 bytes. Entry i of a table is the head level (0 .. 511) that
// prints density i; table 0 serves the engine's plane 0, which takes byte 2 of every dot.
// README.md explains the curves.
//
// usage: make_dattrns <output file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "data/generators/byte_writer.h"

namespace {

// Level(0) = 0; Level(i) = threshold + (top - threshold) x (i / 255)^gamma for i > 0, rounded.
// The threshold is the energy the ribbon needs before any dye moves; the top stays below 511
// so that the thermal correction has room to raise the darkest dots at a rising edge.
struct TransferCurve {
    const char* dye;
    int threshold;
    int top;
    double gamma;
};

// Byte 2 of a dot is cyan, byte 1 magenta, byte 0 yellow (the colour order of the thermal
// parameter file), so table 0 is cyan. Cyan sits deepest in the ribbon's dye budget and needs
// the most energy; yellow transfers most easily and leans towards the light densities.
constexpr TransferCurve kCurves[3] = {
    {"cyan", 28, 504, 1.00},
    {"magenta", 24, 496, 0.96},
    {"yellow", 20, 488, 0.92},
};

constexpr int kEntries = 256;
constexpr int kMaxLevel = 511;
constexpr std::size_t kFileBytes = 3 * kEntries * 2;
static_assert(kFileBytes == 1536);

int Level(const TransferCurve& c, int density) {
    if (density == 0) return 0;
    double x = density / 255.0;
    long v = std::lround(c.threshold + (c.top - c.threshold) * std::pow(x, c.gamma));
    if (v < 0) v = 0;
    if (v > kMaxLevel) v = kMaxLevel;
    return static_cast<int>(v);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_dattrns <output file>\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kFileBytes);
    for (const TransferCurve& curve : kCurves) {
        int previous = -1;
        for (int i = 0; i < kEntries; ++i) {
            int level = Level(curve, i);
            if (level <= previous) {
                std::fprintf(stderr, "make_dattrns: %s curve does not rise at %d\n", curve.dye, i);
                return 1;
            }
            previous = level;
            qpx_data::PutBe16(bytes, static_cast<std::uint32_t>(level));
        }
    }
    return qpx_data::WriteWholeFile(argv[1], bytes) ? 0 : 1;
}
