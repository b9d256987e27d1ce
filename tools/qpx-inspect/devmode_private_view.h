// The driver's private part of the devmode and its printer settings record, shown through the
// settings code of each build. devmode_private_view.cpp is compiled once per build, into
// inspect::xp and inspect::vista, so both layouts come from the drivers' own modules.
#pragma once

#include "platform/win_types.h"
#include "tools/qpx-inspect/report.h"

namespace inspect {

struct DriverLayout {
    const char* build;     // "XP" or "Vista"
    DWORD publicSize;      // dmSize of the driver devmode
    DWORD privateSize;     // dmDriverExtra
    DWORD recordSize;      // the "Private DevMode" printer settings record
};

// In each build's namespace:
//   Layout()                      the sizes above
//   ShowPrivatePart(...)          `devmode` holds dmSize + privateSize bytes, the private part
//                                 starting at byte dmSize
//   ShowPrinterSettingsRecord()   `record` holds recordSize bytes at file offset `base`
namespace xp {
DriverLayout Layout();
void ShowPrivatePart(Report* report, const BYTE* devmode, DWORD dmSize);
void ShowPrinterSettingsRecord(Report* report, const BYTE* record, ULONGLONG base);
}  // namespace xp

namespace vista {
DriverLayout Layout();
void ShowPrivatePart(Report* report, const BYTE* devmode, DWORD dmSize);
void ShowPrinterSettingsRecord(Report* report, const BYTE* record, ULONGLONG base);
}  // namespace vista

}  // namespace inspect
