// Whole pages through the tone-curve and MTF stages, each beside a memcpy of the same page
// measured in the same run; the table at the end gives every stage as a multiple of memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "filter/pipeline/mtf_line_kernels.h"
#include "filter/pipeline/mtf_stage.h"
#include "filter/pipeline/parameter_block.h"
#include "filter/pipeline/tone_apply_paths.h"
#include "filter/pipeline/tone_curve_stage.h"

namespace {

// One paper size of the benchmark: `name` labels the rows of the final table, and the position in
// kPages is the number each benchmark receives as its range argument.
struct PageSize {
    const char* name;
    DWORD width;
    DWORD lines;
};
// Dot sizes of two of the papers: 4 x 6 and 6 x 9 inch at 300 dpi.
const PageSize kPages[] = {{"4x6", 1240, 1844}, {"6x9", 1844, 2740}};

// Builds a page of three bytes per pixel from a fixed seed, so stages compared at the same size
// start from identical bytes. The cast makes the product size_t: 1240 x 1844 x 3 gives 6859680
// bytes.
std::vector<BYTE> RandomPage(const PageSize& page)
{
    std::mt19937 random(1);
    std::vector<BYTE> bytes(static_cast<size_t>(page.width) * page.lines * 3);
    for (BYTE& b : bytes) {
        b = static_cast<BYTE>(random());
    }
    return bytes;
}

// Fills kToneTableCount tables, so the caller's array must be that long. The seed differs from
// RandomPage's, which keeps the entries from repeating the page's own byte sequence.
void RandomTables(TONE_TABLE* tables)
{
    std::mt19937 random(2);
    for (DWORD t = 0; t < kToneTableCount; ++t) {
        tables[t].direction = tables[t].polarity = 1;
        for (BYTE& e : tables[t].entries) {
            e = static_cast<BYTE>(random());
        }
    }
}

// Call after the timing loop, once iterations() covers the whole run. A rate divides the value by
// the run's time and kInvert turns the result over: 10 iterations in 0.05 s give 0.01 / 0.05 =
// 0.2, inverted 5 ms per page. For the 4x6 page the same run gives 0.05 / 0.0228656, about 2.19 ns
// per pixel.
void SetPageCounters(benchmark::State& state, const PageSize& page)
{
    const double pixels = static_cast<double>(page.width) * page.lines;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixels * 3));
    state.counters["ms/page"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1e-3,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["ns/pixel"] = benchmark::Counter(static_cast<double>(state.iterations()) * pixels * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The baseline of the ratio table. RatioReporter looks it up by the literal name "BM_Memcpy/", so
// renaming this function empties that table.
void BM_Memcpy(benchmark::State& state)
{
    const PageSize& page = kPages[state.range(0)];
    const std::vector<BYTE> source = RandomPage(page);
    std::vector<BYTE> destination(source.size());
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        // Together with the clobber this makes the copy observable; otherwise the compiler could
        // drop a memcpy whose result is never read.
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    SetPageCounters(state, page);
}

void BM_InputToneCurve(benchmark::State& state)
{
    const PageSize& page = kPages[state.range(0)];
    std::vector<BYTE> raster = RandomPage(page);
    TONE_TABLE tables[kToneTableCount];
    RandomTables(tables);
    for (auto _ : state) {
        // The raster is not refilled between iterations, so each pass after the first starts from
        // what the previous one left. Refilling here would add a page copy to the measured time.
        ToneApplyInput(tables, raster.data(), static_cast<SIZE_T>(page.width) * page.lines);
        benchmark::ClobberMemory();
    }
    SetPageCounters(state, page);
}

void BM_InputToneCurvePortable(benchmark::State& state)
{
    const PageSize& page = kPages[state.range(0)];
    std::vector<BYTE> raster = RandomPage(page);
    TONE_TABLE tables[kToneTableCount];
    RandomTables(tables);
    for (auto _ : state) {
        TONE_COMPONENT_TABLES combined;
        // Combining the tables stays inside the loop so that its cost counts toward the page. The
        // next call then gets the raster as both source and destination.
        ToneCombineTables(tables, &combined);
        ToneApplyCombinedPortable(&combined, raster.data(), raster.data(), static_cast<SIZE_T>(page.width) * page.lines);
        benchmark::ClobberMemory();
    }
    SetPageCounters(state, page);
}

void BM_OutputToneCurve(benchmark::State& state)
{
    const PageSize& page = kPages[state.range(0)];
    const std::vector<BYTE> source = RandomPage(page);
    std::vector<BYTE> destination(source.size());
    TONE_TABLE tables[kToneTableCount];
    RandomTables(tables);
    for (auto _ : state) {
        // Source and destination are separate here, so unlike the input benchmarks each iteration
        // reads the same unmodified page.
        ToneApplyOutput(tables, source.data(), destination.data(), static_cast<SIZE_T>(page.width) * page.lines);
        benchmark::ClobberMemory();
    }
    SetPageCounters(state, page);
}

// The MTF stage as the page conversion runs it: set-up, then all lines in one call.
// `lineKernel` -1 keeps the loop the set-up chose.
void RunMtf(benchmark::State& state, const std::vector<BYTE>& block, int lineKernel)
{
    const PageSize& page = kPages[state.range(0)];
    const std::vector<BYTE> source = RandomPage(page);
    // Leaves room for two rows beyond the page: 7440 extra bytes at a width of 1240.
    std::vector<BYTE> destination(source.size() + static_cast<size_t>(page.width) * 3 * 2);
    std::vector<BYTE> lineBlock(MtfLineBlockBytes(page.width));
    MTF_CONTEXT context;
    for (auto _ : state) {
        MtfSetup(&context, block.data(), page.width, page.lines, lineBlock.data());
        if (lineKernel >= 0) {
            // Must come between set-up and run: MtfSetup picks a loop itself, and since it runs in
            // each iteration the override has to be repeated too.
            context.lineKernel = static_cast<WORD>(lineKernel);
        }
        benchmark::DoNotOptimize(MtfRun(&context, source.data(), page.lines, destination.data()));
        benchmark::ClobberMemory();
    }
    SetPageCounters(state, page);
}

// Returned by value, so a benchmark can change its own block, as BM_MtfFullKernel does, without
// touching the others.
std::vector<BYTE> DefaultBlock()
{
    std::vector<BYTE> block(kParameterBlockSize);
    ParameterBlockReset(block.data(), "");
    return block;
}

void BM_MtfDefaultKernel(benchmark::State& state) { RunMtf(state, DefaultBlock(), -1); }

void BM_MtfDefaultKernelUngrouped(benchmark::State& state)
{
    // Without AVX2 support this falls back to the portable loop, and the result then measures the
    // same thing as BM_MtfDefaultKernelPortable.
    RunMtf(state, DefaultBlock(), MtfVectorKernelSupported() ? MTF_LINE_KERNEL_AVX2 : MTF_LINE_KERNEL_PORTABLE);
}

void BM_MtfDefaultKernelPortable(benchmark::State& state) { RunMtf(state, DefaultBlock(), MTF_LINE_KERNEL_PORTABLE); }

void BM_MtfFullKernel(benchmark::State& state)
{
    std::vector<BYTE> block = DefaultBlock();
    for (DWORD e = 0; e < 25; ++e) {
        // Entry 12 is the middle of the 25. The values sum to 124 - 24 = 100, and none of them is
        // zero.
        ParameterBlockSetMtfValue(block.data(), e, e == 12 ? 124 : -1);
    }
    RunMtf(state, block, -1);
}

// The range values 0 and 1 index kPages and end the benchmark's name, as in "BM_Memcpy/1".
// RatioReporter reads the page back from that suffix.
BENCHMARK(BM_Memcpy)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputToneCurve)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InputToneCurvePortable)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OutputToneCurve)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MtfDefaultKernel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MtfDefaultKernelUngrouped)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MtfDefaultKernelPortable)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MtfFullKernel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Console output as usual, plus each run's time as a multiple of the memcpy of its page.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Aggregates such as means and failed runs are left out. A name reported twice keeps
            // its last time.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    // The ratios wait until all runs are in, so the baseline need not run first. Rows come out in
    // the map's name order, not in run order.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-34s %10s %10s\n", "stage / page", "ms", "x memcpy");
        for (const auto& [name, time] : times_) {
            const std::string::size_type slash = name.rfind('/');
            // For "BM_InputToneCurve/1" the slash is at 17: `size` becomes "1", the baseline
            // "BM_Memcpy/1" and the label "InputToneCurve 6x9".
            const std::string size = name.substr(slash + 1);
            const auto base = times_.find("BM_Memcpy/" + size);
            // With the baseline filtered out on the command line there is nothing to divide by, so
            // the row is dropped.
            if (base == times_.end() || base->second <= 0) {
                continue;
            }
            const int index = std::stoi(size);
            const std::string label = name.substr(3, slash - 3) + " " + kPages[index].name;
            std::printf("%-34s %10.3f %10.2f\n", label.c_str(), time, time / base->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever remains is a mistyped or
    // unknown option.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
