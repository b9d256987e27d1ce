// The print spooler of the platform stand-in: printers with their default devmode, printer data,
// installed driver, print processor and access rights, and print jobs written with WritePrinter.
// Also the one window-system call the drivers make for settings (the WM_DEVMODECHANGE
// broadcast), which lives in the same library until the window stand-in takes it over.
//
// Conventions as on the real platform: the BOOL functions report failure with SetLastError;
// GetPrinterDataW and SetPrinterDataW return the error code itself and leave the last error
// alone. Printer names are compared without regard to case.
#pragma once

#include "platform/devmode.h"
#include "platform/kernel.h"
#include "platform/printer_info.h"
#include "platform/win_types.h"

// ---- Printer handles ------------------------------------------------------------------------
//
// Access: with no defaults, or DesiredAccess 0, the handle gets PRINTER_ACCESS_USE; the generic
// rights map to PRINTER_READ/WRITE/EXECUTE/ALL_ACCESS. A right the printer denies makes the
// open fail with ERROR_ACCESS_DENIED. Unknown printer: ERROR_INVALID_PRINTER_NAME. A printer of
// the folder store whose files are damaged: ERROR_INVALID_DATA. A devmode in the defaults is
// not kept: jobs here carry no devmode of their own. No name (a server handle) is not offered:
// ERROR_INVALID_PARAMETER.
PLATFORM_API BOOL WINAPI OpenPrinterW(LPWSTR printerName, HANDLE* printer,
                                      PRINTER_DEFAULTSW* defaults);
// Ends a document still open on the handle (keeping what was written).
PLATFORM_API BOOL WINAPI ClosePrinter(HANDLE printer);

// Levels 1, 2 and 5. The record is followed in the caller's buffer by everything it points to
// (strings, the default devmode). A buffer smaller than *needed (null included) fails with
// ERROR_INSUFFICIENT_BUFFER; *needed is always set. Other levels: ERROR_INVALID_LEVEL.
PLATFORM_API BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size,
                                     LPDWORD needed);

// Returns ERROR_SUCCESS, ERROR_FILE_NOT_FOUND (no such value), ERROR_MORE_DATA (buffer smaller
// than the value; *type and *needed are set, nothing is copied), ERROR_INVALID_HANDLE or
// ERROR_INVALID_PARAMETER. "PrintProcCaps_<data type>" is answered by the printer's print
// processor: a PRINTPROCESSOR_CAPS_1 as REG_BINARY for the data type "NT EMF 1.006".
PLATFORM_API DWORD WINAPI GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type,
                                          LPBYTE data, DWORD size, LPDWORD needed);
// Needs PRINTER_ACCESS_ADMINISTER on the handle and a printer that allows data to be written,
// else ERROR_ACCESS_DENIED. A folder-store printer writes the value through to its folder.
PLATFORM_API DWORD WINAPI SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type,
                                          LPBYTE data, DWORD size);

// Levels 1, 2 and 3 of the printer's installed driver; environment null or "Windows NT x86".
// Same buffer protocol as GetPrinterW.
PLATFORM_API BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level,
                                           LPBYTE driverInfo, DWORD size, LPDWORD needed);
// Level 1: the environment's driver folder, the system directory followed by
// "\spool\drivers\w32x86" (drivers of version 3 live in its "\3" below). Server name must be
// null; size in bytes, the terminating NUL included.
PLATFORM_API BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR serverName, LPWSTR environment,
                                                    DWORD level, LPBYTE directory, DWORD size,
                                                    LPDWORD needed);

// ---- Jobs -----------------------------------------------------------------------------------
//
// A document opened with StartDocPrinterW (level 1) goes to DOC_INFO_1W.pOutputFile when one is
// given, else into memory where spooler_testing.h reads it back. Returns the job id, 0 on
// failure. Data types: null or "RAW"; "NT EMF 1.006" too unless the printer is RAW-only.
PLATFORM_API DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
PLATFORM_API BOOL WINAPI EndDocPrinter(HANDLE printer);
PLATFORM_API BOOL WINAPI StartPagePrinter(HANDLE printer);
PLATFORM_API BOOL WINAPI EndPagePrinter(HANDLE printer);
// Needs an open document (ERROR_SPL_NO_STARTDOC). *written receives the bytes taken, which the
// fault switches of spooler_testing.h can make fewer than asked for.
PLATFORM_API BOOL WINAPI WritePrinter(HANDLE printer, LPVOID buffer, DWORD size, LPDWORD written);

// ---- Settings broadcast (window system) -----------------------------------------------------
//
// Only HWND_BROADCAST is a window here: every message sent to it is recorded (see
// spooler_testing.h) and answered with 0. Any other window: ERROR_INVALID_WINDOW_HANDLE, 0.

constexpr UINT WM_DEVMODECHANGE = 0x001B;
constexpr UINT WM_SETTINGCHANGE = 0x001A;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0xFFFF));

PLATFORM_API LRESULT WINAPI SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
