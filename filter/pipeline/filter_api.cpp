// The ten exports: argument and state checks, then the page pipeline in its fixed order
// (byte swap, input tone curve, MTF, colour matching or output tone curve, thermal compensation).
#include "filter/pipeline/filter_api.h"

#include <cstring>
#include <new>

#include "filter/pipeline/filter_instance.h"
#include "filter/pipeline/global_block.h"
#include "filter/pipeline/module_directory.h"
#include "filter/pipeline/preference_dialogs.h"

namespace {

constexpr LONG kSuccess = 1;
constexpr LONG kFailure = 0;
constexpr DWORD kPrinterParamSize = 1;

inline void Report(SHORT* error, SHORT code) {
    if (error) *error = code;
}

// Pairs the error code with the result, so a refusal is a single return statement at the place
// where it is found.
inline LONG Fail(SHORT* error, SHORT code) {
    Report(error, code);
    return kFailure;
}

inline LONG Succeed(SHORT* error) {
    Report(error, kFilterOk);
    return kSuccess;
}

inline void SetSizeToZero(DWORD* size) {
    if (size) *size = 0;
}

FILTER_INSTANCE* AsInstance(void* instance) { return static_cast<FILTER_INSTANCE*>(instance); }

// Both engines must be loaded, whichever of them engineSelector picks for the page.
bool EnginesLoaded(const FILTER_INSTANCE* instance) {
    return instance->thermal.first.loaded && instance->thermal.second.loaded;
}

// The flag alone is not enough: a stage switched on after plugin_filter_initpage has no line block
// and is skipped until the next page is prepared. Switched off after it, the stage stops at once
// although the block is still there.
bool MtfRuns(const FILTER_INSTANCE* instance) {
    return ParameterBlockMtfFilterOn(instance->block) && instance->mtfLineBlock;
}

// Works in place on packed 3-byte pixels with no padding between lines; a second run restores the
// first order.
void SwapFirstAndThirdBytes(BYTE* raster, SIZE_T pixels) {
    for (SIZE_T i = 0; i < pixels; ++i, raster += 3) {
        BYTE first = raster[0];
        raster[0] = raster[2];
        raster[2] = first;
    }
}

// All checks come before the copy, so a refused block leaves the instance's settings as they were.
LONG SetBlock(FILTER_INSTANCE* instance, const void* buffer, const DWORD* size, SHORT* error) {
    if (!buffer || !size || *size != kParameterBlockSize) return Fail(error, kFilterInvalid);
    const auto* bytes = static_cast<const BYTE*>(buffer);
    if (!ParameterBlockCheck(bytes)) return Fail(error, kFilterBadBlock);
    std::memcpy(instance->block, bytes, kParameterBlockSize);
    return Succeed(error);
}

// A null buffer is a size query: only *size is written and the call succeeds. With a buffer, *size
// must already hold the exact block size.
LONG GetBlock(const FILTER_INSTANCE* instance, void* buffer, DWORD* size, SHORT* error) {
    if (!size) return Fail(error, kFilterInvalid);
    if (buffer) {
        if (*size != kParameterBlockSize) {
            *size = 0;
            return Fail(error, kFilterInvalid);
        }
        auto* bytes = static_cast<BYTE*>(buffer);
        std::memcpy(bytes, instance->block, kParameterBlockSize);
        // Stamped into the caller's copy, not the instance, so the copy carries a proper size and
        // signature whatever the stored block holds in those fields.
        ParameterBlockSetU32(bytes, kBlockSizeOffset, kParameterBlockSize);
        ParameterBlockSetU32(bytes, kBlockSignatureOffset, kParameterBlockSignature);
    }
    *size = kParameterBlockSize;
    return Succeed(error);
}

}  // namespace

void* CDECL plugin_filter_open(SHORT* error) {
    BYTE* memory = GlobalBlockAllocate(sizeof(FILTER_INSTANCE));
    if (!memory) {
        Report(error, kFilterNoMemory);
        return nullptr;
    }
    // Built by placement new because the memory belongs to the global block allocator: the caller
    // frees it through plugin_filter_disposPtr, not with delete.
    auto* instance = new (memory) FILTER_INSTANCE{};
    ThermalSetInitialValues(&instance->thermal);
    char directory[MAX_PATH];
    // An unknown module directory and an engine that fails to load end alike in kFilterNoEngine.
    // The memory is released here because the caller gets no handle to dispose of.
    if (!GetModuleDirectory(directory, MAX_PATH) || !ThermalLoad(&instance->thermal, directory)) {
        GlobalBlockRelease(memory);
        Report(error, kFilterNoEngine);
        return nullptr;
    }
    instance->colourWorld = nullptr;
    instance->mtfLineBlock = nullptr;
    FilterInstanceResetDefaults(instance);
    Report(error, kFilterOk);
    return instance;
}

