// The exported entry points of the user-interface driver that the spooler, GDI and applications
// call, and the few interface records of theirs that the platform headers do not carry yet.
#pragma once

#include "platform/devmode.h"
#include "platform/kernel.h"
#include "platform/module_exports.h"
#include "platform/printer_info.h"
#include "platform/win_types.h"

using FLONG = ULONG;
using PWSTR = WCHAR*;

// What DrvDocumentProperties hands to the document sheets, and what the no-dialog path works
// on. In-process only, so its size is the native one.
struct DOCUMENTPROPERTYHEADER {
    WORD cbSize;
    WORD Reserved;
    HANDLE hPrinter;
    LPWSTR pszPrinterName;
    PDEVMODEW pdmIn;
    PDEVMODEW pdmOut;
    DWORD cbOut;
    DWORD fMode;
};

struct DEVQUERYPRINT_INFO {
    WORD cbSize;
    WORD Level;
    HANDLE hPrinter;
    DEVMODEW* pDevMode;
    LPWSTR pszErrorStr;
    DWORD cchErrorStr;
    DWORD cchNeeded;
};
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

// Devmode conversion and capability queries.
DRIVER_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW devmodeIn,
                                            PDEVMODEW devmodeOut, LONG* size, DWORD mode);
// The capability index is a 16-bit value; it is taken as a full word here and only its low
// 16 bits are used, so a caller that passes a wider value gets the documented answer.
DRIVER_EXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR deviceName,
                                                 DWORD capability, PVOID output,
                                                 PDEVMODEW devmode);
DRIVER_EXPORT DWORD WINAPI DrvSplDeviceCaps(HANDLE printer, PWSTR deviceName, DWORD capability,
                                            PVOID output, DWORD outputChars, PDEVMODEW devmode);

// Document settings.
DRIVER_EXPORT LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName,
                                                PDEVMODEW output, PDEVMODEW input, DWORD mode);
DRIVER_EXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE printer,
                                                        PWSTR deviceName, PDEVMODEW output,
                                                        PDEVMODEW input);

// The spooler's events and queries.
DRIVER_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT driverEvent, DWORD flags,
                                          LPARAM param);
DRIVER_EXPORT INT WINAPI DrvDocumentEvent(HANDLE printer, HANDLE deviceContext, INT escape,
                                          ULONG inputSize, PVOID input, ULONG outputSize,
                                          PVOID output);
DRIVER_EXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo);
DRIVER_EXPORT BOOL WINAPI DevQueryPrint(HANDLE printer, LPDEVMODEW devmode, DWORD* resourceId);
DRIVER_EXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO queryInfo);
DRIVER_EXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE printer, PDEVMODEW devmode, ULONG queryMode,
                                               void* profileData, ULONG* profileDataSize,
                                               FLONG* profileDataFlags);
DRIVER_EXPORT BOOL WINAPI DrvQueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level,
                                                LPBYTE attributeInfo);
