// Records and constants of the print spooler's interface: printer and driver information,
// access rights, printer attributes, printer-data types, the print processor's capability
// record, job attributes, the spooler's events to a user-interface driver and the capability
// indices of device-capability queries. Strings are UTF-16; pointers have their native width.
#pragma once

#include "platform/devmode.h"
#include "platform/win_types.h"

using ACCESS_MASK = DWORD;
using PSECURITY_DESCRIPTOR = void*;

// ---- Errors the spooler reports besides the kernel's ----------------------------------------

constexpr DWORD ERROR_WRITE_FAULT = 29;
// The level is the number in a record's name, such as 2 for PRINTER_INFO_2W, and tells a call
// which layout the buffer has.
constexpr DWORD ERROR_INVALID_LEVEL = 124;
// A different code from the kernel's ERROR_INSUFFICIENT_BUFFER (122). Code that retries with a
// larger buffer must test for the one its call reports.
constexpr DWORD ERROR_MORE_DATA = 234;
constexpr DWORD ERROR_CAN_NOT_COMPLETE = 1003;
constexpr DWORD ERROR_INVALID_FLAGS = 1004;
constexpr DWORD ERROR_UNKNOWN_PRINTER_DRIVER = 1797;
constexpr DWORD ERROR_INVALID_PRINTER_NAME = 1801;
constexpr DWORD ERROR_PRINTER_ALREADY_EXISTS = 1802;
constexpr DWORD ERROR_INVALID_PRINTER_COMMAND = 1803;
constexpr DWORD ERROR_INVALID_DATATYPE = 1804;
constexpr DWORD ERROR_INVALID_ENVIRONMENT = 1805;
constexpr DWORD ERROR_INVALID_PRINTER_STATE = 1906;
constexpr DWORD ERROR_SPL_NO_STARTDOC = 3003;

// ---- Access rights ------------------------------------------------------------------------

constexpr ACCESS_MASK DELETE = 0x00010000;
constexpr ACCESS_MASK READ_CONTROL = 0x00020000;
constexpr ACCESS_MASK WRITE_DAC = 0x00040000;
constexpr ACCESS_MASK WRITE_OWNER = 0x00080000;
// The union of the four standard rights above: 0x10000 + 0x20000 + 0x40000 + 0x80000 = 0xF0000.
constexpr ACCESS_MASK STANDARD_RIGHTS_REQUIRED = 0x000F0000;
constexpr ACCESS_MASK STANDARD_RIGHTS_READ = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_WRITE = READ_CONTROL;
constexpr ACCESS_MASK STANDARD_RIGHTS_EXECUTE = READ_CONTROL;
constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000;
constexpr ACCESS_MASK GENERIC_ALL = 0x10000000;
// GENERIC_READ and GENERIC_WRITE come with the kernel's file services.

constexpr ACCESS_MASK SERVER_ACCESS_ADMINISTER = 0x00000001;
constexpr ACCESS_MASK SERVER_ACCESS_ENUMERATE = 0x00000002;
constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x00000004;
constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x00000008;
// Comes to 0xF000C. The server rights 0x1 and 0x2 are not part of it, as they apply to the print
// server object and not to a printer.
constexpr ACCESS_MASK PRINTER_ALL_ACCESS =
    STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE;
// Read, write and execute all come to 0x20008, because the three standard masks equal
// READ_CONTROL. A granted mask therefore cannot show which of the three was asked for.
constexpr ACCESS_MASK PRINTER_READ = STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_WRITE = STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE;
constexpr ACCESS_MASK PRINTER_EXECUTE = STANDARD_RIGHTS_EXECUTE | PRINTER_ACCESS_USE;

// ---- Printer attributes (PRINTER_INFO_2/5 Attributes) --------------------------------------

constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
// Attributes are single bits that are combined with OR, so test them with & and not with ==.
constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_DEVQ = 0x00000080;
constexpr DWORD PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS = 0x00000100;
constexpr DWORD PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST = 0x00000200;
constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x00000400;
constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;
constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
constexpr DWORD PRINTER_ATTRIBUTE_PUBLISHED = 0x00002000;

// PRINTER_INFO_1 Flags.
constexpr DWORD PRINTER_ENUM_ICON8 = 0x00800000;

// ---- Printer data value types ---------------------------------------------------------------

