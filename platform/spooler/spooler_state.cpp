// Process-wide spooler state, printer lookup across the two stores, and the text helpers.
#include "spooler_state.h"

#include <algorithm>

#include "printer_store_folder.h"

namespace spooler {

State& GetState() {
    // Built on the first call, which C++ makes thread-safe; the contents still need State::lock.
    static State state;
    return state;
}

PrinterHandle* FindHandle(State& state, HANDLE handle) {
    auto* record = static_cast<PrinterHandle*>(handle);
    if (!record) return nullptr;
    // The value is compared with the live records before anything is read through it, so a closed
    // or made-up handle gives null without being dereferenced.
    return std::find(state.handles.begin(), state.handles.end(), record) != state.handles.end()
               ? record
               : nullptr;
}

namespace {

std::shared_ptr<Printer> FindIn(const std::vector<std::shared_ptr<Printer>>& printers,
                                const std::u16string& name) {
    for (const auto& printer : printers) {
        if (SameText(printer->name, name)) return printer;
    }
    return nullptr;
}

// Compares addresses, not names: a handle on an earlier copy of a printer doesn't count as holding
// a newly loaded one of the same name.
bool HeldByHandle(const State& state, const Printer* printer) {
    for (const PrinterHandle* handle : state.handles) {
        if (handle->printer.get() == printer) return true;
    }
    return false;
}

}  // namespace

std::shared_ptr<Printer> FindPrinter(State& state, const std::u16string& name, DWORD* error) {
    *error = ERROR_INVALID_PRINTER_NAME;
    if (name.empty() || name.size() > kMaxNameChars) return nullptr;
    // A memory printer hides a folder printer of the same name, and no file is touched to find it.
    if (auto printer = FindIn(state.memoryPrinters, name)) return printer;
    if (state.storeFolder.empty()) return nullptr;

    std::string folder = PrinterFolderPath(state.storeFolder, name);
    auto cached = FindIn(state.folderPrinters, name);
    // A printer that a handle holds is the one in memory; otherwise the folder is the truth,
    // since another program may have changed it since we last read it.
    if (cached && HeldByHandle(state, cached.get())) return cached;
    // The stale entry leaves the list before the reload, so the name never appears twice. The
    // local `cached` keeps the object alive so that its jobs can be moved over below.
    if (cached) {
        state.folderPrinters.erase(
            std::find(state.folderPrinters.begin(), state.folderPrinters.end(), cached));
    }
    // A missing folder keeps the ERROR_INVALID_PRINTER_NAME set at the top; only a folder that
    // exists but can't be used changes it to ERROR_INVALID_DATA.
    if (!PrinterFolderExists(folder)) return nullptr;
    auto loaded = std::make_shared<Printer>();
    // The name stored in the files must match the one asked for, apart from ASCII case; otherwise
    // the folder counts as damaged even though it parsed.
    if (!LoadPrinterFolder(folder, loaded.get()) || !SameText(loaded->name, name)) {
        *error = ERROR_INVALID_DATA;
        return nullptr;
    }
    if (cached) loaded->jobs = std::move(cached->jobs);  // jobs are the process's, not the store's
    // A non-empty folder is what marks a folder printer: PersistPrinter looks at it to decide
    // whether to write files.
    loaded->folder = folder;
    state.folderPrinters.push_back(loaded);
    return loaded;
}

void DropHandlesOf(State& state, const Printer* printer) {
    auto& handles = state.handles;
    // The iterator advances either by ++ on a record that stays or by the result of erase on one
    // that goes, so neighbouring matches are not skipped.
    for (auto it = handles.begin(); it != handles.end();) {
        PrinterHandle* handle = *it;
        if (handle->printer.get() != printer) {
            ++it;
            continue;
        }
        // Done before the delete, because the handle may hold the last reference to the printer
        // and its jobs. Marking the job ended records that its document is over although the
        // handle never finished it.
        if (handle->job >= 0) {
            PrintJob& job = handle->printer->jobs[handle->job];
            if (job.file) CloseHandle(job.file);
            job.file = nullptr;
            job.ended = true;
        }
        delete handle;
        it = handles.erase(it);
    }
}

bool PersistPrinter(const Printer& printer) {
    return printer.folder.empty() || SavePrinterFolder(printer);
}

std::u16string EnvironmentDriverFolder() {
    char dir[MAX_PATH + 1];
    UINT n = GetSystemDirectoryA(dir, sizeof dir);
    // GetSystemDirectoryA returns 0 on failure, the length without terminator on success, and the
    // needed size when the buffer is too small, so only 0 < n < sizeof dir means `dir` is filled.
    // Otherwise the path starts at `\spool`.
    std::string system = n > 0 && n < sizeof dir ? std::string(dir, n) : std::string();
    return WideFromUtf8(system + "\\spool\\drivers\\w32x86");
}

std::u16string DriverDirectoryOf(const Printer& printer) {
    // A printer's own directory is returned as it stands; the `\3` subfolder is added only to the
    // default.
    if (!printer.driverDirectory.empty()) return printer.driverDirectory;
    return EnvironmentDriverFolder() + u"\\3";
}

// Everything is built in a local Printer and moved out at the very end, so a false return leaves
// the caller's printer untouched.
bool PrinterFromSetup(const SPOOLER_PRINTER_SETUP& setup, Printer* printer) {
    std::u16string name = WideFrom(setup.pPrinterName);
    if (name.empty() || name.size() > kMaxNameChars) return false;
    // Control characters would break the folder store's line format and are no printer name.
    for (char16_t c : name) {
        if (c < 0x20) return false;
    }
    // Only null takes the fallback. An empty string stays empty, which is how a setup can ask for
    // no print processor and so get `hasCaps` false below.
    auto text = [](LPCWSTR value, const char16_t* fallback) {
        return value ? WideFrom(value) : std::u16string(fallback);
    };
    Printer p;
    p.name = name;
    p.driverName = text(setup.pDriverName, u"Quorvel QPX-P4410");
    p.driverDirectory = WideFrom(setup.pDriverDirectory);
    p.driverPath = WideFrom(setup.pDriverPath);
    p.configFile = WideFrom(setup.pConfigFile);
    p.dataFile = WideFrom(setup.pDataFile);
    p.helpFile = WideFrom(setup.pHelpFile);
    p.portName = text(setup.pPortName, u"FILE:");
    p.comment = WideFrom(setup.pComment);
    p.location = WideFrom(setup.pLocation);
    p.printProcessor = text(setup.pPrintProcessor, u"WinPrint");
    // These fields follow the name's limits on length and control characters, except that they may
    // be empty.
    for (const std::u16string* field : {&p.driverName, &p.driverDirectory, &p.driverPath,
                                        &p.configFile, &p.dataFile, &p.helpFile, &p.portName,
                                        &p.comment, &p.location, &p.printProcessor}) {
        if (field->size() > kMaxNameChars) return false;
        for (char16_t c : *field) {
            if (c < 0x20) return false;
        }
    }
    p.hasCaps = !p.printProcessor.empty();
    // In the default mask 0x812B bits 0, 1, 3, 5, 8 and 15 are set; bit n-1 stands for n pages per
    // side. `caps` is filled even when `hasCaps` is false.
    if (setup.pProcessorCaps) {
        p.caps = *setup.pProcessorCaps;
    } else {
        // What a general-purpose print processor offers: 1, 2, 4, 6, 9 and 16 pages per side,
        // reverse and booklet order, and plenty of copies.
        p.caps = {1, 0x812B, REVERSE_PRINT | BOOKLET_PRINT, 999};
    }
    if (setup.pDevMode) {
        const auto* bytes = reinterpret_cast<const BYTE*>(setup.pDevMode);
        size_t size = size_t{setup.pDevMode->dmSize} + setup.pDevMode->dmDriverExtra;
        // The same lower bound as in SpoolerSetPrinterDevmode; a shorter devmode rejects the whole
        // setup, not just the devmode.
        if (setup.pDevMode->dmSize < offsetof(DEVMODEW, dmFields)) return false;
        p.devmode.assign(bytes, bytes + size);
    }
    p.attributes = setup.Attributes | PRINTER_ATTRIBUTE_LOCAL;
    p.deniedAccess = setup.DeniedAccess;
    p.denyDataWrites = setup.DenyDataWrites != FALSE;
    *printer = std::move(p);
    return true;
}

// ---- Text -----------------------------------------------------------------------------------

std::u16string WideFrom(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

std::u16string WideFromUtf8(const std::string& text) {
    // A source length of -1 makes the count include the terminator: "abc" gives 4, and the final
    // resize cuts it to 3. Empty text gives 1, so 0 means the conversion failed. Text after an
    // embedded NUL is dropped.
    int n = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    if (n <= 0) return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), n);
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

std::string Utf8From(const std::u16string& text) {
    // Works like WideFromUtf8 in reverse, counting bytes: a single U+00E9 gives 3, two bytes and
    // the terminator, and is cut to 2.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, out.data(), n, nullptr, nullptr);
    out.resize(static_cast<size_t>(n) - 1);
    return out;
}

std::u16string FoldCase(const std::u16string& text) {
    std::u16string out = text;
    for (char16_t& c : out) {
        // Only A to Z change, so the result doesn't depend on the locale, and accented letters
        // that differ in case stay different names.
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return out;
}

bool SameText(const std::u16string& a, const std::u16string& b) {
    // Folding never changes the length, so unequal sizes can be ruled out before two copies are
    // made.
    return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

std::string HostPath(const std::u16string& systemPath) {
    std::string out = Utf8From(systemPath);
    // Replacing bytes after the conversion can't damage a character, since every byte of a
    // multi-byte UTF-8 sequence is 0x80 or above and a backslash is 0x5C.
    std::replace(out.begin(), out.end(), '\\', '/');
    return out;
}

}  // namespace spooler
