// The entry points of Calorix2. Handles are the engine record's address; a null or foreign
// handle makes a call do nothing (setters answer 9000, as for an engine that could not be had).
#include "platform/module_exports.h"
#include "thermal/engine2/engine_lifecycle.h"
#include "thermal/engine2/line_filter.h"
#include "thermal/engine2/tank_passes.h"

using calorix2::Engine;
using calorix2::EngineFromHandle;

DRIVER_EXPORT void* WINAPI TankDllInitEx(LONG type, LPCVOID unused, SHORT* status) {
    return calorix2::CreateEngine(type, status);
}

DRIVER_EXPORT void* WINAPI TankDllInit(SHORT* status) {
    return TankDllInitEx(calorix2::kEngineType, nullptr, status);
}

DRIVER_EXPORT void WINAPI TankDllFin(void* handle) {
    calorix2::DestroyEngine(EngineFromHandle(handle));
}

DRIVER_EXPORT LONG WINAPI TankDllSetDotsPerLine(void* handle, LONG dots) {
    Engine* engine = EngineFromHandle(handle);
    // Negative counts are refused with the too-large ones: as a 16-bit count they would be.
    if (!engine || static_cast<ULONG>(dots) > calorix2::kMaxDotsPerLine) return calorix2::kStatusNoMemory;
    if (engine->dotsPerLine != dots) {
        engine->dotsPerLine = static_cast<WORD>(dots);
        // Cells that were outside the old line now take part; their heat is not tracked.
        for (auto& plane : engine->heatBound)
            for (std::int32_t& bound : plane) bound = calorix2::kUnknownHeatBound;
    }
    return calorix2::kStatusOk;
}

DRIVER_EXPORT LONG WINAPI TankDllSetParameterTableNo(void* handle, LONG number) {
    Engine* engine = EngineFromHandle(handle);
    if (!engine) return calorix2::kStatusNoMemory;
    const int n = number & 0xFF;  // only the low 8 bits count
    if (n >= calorix2::kParameterSetCount) return calorix2::kStatusBadParameterSet;
    engine->parameterSetNo = static_cast<BYTE>(n);
    return calorix2::kStatusOk;
}

DRIVER_EXPORT LONG WINAPI TankDllSetToneTable(void* handle, const WORD* const* tables) {
    Engine* engine = EngineFromHandle(handle);
    if (!engine || !tables) return 0;
    for (int k = 0; k < calorix2::kPlanes; ++k)
        if (tables[k]) calorix2::SetLevelTable(engine, k, tables[k]);
    return 0;
}

DRIVER_EXPORT LONG WINAPI TankDllSetTankSW(void* handle, LONG value) {
    if (Engine* engine = EngineFromHandle(handle)) engine->tankSwitch = value;
    return value;
}

DRIVER_EXPORT LONG WINAPI TankDllPreFilter(void* handle) {
    if (Engine* engine = EngineFromHandle(handle)) calorix2::StartPage(engine);
    return 0;
}

DRIVER_EXPORT LONG WINAPI TankDllFilter(void* handle, const BYTE* input, WORD* output) {
    Engine* engine = EngineFromHandle(handle);
    if (engine && input && output) calorix2::FilterLine(engine, input, output);
    return 0;
}
