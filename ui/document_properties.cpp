// DrvDocumentProperties and DrvAdvancedDocumentProperties: document settings for the spooler
// and applications, with the dialog (DM_PROMPT) or without it.
#include "settings/resolve_settings.h"
#include "settings/settings_object.h"
#include "ui/document_sheets.h"
#include "ui/ui_entry_points.h"

using namespace settings;

LONG DocumentPropertiesWithoutDialog(DOCUMENTPROPERTYHEADER* header) {
    if (!header) return -1;
    header->cbOut = kDevmodeSize;
    if (header->fMode == 0 || !header->pdmOut) return static_cast<LONG>(kDevmodeSize);
    if (header->fMode & (DM_UPDATE | DM_COPY)) {
        // DM_UPDATE asks for nothing to be stored here: only the devmode is handed back.
        const LONG resolved =
            ResolveSettings(header->pdmOut, header->pdmIn, header->hPrinter,
                            header->pszPrinterName, kResolveTakeInput | kResolveCopyDevmode);
        // Nothing was written without a settings object; both builds report it.
        if (resolved == 0) return 0;
    }
    return 1;
}

LONG WINAPI DrvDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName,
                                  PDEVMODEW output, PDEVMODEW input, DWORD mode) {
    if (mode == 0) return static_cast<LONG>(kDevmodeSize);
    if (((mode & DM_COPY) && !output) || ((mode & DM_MODIFY) && !input)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    DOCUMENTPROPERTYHEADER header = {};
    header.cbSize = sizeof(header);
    header.hPrinter = printer;
    header.pszPrinterName = deviceName;
    header.pdmIn = input;
    header.pdmOut = output;
    header.cbOut = 0;
    header.fMode = mode;
    if (mode & DM_PROMPT) return OpenDocumentSheets(window, &header);
    return DocumentPropertiesWithoutDialog(&header);
}

LONG WINAPI DrvAdvancedDocumentProperties(HWND window, HANDLE printer, PWSTR deviceName,
                                          PDEVMODEW output, PDEVMODEW input) {
    return DrvDocumentProperties(window, printer, deviceName, output, input,
                                 DM_COPY | DM_PROMPT | DM_ADVANCED);
}