constexpr DWORD REG_NONE = 0;
// Value types are plain numbers, not bits: REG_SZ | REG_EXPAND_SZ would be 3, which is REG_BINARY.
// Compare them with ==.
constexpr DWORD REG_SZ = 1;
constexpr DWORD REG_EXPAND_SZ = 2;
constexpr DWORD REG_BINARY = 3;
constexpr DWORD REG_DWORD = 4;
// The numbering skips from 4 to 7, so the types cannot index a dense table.
constexpr DWORD REG_MULTI_SZ = 7;

// ---- Printer and driver information --------------------------------------------------------

struct PRINTER_INFO_1W {
    // With 8-byte pointers, 4 bytes of padding follow this field and the record takes 32 bytes.
    // Use sizeof and not a fixed number for records that hold pointers.
    DWORD Flags;
    LPWSTR pDescription;
    LPWSTR pName;
    LPWSTR pComment;
};

// Thirteen pointers followed by eight DWORDs: 136 bytes where pointers have 8 bytes. Copying the
// record copies only the pointers, so the strings and the devmode must outlive every copy.
struct PRINTER_INFO_2W {
    LPWSTR pServerName;
    LPWSTR pPrinterName;
    LPWSTR pShareName;
    LPWSTR pPortName;
    LPWSTR pDriverName;
    LPWSTR pComment;
    LPWSTR pLocation;
    // The whole devmode is dmSize + dmDriverExtra bytes, so copying sizeof(DEVMODEW) would lose
    // the driver's private part.
    LPDEVMODEW pDevMode;
    LPWSTR pSepFile;
    LPWSTR pPrintProcessor;
    LPWSTR pDatatype;
    LPWSTR pParameters;
    PSECURITY_DESCRIPTOR pSecurityDescriptor;
    DWORD Attributes;
    DWORD Priority;
    DWORD DefaultPriority;
    DWORD StartTime;
    DWORD UntilTime;
    DWORD Status;
    DWORD cJobs;
    DWORD AveragePPM;
};

// The DWORDs end at byte 28 with 8-byte pointers, and tail padding brings the record to 32, which
// is the step between elements of an array.
struct PRINTER_INFO_5W {
    LPWSTR pPrinterName;
    LPWSTR pPortName;
    DWORD Attributes;
    DWORD DeviceNotSelectedTimeout;
    DWORD TransmissionRetryTimeout;
};

struct DRIVER_INFO_1W {
    LPWSTR pName;
};

// These six fields open DRIVER_INFO_3W in the same order, so they have the same offsets in both
// records. Keep the two in step.
struct DRIVER_INFO_2W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
};

// Paths are full paths in the printer's driver directory; pDependentFiles is a list of
// NUL-terminated names ended by an empty one.
struct DRIVER_INFO_3W {
    DWORD cVersion;
    LPWSTR pName;
    LPWSTR pEnvironment;
    LPWSTR pDriverPath;
    LPWSTR pDataFile;
    LPWSTR pConfigFile;
    LPWSTR pHelpFile;
    // A plain string length stops at the first name. For "A.DLL" and "B.DLL" the list takes 6 + 6
    // + 1 = 13 characters, and a copy has to include that last terminator.
    LPWSTR pDependentFiles;
    LPWSTR pMonitorName;
    LPWSTR pDefaultDataType;
};

struct PRINTER_DEFAULTSW {
    LPWSTR pDatatype;
    LPDEVMODEW pDevMode;
    // Takes a mask built from the access rights above, for example PRINTER_ACCESS_USE for printing
    // or PRINTER_ALL_ACCESS for administration.
    ACCESS_MASK DesiredAccess;
};

struct DOC_INFO_1W {
    LPWSTR pDocName;
    LPWSTR pOutputFile;  // null: the job is kept by the spooler (in memory here)
    LPWSTR pDatatype;    // null or "RAW"
};

// ---- Print processor capabilities ------------------------------------------------------------
//
// Published per printer and data type as the printer-data value "PrintProcCaps_" followed by
// the data type, e.g. "PrintProcCaps_NT EMF 1.006" (REG_BINARY, 16 bytes).

struct PRINTPROCESSOR_CAPS_1 {
    DWORD dwLevel;
    // For example 0x10B has bits 0, 1, 3 and 8 set and so offers 1, 2, 4 and 9 pages per side.
    DWORD dwNupOptions;      // bit i set: i + 1 pages per side supported
    DWORD dwPageOrderFlags;  // REVERSE_PRINT, BOOKLET_PRINT
    DWORD dwNumberOfCopies;  // most copies the print processor makes
};
// The record is stored as raw bytes in printer data, so its four DWORDs must stay exactly 16 bytes
// for writer and reader to agree.
static_assert(sizeof(PRINTPROCESSOR_CAPS_1) == 16);

