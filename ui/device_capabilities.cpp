// DrvDeviceCapabilities and DrvSplDeviceCaps: the answers to GDI's and the spooler's capability
// queries, from the paper table and the printer's resolved settings.
#include <cstring>

#include "settings/byte_order.h"
#include "settings/debug_trace.h"
#include "settings/paper_table.h"
#include "settings/resolve_settings.h"
#include "settings/settings_object.h"
#include "ui/ui_entry_points.h"

using namespace settings;

namespace {

// Given for a capability the printer lacks and also when no settings could be resolved, so a
// caller cannot tell the two apart. Zero is a different answer: duplex, collation and stapling are
// known queries answered with 0.
constexpr DWORD kNotSupported = 0xFFFFFFFFu;  // -1

// A scratch settings object resolved for the query; empty when it cannot be had.
class ResolvedSettings {
public:
    // GPTR hands over zeroed memory for ResolveSettings to fill. If that returns 0 the block is
    // freed at once and the pointer cleared, so a null get() covers both failures and the
    // destructor does not free twice.
    ResolvedSettings(HANDLE printer, PWSTR deviceName, PDEVMODEW devmode)
        : object_(static_cast<BYTE*>(GlobalAlloc(GPTR, kSettingsObjectSize))) {
        if (object_ && ResolveSettings(object_, devmode, printer, deviceName,
                                       kResolveTakeInput | kResolveCopyObject) == 0) {
            GlobalFree(object_);
            object_ = nullptr;
        }
    }
    ~ResolvedSettings() {
        if (object_) GlobalFree(object_);
    }
    // The object owns its block; a copy would free the same memory a second time.
    ResolvedSettings(const ResolvedSettings&) = delete;
    ResolvedSettings& operator=(const ResolvedSettings&) = delete;

    const BYTE* get() const { return object_; }

private:
    BYTE* object_;
};

// One name in its 64-character slot: at most 63 characters, NUL-padded.
void WritePaperName(WCHAR* slot, const PaperRow& row) {
    std::memset(slot, 0, kPaperNameChars * sizeof(WCHAR));
    // Writes no terminator of its own: the last index it can reach is 62, and the cleared slot
    // supplies the NUL.
    for (int i = 0; i + 1 < kPaperNameChars && row.name[i] != u'\0'; ++i) slot[i] = row.name[i];
}

// Without an output buffer the row count is still returned, which tells the caller how many
// 64-character slots to allocate. The settings object is only tested for null; the names come from
// the paper table.
DWORD PaperNameList(const BYTE* object, PVOID output, int rows, LPCWSTR guard) {
    if (!object || !output) {
        DebugTrace(guard);
        return static_cast<DWORD>(rows);
    }
    auto* slots = static_cast<WCHAR*>(output);
    for (int i = 0; i < rows; ++i) WritePaperName(slots + i * kPaperNameChars, PaperRowByIndex(i));
    return static_cast<DWORD>(rows);
}

// No buffer length is passed, so the output must have room for one WORD per paper; a call with
// null output gives that count. Codes, sizes and names all follow the table's index, so entry i is
// the same paper in each list.
DWORD PaperCodeList(PVOID output) {
    const int count = PaperCount();
    if (output) {
        auto* codes = static_cast<WORD*>(output);
        for (int i = 0; i < count; ++i) codes[i] = static_cast<WORD>(PaperRowByIndex(i).code);
    }
    return static_cast<DWORD>(count);
}

DWORD PaperSizeList(PVOID output) {
    const int count = PaperCount();
    if (output) {
        auto* sizes = static_cast<LONG*>(output);
        for (int i = 0; i < count; ++i) {
            // Each paper takes two LONGs, width first: paper 2 fills elements 4 and 5.
            sizes[2 * i] = PaperRowByIndex(i).width;
            sizes[2 * i + 1] = PaperRowByIndex(i).length;
        }
    }
    return static_cast<DWORD>(count);
}

// The return value carries the extent by itself, length in the high word and width in the low:
// width 1000 and length 2000 give 0x07D003E8. A null output is therefore traced but still
// answered.
DWORD Extent(PVOID output, LONG width, LONG length, LPCWSTR guard) {
    if (output) {
        auto* pair = static_cast<LONG*>(output);
        pair[0] = width;
        pair[1] = length;
    } else {
        DebugTrace(guard);
    }
    return (static_cast<DWORD>(length) << 16) | static_cast<DWORD>(width & 0xFFFF);
}

DWORD Resolutions(PVOID output) {
    if (output) {
        auto* pair = static_cast<LONG*>(output);
        pair[0] = kResolution.x;
        pair[1] = kResolution.y;
    }
    // The number of resolution pairs, not of LONGs written.
    return 1;
}

// Only the fields, size, extra, version and driver queries read values from the resolved settings;
// the others are answered from constants or the paper table.
DWORD Answer(const BYTE* object, WORD capability, PVOID output) {
    switch (capability) {
    case DC_FIELDS: return DevmodeFields(object);
    case DC_PAPERS: return PaperCodeList(output);
    case DC_PAPERSIZE: return PaperSizeList(output);
    case DC_MINEXTENT:
        return Extent(output, kMinExtentWidth, kMinExtentLength,
                      u"/*---\tPrinter Driver NULL ERROR 32\t---*/");
    case DC_MAXEXTENT:
        return Extent(output, kMaxExtentWidth, kMaxExtentLength,
                      u"/*---\tPrinter Driver NULL ERROR 33\t---*/");
    case DC_DUPLEX: return 0;
    case DC_SIZE: return DevmodeSize(object);
    case DC_EXTRA: return DevmodeDriverExtra(object);
    case DC_VERSION: return DevmodeSpecVersion(object);
    case DC_DRIVER: return DevmodeDriverVersion(object);
    case DC_ENUMRESOLUTIONS: return Resolutions(output);
    case DC_TRUETYPE: return DCTT_BITMAP;
    case DC_PAPERNAMES:
        return PaperNameList(object, output, PaperCount(),
                             u"/*---\tPrinter Driver NULL ERROR 17\t---*/");
    case DC_ORIENTATION: return static_cast<DWORD>(kLandscapeRotation);
    case DC_COPIES: return static_cast<DWORD>(kMaxCopies);
    case DC_EMF_COMPLIANT: return 1;
    case DC_COLLATE: return 0;
    // Gives the same full list as DC_PAPERNAMES; only the trace text differs.
    case DC_MEDIAREADY:
        return PaperNameList(object, output, PaperCount(),
                             u"/*---\tPrinter Driver NULL ERROR 22\t---*/");
    case DC_STAPLE: return 0;
    case DC_COLORDEVICE: return 1;
    default:
        // Bins, bin names and adjustment, file dependencies, data types, manufacturer, model,
        // personality, print rates, memory, N-up and media types: the printer has none.
        return kNotSupported;
    }
}

}  // namespace

