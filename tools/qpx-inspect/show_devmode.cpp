// A driver devmode (public part, private part), a settings object (the devmode followed by the
// printer settings record) or a printer settings record on its own.
#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/devmode.h"
#include "tools/common/stream_paper.h"
#include "tools/qpx-inspect/devmode_private_view.h"
#include "tools/qpx-inspect/inspect_kinds.h"
#include "tools/qpx-inspect/public_devmode_view.h"

namespace {

enum class PublicType { kName, kWord, kShort, kDword };

// Row of the table behind both the listing and PublicFieldAt. Rows must stay in rising offset
// order, because ShowPublicPart ends at the first field that does not fit.
struct PublicField {
    DWORD offset;
    DWORD size;
    const char* name;
    PublicType type;
};

#define QPX_PUBLIC_FIELD(field, type) \
    PublicField { offsetof(DEVMODEW, field), sizeof(DEVMODEW::field), #field, type }

// Offsets and sizes are taken from DEVMODEW itself, so they follow the declaration. Where that
// structure has a union, one reading is listed: the paper fields and not dmPosition, dmNup and not
// dmDisplayFlags.
constexpr PublicField kPublicFields[] = {
    QPX_PUBLIC_FIELD(dmDeviceName, PublicType::kName),
    QPX_PUBLIC_FIELD(dmSpecVersion, PublicType::kWord),
    QPX_PUBLIC_FIELD(dmDriverVersion, PublicType::kWord),
    QPX_PUBLIC_FIELD(dmSize, PublicType::kWord),
    QPX_PUBLIC_FIELD(dmDriverExtra, PublicType::kWord),
    QPX_PUBLIC_FIELD(dmFields, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmOrientation, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmPaperSize, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmPaperLength, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmPaperWidth, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmScale, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmCopies, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmDefaultSource, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmPrintQuality, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmColor, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmDuplex, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmYResolution, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmTTOption, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmCollate, PublicType::kShort),
    QPX_PUBLIC_FIELD(dmFormName, PublicType::kName),
    QPX_PUBLIC_FIELD(dmLogPixels, PublicType::kWord),
    QPX_PUBLIC_FIELD(dmBitsPerPel, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmPelsWidth, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmPelsHeight, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmNup, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmDisplayFrequency, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmICMMethod, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmICMIntent, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmMediaType, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmDitherType, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmReserved1, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmReserved2, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmPanningWidth, PublicType::kDword),
    QPX_PUBLIC_FIELD(dmPanningHeight, PublicType::kDword),
};
#undef QPX_PUBLIC_FIELD

constexpr DWORD kDmSizeOffset = offsetof(DEVMODEW, dmSize);
constexpr DWORD kDmDriverExtraOffset = offsetof(DEVMODEW, dmDriverExtra);
// Every devmode holds at least the words up to and including dmFields.
constexpr DWORD kDevmodeMinimum = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// Bytes are joined one at a time, so the result does not depend on the alignment of p or the byte
// order of the host.
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
// The casts come before the shifts: a BYTE promotes to int, and shifting one of 0x80 or more left
// by 24 would reach the sign bit.
DWORD Le32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// A UTF-16LE name field as UTF-8 text in quotes, control characters as \uNNNN.
std::string WideName(const BYTE* p, DWORD chars, bool* terminated) {
    std::string out = "\"";
    *terminated = false;
    // The field need not hold a terminator; without one, all chars units are used and terminated
    // stays false.
    for (DWORD i = 0; i < chars; ++i) {
        DWORD c = Le16(p + 2 * i);
        if (c == 0) {
            *terminated = true;
            break;
        }
        // A high surrogate is joined with the unit after it only if that is a low one and still
        // inside the field. 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the
        // extra ++i keeps the low half from being read again. An unpaired half keeps its value and
        // is escaped below.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < chars) {
            DWORD low = Le16(p + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        char buf[16];
        if (c < 0x20 || c == 0x7F || c == '"' || (c >= 0xD800 && c <= 0xDFFF)) {
            std::snprintf(buf, sizeof buf, "\\u%04lX", static_cast<unsigned long>(c));
            out += buf;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // UTF-8 by value range, six bits per trailing byte: 0xE9 becomes C3 A9, 0x20AC becomes
            // E2 82 AC and 0x1F600 becomes F0 9F 98 80.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out + "\"";
}

const char* PaperName(LONG code) {
    for (const StreamPaper& paper : kStreamPapers) {
        if (static_cast<LONG>(paper.paperCode) == code) return paper.name;
    }
    return "not a paper of this printer";
}

// Names come out in the order of the table, parted by spaces: DM_ORIENTATION | DM_PAPERSIZE, shown
// as 0x00000003, gives "ORIENTATION PAPERSIZE". Bits that are not in the table add no name, and
// the hex value printed beside the names is where they can be seen.
std::string FieldFlags(DWORD fields) {
    static const struct {
        DWORD bit;
        const char* name;
    } kBits[] = {
        {DM_ORIENTATION, "ORIENTATION"}, {DM_PAPERSIZE, "PAPERSIZE"},   {DM_PAPERLENGTH, "PAPERLENGTH"},
        {DM_PAPERWIDTH, "PAPERWIDTH"},   {DM_SCALE, "SCALE"},           {DM_POSITION, "POSITION"},
        {DM_NUP, "NUP"},                 {DM_DISPLAYORIENTATION, "DISPLAYORIENTATION"},
        {DM_COPIES, "COPIES"},           {DM_DEFAULTSOURCE, "DEFAULTSOURCE"},
        {DM_PRINTQUALITY, "PRINTQUALITY"}, {DM_COLOR, "COLOR"},         {DM_DUPLEX, "DUPLEX"},
        {DM_YRESOLUTION, "YRESOLUTION"}, {DM_TTOPTION, "TTOPTION"},     {DM_COLLATE, "COLLATE"},
        {DM_FORMNAME, "FORMNAME"},       {DM_LOGPIXELS, "LOGPIXELS"},   {DM_BITSPERPEL, "BITSPERPEL"},
        {DM_PELSWIDTH, "PELSWIDTH"},     {DM_PELSHEIGHT, "PELSHEIGHT"}, {DM_DISPLAYFLAGS, "DISPLAYFLAGS"},
        {DM_DISPLAYFREQUENCY, "DISPLAYFREQUENCY"}, {DM_ICMMETHOD, "ICMMETHOD"},
        {DM_ICMINTENT, "ICMINTENT"},     {DM_MEDIATYPE, "MEDIATYPE"},   {DM_DITHERTYPE, "DITHERTYPE"},
        {DM_PANNINGWIDTH, "PANNINGWIDTH"}, {DM_PANNINGHEIGHT, "PANNINGHEIGHT"},
        {DM_DISPLAYFIXEDOUTPUT, "DISPLAYFIXEDOUTPUT"},
    };
    std::string names;
    for (const auto& b : kBits) {
        if (fields & b.bit) {
            if (!names.empty()) names += ' ';
            names += b.name;
        }
    }
    return names.empty() ? "none" : names;
}

// What a public value means, where it has a meaning worth a word.
std::string PublicMeaning(DWORD offset, LONG v) {
    // An empty result means no remark, and the caller then prints the bare value. The switch works
    // on offsets alone, so v must already have been read with the field's own width and sign.
    switch (offset) {
        case offsetof(DEVMODEW, dmSpecVersion):
            return v == DM_SPECVERSION ? "the devmode version this driver writes" : "";
        case offsetof(DEVMODEW, dmFields):
            return FieldFlags(static_cast<DWORD>(v));
        case offsetof(DEVMODEW, dmOrientation):
            return v == DMORIENT_PORTRAIT ? "portrait" : v == DMORIENT_LANDSCAPE ? "landscape" : "";
        case offsetof(DEVMODEW, dmPaperSize):
            return PaperName(v);
        case offsetof(DEVMODEW, dmPaperLength):
        case offsetof(DEVMODEW, dmPaperWidth):
            return "0.1 mm";
        case offsetof(DEVMODEW, dmDefaultSource):
            return v == DMBIN_USER + 1 ? "DMBIN_USER + 1" : "";
        case offsetof(DEVMODEW, dmPrintQuality):
        case offsetof(DEVMODEW, dmYResolution):
            // Positive values are a resolution in dpi; the named qualities are negative, so a
            // stored 0xFFFC arrives here as -4 and reads as high. Zero gets no remark.
            if (v > 0) return "dpi";
            return v == DMRES_DRAFT ? "draft" : v == DMRES_LOW ? "low" : v == DMRES_MEDIUM ? "medium"
                 : v == DMRES_HIGH ? "high" : "";
        case offsetof(DEVMODEW, dmColor):
            return v == DMCOLOR_COLOR ? "colour" : v == DMCOLOR_MONOCHROME ? "monochrome" : "";
        case offsetof(DEVMODEW, dmDuplex):
            return v == DMDUP_SIMPLEX ? "simplex" : v == DMDUP_VERTICAL ? "vertical"
                 : v == DMDUP_HORIZONTAL ? "horizontal" : "";
        case offsetof(DEVMODEW, dmTTOption):
            return v == DMTT_BITMAP ? "TrueType as bitmaps" : v == DMTT_DOWNLOAD ? "download"
                 : v == DMTT_SUBDEV ? "substitute device fonts" : v == DMTT_DOWNLOAD_OUTLINE ? "download outlines" : "";
        case offsetof(DEVMODEW, dmCollate):
            return v == DMCOLLATE_TRUE ? "collate" : v == DMCOLLATE_FALSE ? "no collation" : "";
        case offsetof(DEVMODEW, dmMediaType):
            return v == static_cast<LONG>(DMMEDIA_STANDARD) ? "standard" : "";
    }
    return "";
}

// d must start at byte 0 of the file, because the field offsets are printed as file offsets with
// no base added. available bounds the reads and must not exceed the bytes in memory.
void ShowPublicPart(Report* report, const BYTE* d, DWORD available) {
    for (const PublicField& f : kPublicFields) {
        // Fields are in offset order, so once one is cut off the later ones are missing as well
        // and a single line covers them. With dmSize 76, for instance, the listing ends after
        // dmFields.
        if (f.offset + f.size > available) {
            ReportLine(report, "public fields from byte %lu (%s) on are not in this devmode",
                       static_cast<unsigned long>(f.offset), f.name);
            return;
        }
        LONG v = 0;
        switch (f.type) {
            case PublicType::kName: {
                bool terminated = false;
                std::string text = WideName(d + f.offset, f.size / 2, &terminated);
                ReportField(report, f.offset, f.name, "%s%s", text.c_str(),
                            terminated ? "" : " (no terminator in its 32 characters)");
                continue;
            }
            case PublicType::kWord: v = Le16(d + f.offset); break;
            case PublicType::kShort: v = static_cast<SHORT>(Le16(d + f.offset)); break;
            case PublicType::kDword: v = static_cast<LONG>(Le32(d + f.offset)); break;
        }
        std::string meaning = PublicMeaning(f.offset, v);
        bool hex = f.offset == offsetof(DEVMODEW, dmFields) || f.offset == offsetof(DEVMODEW, dmSpecVersion) ||
                   f.offset == offsetof(DEVMODEW, dmDriverVersion);
        char value[32];
        if (hex) {
            // The value goes through DWORD first: where unsigned long has 64 bits, a negative LONG
            // converted directly would print as sixteen digits.
            std::snprintf(value, sizeof value, "0x%0*lX", f.size == 2 ? 4 : 8,
                          static_cast<unsigned long>(static_cast<DWORD>(v)));
        } else if (f.type == PublicType::kDword) {
            std::snprintf(value, sizeof value, "%lu", static_cast<unsigned long>(static_cast<DWORD>(v)));
        } else {
            std::snprintf(value, sizeof value, "%ld", static_cast<long>(v));
        }
        if (meaning.empty()) {
            ReportField(report, f.offset, f.name, "%s", value);
        } else {
            ReportField(report, f.offset, f.name, "%s (%s)", value, meaning.c_str());
        }
    }
}

void ShowRecordOf(Report* report, bool vista, const BYTE* record, ULONGLONG base) {
    if (vista) {
        inspect::vista::ShowPrinterSettingsRecord(report, record, base);
    } else {
        inspect::xp::ShowPrinterSettingsRecord(report, record, base);
    }
}

}  // namespace

const char* PublicFieldAt(DWORD offset) {
    for (const PublicField& f : kPublicFields) {
        if (offset >= f.offset && offset < f.offset + f.size) return f.name;
    }
    return "past the public part";
}

void ShowDevmode(Report* report, const InputFile& input) {
    const inspect::DriverLayout xp = inspect::xp::Layout();
    const inspect::DriverLayout vista = inspect::vista::Layout();
    const ULONGLONG size = input.size;
    const BYTE* d = input.head.data();
    // The head holds the whole file unless the file is larger than kInputHeadLimit. After this
    // check input.size is also the number of bytes at d, so the comparisons with size below are
    // enough to bound the reads.
    if (size > input.head.size()) {
        ReportProblem(report, input.head.size(),
                      "the file has %llu bytes, far more than a settings object (%lu bytes at most)",
                      static_cast<unsigned long long>(size),
                      static_cast<unsigned long>(vista.publicSize + vista.privateSize + vista.recordSize));
        return;
    }

    // Both words count as 0 if the file is too short to hold them, which keeps the reads in bounds
    // and makes devmodeFits false.
    DWORD dmSize = size >= kDevmodeMinimum ? Le16(d + kDmSizeOffset) : 0;
    DWORD extra = size >= kDevmodeMinimum ? Le16(d + kDmDriverExtraOffset) : 0;
    // The sum cannot wrap: two 16-bit words add up to at most 131070.
    bool devmodeFits = size >= kDevmodeMinimum && dmSize >= kDevmodeMinimum && dmSize + extra <= size;
    // A record on its own is recognised by its exact size, and only when the same bytes do not
    // make a consistent devmode. This comes before the minimum-size error, so a record is not
    // turned away for lacking the devmode words.
    if (!devmodeFits && (size == xp.recordSize || size == vista.recordSize)) {
        // A printer settings record on its own, as the printer data value holds it.
        ShowRecordOf(report, size == vista.recordSize, d, 0);
        return;
    }
    if (size < kDevmodeMinimum) {
        ReportProblem(report, size,
                      "the file ends before the end of dmFields (byte %lu): too short for a devmode "
                      "(dmSize at byte %lu, dmDriverExtra at byte %lu)",
                      static_cast<unsigned long>(kDevmodeMinimum), static_cast<unsigned long>(kDmSizeOffset),
                      static_cast<unsigned long>(kDmDriverExtraOffset));
        return;
    }

    ReportLine(report, "public part (dmSize %lu bytes)", static_cast<unsigned long>(dmSize));
    // Fields are listed before the checks below reject anything, up to the nearer of the public
    // part's claimed end and the end of the file.
    ShowPublicPart(report, d, dmSize < size ? dmSize : static_cast<DWORD>(size));
    if (dmSize < kDevmodeMinimum) {
        ReportProblem(report, kDmSizeOffset, "dmSize %lu is smaller than the %lu bytes every devmode holds",
                      static_cast<unsigned long>(dmSize), static_cast<unsigned long>(kDevmodeMinimum));
        return;
    }
    if (dmSize > size) {
        ReportProblem(report, size, "the file ends inside the public part, which dmSize says is %lu bytes",
                      static_cast<unsigned long>(dmSize));
        return;
    }
    // dmSize is known to lie within the file by now, so extra is at least 1 inside this branch and
    // the range in the message is not empty. With dmSize 220, extra 100 and a 300-byte file, bytes
    // 220 .. 319 are named and the problem is at byte 300.
    if (dmSize + extra > size) {
        ReportProblem(report, size,
                      "the file ends inside the private part (bytes %lu .. %lu: dmDriverExtra is %lu)",
                      static_cast<unsigned long>(dmSize), static_cast<unsigned long>(dmSize + extra - 1),
                      static_cast<unsigned long>(extra));
        return;
    }

    // The size of the private part alone picks the build. layout stays null for an absent or
    // foreign private part; that is no problem by itself, as only ReportLine is called, but it
    // means that trailing bytes cannot be accepted as a record below.
    const inspect::DriverLayout* layout = nullptr;
    if (extra == xp.privateSize) {
        layout = &xp;
        inspect::xp::ShowPrivatePart(report, d, dmSize);
    } else if (extra == vista.privateSize) {
        layout = &vista;
        inspect::vista::ShowPrivatePart(report, d, dmSize);
    } else if (extra == 0) {
        ReportLine(report, "private part: none (dmDriverExtra 0)");
    } else {
        ReportLine(report,
                   "private part: %lu bytes from byte %lu, not this driver's layout (%lu bytes in the "
                   "XP build, %lu in the Vista build)",
                   static_cast<unsigned long>(extra), static_cast<unsigned long>(dmSize),
                   static_cast<unsigned long>(xp.privateSize), static_cast<unsigned long>(vista.privateSize));
    }

    const ULONGLONG end = dmSize + extra;
    const ULONGLONG rest = size - end;
    if (rest == 0) return;
    // The record's size has to be that of the build chosen for the private part; trailing bytes of
    // another length go on to the problem below. Comparing the pointer with &vista recovers which
    // build that was. The record is wholly in memory because rest was measured from size.
    if (layout != nullptr && rest == layout->recordSize) {
        ShowRecordOf(report, layout == &vista, d + end, end);
        return;
    }
    ReportProblem(report, end,
                  "%llu bytes follow the devmode; a settings object carries just the printer settings "
                  "record of its build (%lu bytes XP, %lu bytes Vista)",
                  static_cast<unsigned long long>(rest), static_cast<unsigned long>(xp.recordSize),
                  static_cast<unsigned long>(vista.recordSize));
}
