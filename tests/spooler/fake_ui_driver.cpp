// A stand-in user-interface driver for the spooler's own tests: it answers the two calls the
// spooler makes into a driver when it installs or initialises a printer, and leaves traces the
// tests can read through the spooler.
#include <cstring>
#include <string_view>

#include "platform/module_exports.h"
#include "platform/spooler.h"

namespace {

constexpr WORD kPrivateBytes = 8;
constexpr BYTE kPrivate[kPrivateBytes] = {'F', 'A', 'K', 'E', 1, 2, 3, 4};

bool Contains(LPCWSTR text, const char16_t* part) {
    std::u16string_view haystack(text);
    return haystack.find(part) != std::u16string_view::npos;
}

}  // namespace

// Records the event in the printer data value "LastEvent" (REG_DWORD), opening the printer
// the way a real driver does for initialisation. A printer whose name contains "Refuse" is
// refused.
DRIVER_EXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT driverEvent, DWORD flags,
                                          LPARAM param) {
    if (Contains(printerName, u"Refuse")) return FALSE;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, &defaults)) return FALSE;
    DWORD value = static_cast<DWORD>(driverEvent) | (flags << 16);
    DWORD result = SetPrinterDataW(printer, const_cast<LPWSTR>(u"LastEvent"), REG_DWORD,
                                   reinterpret_cast<LPBYTE>(&value), sizeof value);
    ClosePrinter(printer);
    return result == ERROR_SUCCESS;
}

// The driver default: a 220-byte public part naming the printer, landscape, and 8 private bytes.
DRIVER_EXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR printerName, PDEVMODEW devmodeIn,
                                            PDEVMODEW devmodeOut, LONG* size, DWORD mode) {
    const LONG total = sizeof(DEVMODEW) + kPrivateBytes;
    if (mode != CDM_DRIVER_DEFAULT || !size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (*size < total || !devmodeOut) {
        *size = total;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memset(devmodeOut, 0, total);
    for (DWORD i = 0; i + 1 < CCHDEVICENAME && printerName[i]; ++i)
        devmodeOut->dmDeviceName[i] = printerName[i];
    devmodeOut->dmSpecVersion = DM_SPECVERSION;
    devmodeOut->dmSize = sizeof(DEVMODEW);
    devmodeOut->dmDriverExtra = kPrivateBytes;
    devmodeOut->dmFields = DM_ORIENTATION;
    devmodeOut->dmOrientation = DMORIENT_LANDSCAPE;
    std::memcpy(reinterpret_cast<BYTE*>(devmodeOut) + sizeof(DEVMODEW), kPrivate, kPrivateBytes);
    *size = total;
    return TRUE;
}
