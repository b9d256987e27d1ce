// The settings object: the driver devmode (public part, private part) immediately followed by
// the printer settings record. Both drivers work on it as a plain block of bytes.
#pragma once

#include "platform/devmode.h"
#include "platform/win_types.h"
#include "settings/flavour.h"
#include "settings/printer_settings_record.h"
#include "settings/private_devmode.h"
#include "settings/public_devmode.h"

namespace settings::inline SETTINGS_FLAVOUR {

constexpr DWORD kDevmodeSize = kPublicSize + kPrivateSize;
constexpr DWORD kObjPublic = 0;
constexpr DWORD kObjPrivate = kPublicSize;
constexpr DWORD kObjRecord = kDevmodeSize;
constexpr DWORD kSettingsObjectSize = kDevmodeSize + kPrinterSettingsRecordSize;

static_assert(kDevmodeSize == (kVista ? 6008u : 6000u));
static_assert(kSettingsObjectSize == (kVista ? 6168u : 6148u));

inline BYTE* PrivatePart(BYTE* object) { return object + kObjPrivate; }
inline const BYTE* PrivatePart(const BYTE* object) { return object + kObjPrivate; }
inline BYTE* RecordPart(BYTE* object) { return object + kObjRecord; }
inline const BYTE* RecordPart(const BYTE* object) { return object + kObjRecord; }

// A private field of a settings object or of a driver devmode (both start with the devmode).
inline LONG ObjGet(const BYTE* object, DWORD privOffset) {
    return PrivGet(PrivatePart(object), privOffset);
}
inline void ObjSet(BYTE* object, DWORD privOffset, LONG value) {
    PrivSet(PrivatePart(object), privOffset, value);
}

// Zeroes the object and fills it with the defaults, signature included. The printer handle is
// not needed for the defaults themselves.
void BuildDefaults(BYTE* object, HANDLE printer, LPCWSTR printerName);

// Rewrites the 220-byte public part from the private part; a null name leaves dmDeviceName
// all zero.
void RebuildPublicPart(BYTE* object, LPCWSTR printerName);

// True when `devmode` is this build's driver devmode (versions, sizes, signature) and names the
// printer (see the device-name rule in check_devmode.cpp). The devmode must be readable for
// its own dmSize + dmDriverExtra bytes, as every devmode handed to a driver is.
bool CheckDevmode(const DEVMODEW* devmode, LPCWSTR printerName);
// The same without the device-name step; only the Vista build uses it.
bool NameFreeCheck(const DEVMODEW* devmode);

// Takes the public settings of `input` into the private part, field by field, then rebuilds
// the public part. The Vista build also takes four private fields.
void MergeInput(BYTE* object, const DEVMODEW* input, LPCWSTR printerName);

// Fills the object from the printer's stored devmode and "Private DevMode" value, or with the
// defaults when either is missing or not this driver's. Never fails.
void LoadPrinterSettings(BYTE* object, HANDLE printer, LPCWSTR printerName);
// Stores the object's printer settings record as "Private DevMode".
bool SavePrinterSettings(const BYTE* object, HANDLE printer, LPCWSTR printerName);

}  // namespace settings::inline SETTINGS_FLAVOUR
