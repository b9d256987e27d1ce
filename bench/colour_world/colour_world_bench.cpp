// A 6 x 9 inch page (1844 x 2740 dots) matched from the default source profile to the printer
// profile: SDKCMMatchPixelMap, the plain one-pixel-at-a-time kernel, LittleCMS cmsDoTransform
// (8-bit RGB both sides, same profiles, same intent) and a memcpy of the page, on a photo-like
// page and on a page with large flat areas; and building a world against cmsCreateTransform.
// Before timing, the fast kernel's page is compared byte for byte with the plain kernel's.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "colour/colour_world.h"
#include "colour/matching_kernels.h"

namespace {

// Times four ways of passing over the same page (a plain copy, the colour world's matcher, its
// plain kernel and LittleCMS), then the cost of building each kind of transform. main first runs
// FastKernelMatchesPlain, which also gets both pages built, and starts timing only if it succeeds.
// Worlds come from BuildWorld and are disposed of by the function that asked for them.
// RatioReporter collects times by benchmark name and prints the ratios after the last run, so the
// names, page suffixes and millisecond unit must stay in step with it.
constexpr LONG kWidth = 1844;
constexpr LONG kLines = 2740;
constexpr std::size_t kPageBytes = static_cast<std::size_t>(kWidth) * kLines * 3;
// Passed to both libraries, so it must mean the same intent in each for a fair comparison; in
// LittleCMS 0 is INTENT_PERCEPTUAL.
constexpr DWORD kIntent = 0;   // perceptual: the stage's default

const std::string kSourcePath = std::string(QPX_DRIVER_DIR) + "/R17O50.ICC";
const std::string kPrinterPath = std::string(QPX_DRIVER_DIR) + "/P4410A1.ICC";

// Clamping comes first because converting an out-of-range double to BYTE is undefined. The
// fraction is then dropped, so 12.7 becomes 12.
BYTE Clamp(double v) { return static_cast<BYTE>(std::clamp(v, 0.0, 255.0)); }

// Smooth shapes of several scales plus sensor-like noise, so that neighbouring dots are close
// but seldom equal, as in a photograph.
void PhotoDot(int x, int y, std::mt19937& random, BYTE* p) {
    std::normal_distribution<double> noise(0.0, 2.5);
    for (int k = 0; k < 3; ++k) {
        // The waves add up to at most 70 + 35 + 15 = 120 either way around 120, so v stays within
        // 0 to 240 and only the noise can push it out of a byte's range. k shifts the phases so
        // that the three channels differ.
        double v = 120 + 70 * std::sin(x * 0.0041 + 1.7 * k) * std::cos(y * 0.0029 + 0.9 * k) +
                   35 * std::sin((x + 2 * y) * 0.021 + k) + 15 * std::cos((3 * x - y) * 0.063 + 2 * k);
        p[k] = Clamp(v + noise(random));
    }
}

std::vector<BYTE> PhotoPage() {
    std::vector<BYTE> page(kPageBytes);
    std::mt19937 random(1);
    for (int y = 0; y < kLines; ++y) {
        for (int x = 0; x < kWidth; ++x) PhotoDot(x, y, random, &page[(static_cast<std::size_t>(y) * kWidth + x) * 3]);
    }
    return page;
}

// White paper with large blocks of solid colour and one photo inset of a tenth of the page.
std::vector<BYTE> FlatPage() {
    std::vector<BYTE> page(kPageBytes, 255);
    std::mt19937 random(2);
    const BYTE colours[][3] = {{200, 30, 40}, {20, 90, 180}, {250, 210, 0}, {40, 40, 40}, {120, 200, 120}};
    for (int y = 0; y < kLines; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            BYTE* p = &page[(static_cast<std::size_t>(y) * kWidth + x) * 3];
            if (x >= 100 && x < 700 && y >= 1800 && y < 2500) {
                PhotoDot(x, y, random, p);
            } else if (y >= 150 && y < 1650 && x >= 120 && x < 1720) {
                // Blocks are 400 dots by 300 lines, four across and five down. For x = 950, y =
                // 500 the index is 350 / 300 + 830 / 400 = 1 + 2 = 3, the dark grey. Adding row
                // and column gives blocks that share an edge different colours.
                int block = ((y - 150) / 300 + (x - 120) / 400) % 5;
                std::memcpy(p, colours[block], 3);
            }
        }
    }
    return page;
}

// Both pages are built on the first call, whichever kind is asked for, and live until the process
// ends, so the reference stays valid. Kind 0 is the photo page, anything else the flat one.
const std::vector<BYTE>& Page(int kind) {
    static const std::vector<BYTE> photo = PhotoPage();
    static const std::vector<BYTE> flat = FlatPage();
    return kind == 0 ? photo : flat;
}

const char* PageName(int kind) { return kind == 0 ? "photo" : "flat"; }

