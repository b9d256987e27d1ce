// DrvQueryJobAttributes: the EMF print processor asks who performs N-up, page order and copies
// for a job. The printer settings record selects, per feature, a handling mode from the tables
// below; mode 2 hands the feature to the print processor within what it says it can do.
#include <cstring>

#include "platform/spooler.h"
#include "settings/byte_order.h"
#include "settings/paper_table.h"
#include "settings/platform_code.h"
#include "settings/public_devmode.h"
#include "settings/resolve_settings.h"
#include "settings/settings_object.h"
#include "settings/spooler_query.h"
#include "ui/print_processor_caps.h"
#include "ui/ui_entry_points.h"

using namespace settings;

namespace {

constexpr DWORD kModeLeftAlone = 1;    // one page per side, normal order, one copy
constexpr DWORD kModeProcessor = 2;    // the print processor does it
constexpr DWORD kModePassThrough = 3;  // copies only: the requested count goes through

constexpr DWORD kNupModes[] = {kModeLeftAlone, kModeProcessor};
constexpr DWORD kOrderModes[] = {kModeLeftAlone, kModeProcessor};
constexpr DWORD kCopiesModes[] = {kModePassThrough, kModeProcessor};

// The same work block the graphics driver uses for a device; the settings object sits 8 bytes
// into it.
constexpr DWORD JobWorkBlockSize() {
    if constexpr (kVista) {
        return 25048;
    } else {
        return 24996;
    }
}
constexpr DWORD kWorkBlockSettingsOffset = 8;
static_assert(kWorkBlockSettingsOffset + kSettingsObjectSize <= JobWorkBlockSize());

constexpr DWORD kPrinterNameChars = 32;  // the job's printer name is kept to 31 characters

// Levels above this get only the level-1 part filled in.
constexpr DWORD HighestLevel() {
    if constexpr (kVista) {
        return 4;
    } else {
        return 3;
    }
}

// The caller's devmode may be an older, smaller record: fields past its dmSize are neither
// read nor written.
bool CallerHas(PDEVMODEW devmode, DWORD offset) {
    return devmode && offset + 2 <= devmode->dmSize;
}
SHORT CallerShort(PDEVMODEW devmode, DWORD offset, SHORT absent) {
    if (!CallerHas(devmode, offset)) return absent;
    return ReadLe16s(reinterpret_cast<const BYTE*>(devmode) + offset);
}
void SetCallerCollate(PDEVMODEW devmode, SHORT collate) {
    if (CallerHas(devmode, kDmCollate)) devmode->dmCollate = collate;
}
DWORD CallerNup(PDEVMODEW devmode) {
    if (!devmode || kDmNup + 4 > devmode->dmSize) return 0;
    return ReadLe32(reinterpret_cast<const BYTE*>(devmode) + kDmNup);
}

// A selector that is not an index of the table (a damaged stored record) counts as the value
// the driver itself always stores.
DWORD ModeFor(const DWORD (&table)[2], LONG selector) {
    if (selector < 0 || selector > 1) selector = kDefaultHandlingSelector;
    return table[selector];
}

struct JobInputs {
    const BYTE* object;  // resolved settings S with its record R
    PDEVMODEW devmode;   // the caller's devmode D (may be null)
};

DWORD ComputeJobAttributes(const JobInputs& in, HANDLE printer, ATTRIBUTE_INFO_4* a) {
    const BYTE* record = RecordPart(in.object);
    const DWORD nupMode = ModeFor(kNupModes, RecordGet(record, kRecNupHandling));
    const DWORD orderMode = ModeFor(kOrderModes, RecordGet(record, kRecOrderHandling));
    const DWORD copiesMode = ModeFor(kCopiesModes, RecordGet(record, kRecCopiesHandling));
    if (nupMode != kModeProcessor && orderMode != kModeProcessor && copiesMode != kModeProcessor) {
        return 0;
    }

    PrintProcessorAbilities caps = {};
    if (!ReadPrintProcessorAbilities(printer, &caps)) return 0;

    a->dwNupBorderFlags = NO_BORDER_PRINT;

    // N-up.
    if (nupMode == kModeProcessor) {
        const LONG pages = ObjGet(in.object, kPrivNupPages);
        const DWORD callerNup = CallerNup(in.devmode);
        if (pages != 0 && callerNup != DMNUP_ONEUP && NupSupported(caps, pages)) {
            a->dwJobNumberOfPagesPerSide = static_cast<DWORD>(pages);
            if (ObjGet(in.object, kPrivNupBorder) != 0) a->dwNupBorderFlags = BORDER_PRINT;
        } else {
            a->dwJobNumberOfPagesPerSide = 1;
        }
    } else {
        a->dwJobNumberOfPagesPerSide = 1;
    }
    a->dwDrvNumberOfPagesPerSide = 1;

    // Page order.
    if (orderMode == kModeProcessor) {
        if (ObjGet(in.object, kPrivBooklet) != 0) {
            // Booklets need duplex, which this driver's settings never carry.
            const bool duplex = (DevmodeFields(in.object) & DM_DUPLEX) &&
                                ReadLe16s(in.object + kDmDuplex) != DMDUP_SIMPLEX;
            a->dwJobPageOrderFlags = (duplex && caps.booklet) ? BOOKLET_PRINT : 0;
        } else if (ObjGet(in.object, kPrivPageOrder) == 1) {
            a->dwJobPageOrderFlags = caps.reverse ? REVERSE_PRINT : 0;
        }
        // Any other page-order request leaves the caller's flags as they are.
    } else {
        a->dwJobPageOrderFlags = 0;
    }
    a->dwDrvPageOrderFlags = 0;

    // Copies.
    const LONG copies = ObjGet(in.object, kPrivCopies);
    const SHORT collate = static_cast<SHORT>(ObjGet(in.object, kPrivCollate));
    DWORD jobCopies = 1;
    DWORD drvCopies = 1;
    if (copiesMode == kModeLeftAlone) {
        SetCallerCollate(in.devmode, 0);
    } else if (copiesMode == kModeProcessor) {
        SetCallerCollate(in.devmode, collate);
        if (copies <= 1) {
            jobCopies = 1;
            drvCopies = 1;
        } else if (caps.maxCopies > static_cast<DWORD>(copies)) {
            if (collate == DMCOLLATE_TRUE) {
                jobCopies = static_cast<DWORD>(copies);
                drvCopies = 1;
            } else {
                drvCopies = static_cast<DWORD>(kMaxCopies);
                jobCopies = copies < kMaxCopies ? static_cast<DWORD>(copies)
                                                : static_cast<DWORD>(kMaxCopies);
            }
        } else {
            jobCopies = static_cast<DWORD>(copies);
            drvCopies = static_cast<DWORD>(copies);
        }
    } else {  // pass-through
        jobCopies = static_cast<DWORD>(copies);
        drvCopies = static_cast<DWORD>(copies);
        SetCallerCollate(in.devmode, collate);
    }
    a->dwJobNumberOfCopies = jobCopies;
    a->dwDrvNumberOfCopies = drvCopies;

    if constexpr (kVista) {
        if (PlatformCode() > kPlatformServer2003) {
            a->dwDuplexFlags = 2;
            a->dwNupDirection = 1;
            a->dwBookletFlags = 0;
            a->dwScalingPercentX = 100;
            a->dwScalingPercentY = 100;
        }
    }
    return 1;
}

bool ReadJobPrinterName(HANDLE printer, WCHAR* name) {
    BYTE* info = QueryPrinterInfo(printer, 2);
    if (!info) return false;
    const bool ok = CopyInfoString(reinterpret_cast<const PRINTER_INFO_2W*>(info)->pPrinterName,
                                   name, kPrinterNameChars);
    GlobalFree(info);
    return ok;
}

}  // namespace

