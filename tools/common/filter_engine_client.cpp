/*
 * Drives the filter engine through function pointers looked up by name, turning one page's raster
 * into an engine-owned buffer and its layout. FilterEngineLoad has to succeed before a page is
 * converted, and the module has to stay loaded until the last output is released, because buffers
 * go back through the engine's own disposPtr. Within a page, control runs from open through the
 * parameters, the optional block and the page calls to close. When a setup call or the conversion
 * is refused, its name and code travel back in FilterFailure.
 */
#include "tools/common/filter_engine_client.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel.h"

namespace {

constexpr const char* kFilterLibrary = "P4410fe.dll";

// setPrinterParam types and the preference type the consumer uses.
constexpr SHORT kPrinterParamEngineSelector = 1;
constexpr SHORT kPrinterParamTonePercent = 2;
constexpr SHORT kPreferenceSetBlock = 1;
// The stream carries red, green, blue: the engine's own order, no swap.
constexpr LONG kNoByteSwap = 0;

// Proc is deduced from the field that receives the pointer, so the field's declared type decides
// the signature used for the export. The first name not found stays in *missing; later misses
// leave it alone.
template <typename Proc>
bool Resolve(HMODULE module, const char* name, Proc* proc, std::string* missing) {
    *proc = reinterpret_cast<Proc>(GetProcAddress(module, name));
    if (!*proc && missing->empty()) *missing = name;
    return *proc != nullptr;
}

// Returns false in all cases, so a caller can record the failure and leave in one statement. The
// call pointer is stored, not copied, so it has to outlive the failure record, as string literals
// do.
bool EngineFailed(FilterFailure* failure, const char* call, SHORT code) {
    failure->call = call;
    failure->code = code;
    std::snprintf(failure->detail, sizeof failure->detail, "%s failed with code %d (%s)", call,
                  code, FilterErrorMeaning(code));
    return false;
}

// Runs the page on an instance the caller has opened and closes afterwards, so the early returns
// here leave the instance itself alone. What each return must undo is the page state: nothing
// before initPage succeeds, freePage after it.
bool ConvertWithInstance(FilterEngine* engine, void* filter, const FilterPageSettings& settings,
                         const StreamPage& page, BYTE* raster, FilterPageOutput* output,
                         FilterFailure* failure) {
    SHORT code = 0;
    // The engine selector counts from zero: variant 1 is sent as 0 and variant 2 as 1.
    BYTE selector = static_cast<BYTE>(settings.variant - 1);
    DWORD size = 1;
    if (!engine->setPrinterParam(filter, kPrinterParamEngineSelector, &selector, &size, &code)) {
        return EngineFailed(failure, "plugin_filter_setPrinterParam", code);
    }
    BYTE tone = settings.tonePercent;
    // Size and code are passed by pointer, so both are set afresh and nothing from the previous
    // call can leak into this one.
    size = 1;
    code = 0;
    if (!engine->setPrinterParam(filter, kPrinterParamTonePercent, &tone, &size, &code)) {
        return EngineFailed(failure, "plugin_filter_setPrinterParam", code);
    }
    if (page.carriesBlock) {
        // The engine checks size and signature itself; a block it refuses stops the page, since
        // printing it with other corrections than the user chose is worse than not printing it.
        BYTE block[kMaxBlockLength];
        // The page is const while the export takes a writable buffer, hence the local copy.
        // page.blockLength must not exceed kMaxBlockLength.
        std::memcpy(block, page.block, page.blockLength);
        DWORD blockSize = page.blockLength;
        code = 0;
        if (!engine->preference(filter, kPreferenceSetBlock, 0, block, &blockSize, &code)) {
            return EngineFailed(failure, "plugin_filter_preference", code);
        }
    }

    DWORD width = page.header.lineLength;
    DWORD lines = page.header.lineCount;
    code = 0;
    if (!engine->initPage(filter, width, lines, kNoByteSwap, &code)) {
        return EngineFailed(failure, "plugin_filter_initpage", code);
    }
    code = 0;
    if (!engine->startPage(filter, &code)) {
        // The failure is recorded before the clean-up, and freePage gets no error pointer, so the
        // reported code stays that of startPage. The page was initialised but not started, so
        // endPage is left out.
        EngineFailed(failure, "plugin_filter_startpage", code);
        engine->freePage(filter, nullptr);
        return false;
    }
    // Starting from null shows afterwards whether the engine handed over a buffer, on failure as
    // well as on success.
    BYTE* data = nullptr;
    DWORD outputLines = 0;
    code = 0;
    LONG converted = engine->convert(filter, raster, lines, &data, &outputLines, &code);
    // The page is ended and freed whatever the conversion returned, so its code is set aside first
    // for the report below.
    SHORT doCode = code;
    engine->endPage(filter, nullptr);
    engine->freePage(filter, nullptr);
    if (!converted) {
        if (data) engine->disposPtr(data);
        return EngineFailed(failure, "plugin_filter_do", doCode);
    }
    // The layout computed below counts on exactly this many lines. With fewer, readers of
    // layout.bytes would run past the end of the buffer. The engine reported no error here, so the
    // code is 0.
    if (!data || outputLines != lines) {
        if (data) engine->disposPtr(data);
        failure->call = "plugin_filter_do";
        failure->code = 0;
        std::snprintf(failure->detail, sizeof failure->detail,
                      "plugin_filter_do gave %u lines for a page of %u lines", outputLines, lines);
        return false;
    }
    // From here the buffer belongs to the output, and the caller gives it back with
    // FilterEngineReleaseOutput.
    output->data = data;
    output->outputLines = outputLines;
    output->layout = PageOutputLayoutFor(settings.variant, width, lines);
    return true;
}

}  // namespace

