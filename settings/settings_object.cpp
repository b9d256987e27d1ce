/*
 * Fills a settings object with defaults and derives its public devmode part from its private part.
 * Building the defaults clears the whole block, writes the private part and the record, and only
 * then has the public part rebuilt, because the rebuild reads orientation, paper code and copies
 * back out of the private fields. In both functions a null object is traced and nothing is
 * written.
 */
#include "settings/settings_object.h"

#include <cstring>

#include "settings/byte_order.h"
#include "settings/debug_trace.h"
#include "settings/device_name.h"
#include "settings/paper_table.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

// Caller-supplied printer names are NUL-terminated; this only bounds a runaway scan.
constexpr DWORD kCallerNameLimit = 0x7FFF;

// Writes no terminator of its own: it stops after at most kNameChars - 1 characters and relies on
// the caller having zeroed the field.
void WriteWideField(BYTE* field, const WCHAR* text) {
    for (DWORD i = 0; i + 1 < kNameChars && text[i] != u'\0'; ++i) WriteWchar(field + 2 * i, text[i]);
}

}  // namespace

void BuildDefaults(BYTE* object, HANDLE printer, LPCWSTR printerName) {
    if (!object) {
        DebugTrace(u"/*---\tPrinter Driver NULL ERROR 00\t---*/");
        return;
    }
    std::memset(object, 0, kSettingsObjectSize);
    WritePrivateDefaults(PrivatePart(object));
    WritePrinterSettingsDefaults(RecordPart(object));
    RebuildPublicPart(object, printerName);
    ObjSet(object, kPrivSignature, kDevmodeSignature);
}

void RebuildPublicPart(BYTE* object, LPCWSTR printerName) {
    if (!object) {
        DebugTrace(u"/*---\tPrinter Driver NULL ERROR 01\t---*/");
        return;
    }
    BYTE* pub = object + kObjPublic;
    // Clearing first gives both wide strings their terminators and drops whatever the old public
    // part held in fields that are not written below.
    std::memset(pub, 0, kPublicSize);

    if (printerName) {
        WCHAR name[kMaxNameChars + 1];
        CopyNameBeforeComma(printerName, kCallerNameLimit, name, kMaxNameChars + 1);
        name[kNameChars - 1] = u'\0';  // dmDeviceName keeps the first 31 characters
        WriteWideField(pub + kDmDeviceName, name);
    }

    // The private paper code picks the row, so the published length, width and form name all come
    // from one table entry.
    const PaperRow& row = PaperRowForCode(ObjGet(object, kPrivPaperCode));
    WriteLe16(pub + kDmSpecVersion, DM_SPECVERSION);
    WriteLe16(pub + kDmDriverVersion, kDriverVersion);
    WriteLe16(pub + kDmSize, static_cast<WORD>(kPublicSize));
    WriteLe16(pub + kDmDriverExtra, static_cast<WORD>(kPrivateSize));
    WriteLe32(pub + kDmFields, kPublishedFields);
    WriteLe16(pub + kDmOrientation, static_cast<WORD>(ObjGet(object, kPrivOrientation)));
    WriteLe16(pub + kDmPaperSize, static_cast<WORD>(ObjGet(object, kPrivPaperCode)));
    // The table's size of the paper, not privPaperWidth/privPaperLength.
    WriteLe16(pub + kDmPaperLength, static_cast<WORD>(row.length));
    WriteLe16(pub + kDmPaperWidth, static_cast<WORD>(row.width));
    WriteLe16(pub + kDmCopies, static_cast<WORD>(ObjGet(object, kPrivCopies)));
    WriteLe16(pub + kDmDefaultSource, static_cast<WORD>(PublishedDefaultSource()));
    WriteLe16(pub + kDmPrintQuality, static_cast<WORD>(kResolution.x));
    WriteLe16(pub + kDmYResolution, static_cast<WORD>(kResolution.y));
    WriteLe16(pub + kDmColor, static_cast<WORD>(DMCOLOR_COLOR));
    WriteLe16(pub + kDmDuplex, static_cast<WORD>(DMDUP_SIMPLEX));
    WriteLe16(pub + kDmTTOption, static_cast<WORD>(DMTT_BITMAP));
    WriteLe16(pub + kDmCollate, 0);
    WriteWideField(pub + kDmFormName, row.name);
    WriteLe32(pub + kDmMediaType, DMMEDIA_STANDARD);
}

}  // namespace settings::inline SETTINGS_FLAVOUR
