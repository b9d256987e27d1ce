// The spooler's process-wide state: the printers of both stores, the open printer handles and
// their jobs. Every entry point takes the state lock for its whole body and never calls into a
// driver while holding it (drivers call back into the spooler).
//
// The spooler is the platform, not the system under test: its own bookkeeping uses the host
// heap, never GlobalAlloc, so that the allocation-failure injector reaches only driver code.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/spooler_testing.h"

namespace spooler {

struct PrinterValue {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

struct PrintJob {
    DWORD id = 0;
    std::u16string docName;
    std::u16string outputFile;   // empty: the job is kept in `data`
    HANDLE file = nullptr;       // open while the document is, for file jobs
    std::vector<BYTE> data;
    DWORD pages = 0;
    bool ended = false;
};

struct Printer {
    std::u16string name;
    std::u16string driverName;
    std::u16string driverDirectory;  // empty: the default driver directory
    std::u16string driverPath;
    std::u16string configFile;
    std::u16string dataFile;
    std::u16string helpFile;
    std::u16string portName;
    std::u16string comment;
    std::u16string location;
    std::u16string printProcessor;
    bool hasCaps = false;
    PRINTPROCESSOR_CAPS_1 caps{};
    std::vector<BYTE> devmode;  // empty: no default devmode
    DWORD attributes = PRINTER_ATTRIBUTE_LOCAL;
    ACCESS_MASK deniedAccess = 0;
    bool denyDataWrites = false;
    std::vector<PrinterValue> values;
    std::vector<PrintJob> jobs;
    std::string folder;  // host path of the printer's folder; empty for memory printers
};

struct PrinterHandle {
    std::shared_ptr<Printer> printer;
    ACCESS_MASK access = 0;
    std::u16string datatype;  // from the open's defaults; empty: "RAW"
    int job = -1;             // index into printer->jobs of the open document, or -1
};

struct WriteFaults {
    DWORD callsSinceArmed = 0;
    DWORD failFrom = 0;   // 0: disarmed
    DWORD failCount = 0;  // 0: forever
    DWORD limit = SPOOLER_WRITE_UNLIMITED;
};

struct State {
    std::mutex lock;
    std::vector<std::shared_ptr<Printer>> memoryPrinters;
    std::vector<std::shared_ptr<Printer>> folderPrinters;  // loaded from the store folder
    std::vector<PrinterHandle*> handles;
    std::string storeFolder;  // host path; empty: no folder store
    DWORD nextJobId = 1;
    WriteFaults faults;
    std::vector<SPOOLER_WRITE_CALL> writeLog;
};

State& GetState();

// ---- Lookups (state lock held) --------------------------------------------------------------

// The live handle record, or null (ERROR_INVALID_HANDLE is the caller's to set).
PrinterHandle* FindHandle(State& state, HANDLE handle);
// A printer by name: the memory store first, then the folder store (loaded or reloaded from
// its folder when no handle holds it). Sets *error to ERROR_INVALID_PRINTER_NAME or, for a
// damaged folder printer, ERROR_INVALID_DATA, when it returns null.
std::shared_ptr<Printer> FindPrinter(State& state, const std::u16string& name, DWORD* error);
// Closes the handles of a printer that leaves its store.
void DropHandlesOf(State& state, const Printer* printer);
// Writes a folder printer's files again after a change; true for memory printers.
bool PersistPrinter(const Printer& printer);

// Data types a document or handle may use: empty or "RAW", and "NT EMF 1.006" unless the
// printer is RAW-only.
bool DatatypeAccepted(const Printer& printer, const std::u16string& datatype);

// Fills a printer from a setup record; false for a missing or unusable name.
bool PrinterFromSetup(const SPOOLER_PRINTER_SETUP& setup, Printer* printer);
// The printer's driver directory as the system sees it ('\' separated).
std::u16string DriverDirectoryOf(const Printer& printer);
// The environment's driver folder: system directory + "\spool\drivers\w32x86".
std::u16string EnvironmentDriverFolder();

// ---- Text -----------------------------------------------------------------------------------

std::u16string WideFrom(LPCWSTR text);  // null gives empty
std::u16string WideFromUtf8(const std::string& text);
std::string Utf8From(const std::u16string& text);
std::u16string FoldCase(const std::u16string& text);  // ASCII letters to lower case
bool SameText(const std::u16string& a, const std::u16string& b);  // without regard to case
std::string HostPath(const std::u16string& systemPath);  // '\' becomes '/'

constexpr size_t kMaxNameChars = MAX_PATH - 1;

}  // namespace spooler
