// Compiled once per driver build (settings_xp, settings_vista): every offset and check below is
// that build's own, from the settings code both drivers compile in.
#include "tools/qpx-inspect/devmode_private_view.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "settings/byte_order.h"
#include "settings/paper_table.h"
#include "settings/printer_settings_record.h"
#include "settings/private_devmode.h"
#include "settings/public_devmode.h"
#include "settings/settings_object.h"
#include "tools/qpx-inspect/public_devmode_view.h"
#include "tools/qpx-inspect/show_block.h"

namespace inspect::SETTINGS_FLAVOUR {

namespace {

using namespace settings;

// kVista is a constant of the settings code this copy is compiled with, so the name follows the
// build and not the data shown.
const char* BuildName() { return kVista ? "Vista" : "XP"; }

// A run of reserved bytes in one line: all zero, or how many are not.
void ShowReserved(Report* report, const BYTE* priv, ULONGLONG base, DWORD from, DWORD to) {
    // from and to are offsets into priv, with to exclusive, and base turns them into positions for
    // the report. With bytes 11 and 13 set in the run 10 .. 14, the line says 2 bytes, the first
    // at base + 11. from must not exceed to: the unsigned difference in the name would wrap to a
    // huge count.
    DWORD nonZero = 0, first = 0;
    for (DWORD i = from; i < to; ++i) {
        if (priv[i] != 0) {
            if (nonZero == 0) first = i;
            ++nonZero;
        }
    }
    char name[48];
    std::snprintf(name, sizeof name, "reserved (%lu bytes)", static_cast<unsigned long>(to - from));
    if (nonZero == 0) {
        ReportField(report, base + from, name, "all zero");
    } else {
        ReportField(report, base + from, name, "%lu bytes not zero, the first at byte %llu",
                    static_cast<unsigned long>(nonZero),
                    static_cast<unsigned long long>(base + first));
    }
}

// Prints a value without judging it. The value is read at priv + offset but reported at base +
// offset; meaning may be null or empty, and then the parentheses are left out.
void ShowPlain(Report* report, const BYTE* priv, ULONGLONG base, DWORD offset, const char* name,
               const char* meaning) {
    LONG v = PrivGet(priv, offset);
    if (meaning != nullptr && meaning[0] != 0) {
        ReportField(report, base + offset, name, "%ld (%s)", static_cast<long>(v), meaning);
    } else {
        ReportField(report, base + offset, name, "%ld", static_cast<long>(v));
    }
}

// A field bound by an invariant of every devmode the driver hands out.
void ShowChecked(Report* report, const BYTE* priv, ULONGLONG base, DWORD offset, const char* name,
                 bool (*valid)(LONG), const char* rule, const char* meaning) {
    // The predicate alone decides validity; rule is just the text printed when it fails. An
    // orientation of 3 has an empty meaning, so its line reads "3 (INVALID: 1 portrait or 2
    // landscape; ...)", while a refused zoom keeps its meaning in front as "percent; INVALID:
    // ...".
    LONG v = PrivGet(priv, offset);
    // The longest text comes from an invalid paper code with a full name buffer: 79 characters of
    // name, 2 of separator, 9 of "INVALID: ", 27 of rule and 41 of ending make 158, plus the
    // terminator. A longer rule or meaning would be cut off by snprintf.
    char text[160];
    if (valid(v)) {
        std::snprintf(text, sizeof text, "%s", meaning ? meaning : "");
    } else {
        std::snprintf(text, sizeof text, "%s%sINVALID: %s; the driver puts back the previous value",
                      meaning ? meaning : "", meaning && meaning[0] ? "; " : "", rule);
    }
    if (text[0] != 0) {
        ReportField(report, base + offset, name, "%ld (%s)", static_cast<long>(v), text);
    } else {
        ReportField(report, base + offset, name, "%ld", static_cast<long>(v));
    }
}

// The table offsets count from the start of the colour adjustment structure, so
// kPrivColorAdjustment is added once for reading, through ca, and once for the reported position.
void ShowColorAdjustment(Report* report, const BYTE* priv, ULONGLONG base) {
    struct Field {
        DWORD offset;
        const char* name;
        bool isSigned;
    };
    static const Field kFields[] = {
        {kCaSize, "caSize", false},
        {kCaFlags, "caFlags", false},
        {kCaIlluminantIndex, "caIlluminantIndex", false},
        {kCaRedGamma, "caRedGamma", false},
        {kCaGreenGamma, "caGreenGamma", false},
        {kCaBlueGamma, "caBlueGamma", false},
        {kCaReferenceBlack, "caReferenceBlack", false},
        {kCaReferenceWhite, "caReferenceWhite", false},
        {kCaContrast, "caContrast", true},
        {kCaBrightness, "caBrightness", true},
        {kCaColorfulness, "caColorfulness", true},
        {kCaRedGreenTint, "caRedGreenTint", true},
    };
    const BYTE* ca = priv + kPrivColorAdjustment;
    for (const Field& f : kFields) {
        char name[64];
        std::snprintf(name, sizeof name, "privColorAdjustment.%s", f.name);
        // The sign matters for the four adjustments that can go below zero: a contrast of -5 read
        // as unsigned would show as 65531.
        if (f.isSigned) {
            ReportField(report, base + kPrivColorAdjustment + f.offset, name, "%d", ReadLe16s(ca + f.offset));
        } else {
            ReportField(report, base + kPrivColorAdjustment + f.offset, name, "%u", ReadLe16(ca + f.offset));
        }
    }
}

// Shows the block in the parameter area after three checks in a fixed order: the valid flag, the
// length, then the content. Each failure gives one line with its reason and no fields.
void ShowParameterArea(Report* report, const BYTE* priv, ULONGLONG base) {
    LONG valid = PrivGet(priv, kPrivBlockValid);
    LONG length = PrivGet(priv, kPrivBlockLength);
    ULONGLONG areaAt = base + kPrivParameterArea;
    const BYTE* area = priv + kPrivParameterArea;
    if (valid != 1) {
        ReportField(report, areaAt, "privParameterArea", "no block (privBlockValid is not 1)");
        return;
    }
    // The length has to pass before it is cast to size_t below, where a negative value would
    // become a huge byte count.
    if (!BlockLengthValid(length)) {
        ReportField(report, areaAt, "privParameterArea",
                    "no usable block: privBlockLength %ld is outside 0 .. %lu", static_cast<long>(length),
                    static_cast<unsigned long>(kPrivParameterAreaSize));
        return;
    }
    char why[200];
    // The text in why is printed for either result, so BlockUsable has to fill it on success as
    // well as on failure.
    bool usable = BlockUsable(area, static_cast<size_t>(length), why, sizeof why);
    ReportField(report, areaAt, "privParameterArea", "block %s", why);
    if (usable) {
        ShowBlockFields(report, area, static_cast<size_t>(length), areaAt,
                        report->full ? BlockDetail::kFull : BlockDetail::kSummary);
    }
}

// Rebuilds the public part from the private part, as the driver does, and says whether the
// devmode's public part is what the driver would have written.
void ComparePublicPart(Report* report, const BYTE* devmode) {
    // The rebuild works on a copy, which keeps the caller's devmode unchanged for the comparison.
    // The rest of the settings object, beyond the copied devmode, stays zero. devmode must hold
    // kDevmodeSize bytes.
    std::vector<BYTE> object(kSettingsObjectSize, 0);
    std::memcpy(object.data(), devmode, kDevmodeSize);
    // The name field may use all its kNameChars characters without a terminator, so the copy has
    // one more place for it.
    WCHAR name[kNameChars + 1];
    for (DWORD i = 0; i < kNameChars; ++i) name[i] = ReadWchar(devmode + kDmDeviceName + 2 * i);
    name[kNameChars] = 0;
    // An empty device name is passed as null, not as an empty string.
    RebuildPublicPart(object.data(), name[0] ? name : nullptr);
    // The object begins with the copied devmode, so equal indexes mean the same field. Only the
    // first difference is reported; later ones stay unmentioned.
    for (DWORD i = 0; i < kPublicSize; ++i) {
        if (object[i] != devmode[i]) {
            ReportLine(report, "public part: differs from what the driver writes from the private "
                               "part, first at byte %lu (%s)",
                       static_cast<unsigned long>(i), PublicFieldAt(i));
            return;
        }
    }
    ReportLine(report, "public part: matches what the driver writes from the private part");
}

}  // namespace

// The values must follow the member order of DriverLayout: the three sizes have the same type, so
// a swap would compile. GuessKind relies on the private and record sizes to recognise a devmode
// file that has the settings record behind it.
DriverLayout Layout() { return DriverLayout{BuildName(), kPublicSize, kPrivateSize, kPrinterSettingsRecordSize}; }

// Prints the private fields one by one with the reserved gaps between them, then the verdicts on
// the whole devmode. The private part is located by the dmSize passed in, not by kPublicSize, so
// it can also be shown behind a public part of another size.
void ShowPrivatePart(Report* report, const BYTE* devmode, DWORD dmSize) {
    const BYTE* priv = devmode + dmSize;
    const ULONGLONG base = dmSize;
    ReportLine(report, "private part (%s build layout, %lu bytes from byte %lu)", BuildName(),
               static_cast<unsigned long>(kPrivateSize), static_cast<unsigned long>(dmSize));

    LONG paper = PrivGet(priv, kPrivPaperCode);
    int row = PaperRowOfCode(paper);
    char paperName[80] = "";
    // An unknown paper code has no row; the name then stays empty and ShowChecked prints just the
    // rule.
    if (row >= 0) {
        const WCHAR* w = PaperRowByIndex(row).name;
        size_t n = 0;
        // Each wide character is narrowed by a plain cast, which suits names in ASCII. The bound
        // leaves room for the terminator, so at most 79 characters are kept.
        for (; w[n] != 0 && n + 1 < sizeof paperName; ++n) paperName[n] = static_cast<char>(w[n]);
        paperName[n] = 0;
    }
    ShowChecked(report, priv, base, kPrivPaperCode, "privPaperCode", PaperCodeValid,
                "not a paper of this printer", paperName);
    // The 4 skips the paper code itself, a 32-bit value; the gaps further down start behind their
    // preceding field in the same way.
    ShowReserved(report, priv, base, kPrivPaperCode + 4, kPrivOrientation);
    LONG orientation = PrivGet(priv, kPrivOrientation);
    ShowChecked(report, priv, base, kPrivOrientation, "privOrientation", OrientationValid,
                "1 portrait or 2 landscape",
                orientation == 1 ? "portrait" : orientation == 2 ? "landscape" : "");
    ShowChecked(report, priv, base, kPrivCopies, "privCopies", CopiesValid, "copies are 1 .. 570", nullptr);
    ShowPlain(report, priv, base, kPrivNupPages, "privNupPages",
              PrivGet(priv, kPrivNupPages) == 0 ? "no N-up" : "pages per sheet");
    ShowPlain(report, priv, base, kPrivNupBorder, "privNupBorder", nullptr);
    ShowPlain(report, priv, base, kPrivPageOrder, "privPageOrder", nullptr);
    ShowPlain(report, priv, base, kPrivBooklet, "privBooklet", nullptr);
    ShowPlain(report, priv, base, kPrivCollate, "privCollate", nullptr);
    ShowPlain(report, priv, base, kPrivPaperWidth, "privPaperWidth", "0.1 mm");
    ShowPlain(report, priv, base, kPrivPaperLength, "privPaperLength", "0.1 mm");
    // A fixed word goes through ShowPlain, so a wrong value is noted as "3 expected" but not
    // marked INVALID. The reserved graphics word and the end marker are handled alike.
    ShowPlain(report, priv, base, kPrivModeValue, "privModeValue",
              PrivGet(priv, kPrivModeValue) == kModeValue ? "always 3" : "3 expected");
    ShowPlain(report, priv, base, kPrivResolutionIndex, "privResolutionIndex",
              "every index selects 300 x 300 dpi");
    ShowReserved(report, priv, base, kPrivResolutionIndex + 4, kPrivColorAdjustment);
    ShowColorAdjustment(report, priv, base);
    ShowReserved(report, priv, base, kPrivColorAdjustment + kPrivColorAdjustmentSize,
                 kPrivGraphicsReservedWord);
    ShowPlain(report, priv, base, kPrivGraphicsReservedWord, "reserved word (graphics driver)",
              PrivGet(priv, kPrivGraphicsReservedWord) == 0 ? "always 0" : "0 expected");
    ShowReserved(report, priv, base, kPrivGraphicsReservedWord + 4, kPrivColorValues);
    // The values are 32-bit words, 4 bytes apart: privColorValues[2] is read 8 bytes after the
    // first.
    for (DWORD k = 0; k < kPrivColorValueCount; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "privColorValues[%lu]", static_cast<unsigned long>(k));
        ShowPlain(report, priv, base, kPrivColorValues + 4 * k, name, nullptr);
    }
    ShowChecked(report, priv, base, kPrivZoom, "privZoom", ZoomValid, "zoom is 25 .. 400 percent", "percent");
    ShowPlain(report, priv, base, kPrivZoomReserved1, "reserved word (Paper page)", nullptr);
    ShowPlain(report, priv, base, kPrivZoomReserved2, "reserved word (Paper page)", nullptr);
    // Flag and length get their own lines even when ShowParameterArea then finds no usable block,
    // so the report still shows the raw values behind its decision.
    LONG blockValid = PrivGet(priv, kPrivBlockValid);
    ShowChecked(report, priv, base, kPrivBlockValid, "privBlockValid", BlockValidFlagValid, "0 or 1",
                blockValid == 1 ? "the parameter area holds a block" : blockValid == 0 ? "no block" : "");
    ShowChecked(report, priv, base, kPrivBlockLength, "privBlockLength", BlockLengthValid,
                "at most 5120", "bytes of the parameter area in use");
    ShowParameterArea(report, priv, base);
    ShowPlain(report, priv, base, kPrivEndMarker, "privEndMarker",
              PrivGet(priv, kPrivEndMarker) == kEndMarkerValue ? "right" : "-1 expected");
    LONG signature = PrivGet(priv, kPrivSignature);
    // The cast to DWORD comes first because long may have 64 bits, where a negative signature
    // would be sign-extended and print 16 digits instead of 8.
    ReportField(report, base + kPrivSignature, "privSignature", "0x%08lX (%s)",
                static_cast<unsigned long>(static_cast<DWORD>(signature)),
                signature == kDevmodeSignature ? "this driver's devmode signature"
                                               : "not this driver's signature 0x28116119");

