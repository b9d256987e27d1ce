#include "filter/pipeline/filter_instance.h"

#include "filter/pipeline/global_block.h"
#include "filter/pipeline/module_directory.h"
#include "platform/kernel.h"

namespace {

// The output buffer has room for two lines more than the page.
constexpr SIZE_T kSpareOutputLines = 2;

}  // namespace

void FilterInstanceResetDefaults(FILTER_INSTANCE* instance) {
    char directory[MAX_PATH];
    // Without a module directory (open has then already failed with 1007) the default profile
    // names stand alone, "\R17O50.ICC" and "\P4410A1.ICC".
    bool found = GetModuleDirectory(directory, MAX_PATH);
    ParameterBlockReset(instance->block, found ? directory : nullptr);
    instance->byteSwap = 0;
    ToneTablesReset(instance->toneTables);
}

void FilterInstanceReleaseMtf(FILTER_INSTANCE* instance) {
    GlobalBlockReleaseAndClear(&instance->mtfLineBlock);
    // The window pointed into the released block.
    for (BYTE*& line : instance->mtf.windowLines) line = nullptr;
}

void FilterInstanceReleasePage(FILTER_INSTANCE* instance) {
    FilterInstanceReleaseMtf(instance);
    ColourMatchingDispose(&instance->colourWorld);
    ThermalReleasePageBuffers(&instance->thermal);
    instance->pagePrepared = 0;
    instance->pageStarted = 0;
}

SIZE_T FilterInstanceOutputBytes(const FILTER_INSTANCE* instance) {
    return ThermalOutputLineBytes(&instance->thermal, instance->pageWidth) *
           (SIZE_T{instance->pageLines} + kSpareOutputLines);
}
