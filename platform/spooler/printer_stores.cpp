// Adding, changing and removing printers: the in-memory store of the tests, the choice of the
// store folder, and the configuration changes that apply to printers of either store.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "printer_store_folder.h"
#include "spooler_state.h"

using namespace spooler;

namespace {

// Applies `change` to the named printer of either store and writes a folder printer back;
// a failed write leaves the printer as it was.
template <typename Change>
BOOL ChangePrinter(LPCWSTR printerName, Change change) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    DWORD error;
    // FindPrinter writes `error` on every call, but a null name skips the call and leaves it
    // unset, which is why the failure branch below reads it only when a name was given.
    auto printer = printerName ? FindPrinter(state, printerName, &error) : nullptr;
    if (!printer) {
        SetLastError(printerName ? error : ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A full copy, jobs and values included. The rollback moves it back into the same Printer
    // object, so handles that share the object see the old settings again, not a replacement.
    Printer before = *printer;
    change(*printer);
    // PersistPrinter is true at once for memory printers, so the rollback can only happen to a
    // folder printer.
    if (!PersistPrinter(*printer)) {
        *printer = std::move(before);
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

// The list owns its records, so each is deleted before the list is emptied. Jobs are not marked
// ended as DropHandlesOf does; the caller discards the printers right after.
void CloseAllHandles(State& state) {
    for (PrinterHandle* handle : state.handles) {
        if (handle->job >= 0) {
            PrintJob& job = handle->printer->jobs[handle->job];
            if (job.file) CloseHandle(job.file);
            job.file = nullptr;
        }
        delete handle;
    }
    state.handles.clear();
}

}  // namespace

BOOL SpoolerTestAddPrinter(const SPOOLER_PRINTER_SETUP* setup) {
    auto printer = std::make_shared<Printer>();
    if (!setup || !PrinterFromSetup(*setup, printer.get())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Only the memory store is searched for duplicates. A folder printer of the same name doesn't
    // block the call, but FindPrinter then returns the memory printer first.
    for (const auto& other : state.memoryPrinters) {
        if (SameText(other->name, printer->name)) {
            SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
            return FALSE;
        }
    }
    state.memoryPrinters.push_back(printer);
    return TRUE;
}

BOOL SpoolerTestRemovePrinter(LPCWSTR printerName) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    auto& printers = state.memoryPrinters;
    for (auto it = printers.begin(); it != printers.end(); ++it) {
        if (printerName && SameText((*it)->name, printerName)) {
            // Handles go first, while `it` still points at the printer; erasing invalidates the
            // iterator, hence the immediate return.
            DropHandlesOf(state, it->get());
            printers.erase(it);
            return TRUE;
        }
    }
    SetLastError(ERROR_INVALID_PRINTER_NAME);
    return FALSE;
}

void SpoolerTestReset() {
    State& state = GetState();
    {
        // The inner scope gives up the state lock before the broadcast record takes its own, so
        // the two are never held together here.
        std::lock_guard<std::mutex> guard(state.lock);
        CloseAllHandles(state);
        state.memoryPrinters.clear();
        state.folderPrinters.clear();
        state.storeFolder.clear();
        state.faults = WriteFaults{};
        state.writeLog.clear();
    }
    SpoolerTestClearBroadcasts();
}

BOOL SpoolerTestSetAttributes(LPCWSTR printerName, DWORD attributes) {
    return ChangePrinter(printerName, [&](Printer& p) {
        // The local bit is forced on, as in PrinterFromSetup: passing 0 still stores
        // PRINTER_ATTRIBUTE_LOCAL.
        p.attributes = attributes | PRINTER_ATTRIBUTE_LOCAL;
    });
}

BOOL SpoolerTestSetAccess(LPCWSTR printerName, ACCESS_MASK deniedAccess, BOOL denyDataWrites) {
    return ChangePrinter(printerName, [&](Printer& p) {
        p.deniedAccess = deniedAccess;
        p.denyDataWrites = denyDataWrites != FALSE;
    });
}

BOOL SpoolerSetPrinterDevmode(LPCWSTR printerName, const DEVMODEW* devmode) {
    // dmSize and dmDriverExtra both lie before dmFields, so a structure that reaches dmFields
    // contains the two sizes used for the copy. A null devmode passes and clears the default.
    if (devmode && devmode->dmSize < offsetof(DEVMODEW, dmFields)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return ChangePrinter(printerName, [&](Printer& p) {
        p.devmode.clear();
        if (devmode) {
            const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
            // Driver-private bytes follow the public part directly: dmSize 220 with dmDriverExtra
            // 100 copies 320 bytes.
            p.devmode.assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
        }
    });
}

BOOL SpoolerTestSetProcessorCaps(LPCWSTR printerName, const PRINTPROCESSOR_CAPS_1* caps) {
    return ChangePrinter(printerName, [&](Printer& p) {
        // Null only clears the flag and leaves the old numbers in `caps`, so `hasCaps` has to be
        // checked before they are used.
        p.hasCaps = caps != nullptr;
        if (caps) p.caps = *caps;
    });
}

BOOL SpoolerSetStoreFolder(LPCSTR folder) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Printers of the old folder stay valid for the handles that hold them, but are no
    // longer found by name.
    state.folderPrinters.clear();
    // Cleared before the new folder is checked, so a failed call leaves no folder store at all,
    // not the previous one. Null stops here and counts as success.
    state.storeFolder.clear();
    if (!folder) return TRUE;
    std::string host = folder;
    // With the trimming below, `\store\` becomes `/store`, while a lone `\` stays `/` because the
    // loop keeps the last character.
    std::replace(host.begin(), host.end(), '\\', '/');
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    std::error_code error;
    // The result is ignored because it is also false when the folder already exists; the
    // is_directory test below decides. The error_code overloads report failure without throwing.
    std::filesystem::create_directories(host, error);
    if (host.empty() || !std::filesystem::is_directory(host, error)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    state.storeFolder = host;
    return TRUE;
}

BOOL SpoolerPrinterInstalled(LPCWSTR printerName) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    // Only the folder store is asked, so a printer that exists just in memory gives FALSE.
    if (!printerName || state.storeFolder.empty()) return FALSE;
    return PrinterFolderExists(PrinterFolderPath(state.storeFolder, printerName)) ? TRUE : FALSE;
}
