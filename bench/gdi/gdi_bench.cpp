// EngStretchBlt HALFTONE at photo sizes, each run also reporting its time as a multiple of a
// memcpy of the destination's bytes measured in the same process ("x_memcpy").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/gdi_testing.h"
#include "platform/winddi.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the fastest of 30 copies, so a pass slowed by other activity does not inflate the
// baseline. The start value of 1e9 seconds lets the first pass replace it.
double MemcpySeconds(size_t bytes) {
    std::vector<BYTE> from(bytes, 0x5A);
    std::vector<BYTE> to(bytes);
    double best = 1e9;
    for (int i = 0; i < 30; ++i) {
        auto t0 = Clock::now();
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
    }
    return best;
}

// Owns a top-down 24-bit bitmap and its lock. `handle` must stay declared before `so`, because
// members are initialised in declaration order and the lock needs the handle. The destructor
// unlocks before it deletes.
struct Surface {
    HSURF handle;
    SURFOBJ* so;
    Surface(LONG w, LONG h)
        : handle(reinterpret_cast<HSURF>(
              EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr))),
          so(EngLockSurface(handle)) {}
    ~Surface() {
        EngUnlockSurface(so);
        EngDeleteSurface(handle);
    }
};

void StretchHalftone(benchmark::State& state) {
    const LONG sw = 1800, sh = 1200;
    const LONG dw = static_cast<LONG>(state.range(0));
    const LONG dh = static_cast<LONG>(state.range(1));
    Surface source(sw, sh);
    Surface dest(dw, dh);
    for (LONG y = 0; y < sh; ++y) {
        // Rows are reached through lDelta, since a scan line may be padded beyond its 3 * sw
        // bytes.
        BYTE* row = static_cast<BYTE*>(source.so->pvScan0) + y * source.so->lDelta;
        for (LONG x = 0; x < 3 * sw; ++x) {
            // A repeatable pattern with detail in both directions; x = 10, y = 2 gives (70 + 26) ^
            // 1 = 97.
            row[x] = static_cast<BYTE>((x * 7 + y * 13) ^ (x >> 3));
        }
    }
    // Opposite channel orders make the stretch translate colours as well, even in the 1800 x 1200
    // case where the size does not change.
    HPALETTE bgr = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
    HPALETTE rgb = EngCreatePalette(PAL_RGB, 0, nullptr, 0, 0, 0);
    XLATEOBJ* xlate = GdiCreateXlate(bgr, rgb);
    RECTL d{0, 0, dw, dh};
    RECTL s{0, 0, sw, sh};
    double seconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        BOOL ok = EngStretchBlt(dest.so, source.so, nullptr, nullptr, xlate, nullptr, nullptr, &d,
                                &s, nullptr, HALFTONE);
        // Only the call itself is summed, separately from the library's own timing, to feed the
        // counters below.
        seconds += std::chrono::duration<double>(Clock::now() - t0).count();
        if (!ok) {
            state.SkipWithError("EngStretchBlt failed");
        }
        benchmark::ClobberMemory();
    }
    double perRun = seconds / static_cast<double>(state.iterations());
    // The baseline covers the destination's bytes, not the source's, and is measured outside the
    // loop. At 1844 x 1240 a run of 10 ms means about 4.37 ns per pixel.
    double baseline = MemcpySeconds(3 * static_cast<size_t>(dw) * dh);
    state.counters["ms"] = perRun * 1e3;
    state.counters["ns_per_dest_pixel"] = perRun * 1e9 / (static_cast<double>(dw) * dh);
    state.counters["memcpy_ms"] = baseline * 1e3;
    state.counters["x_memcpy"] = perRun / baseline;
    GdiDeleteXlate(xlate);
    EngDeletePalette(bgr);
    EngDeletePalette(rgb);
}

// 4 x 6 inch at 300 dpi from a 1800 x 1200 photo: a slight enlargement; then a 2:1 reduction,
// and an identity copy for reference.
BENCHMARK(StretchHalftone)
    ->Args({1844, 1240})
    ->Args({900, 600})
    ->Args({1800, 1200})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
