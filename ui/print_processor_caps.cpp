/*
 * Finds out what a printer's print processor can do about N-up, page order and copies. The printer
 * must not be raw-only and must name a print processor before the stored capability record is read
 * and decoded; NupSupported then tests a page count against the N-up bits obtained. Until all
 * checks pass, the caller's structure is left unwritten.
 */
#include "ui/print_processor_caps.h"

#include "platform/spooler.h"
#include "settings/byte_order.h"
#include "settings/spooler_query.h"

using namespace settings;

namespace {

WCHAR kCapsValueName[] = u"PrintProcCaps_NT EMF 1.006";

// PRINTPROCESSOR_CAPS_1 as stored: four little-endian words.
constexpr DWORD kCapsLevel = 0;
constexpr DWORD kCapsNupOptions = 4;
constexpr DWORD kCapsPageOrderFlags = 8;
constexpr DWORD kCapsNumberOfCopies = 12;
constexpr DWORD kCapsSize = 16;
static_assert(kCapsSize == sizeof(PRINTPROCESSOR_CAPS_1));

// The return value tells whether the query worked; the answer itself goes through the pointer.
bool RawOnly(HANDLE printer, bool* rawOnly) {
    BYTE* info = QueryPrinterInfo(printer, 5);
    if (!info) return false;
    *rawOnly = (reinterpret_cast<const PRINTER_INFO_5W*>(info)->Attributes &
                PRINTER_ATTRIBUTE_RAW_ONLY) != 0;
    GlobalFree(info);
    return true;
}

bool HasPrintProcessor(HANDLE printer) {
    BYTE* info = QueryPrinterInfo(printer, 2);
    if (!info) return false;
    const LPCWSTR name = reinterpret_cast<const PRINTER_INFO_2W*>(info)->pPrintProcessor;
    const bool named = name && name[0] != u'\0';
    GlobalFree(info);
    return named;
}

}  // namespace

bool ReadPrintProcessorAbilities(HANDLE printer, PrintProcessorAbilities* abilities) {
    bool rawOnly = true;
    if (!RawOnly(printer, &rawOnly) || rawOnly) return false;
    if (!HasPrintProcessor(printer)) return false;
    BYTE caps[kCapsSize] = {};
    DWORD type = 0;
    DWORD needed = 0;
    // Only a record of exactly 16 bytes at level 1 is accepted, since the offsets above fit no
    // other layout.
    if (GetPrinterDataW(printer, kCapsValueName, &type, caps, kCapsSize, &needed) !=
            ERROR_SUCCESS ||
        needed != kCapsSize || ReadLe32(caps + kCapsLevel) != 1) {
        return false;
    }
    const DWORD order = ReadLe32(caps + kCapsPageOrderFlags);
    abilities->nupOptions = ReadLe32(caps + kCapsNupOptions);
    abilities->reverse = (order & REVERSE_PRINT) != 0;
    abilities->booklet = (order & BOOKLET_PRINT) != 0;
    abilities->maxCopies = ReadLe32(caps + kCapsNumberOfCopies);
    return true;
}

bool NupSupported(const PrintProcessorAbilities& abilities, LONG pagesPerSide) {
    // Bit n-1 stands for n pages per side, so 4-up tests bit 3. The range check keeps the shift
    // between 0 and 31.
    if (pagesPerSide < 1 || pagesPerSide > 32) return false;
    return (abilities.nupOptions >> (pagesPerSide - 1)) & 1u;
}
