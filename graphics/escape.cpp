// DrvEscape: the driver answers QUERYESCSUPPORT and SETCOPYCOUNT; every other escape is not
// supported. The copy count set here goes into every following page header.
#include <cstring>

#include "graphics/ddi_entry_points.h"
#include "graphics/device_record.h"

using namespace graphics;

ULONG APIENTRY DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut,
                         PVOID pvOut) {
    ULONG asked = iEsc;
    if (iEsc == QUERYESCSUPPORT) {
        // The escape asked about is a 16-bit value; an input too short to hold one is no input.
        if (!pvIn || cjIn < sizeof(WORD)) return 0;
        WORD value;
        std::memcpy(&value, pvIn, sizeof(value));
        asked = value;
    }
    DeviceRecord* r = DeviceRecordOfSurface(pso);
    if (!r) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (iEsc == QUERYESCSUPPORT) return (asked == QUERYESCSUPPORT || asked == SETCOPYCOUNT) ? 1 : 0;
    if (iEsc == SETCOPYCOUNT) {
        // No range check: the count goes to the printer as the header carries it. Buffers too
        // small for a 32-bit count count as not given.
        if (pvIn && cjIn >= sizeof(LONG)) std::memcpy(&r->copies, pvIn, sizeof(LONG));
        if (pvOut && cjOut >= sizeof(LONG)) std::memcpy(pvOut, &r->copies, sizeof(LONG));
        return 1;
    }
    return 0;  // PASSTHROUGH, GETTECHNOLOGY and everything else
}
