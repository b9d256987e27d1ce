// The entry points of Calorix, as its callers declare them. Handles are opaque; status codes
// are 16-bit (0, 9000 .. 9004); every entry point takes its arguments callee-cleans.
#pragma once

#include "platform/win_types.h"

extern "C" {

using TANKDLLINIT = HANDLE(WINAPI*)(SHORT* status);
using TANKDLLINITEX = HANDLE(WINAPI*)(INT type, LPCSTR parameterFile, SHORT* status);
using TANKDLLFIN = void(WINAPI*)(HANDLE engine);
using TANKDLLSETDOTSPERLINE = LONG(WINAPI*)(HANDLE engine, LONG dots);
using TANKDLLSETLINESPERPAGE = LONG(WINAPI*)(HANDLE engine, LONG lines);
using TANKDLLSETPARAMETERTABLENO = LONG(WINAPI*)(HANDLE engine, LONG setNumber);
using TANKDLLSETPARAMETER = LONG(WINAPI*)(HANDLE engine, LONG ceiling, LONG startHeat,
                                          LONG gainLimit, LONG cutLimit, LONG spread, LONG decay);
using TANKDLLPREFILTER = LONG(WINAPI*)(HANDLE engine);
using TANKDLLFILTER = LONG(WINAPI*)(HANDLE engine, const BYTE* in, BYTE* out);
using TANKDLLFILTER1PAGE = LONG(WINAPI*)(HANDLE engine, LPCSTR inputPath, LPCSTR outputPath);

}  // extern "C"
