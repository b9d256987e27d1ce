// Every fast kernel of this build, forced in turn, against the plain formulas: engines of types 1
// to 4 with random parameter sets (the odd ones included), random heat rows, random, banded and
// flat content, whole-line and single-channel calls, and rows left above a lowered ceiling.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "thermal/engine1/tank_engine.h"

namespace calorix {
namespace {

// Drives two engines of one type side by side, one under the kernel being tested and one under the
// plain formulas. Both get the same parameters, heat and input bytes, so after each line their
// output and their heat rows must be equal. The kernel choice belongs to neither engine but holds
// for both, so it is set anew before each one's turn at a line.
struct EngineDeleter {
    void operator()(TankEngine* e) const { DestroyEngine(e); }
};
using EnginePtr = std::unique_ptr<TankEngine, EngineDeleter>;

EnginePtr MakeEngine(LONG type) {
    SHORT status = -1;
    EnginePtr engine(CreateEngine(type, nullptr, &status));
    // An ASSERT_ macro cannot be used in a function that returns a value, so the caller has to
    // check for null.
    EXPECT_EQ(status, kStatusOk);
    return engine;
}

// Restores the automatic choice however the test ends.
struct KernelForcing {
    // A failed ASSERT_ returns from RunAgainstPlain at once, hence a destructor. The test body
    // relies on the reset: its ActiveKernel() check for an unavailable kernel needs the automatic
    // choice back.
    ~KernelForcing() { ForceKernel(KernelChoice::kAutomatic); }
};

std::vector<LONG> Row(const TankEngine& e, int channel) {
    const TankChannel& c = e.channels[channel];
    return std::vector<LONG>(c.heat, c.heat + c.heatCells);
}

void RunAgainstPlain(KernelChoice kernel) {
    KernelForcing restore;
    std::mt19937 rng(2024 + static_cast<int>(kernel));
    auto pick = [&](LONG lo, LONG hi) {
        // Both ends are included: pick(-5, 64) has 70 possible values. The sum is unsigned and
        // wraps, and the cast restores negatives: remainder 3 gives -2.
        return static_cast<LONG>(lo + rng() % static_cast<std::uint32_t>(hi - lo + 1));
    };
    for (int round = 0; round < 240; ++round) {
        const LONG type = 1 + round % 4;
        SCOPED_TRACE("round " + std::to_string(round) + " type " + std::to_string(type));
        EnginePtr fast = MakeEngine(type), plain = MakeEngine(type);
        ASSERT_TRUE(fast && plain);
        for (int c = 0; c < type; ++c) {
            TankParameterSet set;
            set.ceiling = round % 5 == 0 ? pick(1, 300) : pick(200, kFastMaxCeiling);
            // This and the next values reach a little outside the model's ranges, so that both
            // engines must clamp alike.
            set.startHeat = pick(-10, set.ceiling + 10);
            set.gainLimit = pick(-5, 300);
            set.cutLimit = pick(-5, 300);
            set.spread = pick(-5, round % 3 == 0 ? 400 : 64);
            set.decay = round % 7 == 0 ? 0 : pick(0, round % 11 == 0 ? kFastMaxDecay : 60);
            if (round % 13 == 0) set = TankParameterSet{16384, 2048, 80 + 8 * c, 64, 40, 12};
            SetChannelParameters(fast.get(), c, set);
            SetChannelParameters(plain.get(), c, set);
            // Without this, a channel that fell back to the plain formulas would be compared with
            // itself and prove nothing.
            ASSERT_TRUE(ChannelUsesFastPath(fast->channels[c]));
        }
        const LONG dots = round % 9 == 0 ? pick(200, 700) : pick(0, 97);
        ASSERT_EQ(SetDotsPerLine(fast.get(), dots), kStatusOk);
        ASSERT_EQ(SetDotsPerLine(plain.get(), dots), kStatusOk);
        StartPage(fast.get());
        StartPage(plain.get());
        const bool randomRows = round % 2 == 1;
        for (int c = 0; c < type && randomRows; ++c) {
            TankChannel& f = fast->channels[c];
            for (DWORD k = 0; k < f.heatCells; ++k) f.heat[k] = pick(0, f.model.ceiling);
            // The cells are written directly, so the bound must be set with them; pick can return
            // the ceiling itself.
            f.rowBound = f.model.ceiling;
            std::copy(f.heat, f.heat + f.heatCells, plain->channels[c].heat);
            plain->channels[c].rowBound = f.model.ceiling;
        }
        if (round % 10 == 4) {
            // A lower ceiling within the page: the rows hold more than it, the plain formulas
            // must take those lines and the kernel the later ones.
            for (int c = 0; c < type; ++c) {
                TankParameterSet set = fast->channels[c].parameters;
                set.ceiling = std::max<LONG>(1, fast->channels[c].model.ceiling / 3);
                SetChannelParameters(fast.get(), c, set);
                SetChannelParameters(plain.get(), c, set);
            }
        }

        const std::size_t lineBytes = static_cast<std::size_t>(dots) * type;
        // The spare byte keeps the buffers non-empty at 0 dots, and a nonzero value written there
        // by one engine alone fails the comparison.
        std::vector<BYTE> in(lineBytes + 1), outFast(in.size()), outPlain(in.size());
        for (int line = 0; line < 20; ++line) {
            const int content = line % 4;
            const BYTE flat = static_cast<BYTE>(rng());
            for (std::size_t k = 0; k < lineBytes; ++k)
                in[k] = content == 0 ? static_cast<BYTE>(rng())
                      : content == 1 ? static_cast<BYTE>((rng() % 3) * 127)
                      : content == 2 ? flat
                                     : static_cast<BYTE>((k / type / 5) % 2 ? 0 : 255);
            const bool oneByOne = line % 5 == 3;
            for (auto [engine, out, choice] : {std::tuple{fast.get(), outFast.data(), kernel},
                                               std::tuple{plain.get(), outPlain.data(), KernelChoice::kPlain}}) {
                ForceKernel(choice);
                ASSERT_EQ(ActiveKernel(), choice);
                if (!oneByOne) {
                    FilterLine(engine, 0, type, type, in.data(), out);
                    continue;
                }
                // The single-channel filters: one byte per dot, channel c alone.
                for (int c = 0; c < type; ++c) {
                    std::vector<BYTE> one(dots), res(dots);
                    for (LONG i = 0; i < dots; ++i) one[i] = in[i * type + c];
                    FilterLine(engine, c, 1, 1, one.data(), res.data());
                    for (LONG i = 0; i < dots; ++i) out[i * type + c] = res[i];
                }
            }
            ASSERT_EQ(outFast, outPlain) << "line " << line;
            // Heat is compared on each line too, because a small difference in a cell may not
            // change an output byte until later lines.
            for (int c = 0; c < type; ++c) ASSERT_EQ(Row(*fast, c), Row(*plain, c)) << "line " << line << " channel " << c;
        }
    }
}

TEST(CalorixKernels, EveryKernelEqualsThePlainFormulas) {
    FillByteProducts();
    for (KernelChoice kernel : {KernelChoice::kScalar, KernelChoice::kAvx2}) {
        SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)));
        if (!KernelAvailable(kernel)) {
            // Not runnable on this processor; the automatic choice must then avoid it.
            EXPECT_NE(ActiveKernel(), kernel);
            continue;
        }
        RunAgainstPlain(kernel);
    }
}

}  // namespace
}  // namespace calorix
