// Controls of the spooler stand-in that only tests and tools use: adding printers to the
// in-memory store or installing them into a folder store, changing a printer's configuration,
// reading back the jobs written to memory, the WritePrinter call log and fault switches, and
// the record of settings broadcasts.
//
// Two stores, looked up in this order by OpenPrinterW:
// - the in-memory store, for tests: SpoolerTestAddPrinter / SpoolerTestRemovePrinter /
//   SpoolerTestReset;
// - the folder store, for the tools: SpoolerSetStoreFolder names a folder in which every
//   printer is a sub-folder (see printer_store_folder.cpp for the file formats). Printer data
//   and the default devmode written through the spooler go straight to the printer's folder.
#pragma once

#include "platform/spooler.h"

// Everything a printer is made of. Null fields take the default given beside them.
struct SPOOLER_PRINTER_SETUP {
    LPCWSTR pPrinterName;      // required, at most 259 characters
    LPCWSTR pDriverName;       // null: "Quorvel QPX-P4410"
    LPCWSTR pDriverDirectory;  // null: the system directory + "\spool\drivers\w32x86\3"
    LPCWSTR pDriverPath;       // graphics driver file name, e.g. "GRP4410.DLL"; null: none
    LPCWSTR pConfigFile;       // user-interface driver file name, e.g. "UIP4410.DLL"; null: none
    LPCWSTR pDataFile;         // null: none
    LPCWSTR pHelpFile;         // file name in the driver directory; null: none
    LPCWSTR pPortName;         // null: "FILE:"
    LPCWSTR pComment;          // null: empty
    LPCWSTR pLocation;         // null: empty
    LPCWSTR pPrintProcessor;   // null: "WinPrint"; empty: the printer has none
    const PRINTPROCESSOR_CAPS_1* pProcessorCaps;  // null: level 1, N-up 1/2/4/6/9/16,
                                                  // reverse and booklet, 999 copies
    const DEVMODEW* pDevMode;  // default devmode, dmSize + dmDriverExtra bytes; null: none
    DWORD Attributes;          // PRINTER_ATTRIBUTE_*; PRINTER_ATTRIBUTE_LOCAL is always added
    ACCESS_MASK DeniedAccess;  // rights OpenPrinterW refuses, e.g. PRINTER_ACCESS_ADMINISTER
    BOOL DenyDataWrites;       // SetPrinterDataW fails with ERROR_ACCESS_DENIED on any handle
};

// ---- In-memory store ------------------------------------------------------------------------

// ERROR_INVALID_PARAMETER for a missing or too long name, ERROR_PRINTER_ALREADY_EXISTS when a
// printer of that name is in the memory store.
PLATFORM_API BOOL SpoolerTestAddPrinter(const SPOOLER_PRINTER_SETUP* setup);
// Open handles to it become invalid (ERROR_INVALID_HANDLE).
PLATFORM_API BOOL SpoolerTestRemovePrinter(LPCWSTR printerName);
// Empties the memory store, closes every handle, disarms the fault switches, clears the
// WritePrinter log and the broadcast record, and forgets the store folder.
PLATFORM_API void SpoolerTestReset();

// Changes of a printer's configuration (either store; a folder printer is rewritten).
PLATFORM_API BOOL SpoolerTestSetAttributes(LPCWSTR printerName, DWORD attributes);
PLATFORM_API BOOL SpoolerTestSetAccess(LPCWSTR printerName, ACCESS_MASK deniedAccess,
                                       BOOL denyDataWrites);
// Null removes the default devmode.
PLATFORM_API BOOL SpoolerSetPrinterDevmode(LPCWSTR printerName, const DEVMODEW* devmode);
// Null caps: the printer's print processor publishes nothing.
PLATFORM_API BOOL SpoolerTestSetProcessorCaps(LPCWSTR printerName,
                                              const PRINTPROCESSOR_CAPS_1* caps);

// ---- Folder store ---------------------------------------------------------------------------

