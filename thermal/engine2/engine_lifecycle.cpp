#include "thermal/engine2/engine_lifecycle.h"

#include "platform/kernel.h"
#include "thermal/engine2/tank_passes.h"

namespace calorix2 {
namespace {

void SetStatus(SHORT* status, SHORT value) {
    if (status) *status = value;
}

}  // namespace

Engine* CreateEngine(LONG type, SHORT* status) {
    SetStatus(status, kStatusNoMemory);
    auto* engine = static_cast<Engine*>(GlobalAlloc(GPTR, sizeof(Engine)));
    if (!engine) return nullptr;
    engine->rows = static_cast<TankRows*>(GlobalAlloc(GPTR, sizeof(TankRows)));
    if (!engine->rows) {
        GlobalFree(engine);
        return nullptr;
    }
    engine->marker = kEngineMarker;
    engine->tankSwitch = 1;
    engine->parameterSetNo = 0;
    for (int k = 0; k < kPlanes; ++k)
        for (int i = 0; i < kToneEntries; ++i) engine->toneTable[k][i] = static_cast<WORD>(32 * i);
    // The rows have no defined content until a page starts.
    for (auto& plane : engine->heatCeiling)
        for (std::int32_t& bound : plane) bound = kUnknownHeatBound;

    if (type != kEngineType) {
        SetStatus(status, kStatusBadType);
        DestroyEngine(engine);
        return nullptr;
    }
    SetStatus(status, kStatusOk);
    return engine;
}

void DestroyEngine(Engine* engine) {
    if (!engine) return;
    engine->marker = 0;
    if (engine->rows) GlobalFree(engine->rows);
    GlobalFree(engine);
}

Engine* EngineFromHandle(void* handle) {
    auto* engine = static_cast<Engine*>(handle);
    return engine && engine->marker == kEngineMarker ? engine : nullptr;
}

}  // namespace calorix2
