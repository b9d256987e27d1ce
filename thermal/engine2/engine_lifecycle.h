// Creating, finding and releasing an engine. The handle callers hold is the engine record's
// address; every entry point checks it for null and for the record's marker.
#pragma once

#include "thermal/engine2/engine_record.h"

namespace calorix2 {

// The engine and its tank rows from global memory, in their state after creation; null with
// *status 9000 (no memory) or 9003 (type other than 3). status may be null.
Engine* CreateEngine(LONG type, SHORT* status);

// Releases the tank rows and the engine; null is ignored.
void DestroyEngine(Engine* engine);

// Takes plane's level table (256 levels, entry i for density i) into the engine.
void SetLevelTable(Engine* engine, int plane, const WORD* table);

// The engine behind a handle, or null for a null handle or one that is not an engine.
Engine* EngineFromHandle(void* handle);

}  // namespace calorix2
