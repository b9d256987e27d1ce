// TankDllFilter over a 6x9 page (1844 dots x 2740 lines, type 3) with the standard glossy set,
// on photo-like and on random content, beside memcpy of the same bytes measured in this run.
// Reports ms per page, ns per dot and the ratio to memcpy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/kernel.h"
#include "thermal/engine1/calorix_exports.h"
#include "thermal/engine1/tank_engine.h"

namespace {

// Each filter benchmark feeds a page held in memory line by line to an engine that overwrites one
// line buffer, times the whole page, and lets Report turn the summed seconds into counters.
// FilterPage drives the loaded library through the entry points that Library() resolves, while
// BM_KernelPhotoPage calls the engine functions linked into the program so that it can pick the
// kernel. Both use the same parameter values, so their figures can be set side by side. The ratios
// share one memcpy time, measured at the first Report call.
constexpr int kDots = 1844;
constexpr int kLines = 2740;
constexpr std::size_t kLineBytes = kDots * 3;
constexpr std::size_t kPageBytes = kLineBytes * kLines;

// Entry points of the loaded library. SetParameter is indexed by channel in the order yellow,
// magenta, cyan, which lets FilterPage set all three in one loop.
struct Calorix {
    TANKDLLINITEX InitEx;
    TANKDLLFIN Fin;
    TANKDLLSETDOTSPERLINE SetDotsPerLine;
    TANKDLLSETLINESPERPAGE SetLinesPerPage;
    TANKDLLSETPARAMETER SetParameter[3];
    TANKDLLPREFILTER PreFilter;
    TANKDLLFILTER Filter;
};

// Loads and resolves on the first call only; later calls return the same result, a failure
// included. One missing entry point makes the whole library count as unavailable, so a caller that
// gets a non-null pointer may use every member unchecked. The module is never freed here, which
// keeps the pointers valid.
const Calorix* Library() {
    static Calorix lib;
    static bool ok = [] {
        HMODULE m = LoadLibraryA(QPX_DRIVER_DIR "\\Calorix.dll");
        if (!m) return false;
        lib.InitEx = reinterpret_cast<TANKDLLINITEX>(GetProcAddress(m, "TankDllInitEx"));
        lib.Fin = reinterpret_cast<TANKDLLFIN>(GetProcAddress(m, "TankDllFin"));
        lib.SetDotsPerLine = reinterpret_cast<TANKDLLSETDOTSPERLINE>(GetProcAddress(m, "TankDllSetDotsPerLine"));
        lib.SetLinesPerPage = reinterpret_cast<TANKDLLSETLINESPERPAGE>(GetProcAddress(m, "TankDllSetLinesPerPage"));
        lib.SetParameter[0] = reinterpret_cast<TANKDLLSETPARAMETER>(GetProcAddress(m, "TankDllSetYParameter"));
        lib.SetParameter[1] = reinterpret_cast<TANKDLLSETPARAMETER>(GetProcAddress(m, "TankDllSetMParameter"));
        lib.SetParameter[2] = reinterpret_cast<TANKDLLSETPARAMETER>(GetProcAddress(m, "TankDllSetCParameter"));
        lib.PreFilter = reinterpret_cast<TANKDLLPREFILTER>(GetProcAddress(m, "TankDllPreFilter"));
        lib.Filter = reinterpret_cast<TANKDLLFILTER>(GetProcAddress(m, "TankDllFilter"));
        return lib.InitEx && lib.Fin && lib.SetDotsPerLine && lib.SetLinesPerPage && lib.PreFilter &&
               lib.Filter && lib.SetParameter[0] && lib.SetParameter[1] && lib.SetParameter[2];
    }();
    return ok ? &lib : nullptr;
}

// Smooth gradients and a shaded disc with sharp edges, a little sensor-like noise, and text-like
// stripes: what photo prints are made of.
std::vector<BYTE> PhotoPage() {
    std::vector<BYTE> page(kPageBytes);
    std::mt19937 rng(1);
    for (int y = 0; y < kLines; ++y) {
        for (int x = 0; x < kDots; ++x) {
            const double dx = x - kDots * 0.5, dy = y - kLines * 0.4;
            const bool disc = dx * dx + dy * dy < 600.0 * 600.0;
            // x / 3 groups the dots in threes and every fifth group is dark: bars 3 dots wide that
            // repeat every 15 dots, such as x = 0 to 2 and 15 to 17.
            const bool stripes = y > kLines * 0.85 && (x / 3) % 5 == 0;
            for (int c = 0; c < 3; ++c) {
                double v = disc ? 90 + 100 * std::cos((dx + c * 40) / 400.0) * std::sin(dy / 500.0)
                                : 255.0 * y / kLines * (0.6 + 0.13 * c) + 30.0 * x / kDots;
                if (stripes) v = 20;
                // The cast to int comes before the subtraction because the generator's values are
                // unsigned: 0 to 6 becomes -3 to 3 instead of wrapping.
                v += static_cast<int>(rng() % 7) - 3;
                // Near the top of the disc the shading falls to about 90 - 93 = -3 even before
                // noise, and converting a negative double to BYTE is undefined, so the value is
                // clamped first.
                page[(static_cast<std::size_t>(y) * kDots + x) * 3 + c] =
                    static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
            }
        }
    }
    return page;
}

std::vector<BYTE> RandomPage() {
    std::vector<BYTE> page(kPageBytes);
    std::mt19937 rng(2);
    for (BYTE& b : page) b = static_cast<BYTE>(rng());
    return page;
}

// Best of a few runs of memcpy over the page's bytes, in this process, before the engine runs.
double MemcpySecondsPerPage() {
    // The static initialiser runs once, so the ratios of all benchmarks in a process divide by the
    // same number.
    static double best = [] {
        std::vector<BYTE> from = RandomPage(), to(kPageBytes);
        double b = 1e9;
        for (int k = 0; k < 20; ++k) {
            auto t0 = std::chrono::steady_clock::now();
            std::memcpy(to.data(), from.data(), kPageBytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
            // The minimum is kept because interruptions can only lengthen a copy.
            b = std::min(b, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        return b;
    }();
    return best;
}

// seconds is the sum over all iterations, so it is divided by their count first. A page of 10 ms
// gives 10,000,000 / 5,052,560 = about 1.98 ns per dot.
void Report(benchmark::State& state, double seconds) {
    const double perPage = seconds / static_cast<double>(state.iterations());
    state.counters["ms_per_page"] = perPage * 1e3;
    state.counters["ns_per_dot"] = perPage * 1e9 / (static_cast<double>(kDots) * kLines);
    state.counters["x_memcpy"] = perPage / MemcpySecondsPerPage();
}

void BM_MemcpyPage(benchmark::State& state) {
    std::vector<BYTE> from = RandomPage(), to(kPageBytes);
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), kPageBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // The registration asks for manual time, so this value is what the table shows; the same t
        // goes into seconds so that the counters agree with it.
        state.SetIterationTime(t);
        seconds += t;
    }
    Report(state, seconds);
}

// One page as the filter engine runs it: set-up, then every line into a buffer of its own.
void FilterPage(benchmark::State& state, const std::vector<BYTE>& page) {
    const Calorix* lib = Library();
    if (!lib) {
        state.SkipWithError("Calorix.so not loadable");
        return;
    }
    SHORT status = 0;
    HANDLE engine = lib->InitEx(3, nullptr, &status);
    // The standard glossy set of TankPram.bin: yellow, magenta, cyan.
    const LONG gain[3] = {80, 88, 96}, cut[3] = {64, 64, 72};
    for (int c = 0; c < 3; ++c) lib->SetParameter[c](engine, 16384, 2048, gain[c], cut[c], 40, 12);
    // Four bytes per dot give 7376 bytes, more than the 5532 of an input line; the buffer is
    // reused for every line.
    std::vector<BYTE> out(kDots * 4);
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        // The page set-up is repeated in each iteration and lies inside the timed part, so
        // ms_per_page includes it.
        lib->SetDotsPerLine(engine, kDots);
        lib->SetLinesPerPage(engine, kLines);
        lib->PreFilter(engine);
        for (int y = 0; y < kLines; ++y) lib->Filter(engine, page.data() + y * kLineBytes, out.data());
        benchmark::DoNotOptimize(out.data());
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        seconds += t;
    }
    lib->Fin(engine);
    Report(state, seconds);
}

void BM_FilterPhotoPage(benchmark::State& state) {
    // Google Benchmark may call this function several times while it settles the iteration count;
    // the static keeps the page from being built again each time.
    static const std::vector<BYTE> page = PhotoPage();
    FilterPage(state, page);
}

void BM_FilterRandomPage(benchmark::State& state) {
    static const std::vector<BYTE> page = RandomPage();
    FilterPage(state, page);
}

// The same page through each kernel in turn, forced inside the library's objects (the loaded
// library above always makes the automatic choice).
void BM_KernelPhotoPage(benchmark::State& state) {
    static const std::vector<BYTE> page = PhotoPage();
    const auto kernel = static_cast<calorix::KernelChoice>(state.range(0));
    // Tested before anything is forced or created, so this return has nothing to undo.
    if (!calorix::KernelAvailable(kernel)) {
        state.SkipWithError("kernel not runnable here");
        return;
    }
    calorix::ForceKernel(kernel);
    calorix::FillByteProducts();
    SHORT status = 0;
    calorix::TankEngine* engine = calorix::CreateEngine(3, nullptr, &status);
    const LONG gain[3] = {80, 88, 96}, cut[3] = {64, 64, 72};
    for (int c = 0; c < 3; ++c)
        calorix::SetChannelParameters(engine, c, calorix::TankParameterSet{16384, 2048, gain[c], cut[c], 40, 12});
    std::vector<BYTE> out(kDots * 4);
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        calorix::SetDotsPerLine(engine, kDots);
        calorix::StartPage(engine);
        for (int y = 0; y < kLines; ++y)
            calorix::FilterLine(engine, 0, 3, 3, page.data() + y * kLineBytes, out.data());
        benchmark::DoNotOptimize(out.data());
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(t);
        seconds += t;
    }
    calorix::DestroyEngine(engine);
    // ForceKernel takes no engine, so the choice is not tied to the one destroyed above; going
    // back to automatic keeps it from reaching later runs.
    calorix::ForceKernel(calorix::KernelChoice::kAutomatic);
    state.SetLabel(kernel == calorix::KernelChoice::kPlain    ? "plain"
                   : kernel == calorix::KernelChoice::kScalar ? "scalar"
                                                               : "avx2");
    Report(state, seconds);
}

BENCHMARK(BM_MemcpyPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterPhotoPage)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRandomPage)->UseManualTime()->Unit(benchmark::kMillisecond);
// Each Arg is an enum value that arrives as state.range(0). The label expression calls anything
// other than plain and scalar "avx2", so a further kernel needs a label there too.
BENCHMARK(BM_KernelPhotoPage)
    ->Arg(static_cast<int>(calorix::KernelChoice::kPlain))
    ->Arg(static_cast<int>(calorix::KernelChoice::kScalar))
    ->Arg(static_cast<int>(calorix::KernelChoice::kAvx2))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
