// A stand-in thermal engine for the loading tests. Built once per entry point with
// STUB_OMIT_<name> defined, it exports the entry points of the first (STUB_ENGINE 1) or second
// (STUB_ENGINE 2) engine except that one, and initialises fine, so that only the missing entry
// point can refuse it. Built with STUB_NULL_INIT it has every entry point but its
// initialisation fails.
#include "filter/pipeline/thermal_bridge.h"
#include "platform/module_exports.h"

namespace {

int gEngine;

TANK_HANDLE Create(SHORT* status) {
#ifdef STUB_NULL_INIT
    *status = 9000;
    return nullptr;
#else
    *status = 0;
    return &gEngine;
#endif
}

}  // namespace

#ifndef STUB_OMIT_TankDllInit
DRIVER_EXPORT TANK_HANDLE WINAPI TankDllInit(SHORT* status) { return Create(status); }
#endif
#ifndef STUB_OMIT_TankDllFin
DRIVER_EXPORT void WINAPI TankDllFin(TANK_HANDLE) {}
#endif
#ifndef STUB_OMIT_TankDllSetDotsPerLine
DRIVER_EXPORT LONG WINAPI TankDllSetDotsPerLine(TANK_HANDLE, LONG) { return 0; }
#endif
#ifndef STUB_OMIT_TankDllSetParameterTableNo
DRIVER_EXPORT LONG WINAPI TankDllSetParameterTableNo(TANK_HANDLE, LONG) { return 0; }
#endif
#ifndef STUB_OMIT_TankDllPreFilter
DRIVER_EXPORT LONG WINAPI TankDllPreFilter(TANK_HANDLE) { return 0; }
#endif
#if !defined(STUB_OMIT_TankDllFilter) && STUB_ENGINE == 1
DRIVER_EXPORT LONG WINAPI TankDllFilter(TANK_HANDLE, const BYTE*, BYTE*) { return 0; }
#endif
#if !defined(STUB_OMIT_TankDllFilter) && STUB_ENGINE == 2
DRIVER_EXPORT LONG WINAPI TankDllFilter(TANK_HANDLE, const BYTE*, WORD*) { return 0; }
#endif

#if STUB_ENGINE == 1
#ifndef STUB_OMIT_TankDllInitEx
DRIVER_EXPORT TANK_HANDLE WINAPI TankDllInitEx(LONG, LPCSTR, SHORT* status) { return Create(status); }
#endif
#ifndef STUB_OMIT_TankDllSetLinesPerPage
DRIVER_EXPORT LONG WINAPI TankDllSetLinesPerPage(TANK_HANDLE, LONG lines) { return lines; }
#endif
#ifndef STUB_OMIT_TankDllSetYParameter
DRIVER_EXPORT LONG WINAPI TankDllSetYParameter(TANK_HANDLE, LONG, LONG, LONG, LONG, LONG, LONG) {
    return 0;
}
#endif
#ifndef STUB_OMIT_TankDllSetMParameter
DRIVER_EXPORT LONG WINAPI TankDllSetMParameter(TANK_HANDLE, LONG, LONG, LONG, LONG, LONG, LONG) {
    return 0;
}
#endif
#ifndef STUB_OMIT_TankDllSetCParameter
DRIVER_EXPORT LONG WINAPI TankDllSetCParameter(TANK_HANDLE, LONG, LONG, LONG, LONG, LONG, LONG) {
    return 0;
}
#endif
#ifndef STUB_OMIT_TankDllFilterY
DRIVER_EXPORT LONG WINAPI TankDllFilterY(TANK_HANDLE, const BYTE*, BYTE*) { return 0; }
#endif
#ifndef STUB_OMIT_TankDllFilterM
DRIVER_EXPORT LONG WINAPI TankDllFilterM(TANK_HANDLE, const BYTE*, BYTE*) { return 0; }
#endif
#ifndef STUB_OMIT_TankDllFilterC
DRIVER_EXPORT LONG WINAPI TankDllFilterC(TANK_HANDLE, const BYTE*, BYTE*) { return 0; }
#endif
#ifndef STUB_OMIT_TankDllFilterK
DRIVER_EXPORT LONG WINAPI TankDllFilterK(TANK_HANDLE, const BYTE*, BYTE*) { return 0; }
#endif
#ifndef STUB_OMIT_TankDllFilter1Page
DRIVER_EXPORT LONG WINAPI TankDllFilter1Page(TANK_HANDLE, LPCSTR, LPCSTR) { return -1; }
#endif
#endif  // STUB_ENGINE == 1

#if STUB_ENGINE == 2
#ifndef STUB_OMIT_TankDllSetToneTable
DRIVER_EXPORT LONG WINAPI TankDllSetToneTable(TANK_HANDLE, const WORD* const*) { return 0; }
#endif
#ifndef STUB_OMIT_TankDllSetTankSW
DRIVER_EXPORT LONG WINAPI TankDllSetTankSW(TANK_HANDLE, LONG value) { return value; }
#endif
#endif  // STUB_ENGINE == 2
