// Page conversion speed of the filter engine, against memcpy of the same page in the same run.
// Pages are the 4 x 6 (1240 x 1844 dots) and 6 x 9 (1844 x 2740 dots) papers at 300 dpi; the
// 6 x 9 page stays on the first engine even when the second one is selected.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "filter/pipeline/colour_matching_stage.h"
#include "filter/pipeline/filter_api.h"
#include "filter/pipeline/parameter_block.h"
#include "filter/pipeline/thermal_bridge.h"
#include "platform/kernel.h"

namespace {

struct Paper {
    const char* name;
    DWORD width;
    DWORD lines;
};
constexpr Paper kPapers[] = {{"4x6", 1240, 1844}, {"6x9", 1844, 2740}};

std::vector<BYTE> PhotoLikePage(DWORD width, DWORD lines) {
    std::vector<BYTE> raster(SIZE_T{width} * lines * 3);
    for (DWORD y = 0; y < lines; ++y) {
        for (DWORD x = 0; x < width; ++x) {
            BYTE* p = &raster[(SIZE_T{y} * width + x) * 3];
            p[0] = static_cast<BYTE>((x * 7 + y) >> 3);
            p[1] = static_cast<BYTE>((y * 5) >> 3);
            p[2] = ((x / 64 + y / 64) & 1) ? 40 : 210;
        }
    }
    return raster;
}

// The best of several copies of `bytes` bytes, in nanoseconds: the floor every page pass is
// measured against.
double MemcpyNanos(SIZE_T bytes) {
    std::vector<BYTE> from(bytes, 1), to(bytes, 0);
    double best = 1e300;
    for (int i = 0; i < 15; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    return best;
}

void ReportRatio(benchmark::State& state, double nanosPerPage, SIZE_T pageBytes) {
    state.counters["ms_per_page"] = nanosPerPage / 1e6;
    state.counters["x_memcpy"] = nanosPerPage / MemcpyNanos(pageBytes);
}

struct Library {
    HMODULE module = LoadLibraryA(QPX_DRIVER_DIR "/P4410fe.dll");
    template <typename P>
    P Proc(const char* name) const {
        return reinterpret_cast<P>(GetProcAddress(module, name));
    }
};

// plugin_filter_do over one page per iteration (startpage in between, untimed), into a buffer
// of the caller's, with the default pipeline (MTF on) or every stage off, and with or without
// colour matching through the default profiles (its world built once, at initpage).
void BM_FilterDo(benchmark::State& state, Paper paper, BYTE engine, bool mtfOn, bool colourOn) {
    static Library lib;
    auto open = lib.Proc<PLUGIN_FILTER_OPEN>("plugin_filter_open");
    auto close = lib.Proc<PLUGIN_FILTER_CLOSE>("plugin_filter_close");
    auto dispose = lib.Proc<PLUGIN_FILTER_DISPOSPTR>("plugin_filter_disposPtr");
    auto preference = lib.Proc<PLUGIN_FILTER_PREFERENCE>("plugin_filter_preference");
    auto setParam = lib.Proc<PLUGIN_FILTER_SETPRINTERPARAM>("plugin_filter_setPrinterParam");
    auto initpage = lib.Proc<PLUGIN_FILTER_INITPAGE>("plugin_filter_initpage");
    auto startpage = lib.Proc<PLUGIN_FILTER_STARTPAGE>("plugin_filter_startpage");
    auto convert = lib.Proc<PLUGIN_FILTER_DO>("plugin_filter_do");
    if (!open || !convert) {
        state.SkipWithError("P4410fe not loaded");
        return;
    }
    SHORT error = 0;
    void* instance = open(&error);
    if (!instance) {
        state.SkipWithError("open failed");
        return;
    }
    DWORD size = 1;
    BYTE value = engine;
    setParam(instance, 1, &value, &size, &error);
    value = 100;
    setParam(instance, 2, &value, &size, &error);
    if (!mtfOn) preference(instance, 5, 4, nullptr, &size, &error);
    if (colourOn) preference(instance, 4, 3, nullptr, &size, &error);
    if (initpage(instance, paper.width, paper.lines, 0, &error) != 1) {
        state.SkipWithError("initpage failed");
        return;
    }
    const std::vector<BYTE> page = PhotoLikePage(paper.width, paper.lines);
    std::vector<BYTE> source = page;
    // Room for planes or 3-byte lines, whichever is larger, plus the two spare lines.
    std::vector<BYTE> output(SIZE_T{paper.width} * 4 * (paper.lines + 2));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        startpage(instance, &error);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        BYTE* out = output.data();
        DWORD outLines = 0;
        convert(instance, source.data(), paper.lines, &out, &outLines, &error);
        benchmark::DoNotOptimize(out);
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    ReportRatio(state, total / static_cast<double>(state.iterations()), page.size());
    close(instance);
    dispose(instance);
}

// The photo-like page as colour matching through the default profiles leaves it; empty when no
// world can be built.
std::vector<BYTE> MatchedPage(Paper paper) {
    BYTE block[kParameterBlockSize];
    ParameterBlockReset(block, QPX_DRIVER_DIR);
    ParameterBlockSetI32(block, kColorMatchingOffset, 1);
    TONE_TABLE tables[kToneTableCount];
    ToneTablesReset(tables);
    COLOUR_WORLD world = nullptr;
    if (ColourMatchingBuild(block, tables, &world) != 0) return {};
    std::vector<BYTE> page = PhotoLikePage(paper.width, paper.lines);
    ColourMatchingMatch(world, page.data(), page.data(), paper.width, paper.lines);
    ColourMatchingDispose(&world);
    return page;
}

// The thermal stage on its own: the bridge's per-line engine calls and the copy back or the
// plane packing, over a page already in the output buffer: the photo-like page, or that page
// after colour matching (the engine's cost depends on the picture).
void BM_ThermalStage(benchmark::State& state, Paper paper, BYTE selector, bool matched) {
    static THERMAL_STATE thermal;
    static bool loaded = false;
    if (!loaded) {
        ThermalSetInitialValues(&thermal);
        loaded = ThermalLoad(&thermal, QPX_DRIVER_DIR);
    }
    if (!loaded) {
        state.SkipWithError("engines not loaded");
        return;
    }
    thermal.engineSelector = selector;
    thermal.tonePercent = 100;
    if (!ThermalPreparePage(&thermal, paper.width, paper.lines)) {
        state.SkipWithError("no page buffers");
        return;
    }
    const std::vector<BYTE> page = matched ? MatchedPage(paper) : PhotoLikePage(paper.width, paper.lines);
    if (page.empty()) {
        state.SkipWithError("no colour world");
        return;
    }
    std::vector<BYTE> output(SIZE_T{paper.width} * 4 * (paper.lines + 2));
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(output.data(), page.data(), page.size());
        ThermalStartPage(&thermal);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        ThermalConvert(&thermal, output.data(), page.size());
        benchmark::DoNotOptimize(output.data());
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    ReportRatio(state, total / static_cast<double>(state.iterations()), page.size());
    ThermalReleasePageBuffers(&thermal);
}

// plugin_filter_initpage with colour matching on (MTF and thermal buffers included): the
// once-per-page price of the colour world.
void BM_InitpageWithColour(benchmark::State& state, Paper paper) {
    static Library lib;
    auto open = lib.Proc<PLUGIN_FILTER_OPEN>("plugin_filter_open");
    auto close = lib.Proc<PLUGIN_FILTER_CLOSE>("plugin_filter_close");
    auto dispose = lib.Proc<PLUGIN_FILTER_DISPOSPTR>("plugin_filter_disposPtr");
    auto preference = lib.Proc<PLUGIN_FILTER_PREFERENCE>("plugin_filter_preference");
    auto setParam = lib.Proc<PLUGIN_FILTER_SETPRINTERPARAM>("plugin_filter_setPrinterParam");
    auto initpage = lib.Proc<PLUGIN_FILTER_INITPAGE>("plugin_filter_initpage");
    if (!open || !initpage) {
        state.SkipWithError("P4410fe not loaded");
        return;
    }
    SHORT error = 0;
    void* instance = open(&error);
    if (!instance) {
        state.SkipWithError("open failed");
        return;
    }
    DWORD size = 1;
    BYTE value = 0;
    setParam(instance, 1, &value, &size, &error);
    preference(instance, 4, 3, nullptr, &size, &error);
    double total = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        if (initpage(instance, paper.width, paper.lines, 0, &error) != 1) {
            state.SkipWithError("initpage failed");
            break;
        }
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    ReportRatio(state, total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1)),
                SIZE_T{paper.width} * paper.lines * 3);
    close(instance);
    dispose(instance);
}

