/*
 * Reads public devmode fields from raw bytes; the header readers do no size check, while the
 * short-field reader consults dmSize first.
 */
#include "settings/public_devmode.h"

#include "settings/byte_order.h"

namespace settings::inline SETTINGS_FLAVOUR {

WORD DevmodeSpecVersion(const BYTE* devmode) { return ReadLe16(devmode + kDmSpecVersion); }
WORD DevmodeDriverVersion(const BYTE* devmode) { return ReadLe16(devmode + kDmDriverVersion); }
WORD DevmodeSize(const BYTE* devmode) { return ReadLe16(devmode + kDmSize); }
WORD DevmodeDriverExtra(const BYTE* devmode) { return ReadLe16(devmode + kDmDriverExtra); }
DWORD DevmodeFields(const BYTE* devmode) { return ReadLe32(devmode + kDmFields); }

SHORT DevmodeShortField(const BYTE* devmode, DWORD offset, SHORT absent) {
    // Both bytes must fit: dmOrientation at offset 76 needs a dmSize of at least 78.
    if (offset + 2 > DevmodeSize(devmode)) return absent;
    return ReadLe16s(devmode + offset);
}

}  // namespace settings::inline SETTINGS_FLAVOUR
