// Opening the document property sheets for a DM_PROMPT request.
#pragma once

#include "ui/ui_entry_points.h"

// Shows the document sheets for `header` and returns the property-sheet library's result.
LONG OpenDocumentSheets(HWND window, DOCUMENTPROPERTYHEADER* header);

// The spooler's request for document settings without a dialog: the devmode size, or the
// resolved devmode written to the header's output.
LONG DocumentPropertiesWithoutDialog(DOCUMENTPROPERTYHEADER* header);