// Returns null when a profile cannot be opened, after closing the one already open. Otherwise the
// caller owns the world and must release it with SDKCMDisposeColorWorld. Both profiles are closed
// here, so callers use the world without them.
LPVOID BuildWorld() {
    SDKCM_PROFILE_REF source{}, printer{};
    if (SDKCMOpenProfile(kSourcePath.c_str(), &source) != 0) return nullptr;
    if (SDKCMOpenProfile(kPrinterPath.c_str(), &printer) != 0) {
        SDKCMCloseProfile(&source);
        return nullptr;
    }
    LPVOID world = SDKCMCreateColorWorld(kIntent, &source, nullptr, &printer, nullptr);
    SDKCMCloseProfile(&source);
    SDKCMCloseProfile(&printer);
    return world;
}

// LittleCMS lets the profiles be closed once the transform exists, so only the transform is handed
// back, for the caller to delete. It is null if either profile fails to open.
cmsHTRANSFORM BuildLcmsTransform() {
    cmsHPROFILE source = cmsOpenProfileFromFile(kSourcePath.c_str(), "r");
    cmsHPROFILE printer = cmsOpenProfileFromFile(kPrinterPath.c_str(), "r");
    cmsHTRANSFORM t = nullptr;
    if (source != nullptr && printer != nullptr) {
        t = cmsCreateTransform(source, TYPE_RGB_8, printer, TYPE_RGB_8, kIntent, 0);
    }
    if (source != nullptr) cmsCloseProfile(source);
    if (printer != nullptr) cmsCloseProfile(printer);
    return t;
}

void SetPageCounters(benchmark::State& state) {
    const double pixels = static_cast<double>(kWidth) * kLines;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPageBytes));
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * pixels,
                                                    benchmark::Counter::kIsRate);
}

void BM_Memcpy(benchmark::State& state) {
    const std::vector<BYTE>& page = Page(static_cast<int>(state.range(0)));
    std::vector<BYTE> out(kPageBytes);
    for (auto _ : state) {
        std::memcpy(out.data(), page.data(), kPageBytes);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPageCounters(state);
    state.SetLabel(PageName(static_cast<int>(state.range(0))));
}

void BM_MatchPixelMap(benchmark::State& state) {
    const std::vector<BYTE>& page = Page(static_cast<int>(state.range(0)));
    std::vector<BYTE> out(kPageBytes);
    LPVOID world = BuildWorld();
    if (world == nullptr) {
        state.SkipWithError("no colour world from the default profiles");
        return;
    }
    // Rows are packed, 1844 x 3 = 5532 bytes apart. The cast is needed because the map holds a
    // non-const pointer for the source too; the page is shared by the benchmarks, so it must only
    // be read through it.
    SDKCM_PIXELMAP source{kWidth, kLines, 3, kWidth * 3, const_cast<BYTE*>(page.data())};
    SDKCM_PIXELMAP destination{kWidth, kLines, 3, kWidth * 3, out.data()};
    for (auto _ : state) {
        SDKCMMatchPixelMap(world, &source, &destination);
        benchmark::ClobberMemory();
    }
    SDKCMDisposeColorWorld(world);
    SetPageCounters(state);
    state.SetLabel(PageName(static_cast<int>(state.range(0))));
}

// The plain kernel: one pixel at a time with the one-entry cache, the formula as written.
void BM_PlainKernel(benchmark::State& state) {
    const std::vector<BYTE>& page = Page(static_cast<int>(state.range(0)));
    std::vector<BYTE> out(kPageBytes);
    LPVOID world = BuildWorld();
    if (world == nullptr) {
        state.SkipWithError("no colour world from the default profiles");
        return;
    }
    // With no padding between rows, the page can be passed as one row of 5,052,560 pixels.
    // Interleaved RGB needs only slot 0 of source and destination; the braces zero the rest.
    MatchRun run{};
    run.source[0] = page.data();
    run.destination[0] = out.data();
    run.pixelsPerRow = static_cast<std::size_t>(kWidth) * kLines;
    run.rows = 1;
    // Looked up before the loop so that only the matching itself is timed.
    MatchKernel kernel = PlainMatchKernel(kPixelKernel3To3);
    for (auto _ : state) {
        kernel(static_cast<const COLOUR_WORLD_HEADER*>(world), &run);
        benchmark::ClobberMemory();
    }
    SDKCMDisposeColorWorld(world);
    SetPageCounters(state);
    state.SetLabel(PageName(static_cast<int>(state.range(0))));
}

void BM_LcmsDoTransform(benchmark::State& state) {
    const std::vector<BYTE>& page = Page(static_cast<int>(state.range(0)));
    std::vector<BYTE> out(kPageBytes);
    cmsHTRANSFORM t = BuildLcmsTransform();
    if (t == nullptr) {
        state.SkipWithError("no LittleCMS transform");
        return;
    }
    for (auto _ : state) {
        // The size is a count of pixels, not bytes: 5,052,560 for the page.
        cmsDoTransform(t, page.data(), out.data(), static_cast<cmsUInt32Number>(kWidth) * kLines);
        benchmark::ClobberMemory();
    }
    cmsDeleteTransform(t);
    SetPageCounters(state);
    state.SetLabel(PageName(static_cast<int>(state.range(0))));
}

// Opening both profiles, building, closing: what the colour-matching stage does per page.
void BM_CreateColorWorld(benchmark::State& state) {
    for (auto _ : state) {
        LPVOID world = BuildWorld();
        if (world == nullptr) {
            state.SkipWithError("no colour world");
            return;
        }
        SDKCMDisposeColorWorld(world);
    }
}

void BM_LcmsCreateTransform(benchmark::State& state) {
    for (auto _ : state) {
        cmsHTRANSFORM t = BuildLcmsTransform();
        if (t == nullptr) {
            state.SkipWithError("no LittleCMS transform");
            return;
        }
        cmsDeleteTransform(t);
    }
}

// DenseRange(0, 1) runs the benchmark once per page kind and adds /0 or /1 to its name, the suffix
// by which Finalize finds the times.
BENCHMARK(BM_Memcpy)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchPixelMap)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainKernel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsDoTransform)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateColorWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LcmsCreateTransform)->Unit(benchmark::kMillisecond);

