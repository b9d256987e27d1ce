// qpx-print for a 4 x 6 photo, from the picture file to the complete command-stream file, run
// in-process through the same library as the tool. The floor is memcpy of the page canvas
// (1240 x 1844 dots of 3 bytes), measured in the same run; x_memcpy is the job's time over it.
//
//   Memcpy4x6Canvas      the floor
//   DecodeJpegPhoto      reading the 1800 x 1200 JPEG alone
//   PrintJpegPhoto4x6    the whole job: settings through the user-interface driver, the picture
//                        decoded, stretched by GDI and placed and spooled by the graphics driver
//   PrintBmpPhoto4x6     the same from an uncompressed BMP, nearly without decoding
//   (/1 = the Vista builds of both drivers)
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "print/test_pictures.h"
#include "tools/qpx-print/image_file.h"
#include "tools/qpx-print/print_job.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kCanvasBytes = size_t{1240} * 1844 * 3;
// A 6 x 4 inch photo at 300 dpi, printed on 4 x 6 inch paper in landscape at 100 %.
constexpr int kPhotoWidth = 1800;
constexpr int kPhotoHeight = 1200;

// Smooth sky and ground, a textured middle: enough detail that JPEG has work to do.
Picture PhotoLike() {
    Picture p{kPhotoWidth, kPhotoHeight, {}};
    p.pixels.reserve(static_cast<size_t>(kPhotoWidth) * kPhotoHeight);
    for (int y = 0; y < kPhotoHeight; ++y) {
        for (int x = 0; x < kPhotoWidth; ++x) {
            const double t = static_cast<double>(y) / kPhotoHeight;
            const double ripple = 40 * std::sin(x * 0.05) * std::cos(y * 0.03);
            auto level = [](double v) {
                return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
            };
            if (t < 0.55) {
                p.pixels.push_back(Rgb{level(60 + 150 * t), level(110 + 120 * t), 235});
            } else {
                p.pixels.push_back(Rgb{level(70 + ripple), level(120 + ripple * 0.7),
                                       level(40 + (x * 7 + y * 3) % 23)});
            }
        }
    }
    return p;
}

struct BenchFiles {
    std::string dir;
    std::string jpeg;
    std::string bmp;
    std::vector<uint8_t> jpegBytes;
};

const BenchFiles& Files() {
    static BenchFiles files = [] {
        BenchFiles f;
        char pattern[] = "/tmp/qpx-print-bench-XXXXXX";
        f.dir = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        const Picture photo = PhotoLike();
        f.jpegBytes = JpegBytes(photo, 90, false);
        f.jpeg = f.dir + "/photo.jpg";
        f.bmp = f.dir + "/photo.bmp";
        WriteFileBytes(f.jpeg, f.jpegBytes);
        WriteFileBytes(f.bmp, BmpBytes(photo, 24, false));
        return f;
    }();
    return files;
}

// Best of several copies of the canvas, in nanoseconds.
double MemcpyNanos() {
    static std::vector<uint8_t> from(kCanvasBytes, 1), to(kCanvasBytes, 0);
    double best = 1e300;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), kCanvasBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::nano>(t1 - t0).count());
    }
    return best;
}

void Report(benchmark::State& state, double nanosPerRun) {
    state.counters["ms"] = nanosPerRun / 1e6;
    state.counters["x_memcpy"] = nanosPerRun / MemcpyNanos();
}

void Memcpy4x6Canvas(benchmark::State& state) {
    std::vector<uint8_t> from(kCanvasBytes, 1), to(kCanvasBytes, 0);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kCanvasBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kCanvasBytes));
}

void DecodeJpegPhoto(benchmark::State& state) {
    const BenchFiles& f = Files();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ImageBuffer image;
        std::string error;
        if (!DecodeImage(f.jpegBytes.data(), f.jpegBytes.size(), kMaxImagePixels, &image, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(image.bgr.data());
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    Report(state, total / static_cast<double>(state.iterations()));
}

void PrintPhoto(benchmark::State& state, const std::string& picture) {
    const BenchFiles& f = Files();
    PrintOptions options;
    options.images = {picture};
    options.paper = "4x6";
    options.orientation = 2;
    options.zoom = 100;
    options.vista = state.range(0) != 0;
    options.storeFolder = f.dir + "/printers";
    options.output = f.dir + "/photo.qpx";
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        PrintJobResult result;
        std::string error;
        if (!RunPrintJob(options, &result, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        total += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0)
                     .count();
    }
    Report(state, total / static_cast<double>(state.iterations()));
}

void PrintJpegPhoto4x6(benchmark::State& state) { PrintPhoto(state, Files().jpeg); }
void PrintBmpPhoto4x6(benchmark::State& state) { PrintPhoto(state, Files().bmp); }

BENCHMARK(Memcpy4x6Canvas)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeJpegPhoto)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintJpegPhoto4x6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PrintBmpPhoto4x6)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(Files().dir);
    return 0;
}
