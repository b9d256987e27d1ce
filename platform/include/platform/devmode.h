// The public device-mode record that applications, the spooler and the drivers exchange, with
// its field flags and values, and the request flags of the document-properties and devmode
// conversion calls. The public part is 220 bytes on every build; a driver's private part follows
// it directly (dmDriverExtra bytes).
#pragma once

#include <cstddef>

#include "platform/win_types.h"

// Lays out a binary record that is passed around as raw bytes, and names the numbers that go into
// it. A writer fills a member and sets its DM_ bit in dmFields; a reader checks that bit before it
// uses the member. The assertions after the struct stop the build when a changed type or order
// moves a member, since other modules read the record at these offsets. The request flags and
// conversion modes further down reuse the same low numbers, so they belong in a call's mode
// argument and not in dmFields.
constexpr DWORD CCHDEVICENAME = 32;
// Counts characters, terminating null included. At two bytes each the form name takes 64 bytes,
// from offset 102 up to 166.
constexpr DWORD CCHFORMNAME = 32;

// Field layout as the printer form of the record has it. The display-only alternative of the
// first union (dmPosition, dmDisplayOrientation, dmDisplayFixedOutput) is left out: no caller of
// this package uses it. dmNup and dmDisplayFlags share their word.
struct DEVMODEW {
    WCHAR dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // Bytes of the public part only. The private part starts dmSize bytes from the start of the
    // record, so a full copy takes dmSize + dmDriverExtra bytes: with 220 and 100 that is 320, and
    // copying sizeof(DEVMODEW) would lose the last 100.
    WORD dmSize;
    WORD dmDriverExtra;
    // Tells which members hold a meaningful value. A member whose bit is clear is to be ignored,
    // even when it isn't zero.
    DWORD dmFields;
    SHORT dmOrientation;
    SHORT dmPaperSize;
    // Length and width are in tenths of a millimetre: A4 is 2970 by 2100. A SHORT ends at 32767, a
    // little under 3.28 metres.
    SHORT dmPaperLength;
    SHORT dmPaperWidth;
    // A percentage, so 100 means unscaled.
    SHORT dmScale;
    SHORT dmCopies;
    SHORT dmDefaultSource;
    // Negative values are the DMRES_ grades, positive ones a resolution in dots per inch. When
    // dmYResolution is set as well, this one is the horizontal resolution.
    SHORT dmPrintQuality;
    SHORT dmColor;
    SHORT dmDuplex;
    SHORT dmYResolution;
    SHORT dmTTOption;
    SHORT dmCollate;
    WCHAR dmFormName[CCHFORMNAME];
    // This WORD fills bytes 166 and 167, so the DWORDs after it start at 168 without padding.
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    // Writing one member overwrites the other. Only DM_NUP or DM_DISPLAYFLAGS in dmFields tells
    // how to read the value.
    union {
        DWORD dmDisplayFlags;
        DWORD dmNup;
    };
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;

// Holds because each member falls on its natural alignment and the last DWORD ends at 216 + 4. A
// member added anywhere changes the total.
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmDeviceName) == 0);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == 66);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172);
static_assert(offsetof(DEVMODEW, dmPelsHeight) == 176);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFlags) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmICMIntent) == 192);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmDitherType) == 200);
static_assert(offsetof(DEVMODEW, dmReserved1) == 204);
static_assert(offsetof(DEVMODEW, dmReserved2) == 208);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

// The value for dmSpecVersion, which names the revision of the public layout. The driver's own
// version goes in dmDriverVersion.
constexpr WORD DM_SPECVERSION = 0x0401;

// ---- dmFields ------------------------------------------------------------------------------

constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
// No member of this struct goes with this bit, nor with DM_DISPLAYORIENTATION or
// DM_DISPLAYFIXEDOUTPUT.
constexpr DWORD DM_POSITION = 0x00000020;
constexpr DWORD DM_NUP = 0x00000040;
constexpr DWORD DM_DISPLAYORIENTATION = 0x00000080;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_TTOPTION = 0x00004000;
constexpr DWORD DM_COLLATE = 0x00008000;
constexpr DWORD DM_FORMNAME = 0x00010000;
constexpr DWORD DM_LOGPIXELS = 0x00020000;
constexpr DWORD DM_BITSPERPEL = 0x00040000;
constexpr DWORD DM_PELSWIDTH = 0x00080000;
constexpr DWORD DM_PELSHEIGHT = 0x00100000;
constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
constexpr DWORD DM_ICMMETHOD = 0x00800000;
constexpr DWORD DM_ICMINTENT = 0x01000000;
constexpr DWORD DM_MEDIATYPE = 0x02000000;
constexpr DWORD DM_DITHERTYPE = 0x04000000;
constexpr DWORD DM_PANNINGWIDTH = 0x08000000;
constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;
constexpr DWORD DM_DISPLAYFIXEDOUTPUT = 0x20000000;

// ---- Field values --------------------------------------------------------------------------

constexpr SHORT DMORIENT_PORTRAIT = 1;
constexpr SHORT DMORIENT_LANDSCAPE = 2;

constexpr SHORT DMPAPER_LETTER = 1;
constexpr SHORT DMPAPER_LEGAL = 5;
constexpr SHORT DMPAPER_A4 = 9;
constexpr SHORT DMPAPER_A5 = 11;
constexpr SHORT DMPAPER_USER = 256;  // driver-defined paper numbers start above this

