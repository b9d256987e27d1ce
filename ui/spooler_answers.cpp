// The spooler's questions that have fixed answers for this printer: document events, driver
// upgrade, whether a job may print, and which colour profile to use.
#include "ui/ui_entry_points.h"

INT WINAPI DrvDocumentEvent(HANDLE printer, HANDLE deviceContext, INT escape, ULONG inputSize,
                            PVOID input, ULONG outputSize, PVOID output) {
    return DOCUMENTEVENT_UNSUPPORTED;
}

// Nothing stored by an earlier version needs converting.
BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo) {
    if (level != 1 || !upgradeInfo) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// Every job is printable on this printer.
BOOL WINAPI DevQueryPrint(HANDLE printer, LPDEVMODEW devmode, DWORD* resourceId) {
    if (resourceId) *resourceId = 0;
    return TRUE;
}

BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO queryInfo) { return TRUE; }

// The driver names no colour profile; colour matching is the filter engine's own.
BOOL WINAPI DrvQueryColorProfile(HANDLE printer, PDEVMODEW devmode, ULONG queryMode,
                                 void* profileData, ULONG* profileDataSize,
                                 FLONG* profileDataFlags) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