BOOL WINAPI DrvQueryJobAttributes(HANDLE printer, PDEVMODEW devmode, DWORD level,
                                  LPBYTE attributeInfo) {
    if (!attributeInfo || level == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    WCHAR printerName[kPrinterNameChars];
    if (!ReadJobPrinterName(printer, printerName)) return FALSE;

    BYTE* block = static_cast<BYTE*>(GlobalAlloc(GPTR, JobWorkBlockSize()));
    if (!block) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    BYTE* object = block + kWorkBlockSettingsOffset;
    if (ResolveSettings(object, devmode, printer, printerName,
                        kResolveTakeInputToo | kResolveCopyObject) == 0) {
        GlobalFree(block);
        return FALSE;
    }

    const bool level4 = level == 4 && HighestLevel() == 4;
    ATTRIBUTE_INFO_4 work = {};
    std::memcpy(&work, attributeInfo, level4 ? sizeof(ATTRIBUTE_INFO_4) : sizeof(ATTRIBUTE_INFO_1));
    const DWORD result = ComputeJobAttributes({object, devmode}, printer, &work);
    std::memcpy(attributeInfo, &work, sizeof(ATTRIBUTE_INFO_1));

    if (level == 2) {
        reinterpret_cast<ATTRIBUTE_INFO_2*>(attributeInfo)->dwColorOptimization =
            NO_COLOR_OPTIMIZATION;
    }
    if (level == 3 || level4) {
        auto* info3 = reinterpret_cast<ATTRIBUTE_INFO_3*>(attributeInfo);
        info3->dwColorOptimization = NO_COLOR_OPTIMIZATION;
        info3->dmPrintQuality = CallerShort(devmode, kDmPrintQuality, info3->dmPrintQuality);
        info3->dmYResolution = CallerShort(devmode, kDmYResolution, info3->dmYResolution);
    }
    if (level4) {
        auto* info4 = reinterpret_cast<ATTRIBUTE_INFO_4*>(attributeInfo);
        info4->dwDuplexFlags = work.dwDuplexFlags;
        info4->dwNupDirection = work.dwNupDirection;
        info4->dwBookletFlags = work.dwBookletFlags;
        info4->dwScalingPercentX = work.dwScalingPercentX;
        info4->dwScalingPercentY = work.dwScalingPercentY;
    }

    GlobalFree(block);
    return result != 0 ? TRUE : FALSE;
}
