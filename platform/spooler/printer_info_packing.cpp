// GetPrinterW, GetPrinterDriverW and GetPrinterDriverDirectoryW. Each record goes at the start
// of the caller's buffer and everything it points to follows it: first a measuring pass gives
// the size needed, then, when the buffer holds it, a writing pass fills it.
#include <cstring>

#include "spooler_state.h"

namespace spooler {

namespace {

// Places the pieces a record points to behind it, aligned from the start of the buffer.
class Packer {
public:
    // A null buffer makes a measuring packer: offsets advance as usual but nothing is written. The
    // first piece starts at the record size rounded up to 8, so a 20-byte record is followed by
    // data from offset 24.
    Packer(LPBYTE buffer, size_t recordSize) : base_(buffer), used_(Align(recordSize, 8)) {}

    // The length includes the final NUL, so an empty string still takes one unit and yields a real
    // pointer in the writing pass.
    LPWSTR String(const std::u16string& text) { return Chars(text.c_str(), text.size() + 1); }

    // A list of strings, each with its NUL, and a final NUL.
    LPWSTR List(const std::u16string& joinedWithNuls) {
        // c_str() supplies the final NUL, so the joined text must bring the NUL of each string in
        // it. An empty list comes out as a single NUL.
        return Chars(joinedWithNuls.c_str(), joinedWithNuls.size() + 1);
    }

    // Aligned to 8 so that a structure such as the devmode can be read in place. Returns null
    // while measuring.
    LPBYTE Bytes(const void* bytes, size_t size) {
        used_ = Align(used_, 8);
        LPBYTE at = base_ ? base_ + used_ : nullptr;
        if (at) std::memcpy(at, bytes, size);
        used_ += size;
        return at;
    }

    // After a full pass this is the size of the whole result, record included.
    size_t Used() const { return used_; }

private:
    // Rounds up to a multiple of to: for n = 13 and to = 8, (13 + 7) / 8 * 8 = 16.
    static size_t Align(size_t n, size_t to) { return (n + to - 1) / to * to; }

    // units counts UTF-16 units including the NUL, not bytes: a text of five units is passed as 6
    // and takes 12 bytes.
    LPWSTR Chars(const char16_t* text, size_t units) {
        // Bytes can leave an odd offset behind, and a wide string needs an even one.
        used_ = Align(used_, 2);
        LPBYTE at = base_ ? base_ + used_ : nullptr;
        if (at) std::memcpy(at, text, units * sizeof(WCHAR));
        used_ += units * sizeof(WCHAR);
        return reinterpret_cast<LPWSTR>(at);
    }

