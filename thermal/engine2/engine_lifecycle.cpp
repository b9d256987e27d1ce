/*
 * Builds, checks and frees the engine record whose address callers hold as a handle. CreateEngine
 * takes two global blocks, the record and its work area, and fills in the defaults. The record
 * owns workBlock, while work is an aligned pointer into it. DestroyEngine clears the marker before
 * freeing, since EngineFromHandle judges a handle by it.
 */
#include "thermal/engine2/engine_lifecycle.h"

#include <cstdint>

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
    // GPTR zeroes the record, so dotsPerLine starts at 0 and a line filtered before it is set has
    // no dots.
    auto* engine = static_cast<Engine*>(GlobalAlloc(GPTR, sizeof(Engine)));
    if (!engine) return nullptr;
    engine->workBlock = GlobalAlloc(GPTR, sizeof(WorkArea) + 2 * kWorkAlignment);
    if (!engine->workBlock) {
        GlobalFree(engine);
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(engine->workBlock);
    // Rounding up adds at most 63 bytes and the skew 56, within the 128 spare ones. A block at
    // 0x1010 gives boundary 0x1040 and work 0x1078, so cell 2 lies at 0x1080.
    const std::uintptr_t boundary = (start + kWorkAlignment - 1) / kWorkAlignment * kWorkAlignment;
    engine->work = reinterpret_cast<WorkArea*>(boundary + kWorkAreaSkew);
    engine->marker = kEngineMarker;
    engine->tankSwitch = 1;
    engine->parameterSetNo = 0;
    engine->wideArithmeticOnly = false;
    engine->vectorUnit = AvailableVectorUnit();
    WORD created[kToneEntries];
    for (int i = 0; i < kToneEntries; ++i) created[i] = static_cast<WORD>(32 * i);
    for (int k = 0; k < kPlanes; ++k) SetLevelTable(engine, k, created);
    // The rows have no defined content until a page starts.
    for (auto& plane : engine->heatBound)
        for (std::int32_t& bound : plane) bound = kUnknownHeatBound;

    // Checked after the allocations, so a memory shortage answers 9000 even for a wrong type.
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
    if (engine->workBlock) GlobalFree(engine->workBlock);
    GlobalFree(engine);
}

void SetLevelTable(Engine* engine, int plane, const WORD* table) {
    // The entries are copied in reverse, so byte 0 takes entry 255 (8160 in the table made at
    // creation) and byte 255 takes entry 0.
    for (int v = 0; v < kToneEntries; ++v) engine->levelOfByte[plane][v] = table[kToneEntries - 1 - v];
}

Engine* EngineFromHandle(void* handle) {
    auto* engine = static_cast<Engine*>(handle);
    return engine && engine->marker == kEngineMarker ? engine : nullptr;
}

}  // namespace calorix2