// The fast kernel must give the plain kernel's bytes on both pages; a difference stops the run.
bool FastKernelMatchesPlain() {
    // Both kernels work from this one world, so a difference cannot come from two separate builds.
    // If no world can be built the result is false as well, and main then ends before timing even
    // the plain copy.
    LPVOID world = BuildWorld();
    if (world == nullptr) return false;
    bool same = true;
    for (int kind = 0; kind < 2 && same; ++kind) {
        const std::vector<BYTE>& page = Page(kind);
        std::vector<BYTE> fast(kPageBytes), plain(kPageBytes);
        SDKCM_PIXELMAP source{kWidth, kLines, 3, kWidth * 3, const_cast<BYTE*>(page.data())};
        SDKCM_PIXELMAP destination{kWidth, kLines, 3, kWidth * 3, fast.data()};
        SDKCMMatchPixelMap(world, &source, &destination);
        MatchRun run{};
        run.source[0] = page.data();
        run.destination[0] = plain.data();
        run.pixelsPerRow = static_cast<std::size_t>(kWidth) * kLines;
        run.rows = 1;
        PlainMatchKernel(kPixelKernel3To3)(static_cast<const COLOUR_WORLD_HEADER*>(world), &run);
        same = fast == plain;
        std::printf("%s page: fast kernel %s the plain kernel\n", PageName(kind), same ? "identical to" : "DIFFERS FROM");
    }
    SDKCMDisposeColorWorld(world);
    return same;
}

// Console output as usual, then each page run as a multiple of memcpy and of LittleCMS.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as mean and median are left out, and a failed run stores nothing.
            // Repetitions under one name overwrite each other, so the last one counts.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-26s %10s %10s %12s\n", "run", "ms", "x memcpy", "LittleCMS /");
        for (int kind = 0; kind < 2; ++kind) {
            const std::string page = "/" + std::to_string(kind);
            const double memcpyTime = Time("BM_Memcpy" + page);
            const double lcmsTime = Time("BM_LcmsDoTransform" + page);
            for (const char* name : {"BM_Memcpy", "BM_MatchPixelMap", "BM_PlainKernel", "BM_LcmsDoTransform"}) {
                const double t = Time(name + page);
                // Time gives 0 for a run that failed or was filtered out; its row is skipped.
                if (t <= 0) continue;
                // name + 3 drops the "BM_" prefix. With t = 30, memcpy at 2 and LittleCMS at 60,
                // the row shows 15.00 and 2.00, so a last column above 1 means faster than
                // LittleCMS. A missing base prints as 0.00.
                std::printf("%-26s %10.3f %10.2f %12.2f\n", (std::string(name + 3) + " " + PageName(kind)).c_str(), t,
                            memcpyTime > 0 ? t / memcpyTime : 0.0, lcmsTime > 0 ? lcmsTime / t : 0.0);
            }
        }
        const double build = Time("BM_CreateColorWorld"), lcmsBuild = Time("BM_LcmsCreateTransform");
        if (build > 0 && lcmsBuild > 0) {
            std::printf("%-26s %10.3f %10s %12.2f\n", "CreateColorWorld", build, "", lcmsBuild / build);
            std::printf("%-26s %10.3f %10s %12.2f\n", "LcmsCreateTransform", lcmsBuild, "", 1.0);
        }
    }

private:
    double Time(const std::string& name) const {
        auto it = times_.find(name);
        return it == times_.end() ? 0.0 : it->second;
    }
    // Keyed by the full benchmark name; the values are milliseconds because every registration
    // above asks for that unit.
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the flags it knows out of argv, so anything left over is an unknown option
    // and ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!FastKernelMatchesPlain()) return 2;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
