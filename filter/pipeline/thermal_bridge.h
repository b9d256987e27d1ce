// Thermal compensation, the last stage of every page. Two engines exist, one per printer
// variant, each in its own library beside P4410fe: Calorix (3 bytes per dot in and out) and
// Calorix2 (3 bytes per dot in, three 9-bit planes out). Both are loaded and initialised when an
// instance is opened; the engine selector the print-time consumer sets picks the one that serves
// the pages, except that a 6x9 page always stays on the first engine.
#pragma once

#include "platform/win_types.h"

// Entry points of the engines, looked up by name; every one must be present.
enum TankEntry1 : DWORD {
    kTank1Init,
    kTank1InitEx,
    kTank1Fin,
    kTank1SetDotsPerLine,
    kTank1SetLinesPerPage,
    kTank1SetParameterTableNo,
    kTank1SetYParameter,
    kTank1SetMParameter,
    kTank1SetCParameter,
    kTank1PreFilter,
    kTank1Filter,
    kTank1FilterY,
    kTank1FilterM,
    kTank1FilterC,
    kTank1FilterK,
    kTank1Filter1Page,
    kTank1EntryCount
};
enum TankEntry2 : DWORD {
    kTank2Init,
    kTank2Fin,
    kTank2SetDotsPerLine,
    kTank2SetParameterTableNo,
    kTank2PreFilter,
    kTank2Filter,
    kTank2SetToneTable,
    kTank2SetTankSW,
    kTank2EntryCount
};
extern const char* const kTank1EntryNames[kTank1EntryCount];
extern const char* const kTank2EntryNames[kTank2EntryCount];

constexpr const char* kFirstEngineLibrary = "Calorix.dll";
constexpr const char* kSecondEngineLibrary = "Calorix2.dll";
constexpr const char* kFirstEngineParameterFile = "TankPram.bin";
constexpr const char* kSecondEngineLevelFile = "DatTrns.bin";

// What the print-time consumer sets; 255 until it does.
constexpr BYTE kThermalUnset = 255;
constexpr BYTE kEngineSelectorFirst = 1;
constexpr BYTE kEngineSelectorSecond = 2;

// The 6x9 page, which the second printer variant prints through the first engine.
constexpr DWORD k6x9Width = 1844;
constexpr DWORD k6x9Lines = 2740;

// Bytes per dot of the line buffer each engine writes into.
constexpr DWORD kFirstEngineLineBytesPerDot = 4;
constexpr DWORD kSecondEngineLineBytesPerDot = 8;
// The plane buffer has room for one plane more than the output needs.
constexpr DWORD kPlaneBufferPlanes = 4;

using TANK_HANDLE = void*;

// The engines' calling interface (the callee-cleans convention on the real platform). The
// types must be exactly the engines' own: a call through another function type is undefined.
using TankInitExProc = TANK_HANDLE(WINAPI*)(LONG type, LPCSTR parameterFile, SHORT* status);
using TankInitProc = TANK_HANDLE(WINAPI*)(SHORT* status);
using TankFinProc = void(WINAPI*)(TANK_HANDLE engine);
using TankSetValueProc = LONG(WINAPI*)(TANK_HANDLE engine, LONG value);
using TankPreFilterProc = LONG(WINAPI*)(TANK_HANDLE engine);
// The first engine writes 3 bytes per dot, the second three 16-bit levels per dot.
using TankFilterBytesProc = LONG(WINAPI*)(TANK_HANDLE engine, const BYTE* input, BYTE* output);
using TankFilterLevelsProc = LONG(WINAPI*)(TANK_HANDLE engine, const BYTE* input, WORD* output);
using TankSetToneTableProc = LONG(WINAPI*)(TANK_HANDLE engine, const WORD* const* tables);

struct THERMAL_ENGINE {
    HMODULE library;
    BYTE loaded;
    BYTE initialised;
    TANK_HANDLE handle;
    FARPROC entries[kTank1EntryCount];  // indexed by TankEntry1 or TankEntry2
};

struct THERMAL_STATE {
    BYTE is6x9;                 // 255 until the first page is prepared
    BYTE engineSelector;        // 1, 2 or 255
    BYTE tonePercent;           // DatTrns.bin scale in percent, 255 until set
    BYTE printerByte3;          // kept, read by no stage
    BYTE printerByte4;          // kept, read by no stage
    BYTE pageEngine;            // engine serving the prepared page (1 or 2), 0 without a page
    BYTE* lineBuffer;           // one line of engine output
    BYTE* planeBuffer;          // second engine: kPlaneBufferPlanes planes of lines x planeLineBytes
    BYTE* planeNext[kPlaneBufferPlanes];
    DWORD planeLineBytes;
    WORD planes;
    WORD width;
    WORD lines;
    DWORD planeLinesLeft;       // lines the started page's planes can still take
    THERMAL_ENGINE first;
    THERMAL_ENGINE second;
    WORD secondEngineSwitch;
    char moduleDirectory[MAX_PATH];
};

// Initial values: selector, 6x9 flag, tone percentage and printer bytes 255, three planes,
// no buffers, no engines.
void ThermalSetInitialValues(THERMAL_STATE* state);

// Loads both engines from `moduleDirectory`, resolves every entry point and initialises them
// (the first with the directory's TankPram.bin). On any failure nothing stays loaded and the
// result is false (the instance API reports 1007).
bool ThermalLoad(THERMAL_STATE* state, const char* moduleDirectory);

// Releases the page buffers, finishes both engines and unloads their libraries.
void ThermalUnload(THERMAL_STATE* state);

// A new page of width x lines (both 1 .. 65535): decides the serving engine and the 6x9 flag and
// allocates the page buffers. False when a buffer cannot be had (1000); the state then holds no
// page buffers.
bool ThermalPreparePage(THERMAL_STATE* state, DWORD width, DWORD lines);

// Sets the serving engine up for the prepared page. False only when the second engine's
// DatTrns.bin is missing, not exactly 1536 bytes long or unreadable (1006).
bool ThermalStartPage(THERMAL_STATE* state);

// Corrects the first `bytes` bytes of `output` (whole lines of width x 3 bytes). The first
// engine works line by line in place; the second engine's result replaces the start of
// `output` with three planes of lines x planeLineBytes bytes.
void ThermalConvert(THERMAL_STATE* state, BYTE* output, SIZE_T bytes);

void ThermalReleasePageBuffers(THERMAL_STATE* state);

// True when the prepared page is served by the second engine (its output is planes).
inline bool ThermalPageIsPlanar(const THERMAL_STATE* state) {
    return state->pageEngine == kEngineSelectorSecond;
}

// Bytes of one output line of the prepared page: 3 x planeLineBytes for a planar page,
// width x 3 otherwise.
SIZE_T ThermalOutputLineBytes(const THERMAL_STATE* state, DWORD width);
