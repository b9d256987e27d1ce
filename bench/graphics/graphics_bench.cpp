// One page through the graphics driver, from DrvStartPage to the flushed raster, against a
// memcpy of the page canvas measured in the same run; and the driver's placement plus raster
// emission on their own. The spooler job goes to the null device, so the figures are the
// driver's work (and GDI's surface erase), not a growing job in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/band_geometry.h"
#include "graphics/column_tiles.h"
#include "graphics/command_stream.h"
#include "graphics/page_placement.h"
#include "graphics/spool_writer.h"
#include "platform/gdi_testing.h"
#include "platform/kernel.h"
#include "platform/spooler_testing.h"
#include "platform/winddi.h"

namespace {

// Used both to add the printer and to open it; the two must match.
const char16_t* kPrinter = u"QPX bench";

// `zoom` is in percent, and orientation 2 means landscape. The canvas size stays in portrait
// pixels for both orientations; HotPath does the swapping.
struct PageCase {
    LONG paper, orientation, zoom;
    LONG canvasW, canvasH;
};
const PageCase k4x6At100 = {276, 1, 100, 1240, 1844};
const PageCase k6x9At400 = {280, 1, 400, 1844, 2740};

HANDLE OpenBenchPrinter() {
    // The static initialiser runs once, so the benchmarks share one printer handle and one open
    // job. Running the set-up again would reset the test spooler while that job is in use. The
    // printer has to be added before it can be opened by name.
    static HANDLE printer = [] {
        SpoolerTestReset();
        SPOOLER_PRINTER_SETUP setup = {};
        setup.pPrinterName = kPrinter;
        SpoolerTestAddPrinter(&setup);
        HANDLE h = nullptr;
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_USE};
        OpenPrinterW(const_cast<LPWSTR>(kPrinter), &h, &defaults);
        DOC_INFO_1W doc = {const_cast<LPWSTR>(u"bench"), const_cast<LPWSTR>(u"/dev/null"), nullptr};
        StartDocPrinterW(h, 1, reinterpret_cast<LPBYTE>(&doc));
        return h;
    }();
    return printer;
}

// Seconds for one memcpy of the canvas, the best of several.
double MemcpySeconds(size_t bytes) {
    std::vector<BYTE> a(bytes, 0x5A), b(bytes);
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

// `seconds` is the time of one page, not of the whole run. The memcpy is timed here, after the
// caller's loop, so it never enters the page's figure.
void ReportRatio(benchmark::State& state, double seconds, size_t canvasBytes) {
    state.counters["x_memcpy"] = seconds / MemcpySeconds(canvasBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * canvasBytes));
}

