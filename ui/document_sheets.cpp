#include "ui/document_sheets.h"

// The Paper and Version pages and their sheet state are not part of this driver yet. Until
// they are, a request that must show them fails the way an unavailable property-sheet library
// does (-1), and says why in the last error, so no caller mistakes it for a cancelled dialog.
LONG OpenDocumentSheets(HWND window, DOCUMENTPROPERTYHEADER* header) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return -1;
}
