// One resolve-settings run of this flavour on fuzzer bytes, compiled once per flavour.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/kernel_testing.h"
#include "platform/spooler_testing.h"
#include "settings/resolve_settings.h"
#include "settings/settings_object.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

char16_t kPrinter[] = u"QPX-P4410 Photo";

// Every devmode lies at the start of a zeroed block larger than any extent its header can
// declare (dmSize + dmDriverExtra), as a caller's devmode is readable for what it declares.
constexpr size_t kDevmodeBlock = 2 * 0x10000;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t Take(size_t n, std::vector<BYTE>* out) {
        if (n > size) n = size;
        out->assign(data, data + n);
        data += n;
        size -= n;
        return n;
    }
    unsigned Byte() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
};

// Either the bytes themselves, or (when `patched`) this build's default devmode with the bytes
// read as (offset low, offset high, value) patches: raw bytes almost never carry a valid
// signature 5,996 bytes in, patches reach every check past it.
size_t FillDevmode(std::vector<BYTE>* block, const std::vector<BYTE>& bytes, bool patched) {
    if (!patched) {
        if (!bytes.empty()) std::memcpy(block->data(), bytes.data(), bytes.size());
        return bytes.size();
    }
    BuildDefaults(block->data(), nullptr, u"QPX-P4410 Photo");
    std::memset(block->data() + kDevmodeSize, 0, kPrinterSettingsRecordSize);
    for (size_t i = 0; i + 2 < bytes.size(); i += 3) {
        const size_t offset = (bytes[i] | (bytes[i + 1] << 8)) % kDevmodeSize;
        (*block)[offset] = bytes[i + 2];
    }
    return kDevmodeSize;
}

void Check(bool ok) {
    if (!ok) std::abort();
}

void CheckInvariants(const BYTE* object) {
    Check(PaperCodeValid(ObjGet(object, kPrivPaperCode)));
    Check(OrientationValid(ObjGet(object, kPrivOrientation)));
    Check(CopiesValid(ObjGet(object, kPrivCopies)));
    Check(ZoomValid(ObjGet(object, kPrivZoom)));
    Check(BlockValidFlagValid(ObjGet(object, kPrivBlockValid)));
    Check(BlockLengthValid(ObjGet(object, kPrivBlockLength)));
    Check(ObjGet(object, kPrivSignature) == kDevmodeSignature);
    std::vector<BYTE> rebuilt(object, object + kSettingsObjectSize);
    RebuildPublicPart(rebuilt.data(), kPrinter);
    Check(std::memcmp(rebuilt.data(), object, kPublicSize) == 0);
}

}  // namespace

void FuzzResolveOnce(const uint8_t* data, size_t size) {
    static const DWORD kFlagSets[] = {10, 2, 0x1008, 0x1000, 0x3000, 11};
    static HANDLE printer = [] {
        SPOOLER_PRINTER_SETUP setup = {};
        setup.pPrinterName = kPrinter;
        SpoolerTestAddPrinter(&setup);
        PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ALL_ACCESS};
        HANDLE h = nullptr;
        OpenPrinterW(kPrinter, &h, &defaults);
        return h;
    }();

    Reader in = {data, size};
    const unsigned control = in.Byte();
    const DWORD flags = kFlagSets[control % 6];
    PlatformSetVersion((control & 0x80) ? 6 : 5, (control & 0x80) ? 0 : 1, 2600, VER_PLATFORM_WIN32_NT);

    // The stored "Private DevMode" value, the stored devmode and the input devmode.
    std::vector<BYTE> value;
    in.Take(in.Byte() + (control & 0x40 ? kPrinterSettingsRecordSize - 128 : 0), &value);
    char16_t valueName[] = u"Private DevMode";
    if (control & 0x20) {
        SetPrinterDataW(printer, valueName, REG_BINARY, value.data(), static_cast<DWORD>(value.size()));
    }
    const unsigned layout = in.Byte();
    std::vector<BYTE> stored(kDevmodeBlock, 0);
    std::vector<BYTE> part;
    in.Take(in.Byte() * 8, &part);
    const size_t storedBytes = FillDevmode(&stored, part, layout & 1);
    SpoolerSetPrinterDevmode(kPrinter, storedBytes >= 72 ? reinterpret_cast<const DEVMODEW*>(stored.data())
                                                         : nullptr);
    std::vector<BYTE> input(kDevmodeBlock, 0);
    in.Take(in.size, &part);
    const size_t inputBytes = FillDevmode(&input, part, layout & 2);
    const DEVMODEW* inputDevmode = inputBytes ? reinterpret_cast<const DEVMODEW*>(input.data()) : nullptr;

    std::vector<BYTE> out(kSettingsObjectSize, 0);
    Check(ResolveSettings(out.data(), inputDevmode, printer, kPrinter, flags) == 1);
    const bool passThrough = (flags & DM_COPY) && inputDevmode &&
                             DevmodeSize(input.data()) < kPublicSize;
    if (!passThrough) CheckInvariants(out.data());
    SpoolerTestClearBroadcasts();
}

}  // namespace settings::inline SETTINGS_FLAVOUR