// Uses only the canvas size of the case; paper, orientation and zoom have no effect on this
// baseline.
void Memcpy(benchmark::State& state, PageCase c) {
    const size_t bytes = static_cast<size_t>(c.canvasW) * c.canvasH * 3;
    std::vector<BYTE> a(bytes, 0x5A), b(bytes);
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// The driver as GDI uses it: DrvEnablePDEV from a devmode with the paper, orientation and zoom.
struct DriverPage {
    // These start out null and are filled in step by step by Open; Close tests them to see what
    // there is to release.
    HMODULE module = nullptr;
    // Indexed by the DDI function number. Slots the driver does not list stay null, and Fn does
    // not check for that, so ask only for functions the driver provides.
    PFN fn[GDI_DDI_INDEX_LIMIT] = {};
    DHPDEV pdev = nullptr;
    HDEV hdev = nullptr;
    SURFOBJ* so = nullptr;
    bool banding = false;

    template <typename T>
    T Fn(ULONG i) const {
        return reinterpret_cast<T>(fn[i]);
    }

    // Follows GDI's order: enable the driver, create the PDEV, tell it its HDEV, then enable and
    // lock the surface. Each step uses results of the ones before, so they cannot be rearranged.
    // `vista` selects the devmode layout and has to suit the library being loaded.
    bool Open(const char* library, const PageCase& c, bool vista) {
        module = LoadLibraryA((std::string(QPX_DRIVER_DIR) + "/" + library).c_str());
        if (!module) return false;
        auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module, "DrvEnableDriver"));
        DRVENABLEDATA data = {};
        if (!enable || !enable(DDI_DRIVER_VERSION_NT5, sizeof(data), &data)) return false;
        // The driver may list its functions in any order, so each is filed under its own iFunc
        // rather than its position.
        for (ULONG i = 0; i < data.c; ++i) fn[data.pdrvfn[i].iFunc] = data.pdrvfn[i].pfn;
        // The second layout has a private part 8 bytes longer. Fields from private offset 632
        // onward move by that shift, while those before it keep their place.
        const DWORD shift = vista ? 8 : 0;
        const WORD extra = vista ? 5788 : 5780;
        // 220 bytes of public DEVMODEW followed by the private part: 6000 bytes in the shorter
        // layout, 6008 in the longer. Whatever is not written below stays zero.
        std::vector<BYTE> dm(220 + extra, 0);
        // Values are stored low byte first at plain byte offsets; 5788, or 0x169C, becomes 9C 16.
        auto put16 = [&](DWORD o, LONG v) { dm[o] = BYTE(v); dm[o + 1] = BYTE(v >> 8); };
        auto put32 = [&](DWORD o, LONG v) { for (int i = 0; i < 4; ++i) dm[o + i] = BYTE(DWORD(v) >> (8 * i)); };
        // The size fields must agree with the buffer: 220 public bytes at offset 68 and the
        // private length at 70.
        put16(64, 0x0401); put16(66, 0x0200); put16(68, 220); put16(70, extra);
        // Orientation and paper size count only when dmFields names them, so these bits go with
        // the two values written next.
        put32(72, DM_ORIENTATION | DM_PAPERSIZE);
        put16(76, c.orientation); put16(78, c.paper);
        // Paper and orientation are repeated in the private part, which begins at 220, and must
        // match the public fields.
        put32(220, c.paper); put32(232, c.orientation); put32(236, 1);
        put32(220 + 632 + shift, c.zoom);
        // The last write ends exactly at the end of the private part in both layouts: 5776 + 4 =
        // 5780, and with the shift 5784 + 4 = 5788.
        put32(220 + 5772 + shift, -1); put32(220 + 5776 + shift, 0x28116119);
        GDIINFO g;
        DEVINFO d;
        pdev = Fn<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
            reinterpret_cast<DEVMODEW*>(dm.data()), nullptr, 0, nullptr, sizeof(g),
            reinterpret_cast<ULONG*>(&g), sizeof(d), &d, nullptr, nullptr, OpenBenchPrinter());
        if (!pdev) return false;
        hdev = GdiTestCreateDevice();
        // The PDEV learns its HDEV before the surface is enabled, because the driver needs that
        // handle to associate a surface with the device.
        Fn<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(pdev, hdev);
        GdiTestSetDevice(hdev, pdev, d.hpalDefault);
        HSURF surface = Fn<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface)(pdev);
        if (!surface) return false;
        so = EngLockSurface(surface);
        GDI_SURFACE_INFO info;
        GdiTestSurfaceInfo(surface, &info);
        // Taken from the surface the driver made rather than from the zoom, so PrintPage follows
        // the driver's own choice.
        banding = info.banding != 0;
        return so != nullptr;
    }
    // Releases in reverse order of Open. The library goes last because the functions called here
    // live in it.
    void Close() {
        if (so) EngUnlockSurface(so);
        if (pdev) {
            Fn<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(pdev);
            Fn<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(pdev);
        }
        if (hdev) GdiTestDeleteDevice(hdev);
        if (module) FreeLibrary(module);
    }
    // Prints one page with nothing drawn on it. An unbanded surface goes out in a single
    // DrvSendPage; a banded one goes through DrvNextBand, which finishes the current band and
    // returns the origin of the next, with x = -1 after the last. The loop tests at the end
    // because there is at least one band.
    void PrintPage() {
        Fn<PFN_DrvStartPage>(INDEX_DrvStartPage)(so);
        if (!banding) {
            Fn<PFN_DrvSendPage>(INDEX_DrvSendPage)(so);
            return;
        }
        POINTL origin = {};
        Fn<PFN_DrvStartBanding>(INDEX_DrvStartBanding)(so, &origin);
        do {
            Fn<PFN_DrvNextBand>(INDEX_DrvNextBand)(so, &origin);
        } while (origin.x != -1);
    }
};