DWORD WINAPI DrvDeviceCapabilities(HANDLE printer, PWSTR deviceName, DWORD capability,
                                   PVOID output, PDEVMODEW devmode) {
    // Settings are resolved afresh for each query, even one answered by a constant, and freed on
    // return. A failed resolution therefore turns every capability into kNotSupported.
    ResolvedSettings settings(printer, deviceName, devmode);
    if (!settings.get()) return kNotSupported;
    return Answer(settings.get(), LOWORD(capability), output);
}

// Unlike DrvDeviceCapabilities, this is told the buffer's size, in characters, and answers only
// the two name lists.
DWORD WINAPI DrvSplDeviceCaps(HANDLE printer, PWSTR deviceName, DWORD capability, PVOID output,
                              DWORD outputChars, PDEVMODEW devmode) {
    ResolvedSettings settings(printer, deviceName, devmode);
    if (!settings.get()) return kNotSupported;
    const WORD index = LOWORD(capability);
    if (index != DC_PAPERNAMES && index != DC_MEDIAREADY) return kNotSupported;
    const int count = PaperCount();
    // Comes before the size check, so a caller asking for the count may pass a size of 0.
    if (!output) return static_cast<DWORD>(count);
    if (outputChars < static_cast<DWORD>(kPaperNameChars)) return kNotSupported;
    // Only whole slots are filled: 200 characters hold 3 names, and the last 8 characters stay
    // untouched. The cap below keeps a large buffer from asking for rows beyond the table, and the
    // return value is the number of names written.
    DWORD rows = outputChars / kPaperNameChars;
    if (rows > static_cast<DWORD>(count)) rows = static_cast<DWORD>(count);
    return PaperNameList(settings.get(), output, static_cast<int>(rows),
                         u"/*---\tPrinter Driver NULL ERROR 17\t---*/");
}
