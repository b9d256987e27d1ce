// The print-time side of the filter engine: loads P4410fe from a driver directory, the way a
// consumer of the command stream does, and converts one page through a fresh filter instance.
#pragma once

#include <string>

#include "platform/win_types.h"
#include "tools/common/command_stream_reader.h"
#include "tools/common/page_output.h"

// The engine's exports as the caller sees them (caller-cleans convention).
using PluginFilterOpenProc = void* (CDECL*)(SHORT* error);
using PluginFilterCloseProc = void (CDECL*)(void* filter);
using PluginFilterInitPageProc = LONG (CDECL*)(void* filter, DWORD width, DWORD lines,
                                              LONG byteSwap, SHORT* error);
using PluginFilterStartPageProc = LONG (CDECL*)(void* filter, SHORT* error);
using PluginFilterEndPageProc = LONG (CDECL*)(void* filter, SHORT* error);
using PluginFilterFreePageProc = LONG (CDECL*)(void* filter, SHORT* error);
using PluginFilterDoProc = LONG (CDECL*)(void* filter, BYTE* source, DWORD lines, BYTE** output,
                                        DWORD* outputLines, SHORT* error);
using PluginFilterDisposPtrProc = void (CDECL*)(void* block);
using PluginFilterPreferenceProc = LONG (CDECL*)(void* filter, SHORT type, SHORT kind,
                                                void* buffer, DWORD* size, SHORT* error);
using PluginFilterSetPrinterParamProc = LONG (CDECL*)(void* filter, SHORT type, const BYTE* value,
                                                     DWORD* size, SHORT* error);

struct FilterEngine {
    HMODULE module;
    std::string libraryPath;  // what was loaded, for messages
    PluginFilterOpenProc open;
    PluginFilterCloseProc close;
    PluginFilterInitPageProc initPage;
    PluginFilterStartPageProc startPage;
    PluginFilterEndPageProc endPage;
    PluginFilterFreePageProc freePage;
    PluginFilterDoProc convert;
    PluginFilterDisposPtrProc disposPtr;
    PluginFilterPreferenceProc preference;
    PluginFilterSetPrinterParamProc setPrinterParam;
};

// Loads "<driverDirectory>/P4410fe.dll" and takes its ten exports by name.
bool FilterEngineLoad(FilterEngine* engine, const std::string& driverDirectory, std::string* error);
void FilterEngineUnload(FilterEngine* engine);

struct FilterPageSettings {
    int variant;       // printer hardware variant, 1 or 2
    BYTE tonePercent;  // factor for the second engine's level tables
};

struct FilterPageOutput {
    BYTE* data;               // engine-owned; FilterEngineReleaseOutput gives it back
    DWORD outputLines;
    PageOutputLayout layout;
};

struct FilterFailure {
    const char* call;  // the export that failed
    SHORT code;        // its error code; 0 when the failure is not the engine's code
    char detail[256];  // "code 1006 (...)" or what went wrong
};

// Opens an instance, sets variant and tone, hands in the page's parameter block when the page
// carries one, converts the raster (changed in place by the engine's first stages) and closes
// the instance again. Each page gets its own instance, so a page without a block is converted
// with the engine's defaults, never with the previous page's corrections.
bool FilterEngineConvertPage(FilterEngine* engine, const FilterPageSettings& settings,
                             const StreamPage& page, BYTE* raster, FilterPageOutput* output,
                             FilterFailure* failure);
void FilterEngineReleaseOutput(FilterEngine* engine, FilterPageOutput* output);

// What an engine error code means.
const char* FilterErrorMeaning(SHORT code);
