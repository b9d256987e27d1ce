// The printer a job goes to, from the spooler stand-in's folder store (installed there on first
// use, as the spooler installs a printer: its user-interface driver initialises it), and the two
// drivers it is set up with: the user-interface driver loaded for its settings entry points, the
// graphics driver's file for GDI.
#pragma once

#include <string>

#include "platform/devmode.h"
#include "platform/win_types.h"

using PFN_DrvDocumentProperties = LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*,
                                                DWORD);
using PFN_DrvConvertDevMode = BOOL(WINAPI*)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
using PFN_DrvDeviceCapabilities = DWORD(WINAPI*)(HANDLE, WCHAR*, DWORD, PVOID, DEVMODEW*);

struct PrinterDrivers {
    std::u16string name;
    HANDLE printer = nullptr;
    std::string graphicsDriver;  // full path as LoadLibraryA takes it
    HMODULE ui = nullptr;
    PFN_DrvDocumentProperties documentProperties = nullptr;
    PFN_DrvConvertDevMode convertDevMode = nullptr;
    PFN_DrvDeviceCapabilities deviceCapabilities = nullptr;
};

// The driver files of each build, as a printer's setup names them.
struct DriverFiles {
    const char16_t* graphics;
    const char16_t* ui;
};
DriverFiles DriverFilesOf(bool vista);

// Sets the store folder, installs the printer with the drivers of the chosen build when the
// store does not hold it, opens it and loads its user-interface driver. A printer set up with the
// other build's drivers is refused, so that a devmode is never handed to a driver of the other
// layout. False with *error set; whatever was opened is closed again.
bool OpenPrinterDrivers(const std::string& storeFolder, const std::string& printerName,
                        bool vista, PrinterDrivers* drivers, std::string* error);
void ClosePrinterDrivers(PrinterDrivers* drivers);

// "error N (NAME)" for the error codes the spooler and loader give.
std::string DescribeError(DWORD code);

// UTF-8 <-> the platform's 16-bit text.
std::u16string WideOf(const std::string& text);
std::string NarrowOf(const char16_t* text);
