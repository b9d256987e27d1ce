// DrvPrinterEvent: the spooler tells the driver that a printer was created, connected, removed
// or initialised. Only initialisation does work: it resets the printer's stored settings record.
#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/spooler.h"
#include "settings/device_name.h"
#include "settings/settings_object.h"
#include "settings/spooler_query.h"
#include "ui/ui_entry_points.h"

using namespace settings;

namespace {

constexpr INT LastAcceptedEvent() {
    if constexpr (kVista) {
        return PRINTER_EVENT_CONFIGURATION_UPDATE;  // 7 and 8 came with Vista
    } else {
        return PRINTER_EVENT_CACHE_DELETE;
    }
}

// Drivers that must be told to the spooler as user-mode drivers, by their installed name.
struct UserModeDriverRow {
    WCHAR driverName[32];
    WCHAR value[8];
};

void MarkUserModeDriver(HANDLE printer) {
    if constexpr (kVista) {
        return;  // the Vista build's table is empty
    } else {
        static WCHAR valueName[] = u"SPLUserModePrinterDriver";
        static const UserModeDriverRow kRows[] = {
            {u"VA-DAD Driver/CM with UserMode", u"VUVIRUZ"},
            {u"", u""},
        };
        BYTE* info = QueryPrinterInfo(printer, 2);
        if (!info) return;
        WCHAR driverName[kMaxNameChars + 1];
        CopyInfoString(reinterpret_cast<const PRINTER_INFO_2W*>(info)->pDriverName, driverName,
                       kMaxNameChars + 1);
        GlobalFree(info);
        for (const UserModeDriverRow& row : kRows) {
            if (row.driverName[0] == u'\0') break;
            if (std::u16string_view(driverName) != row.driverName) continue;
            DWORD chars = 0;
            while (row.value[chars] != u'\0') ++chars;
            WCHAR value[8];
            std::copy(std::begin(row.value), std::end(row.value), value);
            SetPrinterDataW(printer, valueName, REG_SZ, reinterpret_cast<LPBYTE>(value),
                            chars * sizeof(WCHAR));
        }
    }
}

// Failures in here are not the spooler's concern: the event succeeds regardless.
void InitialisePrinter(LPWSTR printerName) {
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterW(printerName, &printer, &defaults)) return;
    BYTE* object = static_cast<BYTE*>(GlobalAlloc(GPTR, kSettingsObjectSize));
    if (object) {
        BuildDefaults(object, printer, printerName);
        SavePrinterSettings(object, printer, printerName);
        GlobalFree(object);
    }
    MarkUserModeDriver(printer);
    ClosePrinter(printer);
}

}  // namespace

BOOL WINAPI DrvPrinterEvent(LPWSTR printerName, INT driverEvent, DWORD flags, LPARAM param) {
    if (driverEvent < PRINTER_EVENT_ADD_CONNECTION || driverEvent > LastAcceptedEvent()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (driverEvent == PRINTER_EVENT_INITIALIZE) InitialisePrinter(printerName);
    return TRUE;
}