void CDECL plugin_filter_close(void* handle) {
    FILTER_INSTANCE* instance = AsInstance(handle);
    if (!instance) return;
    // Page resources and engines go before the record is cleared, since clearing wipes the
    // pointers needed to release them.
    FilterInstanceReleasePage(instance);
    ThermalUnload(&instance->thermal);
    // The memory stays the caller's until plugin_filter_disposPtr; what is left in it holds no
    // engine and no page, so it can no longer convert anything.
    std::memset(static_cast<void*>(instance), 0, sizeof *instance);
    // Preference calls still accept a closed handle, so its settings go back to defaults after the
    // clearing.
    FilterInstanceResetDefaults(instance);
}

// The meaning of buffer depends on type: a parameter block for set and get, the parent window for
// a dialog, unused otherwise. Apart from set and get, the types write 0 to *size when it is given.
LONG CDECL plugin_filter_preference(void* handle, SHORT type, SHORT kind, void* buffer,
                                    DWORD* size, SHORT* error) {
    FILTER_INSTANCE* instance = AsInstance(handle);
    if (!instance) {
        SetSizeToZero(size);
        return Fail(error, kFilterInvalid);
    }
    switch (type) {
        case kPreferenceReset:
            FilterInstanceResetDefaults(instance);
            SetSizeToZero(size);
            return Succeed(error);
        case kPreferenceSetBlock:
            return SetBlock(instance, buffer, size, error);
        case kPreferenceGetBlock:
            return GetBlock(instance, buffer, size, error);
        case kPreferenceDialog: {
            SetSizeToZero(size);
            SHORT code = kFilterOk;
            LONG result = PreferenceDialog(instance, kind, static_cast<HWND>(buffer), &code);
            Report(error, code);
            return result;
        }
        case kPreferenceStageOn:
        case kPreferenceStageOff:
            SetSizeToZero(size);
            // kind is the stage number here. Negative values are refused before the cast, which
            // would turn -1 into 65535.
            if (kind < 0 || !ParameterBlockSetStage(instance->block, static_cast<WORD>(kind),
                                                     type == kPreferenceStageOn)) {
                return Fail(error, kFilterInvalid);
            }
            return Succeed(error);
        default:
            SetSizeToZero(size);
            return Fail(error, kFilterInvalid);
    }
}

LONG CDECL plugin_filter_setPrinterParam(void* handle, SHORT type, const BYTE* value, DWORD* size,
                                         SHORT* error) {
    FILTER_INSTANCE* instance = AsInstance(handle);
    if (!instance || !value || !size || *size != kPrinterParamSize) {
        return Fail(error, kFilterInvalid);
    }
    THERMAL_STATE& thermal = instance->thermal;
    switch (type) {
        case kPrinterParamEngine:
            if (*value > 1) return Fail(error, kFilterInvalid);
            // Stored one higher than passed: 0 selects engine 1 and 1 selects engine 2.
            thermal.engineSelector = static_cast<BYTE>(*value + 1);
            break;
        case kPrinterParamTonePercent: thermal.tonePercent = *value; break;
        case kPrinterParamByte3: thermal.printerByte3 = *value; break;
        case kPrinterParamByte4: thermal.printerByte4 = *value; break;
        default: return Fail(error, kFilterInvalid);
    }
    return kSuccess;  // the error code is left as it was
}

// Prepares everything that depends on the page size or the current settings. Tone tables and
// colour world are built here, so a changed curve or profile takes effect only at the next call.
LONG CDECL plugin_filter_initpage(void* handle, DWORD width, DWORD lines, LONG byteSwap,
                                  SHORT* error) {
    FILTER_INSTANCE* instance = AsInstance(handle);
    if (!instance || width == 0 || lines == 0 || width > kMaxPageExtent ||
        lines > kMaxPageExtent) {
        return Fail(error, kFilterInvalid);
    }
    // A closed instance has no engine left to serve a page.
    if (!EnginesLoaded(instance)) return Fail(error, kFilterInvalid);
    instance->pageWidth = width;
    instance->pageLines = lines;
    instance->byteSwap = byteSwap;
    // Cleared before the first step that can fail, so after a failure plugin_filter_startpage and
    // plugin_filter_do refuse the page.
    instance->pagePrepared = 0;
    instance->pageStarted = 0;

    // The line block is sized by the page width, so the previous page's block cannot be kept.
    FilterInstanceReleaseMtf(instance);
    if (ParameterBlockMtfFilterOn(instance->block)) {
        instance->mtfLineBlock = GlobalBlockAllocate(MtfLineBlockBytes(width));
        if (!instance->mtfLineBlock) return Fail(error, kFilterNoMemory);
        MtfSetup(&instance->mtf, instance->block, width, lines, instance->mtfLineBlock);
    }
    ColourMatchingDispose(&instance->colourWorld);
    // Must come before the colour world, which takes the output curve from these tables.
    ToneTablesPrepare(instance->toneTables, instance->block);
    if (ParameterBlockColorMatchingOn(instance->block)) {
        SHORT code = ColourMatchingBuild(instance->block, instance->toneTables,
                                         &instance->colourWorld);
        // Only the MTF block needs releasing: a failed build leaves the world null.
        if (code != kFilterOk) {
            FilterInstanceReleaseMtf(instance);
            return Fail(error, code);
        }
    }
    if (!ThermalPreparePage(&instance->thermal, width, lines)) {
        FilterInstanceReleaseMtf(instance);
        ColourMatchingDispose(&instance->colourWorld);
        ThermalReleasePageBuffers(&instance->thermal);
        return Fail(error, kFilterNoMemory);
    }
    instance->pagePrepared = 1;
    return Succeed(error);
}

