/*
 * Runs page rasters through one of two correction libraries that are loaded at run time.
 * THERMAL_STATE carries everything between the calls: ThermalLoad fills in both engines,
 * ThermalPreparePage chooses the engine for a page and allocates its buffers, ThermalStartPage
 * hands the page's settings to that engine, and ThermalConvert rewrites the raster in the caller's
 * buffer. The calls need that order, because each relies on what the earlier ones left in the
 * state. ThermalSetInitialValues has to come before them all, since the release and unload paths
 * act on whatever pointers the state holds.
 */
#include "filter/pipeline/thermal_bridge.h"

#include <cstring>

#include "filter/pipeline/dat_trns_file.h"
#include "filter/pipeline/global_block.h"
#include "filter/pipeline/module_directory.h"
#include "filter/pipeline/plane_packing.h"
#include "platform/kernel.h"

// The order must match TankEntry1: LoadEngine stores the address of name i in entries[i], so a
// swapped pair would be called through the wrong function type.
const char* const kTank1EntryNames[kTank1EntryCount] = {
    "TankDllInit",          "TankDllInitEx",         "TankDllFin",
    "TankDllSetDotsPerLine", "TankDllSetLinesPerPage", "TankDllSetParameterTableNo",
    "TankDllSetYParameter", "TankDllSetMParameter",  "TankDllSetCParameter",
    "TankDllPreFilter",     "TankDllFilter",         "TankDllFilterY",
    "TankDllFilterM",       "TankDllFilterC",        "TankDllFilterK",
    "TankDllFilter1Page"};
// Same rule against TankEntry2; for example kTank2Filter is 5, and name 5 is TankDllFilter.
const char* const kTank2EntryNames[kTank2EntryCount] = {
    "TankDllInit",      "TankDllFin",    "TankDllSetDotsPerLine", "TankDllSetParameterTableNo",
    "TankDllPreFilter", "TankDllFilter", "TankDllSetToneTable",   "TankDllSetTankSW"};

namespace {

constexpr LONG kFirstEngineType = 3;      // three colour channels
constexpr LONG kParameterTableNo = 0;
constexpr WORD kSecondEngineSwitchOn = 1;

template <typename Proc>
Proc Entry(const THERMAL_ENGINE& engine, DWORD index) {
    // Nothing is checked here, so `index` must come from the enum of this very engine and Proc
    // must be the type of that entry point.
    return reinterpret_cast<Proc>(engine.entries[index]);
}

// On failure the engine stays half filled, with the library possibly loaded; ThermalLoad cleans
// that up through ThermalUnload.
bool LoadEngine(THERMAL_ENGINE* engine, const char* directory, const char* libraryName,
                const char* const* names, DWORD count) {
    char path[MAX_PATH];
    if (!BuildModuleFilePath(directory, libraryName, path, MAX_PATH)) return false;
    engine->library = LoadLibraryA(path);
    if (!engine->library) return false;
    engine->loaded = 1;
    for (DWORD i = 0; i < count; ++i) {
        engine->entries[i] = GetProcAddress(engine->library, names[i]);
        if (!engine->entries[i]) return false;
    }
    return true;
}

void FinishEngine(THERMAL_ENGINE* engine, DWORD finIndex) {
    // A load that failed part way has no handle or no finish entry, so both are tested. Clearing
    // the handle afterwards keeps a second call from finishing it twice.
    if (engine->handle && engine->entries[finIndex]) {
        Entry<TankFinProc>(*engine, finIndex)(engine->handle);
    }
    engine->handle = nullptr;
    engine->initialised = 0;
}

void UnloadEngine(THERMAL_ENGINE* engine, DWORD finIndex) {
    FinishEngine(engine, finIndex);
    // The finish entry point is code inside this library, so the handle has to be finished before
    // this line.
    if (engine->library) FreeLibrary(engine->library);
    // Also wipes the entry addresses, which point into the library just released.
    std::memset(engine, 0, sizeof *engine);
}

// A new handle replaces one the instance may still hold; the old one is finished first only
// once the new one exists, so a failed initialisation keeps the engine as it was.
bool AdoptHandle(THERMAL_ENGINE* engine, TANK_HANDLE handle, DWORD finIndex) {
    if (!handle) return false;
    FinishEngine(engine, finIndex);
    engine->handle = handle;
    engine->initialised = 1;
    return true;
}

// When the second engine fails, the first already holds its handle; the caller's ThermalUnload
// finishes it.
bool InitialiseEngines(THERMAL_STATE* state) {
    char parameterFile[MAX_PATH];
    if (!BuildModuleFilePath(state->moduleDirectory, kFirstEngineParameterFile, parameterFile,
                             MAX_PATH)) {
        return false;
    }
    SHORT status = 0;  // the engines' own reason; the handle alone decides
    TANK_HANDLE first =
        Entry<TankInitExProc>(state->first, kTank1InitEx)(kFirstEngineType, parameterFile, &status);
    if (!AdoptHandle(&state->first, first, kTank1Fin)) return false;
    TANK_HANDLE second = Entry<TankInitProc>(state->second, kTank2Init)(&status);
    if (!AdoptHandle(&state->second, second, kTank2Fin)) return false;
    state->secondEngineSwitch = kSecondEngineSwitchOn;
    return true;
}

// The handle outlives a page, so the width and line count are passed again for each one.
void StartFirstEngine(THERMAL_STATE* state) {
    const THERMAL_ENGINE& e = state->first;
    Entry<TankSetValueProc>(e, kTank1SetDotsPerLine)(e.handle, state->width);
    Entry<TankSetValueProc>(e, kTank1SetLinesPerPage)(e.handle, state->lines);
    Entry<TankSetValueProc>(e, kTank1SetParameterTableNo)(e.handle, kParameterTableNo);
    Entry<TankPreFilterProc>(e, kTank1PreFilter)(e.handle);
}

bool StartSecondEngine(THERMAL_STATE* state) {
    char path[MAX_PATH];
    DAT_TRNS_TABLES tables;
    // The level file is read at each start of a second-engine page, before any engine call, so a
    // failed read leaves the engine's settings alone.
    if (!BuildModuleFilePath(state->moduleDirectory, kSecondEngineLevelFile, path, MAX_PATH) ||
        !DatTrnsRead(path, state->tonePercent, tables)) {
        return false;
    }
    const WORD* tableAddresses[kDatTrnsTableCount] = {tables[0], tables[1], tables[2]};
    const THERMAL_ENGINE& e = state->second;
    Entry<TankSetValueProc>(e, kTank2SetParameterTableNo)(e.handle, kParameterTableNo);
    Entry<TankSetToneTableProc>(e, kTank2SetToneTable)(e.handle, tableAddresses);
    Entry<TankSetValueProc>(e, kTank2SetDotsPerLine)(e.handle, state->width);
    Entry<TankPreFilterProc>(e, kTank2PreFilter)(e.handle);
    Entry<TankSetValueProc>(e, kTank2SetTankSW)(e.handle, state->secondEngineSwitch);
    return true;
}

void ResetPlanes(THERMAL_STATE* state) {
    SIZE_T planeBytes = static_cast<SIZE_T>(state->lines) * state->planeLineBytes;
    // ThermalConvert copies out whole planes even when it was given fewer lines, so the lines it
    // did not reach must be zero and not leftovers.
    std::memset(state->planeBuffer, 0, planeBytes * kPlaneBufferPlanes);
    // The planes leave in the order 2, 1, 0, so plane 2 sits at the start of the buffer.
    for (DWORD j = 0; j < kPlaneCount; ++j) {
        // With 10 lines of 100 bytes, planes 0, 1 and 2 start at offsets 2000, 1000 and 0.
        state->planeNext[j] = state->planeBuffer + (kPlaneCount - 1 - j) * planeBytes;
    }
    state->planeNext[kPlaneCount] = nullptr;
    state->planeLinesLeft = state->lines;
}

}  // namespace

