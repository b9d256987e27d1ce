#include "settings/resolve_settings.h"

#include <cstring>

#include "platform/spooler.h"
#include "settings/byte_order.h"
#include "settings/platform_code.h"
#include "settings/settings_object.h"

namespace settings::inline SETTINGS_FLAVOUR {

namespace {

const BYTE* Bytes(const DEVMODEW* dm) { return reinterpret_cast<const BYTE*>(dm); }

void TakeInput(BYTE* scratch, const DEVMODEW* input, LPCWSTR printerName) {
    if constexpr (kVista) {
        // Only the signature comes from a devmode of our own; the four private fields that
        // merge input takes are checked one by one there.
        if (CheckDevmode(input, printerName)) {
            ObjSet(scratch, kPrivSignature, ObjGet(Bytes(input), kPrivSignature));
            MergeInput(scratch, input, printerName);
        } else if (PlatformCode() == kPlatformVista && NameFreeCheck(input)) {
            MergeInput(scratch, input, printerName);
        }
        // Anything else is not ours: ignored entirely, its public fields included.
    } else {
        if (CheckDevmode(input, printerName)) {
            BYTE before[kPrivateSize];
            std::memcpy(before, PrivatePart(scratch), kPrivateSize);
            std::memcpy(PrivatePart(scratch), PrivatePart(Bytes(input)), kPrivateSize);
            RepairPrivateFields(PrivatePart(scratch), before);
        }
        // Even another printer's devmode gives its orientation, paper and copies.
        MergeInput(scratch, input, printerName);
    }
}

// An older, smaller devmode asked to be copied comes back as it is, not as our devmode: its
// public part, then as much of its private part as ours can hold.
void CopyOlderInput(BYTE* out, const DEVMODEW* input) {
    const BYTE* in = Bytes(input);
    const WORD publicBytes = DevmodeSize(in);
    WORD privateBytes = DevmodeDriverExtra(in);
    if (privateBytes > kPrivateSize) privateBytes = static_cast<WORD>(kPrivateSize);
    std::memcpy(out, in, publicBytes);
    std::memcpy(out + publicBytes, in + publicBytes, privateBytes);
    WriteLe16(out + kDmSpecVersion, DevmodeSpecVersion(in));
    WriteLe16(out + kDmSize, publicBytes);
    WriteLe16(out + kDmDriverExtra, privateBytes);
}

}  // namespace

LONG ResolveSettings(void* output, const DEVMODEW* input, HANDLE printer, LPCWSTR printerName,
                     DWORD flags) {
    if (flags == 0) return static_cast<LONG>(kSettingsObjectSize);

    BYTE* scratch = static_cast<BYTE*>(GlobalAlloc(GPTR, kSettingsObjectSize));
    if (!scratch) return 0;
    LoadPrinterSettings(scratch, printer, printerName);

    const bool takeInput = (flags & (kResolveTakeInput | kResolveTakeInputToo)) != 0;
    if (takeInput && input) TakeInput(scratch, input, printerName);

    if (flags & kResolveUpdate) {
        SavePrinterSettings(scratch, printer, printerName);
        SendMessageW(HWND_BROADCAST, WM_DEVMODECHANGE, 0,
                     reinterpret_cast<LPARAM>(printerName));
    }

    BYTE* out = static_cast<BYTE*>(output);
    if ((flags & kResolveCopyDevmode) && out) {
        if (takeInput && input && DevmodeSize(Bytes(input)) < kPublicSize) {
            CopyOlderInput(out, input);
        } else {
            std::memcpy(out, scratch, kDevmodeSize);
        }
    }
    if ((flags & kResolveCopyObject) && out) std::memcpy(out, scratch, kSettingsObjectSize);

    GlobalFree(scratch);
    return 1;
}

}  // namespace settings::inline SETTINGS_FLAVOUR
