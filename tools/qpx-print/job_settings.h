// The job's devmode, made the way an application's print dialog makes it: the printer's
// current settings from its user-interface driver, the user's choices written into them, and the
// driver's own merge and check of the result (DrvDocumentProperties with DM_IN_BUFFER |
// DM_OUT_BUFFER, no dialog). Paper names and the copy limit are the driver's answers too.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"
#include "tools/qpx-print/print_options.h"
#include "tools/qpx-print/printer_drivers.h"

struct JobSettings {
    LONG paperCode;
    std::string paperName;
    int orientation;       // 1 portrait, 2 landscape
    int zoom;
    int copies;
    DWORD blockValid;      // what the devmode's presence word holds
    DWORD blockLength;
};

// The index into `names` of the paper the user asked for: a name of the driver's list (case
// does not matter), or its short form: the name without spaces and bracketed parts ("4x6",
// "3.5x5"), or the first word of a name that starts with a letter ("sticker"). -1 when none.
int MatchPaperName(const std::string& wanted, const std::vector<std::string>& names);

// Reads the settings of `options` into a devmode for the printer. `block` is empty or a filter
// parameter block to store. False with *error set (unknown paper, too many copies, a driver
// that fails or does not take a setting).
bool BuildJobDevmode(const PrinterDrivers& drivers, bool vista, const PrintOptions& options,
                     const std::vector<BYTE>& block, std::vector<BYTE>* devmode,
                     JobSettings* settings, std::string* error);