    // The caller's buffer, not owned; null while measuring.
    LPBYTE base_;
    // Offset from the start of the buffer to the first free byte.
    size_t used_;
};

// Builds the record of `level` for `printer` with `packer`; returns its size, 0 for an
// unknown level. `record` receives the record bytes.
size_t PackPrinterInfo(const Printer& printer, DWORD level, Packer* packer, DWORD openJobs,
                       BYTE* record) {
    // Runs once to measure and once to write, so what it packs and in which order must depend only
    // on its arguments. If the second run packed more than the first, it would write past the
    // measured size.
    switch (level) {
    case 1: {
        PRINTER_INFO_1W info{};
        info.Flags = PRINTER_ENUM_ICON8;
        // One string made of name, driver and location, separated by commas.
        info.pDescription = packer->String(printer.name + u"," + printer.driverName + u"," +
                                           printer.location);
        info.pName = packer->String(printer.name);
        info.pComment = packer->String(printer.comment);
        std::memcpy(record, &info, sizeof info);
        return sizeof info;
    }
    case 2: {
        PRINTER_INFO_2W info{};
        info.pServerName = nullptr;  // a local printer
        info.pPrinterName = packer->String(printer.name);
        info.pShareName = packer->String(u"");
        info.pPortName = packer->String(printer.portName);
        info.pDriverName = packer->String(printer.driverName);
        info.pComment = packer->String(printer.comment);
        info.pLocation = packer->String(printer.location);
        // A printer without a default devmode gets a null pointer; missing texts, by contrast, are
        // packed as empty strings.
        info.pDevMode = printer.devmode.empty()
                            ? nullptr
                            : reinterpret_cast<LPDEVMODEW>(
                                  packer->Bytes(printer.devmode.data(), printer.devmode.size()));
        info.pSepFile = packer->String(u"");
        info.pPrintProcessor = packer->String(printer.printProcessor);
        info.pDatatype = packer->String(u"RAW");
        info.pParameters = packer->String(u"");
        info.pSecurityDescriptor = nullptr;
        info.Attributes = printer.attributes;
        info.Priority = 1;
        info.cJobs = openJobs;
        std::memcpy(record, &info, sizeof info);
        return sizeof info;
    }
    case 5: {
        PRINTER_INFO_5W info{};
        info.pPrinterName = packer->String(printer.name);
        info.pPortName = packer->String(printer.portName);
        info.Attributes = printer.attributes;
        info.DeviceNotSelectedTimeout = 15000;
        info.TransmissionRetryTimeout = 45000;
        std::memcpy(record, &info, sizeof info);
        return sizeof info;
    }
    default:
        // PackIntoBuffer does not get this far with an unknown level, because PrinterInfoSize has
        // already given 0 for it.
        return 0;
    }
}

std::u16string InDriverDirectory(const Printer& printer, const std::u16string& file) {
    // An unset file stays empty instead of turning into the bare directory with a trailing
    // backslash.
    return file.empty() ? std::u16string() : DriverDirectoryOf(printer) + u"\\" + file;
}

size_t PackDriverInfo(const Printer& printer, DWORD level, Packer* packer, BYTE* record) {
    const std::u16string environment = u"Windows NT x86";
    switch (level) {
    case 1: {
        DRIVER_INFO_1W info{};
        info.pName = packer->String(printer.driverName);
        std::memcpy(record, &info, sizeof info);
        return sizeof info;
    }
    case 2:
    case 3: {
        // Level 2 holds the first six fields of level 3, so both levels fill the same structure up
        // to the configuration file.
        DRIVER_INFO_3W info{};
        info.cVersion = 3;
        info.pName = packer->String(printer.driverName);
        info.pEnvironment = packer->String(environment);
        info.pDriverPath = packer->String(InDriverDirectory(printer, printer.driverPath));
        info.pDataFile = packer->String(InDriverDirectory(printer, printer.dataFile));
        info.pConfigFile = packer->String(InDriverDirectory(printer, printer.configFile));
        // Level 2 leaves before the remaining strings are packed; otherwise they would add to the
        // size the caller is asked for.
        if (level == 2) {
            DRIVER_INFO_2W info2{info.cVersion, info.pName, info.pEnvironment,
                                 info.pDriverPath, info.pDataFile, info.pConfigFile};
            std::memcpy(record, &info2, sizeof info2);
            return sizeof info2;
        }
        info.pHelpFile = packer->String(InDriverDirectory(printer, printer.helpFile));
        info.pDependentFiles = packer->List(u"");
        info.pMonitorName = packer->String(u"");
        info.pDefaultDataType = packer->String(u"RAW");
        std::memcpy(record, &info, sizeof info);
        return sizeof info;
    }
    default:
        return 0;
    }
}

// Must agree with PackPrinterInfo: this size sets where the strings begin and how many record
// bytes are copied out. A new level has to be added in both places.
size_t PrinterInfoSize(DWORD level) {
    switch (level) {
    case 1: return sizeof(PRINTER_INFO_1W);
    case 2: return sizeof(PRINTER_INFO_2W);
    case 5: return sizeof(PRINTER_INFO_5W);
    default: return 0;
    }
}

// The counterpart for PackDriverInfo, bound by the same agreement.
size_t DriverInfoSize(DWORD level) {
    switch (level) {
    case 1: return sizeof(DRIVER_INFO_1W);
    case 2: return sizeof(DRIVER_INFO_2W);
    case 3: return sizeof(DRIVER_INFO_3W);
    default: return 0;
    }
}

// Bounds the stack copy of the record in PackIntoBuffer. When a larger record type is added, the
// assertion below must cover it too.
constexpr size_t kLargestRecord = 256;
static_assert(sizeof(PRINTER_INFO_2W) <= kLargestRecord && sizeof(DRIVER_INFO_3W) <= kLargestRecord);

// The shared protocol: measure, check the buffer, write. `pack` builds the record through the
// packer it is given and leaves the record's bytes in `record`.
template <typename Pack>
BOOL PackIntoBuffer(size_t recordSize, LPBYTE buffer, DWORD size, LPDWORD needed, Pack pack) {
    // A size of 0 stands for an unknown level. needed is left untouched in that case.
    if (recordSize == 0) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    BYTE record[kLargestRecord];
    // Worked example: a DRIVER_INFO_1W is one pointer, so the first free offset is 8 whether
    // pointers are 4 or 8 bytes wide. The name "ABC" takes 4 units, or 8 bytes, and the total is
    // 16.
    Packer measure(nullptr, recordSize);
    // Only the size counts here. The record now holds null pointers and is built anew by the
    // second pass.
    pack(&measure, record);
    size_t total = measure.Used();
    *needed = static_cast<DWORD>(total);
    // needed is already set, so a first call with no buffer tells the caller how much to allocate.
    if (!buffer || size < total) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Also clears the alignment gaps between pieces, so they do not keep old bytes of the buffer.
    std::memset(buffer, 0, total);
    Packer writer(buffer, recordSize);
    // The same callback again, now with real addresses. They point into this very buffer, so the
    // caller cannot move the result elsewhere and still use its pointers.
    pack(&writer, record);
    // The record goes in last, since its pointers are known only once everything behind it has
    // been placed.
    std::memcpy(buffer, record, recordSize);
    return TRUE;
}

}  // namespace

}  // namespace spooler