LONG CDECL plugin_filter_startpage(void* handle, SHORT* error) {
    FILTER_INSTANCE* instance = AsInstance(handle);
    if (!instance || instance->pageWidth == 0 || instance->pageLines == 0 ||
        !instance->pagePrepared) {
        return Fail(error, kFilterInvalid);
    }
    // Repeats the setup from plugin_filter_initpage with the block as it is now, so MTF settings
    // changed in between count, and a prepared page that is started again gets a fresh setup.
    if (MtfRuns(instance)) {
        MtfSetup(&instance->mtf, instance->block, instance->pageWidth, instance->pageLines,
                 instance->mtfLineBlock);
    }
    if (!ThermalStartPage(&instance->thermal)) return Fail(error, kFilterInvalid);
    instance->pageStarted = 1;
    return Succeed(error);
}

// Converts a whole page in one call. The raster moves from source to out at the first stage that
// writes there, and later stages work on out in place.
LONG CDECL plugin_filter_do(void* handle, BYTE* source, DWORD lineCount, BYTE** output,
                            DWORD* outputLines, SHORT* error) {
    FILTER_INSTANCE* instance = AsInstance(handle);
    if (!instance || !source || !output || !outputLines || lineCount == 0) {
        if (outputLines) *outputLines = 0;
        return Fail(error, kFilterInvalid);
    }
    if (lineCount != instance->pageLines || !instance->pageStarted) {
        return Fail(error, kFilterInvalid);
    }

    const DWORD width = instance->pageWidth;
    const SIZE_T pixels = SIZE_T{width} * lineCount;
    const SIZE_T lineBytes = SIZE_T{width} * 3;
    // Remembers who supplied the buffer, so that an empty result gives back only one made here and
    // not the caller's own.
    bool allocated = false;
    if (!*output) {
        *output = GlobalBlockAllocate(FilterInstanceOutputBytes(instance));
        if (!*output) {
            *outputLines = 0;
            return Fail(error, kFilterNoMemory);
        }
        allocated = true;
    }
    BYTE* out = *output;
    const BYTE* block = instance->block;

    // Only the value 1 swaps. The swap and the input curve both change the caller's raster itself,
    // so passing the same raster again would apply them twice.
    if (instance->byteSwap == 1) SwapFirstAndThirdBytes(source, pixels);
    if (ParameterBlockInputCurveOn(block)) ToneApplyInput(instance->toneTables, source, pixels);

    DWORD workingLines = lineCount;
    const BYTE* data = source;
    bool outputWritten = false;
    if (MtfRuns(instance)) {
        // The filter may return a different number of lines than it was given; from here on
        // workingLines, not lineCount, measures the data.
        workingLines = MtfRun(&instance->mtf, source, lineCount, out);
        if (workingLines == 0) {
            // The page was already complete: nothing to hand back.
            if (allocated) GlobalBlockReleaseAndClear(output);
            *outputLines = 0;
            return Succeed(error);
        }
        data = out;
        outputWritten = true;
    }
    if (ParameterBlockColorMatchingOn(block) && instance->colourWorld) {
        // The output tone curve, when on, is already inside the world.
        ColourMatchingMatch(instance->colourWorld, data, out, width, workingLines);
        outputWritten = true;
    } else if (ParameterBlockOutputCurveOn(block)) {
        // Without a colour world (colour matching off, or switched on after the page was
        // prepared) the output tone curve is the last colour step.
        ToneApplyOutput(instance->toneTables, data, out, SIZE_T{width} * workingLines);
        outputWritten = true;
    }
    // Reached with no stage having written to out, so MTF did not run and workingLines still
    // equals lineCount.
    if (!outputWritten) std::memcpy(out, source, lineBytes * lineCount);

    Report(error, kFilterOk);
    *outputLines = workingLines;
    // Runs last and in place, because it works on the final colour values of the output.
    ThermalConvert(&instance->thermal, out, lineBytes * workingLines);
    return kSuccess;
}

// Needs no handle and changes nothing; the page's resources stay until plugin_filter_freepage,
// plugin_filter_close or the next preparation.
LONG CDECL plugin_filter_endpage(void* handle, SHORT* error) { return Succeed(error); }

// Releases the page only: the engines stay loaded, so another page can be prepared on the same
// instance.
LONG CDECL plugin_filter_freepage(void* handle, SHORT* error) {
    FILTER_INSTANCE* instance = AsInstance(handle);
    if (!instance) return Fail(error, kFilterInvalid);
    FilterInstanceReleasePage(instance);
    return Succeed(error);
}

// Serves both kinds of block handed out: output buffers allocated by plugin_filter_do, and the
// instance itself, which must go through plugin_filter_close first or its engines and page
// resources are not released.
void CDECL plugin_filter_disposPtr(void* block) { GlobalBlockRelease(block); }