// Zero means that neither order flag is set. It cannot be tested with &; compare the whole value
// with it.
constexpr DWORD NORMAL_PRINT = 0x00000000;
constexpr DWORD REVERSE_PRINT = 0x00000001;
constexpr DWORD BOOKLET_PRINT = 0x00000002;

// ---- Job attributes (DrvQueryJobAttributes) --------------------------------------------------

constexpr DWORD BORDER_PRINT = 0x00000000;
// The bordered case is 0, so a zero-filled attribute record asks for borders and no colour
// optimisation.
constexpr DWORD NO_BORDER_PRINT = 0x00000001;
constexpr DWORD NO_COLOR_OPTIMIZATION = 0x00000000;
constexpr DWORD COLOR_OPTIMIZATION = 0x00000001;

// Levels 1 to 4 grow only at the end: each higher record starts with all fields of the one below
// at the same offsets. Inserting or reordering a field in one level breaks that match.
struct ATTRIBUTE_INFO_1 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
};
static_assert(sizeof(ATTRIBUTE_INFO_1) == 28);

struct ATTRIBUTE_INFO_2 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    // The only addition over level 1. It sits at offset 28, exactly where the shorter record ends.
    DWORD dwColorOptimization;
};
static_assert(sizeof(ATTRIBUTE_INFO_2) == 32);

struct ATTRIBUTE_INFO_3 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    // The two SHORTs share one 4-byte slot at offsets 32 and 34, so the record reaches 36 bytes
    // without padding.
    SHORT dmPrintQuality;
    SHORT dmYResolution;
};
static_assert(sizeof(ATTRIBUTE_INFO_3) == 36);

struct ATTRIBUTE_INFO_4 {
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    SHORT dmPrintQuality;
    SHORT dmYResolution;
    // Level 4 adds five DWORDs from offset 36 on, giving 36 + 20 = 56 bytes.
    DWORD dwDuplexFlags;
    DWORD dwNupDirection;
    DWORD dwBookletFlags;
    DWORD dwScalingPercentX;
    DWORD dwScalingPercentY;
};
static_assert(sizeof(ATTRIBUTE_INFO_4) == 56);

// ---- The spooler's calls into a user-interface driver --------------------------------------

// DrvPrinterEvent events and flags.
constexpr INT PRINTER_EVENT_CONFIGURATION_CHANGE = 0;
// Events are consecutive numbers, not bits, and 0 is a real event (configuration change), so zero
// cannot stand for "no event".
constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
constexpr INT PRINTER_EVENT_INITIALIZE = 3;
constexpr INT PRINTER_EVENT_DELETE = 4;
constexpr INT PRINTER_EVENT_CACHE_REFRESH = 5;
constexpr INT PRINTER_EVENT_CACHE_DELETE = 6;
constexpr INT PRINTER_EVENT_ATTRIBUTES_CHANGED = 7;
constexpr INT PRINTER_EVENT_CONFIGURATION_UPDATE = 8;
// Belongs in the separate flags argument. Its value equals PRINTER_EVENT_ADD_CONNECTION, so
// swapping the two arguments would go unnoticed by the compiler.
constexpr DWORD PRINTER_EVENT_FLAG_NO_UI = 0x00000001;

using DRVPRINTEREVENT_PROC = BOOL(WINAPI*)(LPWSTR printerName, INT driverEvent, DWORD flags,
                                           LPARAM param);
using DRVCONVERTDEVMODE_PROC = BOOL(WINAPI*)(LPWSTR printerName, PDEVMODEW devmodeIn,
                                             PDEVMODEW devmodeOut, LONG* size, DWORD mode);