// The store folder (a host path, '/' or '\' separated; created when missing); null: none.
PLATFORM_API BOOL SpoolerSetStoreFolder(LPCSTR folder);
// Writes the printer's folder, then, as the real spooler does on installation, loads the
// printer's user-interface driver (pConfigFile in the driver directory) and calls its
// DrvPrinterEvent(name, PRINTER_EVENT_INITIALIZE, 0, 0); when the setup gives no default
// devmode and the driver exports DrvConvertDevMode, the driver's CDM_DRIVER_DEFAULT devmode
// becomes the printer's default devmode. Fails with ERROR_PATH_NOT_FOUND without a store
// folder, ERROR_PRINTER_ALREADY_EXISTS when the printer is there; a printer whose driver or
// DrvPrinterEvent cannot be loaded (ERROR_UNKNOWN_PRINTER_DRIVER) or whose event returns FALSE
// (ERROR_CAN_NOT_COMPLETE) is removed again. A printer of the same name in the memory store
// hides the installed one from OpenPrinterW.
PLATFORM_API BOOL SpoolerInstallPrinter(const SPOOLER_PRINTER_SETUP* setup);
// Calls DrvPrinterEvent(PRINTER_EVENT_DELETE) when the driver can be loaded, then removes the
// printer's folder.
PLATFORM_API BOOL SpoolerDeletePrinter(LPCWSTR printerName);
// TRUE when the folder store holds the printer (its files are not checked).
PLATFORM_API BOOL SpoolerPrinterInstalled(LPCWSTR printerName);

// Loads the printer's user-interface driver and calls its DrvPrinterEvent with the event and
// flags; returns what the driver returned (FALSE with ERROR_UNKNOWN_PRINTER_DRIVER when it
// cannot be called). Works for printers of either store.
PLATFORM_API BOOL SpoolerRunPrinterEvent(LPCWSTR printerName, INT driverEvent, DWORD flags);

// ---- Jobs kept in memory --------------------------------------------------------------------

// Jobs started on the printer since it was added (or since the last SpoolerTestReset), open
// or ended, in order.
PLATFORM_API DWORD SpoolerTestJobCount(LPCWSTR printerName);
// The bytes of job `index` written so far (null with *size 0 when the job went to a file or
// does not exist). Valid until the next write to, or removal of, that printer.
PLATFORM_API const BYTE* SpoolerTestJobData(LPCWSTR printerName, DWORD index, DWORD* size);
// Pages started in the job (StartPagePrinter calls) and whether EndDocPrinter ended it.
PLATFORM_API BOOL SpoolerTestJobState(LPCWSTR printerName, DWORD index, DWORD* pages,
                                      BOOL* ended);

// ---- WritePrinter log and fault switches ----------------------------------------------------
//
// The log holds every WritePrinter call of the process since the last clear that reached an
// open document, failed ones included, so that tests see how a writer splits its output.

struct SPOOLER_WRITE_CALL {
    DWORD requested;  // bytes asked to write
    DWORD written;    // bytes the call reported written
    BOOL succeeded;
};

PLATFORM_API DWORD SpoolerTestWriteCallCount();
PLATFORM_API BOOL SpoolerTestWriteCall(DWORD index, SPOOLER_WRITE_CALL* call);
PLATFORM_API void SpoolerTestClearWriteLog();

// Makes WritePrinter calls fail with ERROR_WRITE_FAULT, writing nothing: the n-th call from now
// (1 = the next one) and the count - 1 calls after it; count 0 = every call from the n-th on.
// n = 0 disarms. Calls that fail for their own reasons (no document, bad handle) do not count.
PLATFORM_API void SpoolerTestFailWritePrinter(DWORD n, DWORD count);

// Every WritePrinter call takes at most this many bytes and reports success (0: takes nothing
// and still succeeds). SPOOLER_WRITE_UNLIMITED disarms.
constexpr DWORD SPOOLER_WRITE_UNLIMITED = 0xFFFFFFFFu;
PLATFORM_API void SpoolerTestLimitWritePrinter(DWORD maxBytesPerCall);

// ---- Broadcast record ------------------------------------------------------------------------

// One message sent to HWND_BROADCAST. For WM_DEVMODECHANGE and WM_SETTINGCHANGE, lParam is the
// address of a string, copied into `text` (cut at 259 characters); otherwise `text` is empty.
struct SPOOLER_BROADCAST {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    WCHAR text[MAX_PATH];
};

PLATFORM_API DWORD SpoolerTestBroadcastCount();
PLATFORM_API BOOL SpoolerTestGetBroadcast(DWORD index, SPOOLER_BROADCAST* broadcast);
PLATFORM_API void SpoolerTestClearBroadcasts();
