// Drives two engines with the same arbitrary sequence of tables, sets, dot counts, page starts,
// switch values and lines: one restricted to the wide passes, one free to take the 32-bit ones.
// Both must give the same words and heats, and the sanitizers must stay quiet, whatever the
// tables (up to 65535) and however long the heat builds up.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "thermal/engine2/engine_lifecycle.h"
#include "thermal/engine2/line_filter.h"

namespace {

using calorix2::Engine;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
    bool Done() const { return at >= size; }
};

void SetTables(Engine* e, std::uint8_t shape, std::uint8_t scale) {
    // A few table shapes: ramps up to scale x 257, constants, and the input bytes themselves.
    for (int k = 0; k < calorix2::kPlanes; ++k)
        for (int v = 0; v < calorix2::kToneEntries; ++v) {
            std::uint32_t level = 0;
            switch (shape % 3) {
            case 0: level = (255u - v) * scale * 257u / 255u; break;
            case 1: level = scale * 257u; break;
            case 2: level = ((v * 37u + k * 101u) & 0xFF) * scale; break;
            }
            e->levelOfByte[k][v] = static_cast<WORD>(level > 65535 ? 65535 : level);
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Engine* engines[2] = {calorix2::CreateEngine(3, nullptr), calorix2::CreateEngine(3, nullptr)};
    if (!engines[0] || !engines[1]) std::abort();
    engines[0]->wideArithmeticOnly = true;
    Input in{data, size};
    // The first byte picks the build of the free engine, among those the processor runs.
    const int unit = std::min<int>(in.Byte() % 3, static_cast<int>(calorix2::AvailableVectorUnit()));
    engines[1]->vectorUnit = static_cast<calorix2::VectorUnit>(unit);
    std::vector<std::uint8_t> line;
    std::vector<WORD> out[2];
    int dots = 64;
    for (Engine* e : engines) {
        e->dotsPerLine = static_cast<WORD>(dots);
        calorix2::StartPage(e);
    }
    for (int step = 0; step < 400 && !in.Done(); ++step) {
        const std::uint8_t op = in.Byte();
        switch (op % 8) {
        case 0: {  // tables
            const std::uint8_t shape = in.Byte(), scale = in.Byte();
            for (Engine* e : engines) SetTables(e, shape, scale);
            break;
        }
        case 1: {  // set, taking effect on the next line
            const BYTE set = static_cast<BYTE>(in.Byte() % calorix2::kParameterSetCount);
            for (Engine* e : engines) e->parameterSetNo = set;
            break;
        }
        case 2: {  // dots within a page: cells beyond the old line take part
            dots = (in.Byte() << 4 | in.Byte() >> 4) % (calorix2::kMaxDotsPerLine + 1);
            for (Engine* e : engines) {
                e->dotsPerLine = static_cast<WORD>(dots);
                for (auto& plane : e->heatBound)
                    for (std::int32_t& b : plane) b = INT32_MAX;  // as TankDllSetDotsPerLine does
            }
            break;
        }
        case 3:
            for (Engine* e : engines) calorix2::StartPage(e);
            break;
        case 4: {
            const LONG value = in.Byte() % 3;
            for (Engine* e : engines) e->tankSwitch = value;
            break;
        }
        default: {  // a run of lines from a few bytes: flat, noisy or striped
            const std::uint8_t pattern = in.Byte(), repeat = in.Byte();
            line.assign(3 * dots, 0);
            for (int j = 0; j < 3 * dots; ++j)
                line[j] = pattern & 1 ? static_cast<std::uint8_t>(pattern * (j + 1) * 2654435761u >> 24)
                                      : ((j / (1 + (pattern >> 1))) % 2 ? pattern : 0);
            for (int r = 0; r <= repeat % 32; ++r) {
                for (int i = 0; i < 2; ++i) {
                    out[i].assign(3 * dots, 0);
                    calorix2::FilterLine(engines[i], line.data(), out[i].data());
                }
                if (out[0] != out[1]) std::abort();
                if (std::memcmp(engines[0]->work->cell, engines[1]->work->cell, sizeof engines[0]->work->cell) != 0)
                    std::abort();
            }
            break;
        }
        }
    }
    for (Engine* e : engines) calorix2::DestroyEngine(e);
    return 0;
}