using namespace spooler;

BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    PrinterHandle* handle = FindHandle(state, printer);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD openJobs = 0;
    for (const PrintJob& job : handle->printer->jobs) {
        // Ended jobs stay in the printer's list and must not count as queued.
        if (!job.ended) ++openJobs;
    }
    const Printer& p = *handle->printer;
    return PackIntoBuffer(PrinterInfoSize(level), buffer, size, needed,
                          [&](Packer* packer, BYTE* record) {
                              PackPrinterInfo(p, level, packer, openJobs, record);
                          });
}

BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level,
                              LPBYTE driverInfo, DWORD size, LPDWORD needed) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    PrinterHandle* handle = FindHandle(state, printer);
    if (!handle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!needed) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null environment stands for the only one supported here.
    if (environment && !SameText(environment, u"Windows NT x86")) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    const Printer& p = *handle->printer;
    // Tested before the level, so a printer without a driver gives this error even for an unknown
    // level.
    if (p.driverName.empty()) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    return PackIntoBuffer(DriverInfoSize(level), driverInfo, size, needed,
                          [&](Packer* packer, BYTE* record) {
                              PackDriverInfo(p, level, packer, record);
                          });
}

// The result is a plain string with no record or pointers in it, so no packer is needed. The
// function uses neither a printer handle nor the state lock.
BOOL WINAPI GetPrinterDriverDirectoryW(LPWSTR serverName, LPWSTR environment, DWORD level,
                                       LPBYTE directory, DWORD size, LPDWORD needed) {
    // Only the local machine is served: the server name must be null or empty.
    if (!needed || (serverName && *serverName)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (environment && !SameText(environment, u"Windows NT x86")) {
        SetLastError(ERROR_INVALID_ENVIRONMENT);
        return FALSE;
    }
    if (level != 1) {
        SetLastError(ERROR_INVALID_LEVEL);
        return FALSE;
    }
    std::u16string folder = EnvironmentDriverFolder();
    // In bytes with the NUL: a folder of 20 units needs 42.
    DWORD bytes = static_cast<DWORD>((folder.size() + 1) * sizeof(WCHAR));
    *needed = bytes;
    if (!directory || size < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(directory, folder.c_str(), bytes);
    return TRUE;
}