    // The check covers the public part too, so it gets the start of the devmode and not priv.
    const auto* dm = reinterpret_cast<const DEVMODEW*>(devmode);
    bool own = NameFreeCheck(dm);
    ReportLine(report, "driver devmode of the %s build: %s", BuildName(),
               own ? "yes (versions, sizes and signature are this driver's)"
                   : "no (version words, sizes or signature are not this driver's)");
    // With another dmSize the private part would not lie where this build's rebuild looks for it,
    // and the comparison would mean nothing.
    if (dmSize == kPublicSize) ComparePublicPart(report, devmode);
}

// Reads each value at an offset within the record and reports it at base plus that offset. Nothing
// is marked INVALID here; the notes only say whether a value is the expected one.
void ShowPrinterSettingsRecord(Report* report, const BYTE* record, ULONGLONG base) {
    ReportLine(report, "printer settings record \"Private DevMode\" (%s build, %lu bytes from byte %llu)",
               BuildName(), static_cast<unsigned long>(kPrinterSettingsRecordSize),
               static_cast<unsigned long long>(base));
    auto show = [&](DWORD offset, const char* name, const char* meaning) {
        LONG v = RecordGet(record, offset);
        if (meaning) {
            ReportField(report, base + offset, name, "%ld (%s)", static_cast<long>(v), meaning);
        } else {
            ReportField(report, base + offset, name, "%ld", static_cast<long>(v));
        }
    };
    show(kRecHalftone + kHtFlags, "recHalftone.HTFlags", nullptr);
    show(kRecHalftone + kHtPatternSize, "recHalftone.HTPatternSize", nullptr);
    show(kRecHalftone + kHtDevPelsDpi, "recHalftone.DevPelsDPI", nullptr);
    struct Chroma {
        DWORD offset;
        const char* name;
    };
    static const Chroma kChromas[] = {
        {kCiRed, "Red"},   {kCiGreen, "Green"},     {kCiBlue, "Blue"},
        {kCiCyan, "Cyan"}, {kCiMagenta, "Magenta"}, {kCiYellow, "Yellow"},
        {kCiAlignmentWhite, "AlignmentWhite"},
    };
    // The colour info is nested in the halftone part, so its table offsets need both starting
    // points added.
    const DWORD ci = kRecHalftone + kHtColorInfo;
    for (const Chroma& c : kChromas) {
        char name[64];
        std::snprintf(name, sizeof name, "recHalftone.ColorInfo.%s", c.name);
        // A chromaticity is three consecutive 32-bit values, x at 0, y at 4 and Y at 8, shown
        // together on one line.
        LONG x = RecordGet(record, ci + c.offset);
        LONG y = RecordGet(record, ci + c.offset + 4);
        LONG big = RecordGet(record, ci + c.offset + 8);
        // The Y of cyan doubles as a flag: when it equals the marker value, the line says that the
        // dye values are valid. The other colours never get this note.
        const char* marker = c.offset == kCiCyan && big == kDyesValidMarker ? " (Y marks the dye values valid)" : "";
        ReportField(report, base + ci + c.offset, name, "x %ld, y %ld, Y %ld%s", static_cast<long>(x),
                    static_cast<long>(y), static_cast<long>(big), marker);
    }
    struct Word {
        DWORD offset;
        const char* name;
    };
    static const Word kWords[] = {
        {kCiRedGamma, "RedGamma"},
        {kCiGreenGamma, "GreenGamma"},
        {kCiBlueGamma, "BlueGamma"},
        {kCiMagentaInCyanDye, "MagentaInCyanDye"},
        {kCiYellowInCyanDye, "YellowInCyanDye"},
        {kCiCyanInMagentaDye, "CyanInMagentaDye"},
        {kCiYellowInMagentaDye, "YellowInMagentaDye"},
        {kCiCyanInYellowDye, "CyanInYellowDye"},
        {kCiMagentaInYellowDye, "MagentaInYellowDye"},
    };
    for (const Word& w : kWords) {
        char name[64];
        std::snprintf(name, sizeof name, "recHalftone.ColorInfo.%s", w.name);
        show(ci + w.offset, name, nullptr);
    }
    // Returns string literals, so the pointer handed on to show stays valid.
    auto selector = [](LONG v) { return v == kDefaultHandlingSelector ? "the default selector" : "not the default 1"; };
    show(kRecNupHandling, "recNupHandling", selector(RecordGet(record, kRecNupHandling)));
    show(kRecOrderHandling, "recOrderHandling", selector(RecordGet(record, kRecOrderHandling)));
    show(kRecSpare, "recSpare", "read by no component");
    show(kRecCopiesHandling, "recCopiesHandling", selector(RecordGet(record, kRecCopiesHandling)));
    // Outside a template the branch not taken is still compiled, so kRecVistaReserved has to exist
    // in the XP settings code too.
    if constexpr (kVista) {
        ShowReserved(report, record, base, kRecVistaReserved, kPrinterSettingsRecordSize);
    }
}

}  // namespace inspect::SETTINGS_FLAVOUR
