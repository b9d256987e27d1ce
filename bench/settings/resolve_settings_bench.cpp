// Resolve settings as the capability queries call it (take input, copy the whole object), with
// the spooler's in-memory store, against a plain copy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/spooler_testing.h"
#include "settings/resolve_settings.h"
#include "settings/settings_object.h"

using namespace settings;

namespace {

// Kept as a writable array because OpenPrinterW takes a non-const name pointer.
char16_t kPrinter[] = u"QPX-P4410 Photo";

// Builds the fixture in a fixed order: reset the store, fill the input with defaults, register the
// printer with them, open it, then save the same settings through the new handle.
struct Printer {
    HANDLE handle = nullptr;
    std::vector<BYTE> input;
    Printer() : input(kSettingsObjectSize, 0) {
        SpoolerTestReset();
        SPOOLER_PRINTER_SETUP setup = {};
        setup.pPrinterName = kPrinter;
        // Has to come before SpoolerTestAddPrinter, since pDevMode points into this buffer and
        // would otherwise offer only zeros.
        BuildDefaults(input.data(), nullptr, kPrinter);
        setup.pDevMode = reinterpret_cast<const DEVMODEW*>(input.data());
        SpoolerTestAddPrinter(&setup);
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        OpenPrinterW(kPrinter, &handle, &defaults);
        SavePrinterSettings(input.data(), handle, kPrinter);
    }
};

// The static local runs the setup once, on the first call; the benchmark calls it ahead of its
// loop, so none of it is timed.
Printer& TestPrinter() {
    static Printer printer;
    return printer;
}

void BM_ResolveSettingsTakeInputCopyObject(benchmark::State& state) {
    Printer& p = TestPrinter();
    // Allocated once outside the loop, so the timing holds no allocation.
    std::vector<BYTE> out(kSettingsObjectSize);
    for (auto _ : state) {
        ResolveSettings(out.data(), reinterpret_cast<const DEVMODEW*>(p.input.data()), p.handle,
                        kPrinter, kResolveTakeInput | kResolveCopyObject);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kSettingsObjectSize);
}
BENCHMARK(BM_ResolveSettingsTakeInputCopyObject);

// The floor: copying the settings object once.
void BM_MemcpySettingsObject(benchmark::State& state) {
    std::vector<BYTE> in(kSettingsObjectSize, 1);
    std::vector<BYTE> out(kSettingsObjectSize);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), kSettingsObjectSize);
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied bytes as observed, so it cannot drop the repeated
        // memcpy.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kSettingsObjectSize);
}
BENCHMARK(BM_MemcpySettingsObject);

}  // namespace

BENCHMARK_MAIN();
