// Loading and saving a printer's stored settings: the spooler's default devmode of the printer
// and the "Private DevMode" printer-data value beside it.
#include <cstring>

#include "settings/byte_order.h"
#include "settings/settings_object.h"
#include "settings/spooler_query.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

WCHAR kPrivateDevModeValue[] = u"Private DevMode";

// Copies the printer's stored devmode into the object's devmode part, at most the driver
// devmode's size and at most what that devmode says it holds. False when there is none.
bool CopyStoredDevmode(BYTE* object, HANDLE printer) {
    BYTE* info = QueryPrinterInfo(printer, 2);
    if (!info) return false;
    const auto* p2 = reinterpret_cast<const PRINTER_INFO_2W*>(info);
    bool copied = false;
    if (p2->pDevMode) {
        const BYTE* stored = reinterpret_cast<const BYTE*>(p2->pDevMode);
        DWORD bytes = static_cast<DWORD>(DevmodeSize(stored)) + DevmodeDriverExtra(stored);
        if (bytes > kDevmodeSize) bytes = kDevmodeSize;
        std::memcpy(object, stored, bytes);
        copied = true;
    }
    GlobalFree(info);
    return copied;
}

bool ReadStoredRecord(BYTE* object, HANDLE printer) {
    DWORD type = 0;
    DWORD needed = 0;
    const DWORD rc = GetPrinterDataW(printer, kPrivateDevModeValue, &type, RecordPart(object),
                                     kPrinterSettingsRecordSize, &needed);
    return rc == ERROR_SUCCESS && needed == kPrinterSettingsRecordSize;
}

}  // namespace

void LoadPrinterSettings(BYTE* object, HANDLE printer, LPCWSTR printerName) {
    if (!object) return;
    std::memset(object, 0, kDevmodeSize);
    if (CopyStoredDevmode(object, printer) &&
        CheckDevmode(reinterpret_cast<const DEVMODEW*>(object), printerName)) {
        BYTE defaults[kPrivateSize];
        WritePrivateDefaults(defaults);
        RepairPrivateFields(PrivatePart(object), defaults);
        if (ReadStoredRecord(object, printer)) {
            // The stored public part may disagree with its private part; the private part is
            // what both drivers go by, so the public part is made to match it.
            RebuildPublicPart(object, printerName);
            return;
        }
    }
    BuildDefaults(object, printer, printerName);
}

bool SavePrinterSettings(const BYTE* object, HANDLE printer, LPCWSTR printerName) {
    if (!object) return false;
    BYTE record[kPrinterSettingsRecordSize];
    std::memcpy(record, RecordPart(object), sizeof(record));
    return SetPrinterDataW(printer, kPrivateDevModeValue, REG_BINARY, record, sizeof(record)) ==
           ERROR_SUCCESS;
}

}  // namespace settings::inline SETTINGS_FLAVOUR
