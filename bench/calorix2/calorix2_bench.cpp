// One 6 x 9 inch page (1844 dots by 2740 lines) through Calorix2's TankDllFilter, beside a memcpy
// of the same input bytes measured in the same run. Prints ms per page, ns per dot and the
// ratio to memcpy after the benchmark table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel.h"

namespace {

constexpr int kDots = 1844;
constexpr int kLines = 2740;
constexpr double kPageDots = double(kDots) * kLines;

using Handle = void*;
struct Calorix2 {
    HMODULE module = nullptr;
    Handle(WINAPI* Init)(SHORT*);
    void(WINAPI* Fin)(Handle);
    LONG(WINAPI* SetDotsPerLine)(Handle, LONG);
    LONG(WINAPI* SetParameterTableNo)(Handle, LONG);
    LONG(WINAPI* SetToneTable)(Handle, const WORD* const*);
    LONG(WINAPI* SetTankSW)(Handle, LONG);
    LONG(WINAPI* PreFilter)(Handle);
    LONG(WINAPI* Filter)(Handle, const BYTE*, WORD*);
};

template <typename T>
void Bind(HMODULE m, T& entry, const char* name) {
    entry = reinterpret_cast<T>(GetProcAddress(m, name));
}

const Calorix2& Library() {
    static Calorix2 lib = [] {
        Calorix2 l;
        l.module = LoadLibraryA(QPX_DRIVER_DIR "\\Calorix2.dll");
        if (!l.module) return l;
        Bind(l.module, l.Init, "TankDllInit");
        Bind(l.module, l.Fin, "TankDllFin");
        Bind(l.module, l.SetDotsPerLine, "TankDllSetDotsPerLine");
        Bind(l.module, l.SetParameterTableNo, "TankDllSetParameterTableNo");
        Bind(l.module, l.SetToneTable, "TankDllSetToneTable");
        Bind(l.module, l.SetTankSW, "TankDllSetTankSW");
        Bind(l.module, l.PreFilter, "TankDllPreFilter");
        Bind(l.module, l.Filter, "TankDllFilter");
        return l;
    }();
    return lib;
}

// A photo-like page: smooth gradients per colour, a few hard-edged blocks and some fine texture.
const std::vector<BYTE>& Page() {
    static const std::vector<BYTE> page = [] {
        std::vector<BYTE> p(std::size_t(kDots) * kLines * 3);
        std::uint32_t noise = 12345;
        for (int y = 0; y < kLines; ++y)
            for (int x = 0; x < kDots; ++x)
                for (int c = 0; c < 3; ++c) {
                    noise = noise * 1103515245u + 12345u;
                    double v = 128 + 100 * std::sin(x * 0.004 * (c + 1) + y * 0.003) +
                               ((x / 160 + y / 200) % 4 == 0 ? -90 : 0) + ((noise >> 24) & 15);
                    p[(std::size_t(y) * kDots + x) * 3 + c] = static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
                }
        return p;
    }();
    return page;
}

// The module directory's level tables at 100 %, or an empty vector when the file is missing.
std::vector<WORD> DatTrnsTables() {
    std::ifstream in(std::string(QPX_DRIVER_DIR) + "/DatTrns.bin", std::ios::binary);
    std::vector<unsigned char> bytes(std::istreambuf_iterator<char>(in), {});
    std::vector<WORD> tables;
    if (bytes.size() != 1536) return tables;
    for (int i = 0; i < 768; ++i) tables.push_back(static_cast<WORD>(bytes[2 * i] << 8 | bytes[2 * i + 1]));
    return tables;
}

void BM_MemcpyPage(benchmark::State& state) {
    const std::vector<BYTE>& page = Page();
    std::vector<BYTE> copy(page.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), page.data(), page.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}

// range(0): 1 the module directory's tables, 0 the tables after creation (32 x i).
void BM_FilterPage(benchmark::State& state) {
    const Calorix2& lib = Library();
    if (!lib.module || !lib.Filter) {
        state.SkipWithError("Calorix2 cannot be loaded");
        return;
    }
    std::vector<WORD> tables = state.range(0) ? DatTrnsTables() : std::vector<WORD>();
    if (state.range(0) && tables.empty()) {
        state.SkipWithError("DatTrns.bin missing");
        return;
    }
    const std::vector<BYTE>& page = Page();
    std::vector<WORD> line(kDots * 3);
    Handle engine = lib.Init(nullptr);
    for (auto _ : state) {
        // The filter engine's page set-up, then every line into one line buffer.
        lib.SetParameterTableNo(engine, 0);
        if (!tables.empty()) {
            const WORD* t[3] = {tables.data(), tables.data() + 256, tables.data() + 512};
            lib.SetToneTable(engine, t);
        }
        lib.SetDotsPerLine(engine, kDots);
        lib.PreFilter(engine);
        lib.SetTankSW(engine, 1);
        for (int y = 0; y < kLines; ++y) {
            lib.Filter(engine, page.data() + std::size_t(y) * kDots * 3, line.data());
            benchmark::DoNotOptimize(line.data());
        }
    }
    lib.Fin(engine);
    state.SetBytesProcessed(state.iterations() * page.size());
}

BENCHMARK(BM_MemcpyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPage)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// Keeps the mean real time of every run so that the ratios can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                seconds_[r.benchmark_name()] = r.GetAdjustedRealTime() * 1e-3;  // reported in ms
    }
    void Summary() const {
        auto base = seconds_.find("BM_MemcpyPage");
        if (base == seconds_.end()) return;
        std::printf("\npage %d x %d dots, memcpy of the %zu input bytes as baseline\n", kDots, kLines,
                    Page().size());
        for (const auto& [name, s] : seconds_)
            std::printf("%-22s %9.2f ms/page %8.3f ns/dot %7.1f x memcpy\n", name.c_str(), s * 1e3,
                        s * 1e9 / kPageDots, s / base->second);
    }

private:
    std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.Summary();
    benchmark::Shutdown();
    return 0;
}