// For a fresh state only: on one in use the memset would drop buffers, handles and libraries
// without releasing them.
void ThermalSetInitialValues(THERMAL_STATE* state) {
    std::memset(state, 0, sizeof *state);
    state->is6x9 = kThermalUnset;
    state->engineSelector = kThermalUnset;
    state->tonePercent = kThermalUnset;
    state->printerByte3 = kThermalUnset;
    state->printerByte4 = kThermalUnset;
    state->planes = kPlaneCount;
}

bool ThermalLoad(THERMAL_STATE* state, const char* moduleDirectory) {
    SIZE_T length = moduleDirectory ? std::strlen(moduleDirectory) : 0;
    // The strict comparison leaves room for the terminator, which the copy of length + 1 bytes
    // includes.
    bool ok = moduleDirectory && length < sizeof state->moduleDirectory;
    if (ok) {
        std::memcpy(state->moduleDirectory, moduleDirectory, length + 1);
        ok = LoadEngine(&state->first, moduleDirectory, kFirstEngineLibrary, kTank1EntryNames,
                        kTank1EntryCount) &&
             LoadEngine(&state->second, moduleDirectory, kSecondEngineLibrary, kTank2EntryNames,
                        kTank2EntryCount) &&
             InitialiseEngines(state);
    }
    if (!ok) ThermalUnload(state);
    return ok;
}

void ThermalUnload(THERMAL_STATE* state) {
    ThermalReleasePageBuffers(state);
    // Finishing the handles before the libraries go gives back the engines' memory; the
    // process would otherwise lose it at every open and close.
    UnloadEngine(&state->first, kTank1Fin);
    UnloadEngine(&state->second, kTank2Fin);
}

