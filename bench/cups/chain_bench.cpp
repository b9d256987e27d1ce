// The whole CUPS chain for one 4 x 6 page, from a JPEG and from a PDF, against the same
// cupsfilter chain stopped at the raster: the difference is the driver's share (rastertoqpx
// and qpxtoprinter). Real time, since the work runs in the filter processes. A memcpy of the
// page's printer data is the floor measured in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "cups_test_support.h"

namespace {

struct Sources {
    std::string jpeg;
    std::string pdf;
    std::string out;
};

const Sources& Files() {
    static Sources s = [] {
        Sources f;
        std::string folder = ScratchFolder();
        std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(1240, 1844), 92);
        f.jpeg = folder + "/photo.jpg";
        f.pdf = folder + "/photo.pdf";
        f.out = folder + "/out";
        WriteBytes(f.jpeg, jpeg);
        WriteBytes(f.pdf, PdfShowingJpeg(jpeg, 1240, 1844, "297.60", "442.56"));
        return f;
    }();
    return s;
}

void Chain(benchmark::State& state, bool pdf, bool toPrinter) {
    const Sources& f = Files();
    std::string mime = toPrinter ? "printer/qpx" : "application/vnd.cups-raster";
    for (auto _ : state) {
        RunResult r = RunCupsfilter(pdf ? f.pdf : f.jpeg, mime, {"PageSize=4x6inch"}, f.out);
        if (r.status != 0) state.SkipWithError(r.errors.c_str());
    }
}

void BM_JpegToRaster(benchmark::State& s) { Chain(s, false, false); }
void BM_JpegToPrinter(benchmark::State& s) { Chain(s, false, true); }
void BM_PdfToRaster(benchmark::State& s) { Chain(s, true, false); }
void BM_PdfToPrinter(benchmark::State& s) { Chain(s, true, true); }

// One 4 x 6 page of printer data for the first engine.
void BM_MemcpyPage(benchmark::State& state) {
    std::vector<uint8_t> from(1240 * 1844 * 3, 7), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(from.size()));
}

}  // namespace

BENCHMARK(BM_MemcpyPage);
BENCHMARK(BM_JpegToRaster)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_JpegToPrinter)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdfToRaster)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_PdfToPrinter)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
