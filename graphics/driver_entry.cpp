// What GDI calls first: the function table, the user-mode query, and the driver's end.
#include "graphics/ddi_entry_points.h"
#include "graphics/ddi_table.h"

namespace {

constexpr ULONG kLowestEngineVersion = DDI_DRIVER_VERSION_NT4;
// iDriverVersion, c and pdrvfn: the whole of DRVENABLEDATA. That is 12 bytes where pointers
// have 32 bits; on our 64-bit builds the pointer makes it 16, and a 12-byte buffer would have
// the table address written past its end, so the record's own size is the least accepted.
constexpr ULONG kEnableDataBytes = sizeof(DRVENABLEDATA);

}  // namespace

BOOL APIENTRY DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
    if (iEngineVersion < kLowestEngineVersion || cj < kEnableDataBytes || !pded) {
        SetLastError(ERROR_BAD_DRIVER_LEVEL);
        return FALSE;
    }
    pded->iDriverVersion = DDI_DRIVER_VERSION_NT5;
    pded->c = graphics::kDdiTableCount;
    // GDI only reads the table.
    pded->pdrvfn = const_cast<DRVFN*>(graphics::kDdiTable);
    return TRUE;
}

void APIENTRY DrvDisableDriver() {}

BOOL APIENTRY DrvQueryDriverInfo(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, DWORD* pcbNeeded) {
    if (dwMode != DRVQUERY_USERMODE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (pcbNeeded) *pcbNeeded = sizeof(DWORD);
    if (!pBuffer || cbBuf < sizeof(DWORD)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *static_cast<DWORD*>(pBuffer) = 1;  // the driver runs in user mode
    return TRUE;
}