// The first three names are all 1, so a switch can't have a separate case for each.
constexpr SHORT DMBIN_FIRST = 1;
constexpr SHORT DMBIN_UPPER = 1;
constexpr SHORT DMBIN_ONLYONE = 1;
constexpr SHORT DMBIN_LOWER = 2;
constexpr SHORT DMBIN_MANUAL = 4;
constexpr SHORT DMBIN_AUTO = 7;
constexpr SHORT DMBIN_FORMSOURCE = 15;
constexpr SHORT DMBIN_USER = 256;

// The grades are below zero to keep them apart from real resolutions. Read as an unsigned word, -4
// would look like 65532 dots per inch.
constexpr SHORT DMRES_DRAFT = -1;
constexpr SHORT DMRES_LOW = -2;
constexpr SHORT DMRES_MEDIUM = -3;
constexpr SHORT DMRES_HIGH = -4;

constexpr SHORT DMCOLOR_MONOCHROME = 1;
constexpr SHORT DMCOLOR_COLOR = 2;

constexpr SHORT DMDUP_SIMPLEX = 1;
// Binds along the long edge; DMDUP_HORIZONTAL binds along the short edge.
constexpr SHORT DMDUP_VERTICAL = 2;
constexpr SHORT DMDUP_HORIZONTAL = 3;

constexpr SHORT DMTT_BITMAP = 1;
constexpr SHORT DMTT_DOWNLOAD = 2;
constexpr SHORT DMTT_SUBDEV = 3;
constexpr SHORT DMTT_DOWNLOAD_OUTLINE = 4;

constexpr SHORT DMCOLLATE_FALSE = 0;
constexpr SHORT DMCOLLATE_TRUE = 1;

constexpr DWORD DMNUP_SYSTEM = 1;
constexpr DWORD DMNUP_ONEUP = 2;

constexpr DWORD DMICMMETHOD_NONE = 1;
constexpr DWORD DMICMMETHOD_SYSTEM = 2;
constexpr DWORD DMICMMETHOD_DRIVER = 3;
constexpr DWORD DMICMMETHOD_DEVICE = 4;
constexpr DWORD DMICMMETHOD_USER = 256;

constexpr DWORD DMICM_SATURATE = 1;
constexpr DWORD DMICM_CONTRAST = 2;
constexpr DWORD DMICM_COLORIMETRIC = 3;
constexpr DWORD DMICM_ABS_COLORIMETRIC = 4;
constexpr DWORD DMICM_USER = 256;

constexpr DWORD DMMEDIA_STANDARD = 1;
constexpr DWORD DMMEDIA_TRANSPARENCY = 2;
constexpr DWORD DMMEDIA_GLOSSY = 3;
constexpr DWORD DMMEDIA_USER = 256;

constexpr DWORD DMDITHER_NONE = 1;
constexpr DWORD DMDITHER_COARSE = 2;
constexpr DWORD DMDITHER_FINE = 3;
constexpr DWORD DMDITHER_LINEART = 4;
// The numbers jump from 4 to 10, so a range check from 1 to 10 would also let through values that
// have no name here.
constexpr DWORD DMDITHER_GRAYSCALE = 10;
constexpr DWORD DMDITHER_USER = 256;

// ---- Document-properties request flags (fMode) ---------------------------------------------

constexpr DWORD DM_UPDATE = 1;
constexpr DWORD DM_COPY = 2;
constexpr DWORD DM_PROMPT = 4;
// Request flags combine with OR: DM_IN_BUFFER | DM_OUT_BUFFER is 8 | 2 = 10. In dmFields the same
// 8 would mean DM_PAPERWIDTH.
constexpr DWORD DM_MODIFY = 8;
constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
constexpr DWORD DM_OUT_BUFFER = DM_COPY;
constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;
constexpr DWORD DM_ADVANCED = 0x10;
constexpr DWORD DM_NOPERMISSION = 0x20;
constexpr DWORD DM_USER_DEFAULT = 0x40;

// ---- Devmode conversion (DrvConvertDevMode fMode) ------------------------------------------

constexpr DWORD CDM_CONVERT = 1;
constexpr DWORD CDM_CONVERT351 = 2;
constexpr DWORD CDM_DRIVER_DEFAULT = 4;

// ---- Colour adjustment (24 bytes, a driver may keep one in its private part) ---------------

struct COLORADJUSTMENT {
    // Holds the size of this record, 24: twelve two-byte members with no padding.
    WORD caSize;
    WORD caFlags;
    WORD caIlluminantIndex;
    // Gammas are scaled by 10000, so 10000 leaves a channel unchanged. Values may go up to 65000,
    // which a signed SHORT couldn't hold.
    WORD caRedGamma;
    WORD caGreenGamma;
    WORD caBlueGamma;
    WORD caReferenceBlack;
    WORD caReferenceWhite;
    // The four signed settings run from -100 to 100, and 0 means no adjustment.
    SHORT caContrast;
    SHORT caBrightness;
    SHORT caColorfulness;
    SHORT caRedGreenTint;
};
static_assert(sizeof(COLORADJUSTMENT) == 24);

// Bits for caFlags, which can be set together.
constexpr WORD CA_NEGATIVE = 0x0001;
constexpr WORD CA_LOG_FILTER = 0x0002;
constexpr WORD ILLUMINANT_DEVICE_DEFAULT = 0;