// Overwrites *engine without freeing a module it may already hold, so unload a loaded engine
// before reusing the struct. After a failure module is null; *error is written on failure alone.
bool FilterEngineLoad(FilterEngine* engine, const std::string& driverDirectory, std::string* error) {
    *engine = FilterEngine{};
    // The kernel takes either separator; '/' keeps the path readable in messages on this host.
    engine->libraryPath = driverDirectory + "/" + kFilterLibrary;
    engine->module = LoadLibraryA(engine->libraryPath.c_str());
    if (!engine->module) {
        // Read at once, before the string work below can make a call that changes the last error.
        DWORD why = GetLastError();
        *error = "cannot load the filter engine " + engine->libraryPath + " (" +
                 (why == ERROR_MOD_NOT_FOUND ? "no such library" : "not a loadable library") +
                 ", error " + std::to_string(why) + ")";
        return false;
    }
    // All ten lookups run even after a miss; the message then names the first export that was not
    // found.
    std::string missing;
    HMODULE m = engine->module;
    Resolve(m, "plugin_filter_open", &engine->open, &missing);
    Resolve(m, "plugin_filter_close", &engine->close, &missing);
    Resolve(m, "plugin_filter_initpage", &engine->initPage, &missing);
    Resolve(m, "plugin_filter_startpage", &engine->startPage, &missing);
    Resolve(m, "plugin_filter_endpage", &engine->endPage, &missing);
    Resolve(m, "plugin_filter_freepage", &engine->freePage, &missing);
    Resolve(m, "plugin_filter_do", &engine->convert, &missing);
    Resolve(m, "plugin_filter_disposPtr", &engine->disposPtr, &missing);
    Resolve(m, "plugin_filter_preference", &engine->preference, &missing);
    Resolve(m, "plugin_filter_setPrinterParam", &engine->setPrinterParam, &missing);
    if (!missing.empty()) {
        *error = "the filter engine " + engine->libraryPath + " does not export " + missing;
        // Comes after the message is built, since unloading also clears libraryPath.
        FilterEngineUnload(engine);
        return false;
    }
    return true;
}

// Clearing the struct makes a second call harmless, but it also drops disposPtr, so page outputs
// have to be released first. The struct must have been through FilterEngineLoad or zeroed, because
// module is read here.
void FilterEngineUnload(FilterEngine* engine) {
    if (engine->module) FreeLibrary(engine->module);
    *engine = FilterEngine{};
}

// Both results are cleared first, so after a failure output->data is null and releasing it does
// nothing.
bool FilterEngineConvertPage(FilterEngine* engine, const FilterPageSettings& settings,
                             const StreamPage& page, BYTE* raster, FilterPageOutput* output,
                             FilterFailure* failure) {
    *output = FilterPageOutput{};
    *failure = FilterFailure{};
    SHORT code = 0;
    void* filter = engine->open(&code);
    if (!filter) return EngineFailed(failure, "plugin_filter_open", code);
    bool ok = ConvertWithInstance(engine, filter, settings, page, raster, output, failure);
    // Runs for success and failure alike. Closing needs the instance block intact, so the block is
    // given back after it.
    engine->close(filter);
    engine->disposPtr(filter);
    return ok;
}

// Accepts an output without data, and clears it afterwards so that a repeated call does not free
// the buffer twice.
void FilterEngineReleaseOutput(FilterEngine* engine, FilterPageOutput* output) {
    if (output->data) engine->disposPtr(output->data);
    *output = FilterPageOutput{};
}

// Code 0 has its own text because callers preset the code to 0, and that value remains when a call
// fails without setting one.
const char* FilterErrorMeaning(SHORT code) {
    switch (code) {
        case 0: return "no error code given";
        case 1000: return "memory could not be allocated, or the colour world could not be built";
        case 1005: return "a colour-matching profile cannot be opened or is not an RGB profile";
        case 1006:
            return "invalid argument, unknown type or kind, wrong line count, or a missing or "
                   "invalid DatTrns.bin";
        case 1007:
            return "a thermal-compensation engine is missing, lacks an entry point or does not "
                   "initialise";
        case 1106: return "the parameter block has the wrong size field or signature";
    }
    return "unknown code";
}
