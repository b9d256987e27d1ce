// The library's entry points. A handle that is not a live engine is treated as null: the call
// does nothing and answers 9000 (width), 9004 (set choice) or -1 (page conversion).
#include "platform/module_exports.h"
#include "thermal/engine1/calorix_exports.h"
#include "thermal/engine1/page_conversion.h"
#include "thermal/engine1/tank_engine.h"

using namespace calorix;

namespace {

// These are indexes into the engine's channels array, so their values must match the order in
// which the engine keeps its channels.
constexpr int kYellow = 0, kMagenta = 1, kCyan = 2, kBlack = 3;

// Both init entry points end here. The caller may pass a null status; a local then takes its
// place, so CreateEngine is always given somewhere to write.
HANDLE Create(INT type, LPCSTR parameterFile, SHORT* status) {
    SHORT ignored = 0;
    return CreateEngine(type, parameterFile, status ? status : &ignored);
}

// Shared body of the four colour setters. The values fill TankParameterSet by position, so their
// order here must stay that of its fields; swapping two would still compile, as all are LONG. The
// answer is 0 even for a dead handle, so it does not show whether anything was set.
LONG SetParameters(HANDLE handle, int channel, LONG ceiling, LONG startHeat, LONG gainLimit,
                   LONG cutLimit, LONG spread, LONG decay) {
    if (TankEngine* engine = EngineFromHandle(handle))
        SetChannelParameters(engine, channel,
                             TankParameterSet{ceiling, startHeat, gainLimit, cutLimit, spread, decay});
    return 0;
}

// Filters a line that holds a single colour, one byte per dot, hence the two ones passed to
// FilterLine. For a dead handle, a null buffer or an inactive channel, out stays untouched and the
// answer is still 0.
LONG FilterOne(HANDLE handle, int channel, const BYTE* in, BYTE* out) {
    TankEngine* engine = EngineFromHandle(handle);
    if (engine && in && out && engine->channels[channel].active)
        FilterLine(engine, channel, 1, 1, in, out);
    return 0;
}

}  // namespace

DRIVER_EXPORT HANDLE WINAPI TankDllInitEx(INT type, LPCSTR parameterFile, SHORT* status) {
    return Create(type, parameterFile, status);
}

// The short form of TankDllInitEx: type 3 and no parameter file.
DRIVER_EXPORT HANDLE WINAPI TankDllInit(SHORT* status) { return Create(3, nullptr, status); }

DRIVER_EXPORT void WINAPI TankDllFin(HANDLE handle) { DestroyEngine(EngineFromHandle(handle)); }

DRIVER_EXPORT LONG WINAPI TankDllSetDotsPerLine(HANDLE handle, LONG dots) {
    TankEngine* engine = EngineFromHandle(handle);
    // The no-memory status doubles as the answer for a dead handle.
    return engine ? SetDotsPerLine(engine, dots) : kStatusNoMemory;
}

DRIVER_EXPORT LONG WINAPI TankDllSetLinesPerPage(HANDLE handle, LONG lines) {
    // The engine keeps the count in 16 bits, while the return value is the caller's argument
    // itself, not a status, and comes back even for a dead handle.
    if (TankEngine* engine = EngineFromHandle(handle)) engine->linesPerPage = static_cast<WORD>(lines);
    return lines;
}

DRIVER_EXPORT LONG WINAPI TankDllSetParameterTableNo(HANDLE handle, LONG setNumber) {
    TankEngine* engine = EngineFromHandle(handle);
    return engine ? SelectParameterSet(engine, setNumber) : kStatusNoSuchSet;
}

DRIVER_EXPORT LONG WINAPI TankDllSetYParameter(HANDLE handle, LONG ceiling, LONG startHeat,
                                               LONG gainLimit, LONG cutLimit, LONG spread,
                                               LONG decay) {
    return SetParameters(handle, kYellow, ceiling, startHeat, gainLimit, cutLimit, spread, decay);
}

DRIVER_EXPORT LONG WINAPI TankDllSetMParameter(HANDLE handle, LONG ceiling, LONG startHeat,
                                               LONG gainLimit, LONG cutLimit, LONG spread,
                                               LONG decay) {
    return SetParameters(handle, kMagenta, ceiling, startHeat, gainLimit, cutLimit, spread, decay);
}

DRIVER_EXPORT LONG WINAPI TankDllSetCParameter(HANDLE handle, LONG ceiling, LONG startHeat,
                                               LONG gainLimit, LONG cutLimit, LONG spread,
                                               LONG decay) {
    return SetParameters(handle, kCyan, ceiling, startHeat, gainLimit, cutLimit, spread, decay);
}

DRIVER_EXPORT LONG WINAPI TankDllSetKParameter(HANDLE handle, LONG ceiling, LONG startHeat,
                                               LONG gainLimit, LONG cutLimit, LONG spread,
                                               LONG decay) {
    return SetParameters(handle, kBlack, ceiling, startHeat, gainLimit, cutLimit, spread, decay);
}

DRIVER_EXPORT LONG WINAPI TankDllPreFilter(HANDLE handle) {
    // Page state belongs to the engine, so this call concerns all its channels at once, unlike the
    // colour filters below.
    if (TankEngine* engine = EngineFromHandle(handle)) StartPage(engine);
    return 0;
}

DRIVER_EXPORT LONG WINAPI TankDllFilter(HANDLE handle, const BYTE* in, BYTE* out) {
    TankEngine* engine = EngineFromHandle(handle);
    // The engine type serves both as the number of channels and as the step between dots. With
    // type 3, dot 0 takes bytes 0 to 2 and dot 1 bytes 3 to 5, starting at channel 0.
    if (engine && in && out) FilterLine(engine, 0, engine->type, engine->type, in, out);
    return 0;
}

DRIVER_EXPORT LONG WINAPI TankDllFilterY(HANDLE handle, const BYTE* in, BYTE* out) {
    return FilterOne(handle, kYellow, in, out);
}

DRIVER_EXPORT LONG WINAPI TankDllFilterM(HANDLE handle, const BYTE* in, BYTE* out) {
    return FilterOne(handle, kMagenta, in, out);
}

DRIVER_EXPORT LONG WINAPI TankDllFilterC(HANDLE handle, const BYTE* in, BYTE* out) {
    return FilterOne(handle, kCyan, in, out);
}

// Black is channel 3, which FilterOne skips unless the engine has it active.
DRIVER_EXPORT LONG WINAPI TankDllFilterK(HANDLE handle, const BYTE* in, BYTE* out) {
    return FilterOne(handle, kBlack, in, out);
}

DRIVER_EXPORT LONG WINAPI TankDllFilter1Page(HANDLE handle, LPCSTR inputPath, LPCSTR outputPath) {
    TankEngine* engine = EngineFromHandle(handle);
    return engine ? ConvertPage(engine, inputPath, outputPath) : -1;
}