// The colour-matching stage on its own over a page: the world from the default profiles, the
// page matched into a second buffer or in place (as after the MTF stage).
void BM_ColourStage(benchmark::State& state, Paper paper, bool inPlace) {
    BYTE block[kParameterBlockSize];
    ParameterBlockReset(block, QPX_DRIVER_DIR);
    ParameterBlockSetI32(block, kColorMatchingOffset, 1);
    TONE_TABLE tables[kToneTableCount];
    ToneTablesReset(tables);
    COLOUR_WORLD world = nullptr;
    if (ColourMatchingBuild(block, tables, &world) != 0) {
        state.SkipWithError("no colour world");
        return;
    }
    const std::vector<BYTE> page = PhotoLikePage(paper.width, paper.lines);
    std::vector<BYTE> data = page;
    std::vector<BYTE> output(page.size());
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (inPlace) std::memcpy(output.data(), page.data(), page.size());
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        ColourMatchingMatch(world, inPlace ? output.data() : data.data(), output.data(), paper.width,
                            paper.lines);
        benchmark::DoNotOptimize(output.data());
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count();
    }
    ReportRatio(state, total / static_cast<double>(state.iterations()), page.size());
    ColourMatchingDispose(&world);
}

void BM_Memcpy(benchmark::State& state, Paper paper) {
    SIZE_T bytes = SIZE_T{paper.width} * paper.lines * 3;
    std::vector<BYTE> from(bytes, 1), to(bytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

int RegisterAll() {
    for (const Paper& paper : kPapers) {
        std::string p = paper.name;
        benchmark::RegisterBenchmark(("Memcpy/" + p).c_str(), BM_Memcpy, paper)->Unit(benchmark::kMillisecond);
        for (BYTE engine : {BYTE{0}, BYTE{1}}) {
            std::string e = engine ? "selector2" : "selector1";
            benchmark::RegisterBenchmark(("FilterDo/default/" + p + "/" + e).c_str(), BM_FilterDo,
                                         paper, engine, true, false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("FilterDo/stagesOff/" + p + "/" + e).c_str(), BM_FilterDo,
                                         paper, engine, false, false)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(("ThermalStage/" + p + "/" + e).c_str(), BM_ThermalStage,
                                         paper, static_cast<BYTE>(engine + 1), false)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Colour matching on the 4 x 6 page with the first engine: in the whole default pipeline, on
    // its own, and what preparing such a page costs (both profiles read, the world built).
    const Paper& card = kPapers[0];
    benchmark::RegisterBenchmark("FilterDo/defaultColour/4x6/selector1", BM_FilterDo, card, BYTE{0},
                                 true, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("FilterDo/colourOnly/4x6/selector1", BM_FilterDo, card, BYTE{0},
                                 false, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Initpage/colour/4x6/selector1", BM_InitpageWithColour, card)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ThermalStage/4x6/selector1/matchedPage", BM_ThermalStage, card,
                                 BYTE{1}, true)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColourStage/4x6/separate", BM_ColourStage, card, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("ColourStage/4x6/inPlace", BM_ColourStage, card, true)
        ->Unit(benchmark::kMillisecond);
    return 0;
}

const int kRegistered = RegisterAll();

}  // namespace

BENCHMARK_MAIN();