// DrvDocumentEvent escapes and results.
constexpr INT DOCUMENTEVENT_FIRST = 1;
// Shares the value 1 with DOCUMENTEVENT_FIRST, which marks the start of the range and is no event
// of its own.
constexpr INT DOCUMENTEVENT_CREATEDCPRE = 1;
constexpr INT DOCUMENTEVENT_CREATEDCPOST = 2;
constexpr INT DOCUMENTEVENT_RESETDCPRE = 3;
constexpr INT DOCUMENTEVENT_RESETDCPOST = 4;
constexpr INT DOCUMENTEVENT_STARTDOC = 5;
// A second name for 5. A switch may use only one of the two names, since duplicate case labels do
// not compile.
constexpr INT DOCUMENTEVENT_STARTDOCPRE = 5;
constexpr INT DOCUMENTEVENT_STARTPAGE = 6;
constexpr INT DOCUMENTEVENT_ENDPAGE = 7;
constexpr INT DOCUMENTEVENT_ENDDOC = 8;
// Also an alias, this time for 8. The matching "post" event is 12, so pre and post values are not
// neighbours.
constexpr INT DOCUMENTEVENT_ENDDOCPRE = 8;
constexpr INT DOCUMENTEVENT_ABORTDOC = 9;
constexpr INT DOCUMENTEVENT_DELETEDC = 10;
constexpr INT DOCUMENTEVENT_ESCAPE = 11;
constexpr INT DOCUMENTEVENT_ENDDOCPOST = 12;
constexpr INT DOCUMENTEVENT_STARTDOCPOST = 13;
constexpr INT DOCUMENTEVENT_QUERYFILTER = 14;
// One above the highest escape listed, 14, so a range test with <= also lets 15 through.
constexpr INT DOCUMENTEVENT_LAST = 15;
// Results have three states. A plain truth test would take -1 for success, so compare with
// DOCUMENTEVENT_SUCCESS or test for values above 0.
constexpr INT DOCUMENTEVENT_FAILURE = -1;
constexpr INT DOCUMENTEVENT_UNSUPPORTED = 0;
constexpr INT DOCUMENTEVENT_SUCCESS = 1;

// ---- Device-capability indices (DrvDeviceCapabilities, DrvSplDeviceCaps) --------------------

constexpr WORD DC_FIELDS = 1;
// Capabilities are asked for one at a time: the indices run from 1 to 35 without gaps and cannot
// be combined, as 1 | 2 is already DC_PAPERSIZE.
constexpr WORD DC_PAPERS = 2;
constexpr WORD DC_PAPERSIZE = 3;
constexpr WORD DC_MINEXTENT = 4;
constexpr WORD DC_MAXEXTENT = 5;
constexpr WORD DC_BINS = 6;
constexpr WORD DC_DUPLEX = 7;
constexpr WORD DC_SIZE = 8;
// Added to the DC_SIZE answer, this gives the bytes to allocate for a full devmode of the driver.
constexpr WORD DC_EXTRA = 9;
constexpr WORD DC_VERSION = 10;
constexpr WORD DC_DRIVER = 11;
constexpr WORD DC_BINNAMES = 12;
constexpr WORD DC_ENUMRESOLUTIONS = 13;
constexpr WORD DC_FILEDEPENDENCIES = 14;
constexpr WORD DC_TRUETYPE = 15;
// Names come back as fixed slots of 64 characters, and one that fills its slot has no terminator.
// Entry i belongs to entry i of DC_PAPERS.
constexpr WORD DC_PAPERNAMES = 16;
constexpr WORD DC_ORIENTATION = 17;
constexpr WORD DC_COPIES = 18;
constexpr WORD DC_BINADJUST = 19;
constexpr WORD DC_EMF_COMPLIANT = 20;
constexpr WORD DC_DATATYPE_PRODUCED = 21;
constexpr WORD DC_COLLATE = 22;
constexpr WORD DC_MANUFACTURER = 23;
constexpr WORD DC_MODEL = 24;
constexpr WORD DC_PERSONALITY = 25;
constexpr WORD DC_PRINTRATE = 26;
constexpr WORD DC_PRINTRATEUNIT = 27;
constexpr WORD DC_PRINTERMEM = 28;
constexpr WORD DC_MEDIAREADY = 29;
constexpr WORD DC_STAPLE = 30;
constexpr WORD DC_PRINTRATEPPM = 31;
constexpr WORD DC_COLORDEVICE = 32;
constexpr WORD DC_NUP = 33;
constexpr WORD DC_MEDIATYPENAMES = 34;
constexpr WORD DC_MEDIATYPES = 35;

// DC_TRUETYPE answer bits.
constexpr DWORD DCTT_BITMAP = 0x0000001;
// These are bits, unlike the indices above: an answer of 0x3 means both DCTT_BITMAP and
// DCTT_DOWNLOAD.
constexpr DWORD DCTT_DOWNLOAD = 0x0000002;
constexpr DWORD DCTT_SUBDEV = 0x0000004;
constexpr DWORD DCTT_DOWNLOAD_OUTLINE = 0x0000008;