// Opening and closing the driver stay outside the timing. The pages of a run go through one open
// device, so the figure is the cost of a page and not of a start-up.
void DriverPageBench(benchmark::State& state, const char* library, PageCase c, bool vista) {
    DriverPage page;
    if (!page.Open(library, c, vista)) {
        state.SkipWithError("the driver could not be enabled");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        page.PrintPage();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    page.Close();
    ReportRatio(state, seconds / static_cast<double>(state.iterations()),
                static_cast<size_t>(c.canvasW) * c.canvasH * 3);
}

// Which part of the hot path a benchmark times.
enum class HotPart { kPlacementAndRaster, kPlacementOnly, kRasterOnly };

// Placement of an already rendered page, the whitening of what it leaves, and the raster
// emission: the hot path on its own, or one half of it.
void HotPath(benchmark::State& state, PageCase c, HotPart part, graphics::ColumnKernel kernel) {
    using namespace graphics;
    // Checked before forcing, so a processor without the instructions gets a skipped result
    // instead of an illegal instruction.
    if (!ColumnKernelAvailable(kernel)) {
        state.SkipWithError("the processor lacks this kernel");
        return;
    }
    ForceColumnKernel(kernel);
    const bool landscape = c.orientation == 2;
    // The page bitmap: the canvas at 100 % (lying on its side for landscape), scaled by the zoom.
    const LONG portraitW = c.canvasW * c.zoom / 100, portraitH = c.canvasH * c.zoom / 100;
    // Landscape lays the bitmap on its side: the 4 x 6 inch page becomes 1844 wide and 1240 high.
    // At 400 % the 6 x 9 inch page grows from 1844 x 2740 to 7376 x 10960.
    const LONG wb = landscape ? portraitH : portraitW;
    const LONG hb = landscape ? portraitW : portraitH;
    const LONG bandCount = MinimumBandCount(wb, hb);
    BandTable table;
    BuildBandTable(&table, wb, hb, landscape, bandCount);
    const BandRecord& b = table.bands[0];
    // One pixel buffer, sized from the first band, stands in for every band of the page, so no
    // later band may need more bytes than the first.
    std::vector<BYTE> band(static_cast<size_t>(b.rowStride) * b.bitmapHeight);
    // A repeatable, varying fill, so the placement has real values to move; byte 9 holds 279 - 256
    // = 23.
    for (size_t i = 0; i < band.size(); ++i) band[i] = static_cast<BYTE>(i * 31);
    // The length 65536 of `gather` and `line` is repeated as a literal where they are passed on;
    // change both together.
    std::vector<BYTE> canvas(kCanvasBufferSize), gather(65536), line(65536), out(kSpoolBufferCapacity);
    SpoolWriter writer;
    SpoolWriterInit(&writer, OpenBenchPrinter(), kSpoolBufferCapacity);
    // The writer is given this vector's memory, so `out` has to outlive each use of it.
    writer.buffer = out.data();
    auto place = [&] {
        PlacementState s;
        // A fresh state each time makes every call place the whole page. The swap undoes the one
        // above, so the page size passed is the portrait one in either orientation.
        PlacementStart(&s, c.zoom, c.canvasW, c.canvasH, landscape ? hb : wb, landscape ? wb : hb);
        PlacementBuffers buffers = {canvas.data(), gather.data(), 65536};
        for (LONG j = 0; j < table.count; ++j) PlaceBand(&s, buffers, band.data(), table.bands[j], landscape);
        // Has to follow the last band, since only then is it settled which part of the canvas no
        // band has covered.
        WhitenUnplaced(&s, canvas.data());
    };
    auto emit = [&] {
        EmitPageRaster(&writer, canvas.data(), c.canvasW, c.canvasH,
                       RasterOrderFor(c.paper, c.orientation), line.data(), 65536);
        // Flushing inside the timed part counts the final write too and leaves nothing buffered
        // for the next iteration.
        SpoolFlush(&writer);
    };
    // With only the raster timed, the canvas is filled once beforehand, so emission works on a
    // placed page instead of zeros.
    if (part == HotPart::kRasterOnly) place();
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (part != HotPart::kRasterOnly) place();
        if (part != HotPart::kPlacementOnly) emit();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // The forced kernel outlives this function, so it is put back to automatic before another
    // benchmark runs.
    ForceColumnKernel(ColumnKernel::kAutomatic);
    // The ratio refers to the canvas, not to the page bitmap, which at 400 % has sixteen times as
    // many pixels.
    ReportRatio(state, seconds / static_cast<double>(state.iterations()),
                static_cast<size_t>(c.canvasW) * c.canvasH * 3);
}

// `name` becomes part of the benchmark's name, so it must be unique within kHotCases.
struct NamedCase {
    const char* name;
    PageCase page;
};

// Every paper both ways at 100 %, and the largest banded page.
const NamedCase kHotCases[] = {
    {"3.5x5_100", {277, 1, 100, 1088, 1548}},
    {"3.5x5_100_landscape", {277, 2, 100, 1088, 1548}},
    {"4x6_100", {276, 1, 100, 1240, 1844}},
    {"4x6_100_landscape", {276, 2, 100, 1240, 1844}},
    {"5x7_100", {278, 1, 100, 1548, 2140}},
    {"5x7_100_landscape", {278, 2, 100, 1548, 2140}},
    {"6x9_100", {280, 1, 100, 1844, 2740}},
    {"6x9_100_landscape", {280, 2, 100, 1844, 2740}},
    {"sticker_100", {282, 1, 100, 1092, 1726}},
    {"sticker_100_landscape", {282, 2, 100, 1092, 1726}},
    {"6x9_400_banded", k6x9At400},
};

// Registers 3 parts x 11 cases = 33 benchmarks with the automatic kernel, then 3 kernels x 2
// orientations = 6 more.
void RegisterHotPaths() {
    const struct {
        const char* prefix;
        HotPart part;
    } parts[] = {{"PlacementAndRaster/", HotPart::kPlacementAndRaster},
                 {"PlacementOnly/", HotPart::kPlacementOnly},
                 {"RasterOnly/", HotPart::kRasterOnly}};
    for (const auto& p : parts) {
        for (const NamedCase& c : kHotCases) {
            benchmark::RegisterBenchmark((std::string(p.prefix) + c.name).c_str(), HotPath, c.page,
                                         p.part, graphics::ColumnKernel::kAutomatic)
                ->Unit(benchmark::kMillisecond);
        }
    }
    // The 4 x 6 inch page both ways with each column kernel forced.
    const struct {
        const char* name;
        graphics::ColumnKernel kernel;
    } kernels[] = {{"scalar", graphics::ColumnKernel::kScalar},
                   {"ssse3", graphics::ColumnKernel::kSsse3},
                   {"avx2", graphics::ColumnKernel::kAvx2}};
    for (const auto& k : kernels) {
        // Positions of the two 4x6 rows in kHotCases; inserting or moving rows above them means
        // changing these numbers.
        for (int i : {2, 3}) {
            benchmark::RegisterBenchmark(
                (std::string("PlacementAndRaster/") + kHotCases[i].name + "/" + k.name).c_str(),
                HotPath, kHotCases[i].page, HotPart::kPlacementAndRaster, k.kernel)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

}  // namespace

BENCHMARK_CAPTURE(Memcpy, canvas_4x6, k4x6At100)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Memcpy, canvas_6x9, k6x9At400)->Unit(benchmark::kMillisecond);
// The last argument selects the devmode layout and must change together with the library name.
BENCHMARK_CAPTURE(DriverPageBench, xp_4x6_100, "GRP4410.DLL", k4x6At100, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DriverPageBench, vista_4x6_100, "GRVP4410.DLL", k4x6At100, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DriverPageBench, xp_6x9_400_banded, "GRP4410.DLL", k6x9At400, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DriverPageBench, vista_6x9_400_banded, "GRVP4410.DLL", k6x9At400, true)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    // Registered before the run starts, so name filters on the command line cover these benchmarks
    // as well as the static ones.
    RegisterHotPaths();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
