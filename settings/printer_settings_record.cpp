/*
 * Writes and reads the per-printer record as 32-bit values at byte offsets. The default record is
 * cleared first, then gets its halftone description, with the colour description nested inside it,
 * and last the handling selectors. Both writers expect the caller to supply a large enough buffer.
 */
#include "settings/printer_settings_record.h"

#include <cstring>

#include "settings/byte_order.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

void WriteChroma(BYTE* p, LONG x, LONG y, LONG luminance) {
    WriteLe32s(p, x);
    WriteLe32s(p + 4, y);
    WriteLe32s(p + 8, luminance);
}

}  // namespace

void WriteDefaultColorInfo(BYTE* ci, LONG cyanY) {
    WriteChroma(ci + kCiRed, 6810, 3050, 0);
    WriteChroma(ci + kCiGreen, 2260, 6550, 0);
    WriteChroma(ci + kCiBlue, 1810, 500, 0);
    // Cyan's Y comes from the caller because it doubles as the marker that the dye values below
    // count.
    WriteChroma(ci + kCiCyan, 2000, 2450, cyanY);
    WriteChroma(ci + kCiMagenta, 5210, 2100, 0);
    WriteChroma(ci + kCiYellow, 4750, 5100, 0);
    WriteChroma(ci + kCiAlignmentWhite, 3324, 3474, 10000);
    // COLORINFO values carry four implied decimals, so 10000 is a gamma of 1.0.
    WriteLe32s(ci + kCiRedGamma, 10000);
    WriteLe32s(ci + kCiGreenGamma, 10000);
    WriteLe32s(ci + kCiBlueGamma, 10000);
    WriteLe32s(ci + kCiMagentaInCyanDye, 1422);
    WriteLe32s(ci + kCiYellowInCyanDye, 952);
    WriteLe32s(ci + kCiCyanInMagentaDye, 787);
    WriteLe32s(ci + kCiYellowInMagentaDye, 495);
    WriteLe32s(ci + kCiCyanInYellowDye, 324);
    WriteLe32s(ci + kCiMagentaInYellowDye, 248);
}

void WritePrinterSettingsDefaults(BYTE* record) {
    // Clearing the whole record also zeroes the reserved tail of the Vista layout, which nothing
    // below writes.
    std::memset(record, 0, kPrinterSettingsRecordSize);
    BYTE* ht = record + kRecHalftone;
    WriteLe32s(ht + kHtFlags, kDefaultHtFlags);
    WriteLe32s(ht + kHtPatternSize, kDefaultHtPatternSize);
    WriteLe32s(ht + kHtDevPelsDpi, 0);
    WriteDefaultColorInfo(ht + kHtColorInfo, kDyesValidMarker);
    WriteLe32s(record + kRecNupHandling, kDefaultHandlingSelector);
    WriteLe32s(record + kRecOrderHandling, kDefaultHandlingSelector);
    WriteLe32s(record + kRecSpare, kDefaultHandlingSelector);
    WriteLe32s(record + kRecCopiesHandling, kDefaultHandlingSelector);
}

LONG RecordGet(const BYTE* record, DWORD offset) { return ReadLe32s(record + offset); }

}  // namespace settings::inline SETTINGS_FLAVOUR
