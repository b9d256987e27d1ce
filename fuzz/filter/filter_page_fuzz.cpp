// The parameter block reaches the filter engine from the command stream, that is from another
// process: any kernel, any tone tables and any switches must convert a page without reading or
// writing outside its buffers, and give back as many lines as the page has.
//
// Input: flags (engine, byte swap, input curve, output curve, MTF, colour matching, two bits of
// intent), tone percentage, width - 1,
// lines - 1, then bytes laid over the block from the MTF switch on; the raster repeats the
// whole input.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "filter/pipeline/filter_api.h"
#include "filter/pipeline/parameter_block.h"
#include "platform/kernel.h"

namespace {

struct Engine {
    PLUGIN_FILTER_OPEN open;
    PLUGIN_FILTER_PREFERENCE preference;
    PLUGIN_FILTER_SETPRINTERPARAM setPrinterParam;
    PLUGIN_FILTER_INITPAGE initpage;
    PLUGIN_FILTER_STARTPAGE startpage;
    PLUGIN_FILTER_DO convert;
    PLUGIN_FILTER_FREEPAGE freepage;
    PLUGIN_FILTER_DISPOSPTR disposPtr;
    void* instance;
    std::vector<BYTE> defaultBlock;
};

Engine gEngine;

template <typename P>
P Proc(HMODULE module, const char* name) {
    P p = reinterpret_cast<P>(GetProcAddress(module, name));
    if (!p) std::abort();
    return p;
}

constexpr DWORD kHeaderBytes = 4;
constexpr DWORD kOverlayOffset = kMtfFilterOffset;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    HMODULE module = LoadLibraryA(QPX_DRIVER_DIR "/P4410fe.dll");
    if (!module) std::abort();
    gEngine.open = Proc<PLUGIN_FILTER_OPEN>(module, "plugin_filter_open");
    gEngine.preference = Proc<PLUGIN_FILTER_PREFERENCE>(module, "plugin_filter_preference");
    gEngine.setPrinterParam = Proc<PLUGIN_FILTER_SETPRINTERPARAM>(module, "plugin_filter_setPrinterParam");
    gEngine.initpage = Proc<PLUGIN_FILTER_INITPAGE>(module, "plugin_filter_initpage");
    gEngine.startpage = Proc<PLUGIN_FILTER_STARTPAGE>(module, "plugin_filter_startpage");
    gEngine.convert = Proc<PLUGIN_FILTER_DO>(module, "plugin_filter_do");
    gEngine.freepage = Proc<PLUGIN_FILTER_FREEPAGE>(module, "plugin_filter_freepage");
    gEngine.disposPtr = Proc<PLUGIN_FILTER_DISPOSPTR>(module, "plugin_filter_disposPtr");
    SHORT error = 0;
    gEngine.instance = gEngine.open(&error);
    if (!gEngine.instance) std::abort();
    gEngine.defaultBlock.resize(kParameterBlockSize);
    DWORD size = kParameterBlockSize;
    if (gEngine.preference(gEngine.instance, 2, 0, gEngine.defaultBlock.data(), &size, &error) != 1) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < kHeaderBytes) return 0;
    const BYTE flags = data[0];
    const BYTE percent = data[1];
    const DWORD width = DWORD{data[2]} % 64 + 1;
    const DWORD lines = DWORD{data[3]} % 48 + 1;

    std::vector<BYTE> block = gEngine.defaultBlock;
    size_t overlay = std::min<size_t>(size - kHeaderBytes, kParameterBlockSize - kOverlayOffset);
    std::memcpy(block.data() + kOverlayOffset, data + kHeaderBytes, overlay);
    // Switches count only at exactly 1; take them from the flags so every stage is reached.
    ParameterBlockSetI32(block.data(), kInputCurveOnOffset, (flags >> 2) & 1);
    ParameterBlockSetI32(block.data(), kOutputCurveOnOffset, (flags >> 3) & 1);
    ParameterBlockSetI32(block.data(), kMtfFilterOffset, (flags >> 4) & 1);
    // Colour matching with the default profiles (the overlay starts after their paths) and
    // each of the four intents.
    ParameterBlockSetI32(block.data(), kColorMatchingOffset, (flags >> 5) & 1);
    ParameterBlockSetI16(block.data(), kRenderingIntentOffset, static_cast<SHORT>((flags >> 6) & 3));

    void* instance = gEngine.instance;
    SHORT error = 0;
    DWORD blockSize = kParameterBlockSize;
    if (gEngine.preference(instance, 1, 0, block.data(), &blockSize, &error) != 1) std::abort();
    DWORD one = 1;
    BYTE engine = flags & 1;
    gEngine.setPrinterParam(instance, 1, &engine, &one, &error);
    gEngine.setPrinterParam(instance, 2, &percent, &one, &error);

    std::vector<BYTE> raster(SIZE_T{width} * lines * 3);
    for (SIZE_T i = 0; i < raster.size(); ++i) raster[i] = data[i % size];
    if (gEngine.initpage(instance, width, lines, (flags >> 1) & 1, &error) != 1) std::abort();
    if (gEngine.startpage(instance, &error) != 1) std::abort();
    BYTE* out = nullptr;
    DWORD outLines = 0;
    if (gEngine.convert(instance, raster.data(), lines, &out, &outLines, &error) != 1) std::abort();
    if (outLines != lines || !out) std::abort();
    gEngine.disposPtr(out);
    gEngine.freepage(instance, &error);
    return 0;
}
