// DrvConvertDevMode: the spooler's request for this driver's devmode, converted from one it holds
// or as the driver's default for the printer.
#include "platform/spooler.h"
#include "settings/resolve_settings.h"
#include "settings/settings_object.h"
#include "ui/ui_entry_points.h"

using namespace settings;

namespace {

BOOL ResolveForPrinter(LPWSTR printerName, PDEVMODEW input, PDEVMODEW output, LONG* size,
                       DWORD flags) {
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const LONG resolved = ResolveSettings(output, input, printer, printerName, flags);
    ClosePrinter(printer);
    // Without a settings object nothing was written to the output: both builds say so rather
    // than hand the spooler an unwritten devmode as a success.
    if (resolved == 0) {
        *size = 0;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    *size = static_cast<LONG>(kDevmodeSize);
    return TRUE;
}

}  // namespace

BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW devmodeIn, PDEVMODEW devmodeOut,
                              LONG* size, DWORD mode) {
    switch (mode) {
    case CDM_CONVERT:
        if (!devmodeIn || !devmodeOut || !size) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (*size < static_cast<LONG>(kDevmodeSize)) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        return ResolveForPrinter(printerName, devmodeIn, devmodeOut, size,
                                 kResolveTakeInput | kResolveCopyDevmode);
    case CDM_DRIVER_DEFAULT:
        if (!size) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        if (*size < static_cast<LONG>(kDevmodeSize) || !devmodeOut) {
            *size = static_cast<LONG>(kDevmodeSize);
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        return ResolveForPrinter(printerName, nullptr, devmodeOut, size, kResolveCopyDevmode);
    default:  // CDM_CONVERT351 included: no older layout of this driver exists
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}