bool ThermalPreparePage(THERMAL_STATE* state, DWORD width, DWORD lines) {
    // The 65535 limit matters here: 65536 would be stored as 0 while the buffers below are sized
    // from the full value.
    state->width = static_cast<WORD>(width);
    state->lines = static_cast<WORD>(lines);
    // This also sets pageEngine to 0, so it must come before the new page's engine is recorded.
    ThermalReleasePageBuffers(state);
    state->is6x9 = state->engineSelector == kEngineSelectorSecond && lines == k6x9Lines &&
                   width == k6x9Width;
    // The page keeps the engine it was prepared for, even if the selector changes before it is
    // converted: the buffers and the output layout are made for that engine.
    bool second = state->engineSelector == kEngineSelectorSecond && !state->is6x9;
    state->planeLineBytes = PlaneLineBytes(width);
    if (second) {
        // More than the result needs: 1000 dots get 8000 bytes, while three 16-bit levels per dot
        // fill 6000.
        state->lineBuffer = GlobalBlockAllocate(SIZE_T{width} * kSecondEngineLineBytesPerDot);
        state->planeBuffer =
            GlobalBlockAllocate(SIZE_T{lines} * state->planeLineBytes * kPlaneBufferPlanes);
    } else {
        state->lineBuffer = GlobalBlockAllocate(SIZE_T{width} * kFirstEngineLineBytesPerDot);
    }
    // A null plane buffer is normal for a first-engine page and counts as a failure only for the
    // second.
    if (!state->lineBuffer || (second && !state->planeBuffer)) {
        ThermalReleasePageBuffers(state);
        return false;
    }
    state->pageEngine = second ? kEngineSelectorSecond : kEngineSelectorFirst;
    return true;
}

bool ThermalStartPage(THERMAL_STATE* state) {
    if (state->pageEngine == kEngineSelectorFirst) {
        // A page whose selector was never set goes through the first engine as well; it is
        // set up like any other page so that the engine never filters with another page's
        // width or without a defined heat row.
        if (state->first.initialised) StartFirstEngine(state);
        return true;
    }
    if (state->pageEngine == kEngineSelectorSecond) {
        if (state->second.initialised && !StartSecondEngine(state)) return false;
        // ThermalConvert moves the plane pointers on and counts the lines down, so both are
        // rewound for each start.
        ResetPlanes(state);
    }
    return true;
}

void ThermalConvert(THERMAL_STATE* state, BYTE* output, SIZE_T bytes) {
    if (!state->lineBuffer || state->width == 0) return;
    SIZE_T lineBytes = SIZE_T{state->width} * 3;
    // The zero-width test above protects this division. An incomplete last line is left out: width
    // 4 gives 12-byte lines, so 30 bytes make 2 lines.
    SIZE_T lineCount = bytes / lineBytes;
    if (state->pageEngine == kEngineSelectorFirst) {
        const THERMAL_ENGINE& e = state->first;
        for (SIZE_T y = 0; y < lineCount; ++y) {
            BYTE* line = output + y * lineBytes;
            if (e.initialised) {
                Entry<TankFilterBytesProc>(e, kTank1Filter)(e.handle, line, state->lineBuffer);
            }
            // The engine writes to the separate line buffer, and only the 3 bytes per dot that
            // form the result go back.
            std::memcpy(line, state->lineBuffer, lineBytes);
        }
        return;
    }
    if (state->pageEngine != kEngineSelectorSecond || !state->planeBuffer) return;
    const THERMAL_ENGINE& e = state->second;
    // The line buffer comes from the global allocator, aligned for any type.
    auto* values = reinterpret_cast<WORD*>(state->lineBuffer);
    for (SIZE_T y = 0; y < lineCount && state->planeLinesLeft > 0; ++y) {
        if (e.initialised) {
            Entry<TankFilterLevelsProc>(e, kTank2Filter)(e.handle, output + y * lineBytes, values);
        }
        PackPlaneLine(values, state->width, state->planeNext, state->planeLineBytes);
        for (DWORD j = 0; j < kPlaneCount; ++j) state->planeNext[j] += state->planeLineBytes;
        // The count also ends the loop, so surplus input lines cannot run past the planes.
        --state->planeLinesLeft;
    }
    // Copied only after the loop, because `output` still holds unread input lines until then. The
    // size depends on the prepared page and not on `bytes`, so `output` must have room for three
    // full planes.
    std::memcpy(output, state->planeBuffer,
                SIZE_T{kPlaneCount} * state->lines * state->planeLineBytes);
}

void ThermalReleasePageBuffers(THERMAL_STATE* state) {
    GlobalBlockReleaseAndClear(&state->lineBuffer);
    GlobalBlockReleaseAndClear(&state->planeBuffer);
    std::memset(state->planeNext, 0, sizeof state->planeNext);
    state->planeLinesLeft = 0;
    // With 0 here ThermalPageIsPlanar is false, and ThermalOutputLineBytes answers width x 3 until
    // the next page is prepared.
    state->pageEngine = 0;
}

SIZE_T ThermalOutputLineBytes(const THERMAL_STATE* state, DWORD width) {
    if (ThermalPageIsPlanar(state)) return SIZE_T{kPlaneCount} * PlaneLineBytes(width);
    return SIZE_T{width} * 3;
}
