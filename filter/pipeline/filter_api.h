// The filter engine's exported interface: ten functions, exported by name and by ordinal
// (1 open ... 10 setPrinterParam). Every one but close and disposPtr takes, last, the address of
// a signed 16-bit error code, which may be null; results are 1 for success and 0 for failure,
// except open, which returns the instance or null.
#pragma once

#include "platform/module_exports.h"
#include "platform/win_types.h"

// Error codes written through the error address.
constexpr SHORT kFilterOk = 0;
constexpr SHORT kFilterNoMemory = 1000;        // or the colour world could not be built
constexpr SHORT kFilterBadProfile = 1005;      // a profile cannot be opened or is not RGB
constexpr SHORT kFilterInvalid = 1006;         // argument, type, kind, state, line count, DatTrns.bin
constexpr SHORT kFilterNoEngine = 1007;        // a thermal engine is missing or does not initialise
constexpr SHORT kFilterBadBlock = 1106;        // block_size or block_signature wrong

// plugin_filter_preference types and kinds.
constexpr SHORT kPreferenceReset = 0;
constexpr SHORT kPreferenceSetBlock = 1;
constexpr SHORT kPreferenceGetBlock = 2;
constexpr SHORT kPreferenceDialog = 3;
constexpr SHORT kPreferenceStageOn = 4;
constexpr SHORT kPreferenceStageOff = 5;
constexpr SHORT kDialogCorrection = 0;
constexpr SHORT kDialogInputCurve = 1;
constexpr SHORT kDialogOutputCurve = 2;
constexpr SHORT kDialogColourMatching = 3;
constexpr SHORT kDialogMtf = 4;

// plugin_filter_setPrinterParam types; the value is one byte.
constexpr SHORT kPrinterParamEngine = 1;       // 0 first engine, 1 second engine
constexpr SHORT kPrinterParamTonePercent = 2;
constexpr SHORT kPrinterParamByte3 = 3;
constexpr SHORT kPrinterParamByte4 = 4;

DRIVER_EXPORT void* CDECL plugin_filter_open(SHORT* error);
DRIVER_EXPORT void CDECL plugin_filter_close(void* instance);
DRIVER_EXPORT LONG CDECL plugin_filter_initpage(void* instance, DWORD width, DWORD lines,
                                                LONG byteSwap, SHORT* error);
DRIVER_EXPORT LONG CDECL plugin_filter_startpage(void* instance, SHORT* error);
DRIVER_EXPORT LONG CDECL plugin_filter_endpage(void* instance, SHORT* error);
DRIVER_EXPORT LONG CDECL plugin_filter_freepage(void* instance, SHORT* error);
DRIVER_EXPORT LONG CDECL plugin_filter_do(void* instance, BYTE* source, DWORD lineCount,
                                          BYTE** output, DWORD* outputLines, SHORT* error);
DRIVER_EXPORT void CDECL plugin_filter_disposPtr(void* block);
DRIVER_EXPORT LONG CDECL plugin_filter_preference(void* instance, SHORT type, SHORT kind,
                                                  void* buffer, DWORD* size, SHORT* error);
DRIVER_EXPORT LONG CDECL plugin_filter_setPrinterParam(void* instance, SHORT type,
                                                       const BYTE* value, DWORD* size,
                                                       SHORT* error);

// The same functions as callers that load the library take them from GetProcAddress.
using PLUGIN_FILTER_OPEN = void*(CDECL*)(SHORT* error);
using PLUGIN_FILTER_CLOSE = void(CDECL*)(void* instance);
using PLUGIN_FILTER_INITPAGE = LONG(CDECL*)(void* instance, DWORD width, DWORD lines,
                                            LONG byteSwap, SHORT* error);
using PLUGIN_FILTER_STARTPAGE = LONG(CDECL*)(void* instance, SHORT* error);
using PLUGIN_FILTER_ENDPAGE = LONG(CDECL*)(void* instance, SHORT* error);
using PLUGIN_FILTER_FREEPAGE = LONG(CDECL*)(void* instance, SHORT* error);
using PLUGIN_FILTER_DO = LONG(CDECL*)(void* instance, BYTE* source, DWORD lineCount,
                                      BYTE** output, DWORD* outputLines, SHORT* error);
using PLUGIN_FILTER_DISPOSPTR = void(CDECL*)(void* block);
using PLUGIN_FILTER_PREFERENCE = LONG(CDECL*)(void* instance, SHORT type, SHORT kind,
                                              void* buffer, DWORD* size, SHORT* error);
using PLUGIN_FILTER_SETPRINTERPARAM = LONG(CDECL*)(void* instance, SHORT type, const BYTE* value,
                                                   DWORD* size, SHORT* error);
