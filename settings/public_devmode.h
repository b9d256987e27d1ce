// The public DEVMODEW part of the driver devmode, read and written as bytes at the offsets of
// the platform's record. The driver always rewrites the whole public part from its private part.
#pragma once

#include <cstddef>

#include "platform/devmode.h"
#include "platform/win_types.h"
#include "settings/flavour.h"

namespace settings::inline SETTINGS_FLAVOUR {

constexpr DWORD kPublicSize = 220;
static_assert(sizeof(DEVMODEW) == kPublicSize);

constexpr DWORD kDmDeviceName = offsetof(DEVMODEW, dmDeviceName);
constexpr DWORD kDmSpecVersion = offsetof(DEVMODEW, dmSpecVersion);
constexpr DWORD kDmDriverVersion = offsetof(DEVMODEW, dmDriverVersion);
constexpr DWORD kDmSize = offsetof(DEVMODEW, dmSize);
constexpr DWORD kDmDriverExtra = offsetof(DEVMODEW, dmDriverExtra);
constexpr DWORD kDmFields = offsetof(DEVMODEW, dmFields);
constexpr DWORD kDmOrientation = offsetof(DEVMODEW, dmOrientation);
constexpr DWORD kDmPaperSize = offsetof(DEVMODEW, dmPaperSize);
constexpr DWORD kDmPaperLength = offsetof(DEVMODEW, dmPaperLength);
constexpr DWORD kDmPaperWidth = offsetof(DEVMODEW, dmPaperWidth);
constexpr DWORD kDmCopies = offsetof(DEVMODEW, dmCopies);
constexpr DWORD kDmDefaultSource = offsetof(DEVMODEW, dmDefaultSource);
constexpr DWORD kDmPrintQuality = offsetof(DEVMODEW, dmPrintQuality);
constexpr DWORD kDmColor = offsetof(DEVMODEW, dmColor);
constexpr DWORD kDmDuplex = offsetof(DEVMODEW, dmDuplex);
constexpr DWORD kDmYResolution = offsetof(DEVMODEW, dmYResolution);
constexpr DWORD kDmTTOption = offsetof(DEVMODEW, dmTTOption);
constexpr DWORD kDmCollate = offsetof(DEVMODEW, dmCollate);
constexpr DWORD kDmFormName = offsetof(DEVMODEW, dmFormName);
constexpr DWORD kDmNup = offsetof(DEVMODEW, dmNup);
constexpr DWORD kDmMediaType = offsetof(DEVMODEW, dmMediaType);

constexpr DWORD kNameChars = CCHDEVICENAME;  // dmDeviceName and dmFormName: 31 + NUL

// What the driver publishes in dmFields: orientation, paper size, length and width, copies,
// default source, print quality, colour and y resolution.
constexpr DWORD kPublishedFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH |
                                   DM_PAPERWIDTH | DM_COPIES | DM_DEFAULTSOURCE |
                                   DM_PRINTQUALITY | DM_COLOR | DM_YRESOLUTION;
static_assert(kPublishedFields == 0x2F0F);

constexpr SHORT PublishedDefaultSource() {
    if constexpr (kVista) {
        return 257;  // DMBIN_USER + 1
    } else {
        return 0;
    }
}

// Header words of any devmode (the first 72 bytes are common to every version of the record).
WORD DevmodeSpecVersion(const BYTE* devmode);
WORD DevmodeDriverVersion(const BYTE* devmode);
WORD DevmodeSize(const BYTE* devmode);
WORD DevmodeDriverExtra(const BYTE* devmode);
DWORD DevmodeFields(const BYTE* devmode);

// A 16-bit field of the public part, or `absent` when the devmode's own dmSize ends before it
// (an older, smaller record does not carry it).
SHORT DevmodeShortField(const BYTE* devmode, DWORD offset, SHORT absent);

}  // namespace settings::inline SETTINGS_FLAVOUR
