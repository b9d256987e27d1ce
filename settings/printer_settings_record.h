// The per-printer record stored as the printer-data value "Private DevMode" and carried right
// after the devmode in every settings object: the halftone description of the device and the
// three selectors that say who performs N-up, page order and copies.
#pragma once

#include "platform/win_types.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

constexpr DWORD kRecHalftone = 0;        // DEVHTINFO, 132 bytes
constexpr DWORD kRecHalftoneSize = 132;
constexpr DWORD kRecNupHandling = 132;
constexpr DWORD kRecOrderHandling = 136;
constexpr DWORD kRecSpare = 140;         // stored as 1, read by nobody
constexpr DWORD kRecCopiesHandling = 144;
constexpr DWORD kRecVistaReserved = 148; // Vista layout only, 12 bytes of zero

constexpr DWORD PrinterSettingsRecordSize() {
    if constexpr (kVista) {
        return 160;
    } else {
        return 148;
    }
}
constexpr DWORD kPrinterSettingsRecordSize = PrinterSettingsRecordSize();
static_assert(kRecCopiesHandling + 4 == 148);

// DEVHTINFO, offsets inside the record.
constexpr DWORD kHtFlags = 0;
constexpr DWORD kHtPatternSize = 4;
constexpr DWORD kHtDevPelsDpi = 8;
constexpr DWORD kHtColorInfo = 12;  // COLORINFO, 120 bytes
constexpr DWORD kColorInfoSize = 120;
static_assert(kHtColorInfo + kColorInfoSize == kRecHalftoneSize);

// COLORINFO: seven CIECHROMA triples (x, y, Y as 32-bit values), three gammas, six dye values.
constexpr DWORD kCieChromaSize = 12;
constexpr DWORD kCiRed = 0;
constexpr DWORD kCiGreen = 12;
constexpr DWORD kCiBlue = 24;
constexpr DWORD kCiCyan = 36;
constexpr DWORD kCiMagenta = 48;
constexpr DWORD kCiYellow = 60;
constexpr DWORD kCiAlignmentWhite = 72;
constexpr DWORD kCiRedGamma = 84;
constexpr DWORD kCiGreenGamma = 88;
constexpr DWORD kCiBlueGamma = 92;
constexpr DWORD kCiMagentaInCyanDye = 96;
constexpr DWORD kCiYellowInCyanDye = 100;
constexpr DWORD kCiCyanInMagentaDye = 104;
constexpr DWORD kCiYellowInMagentaDye = 108;
constexpr DWORD kCiCyanInYellowDye = 112;
constexpr DWORD kCiMagentaInYellowDye = 116;
static_assert(kCiMagentaInYellowDye + 4 == kColorInfoSize);

// Cyan's Y of this value marks the six dye fields as valid.
constexpr LONG kDyesValidMarker = 65534;

constexpr LONG kDefaultHtFlags = 2;
constexpr LONG kDefaultHtPatternSize = 7;
constexpr LONG kDefaultHandlingSelector = 1;

// The printer's colour description; `cyanY` is kDyesValidMarker in the stored record.
void WriteDefaultColorInfo(BYTE* colorInfo, LONG cyanY);
// A whole default record (kPrinterSettingsRecordSize bytes).
void WritePrinterSettingsDefaults(BYTE* record);

LONG RecordGet(const BYTE* record, DWORD offset);

}  // namespace settings::inline SETTINGS_FLAVOUR
