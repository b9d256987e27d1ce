// The spooler's calls into a printer's user-interface driver: the printer events, and the
// installation of a printer into the folder store, which runs PRINTER_EVENT_INITIALIZE and asks
// the driver for its default devmode as the real spooler does when a printer is added.
#include <algorithm>

#include "printer_store_folder.h"
#include "spooler_state.h"

using namespace spooler;

namespace {

// The user-interface driver of a printer, loaded for the length of one spooler action.
struct ConfigModule {
    HMODULE module = nullptr;
    DRVPRINTEREVENT_PROC printerEvent = nullptr;
    DRVCONVERTDEVMODE_PROC convertDevMode = nullptr;

    ConfigModule() = default;
    ConfigModule(const ConfigModule&) = delete;
    ConfigModule& operator=(const ConfigModule&) = delete;
    ~ConfigModule() {
        if (module) FreeLibrary(module);
    }

    bool Load(const std::u16string& path) {
        module = path.empty() ? nullptr : LoadLibraryW(path.c_str());
        if (!module) return false;
        printerEvent =
            reinterpret_cast<DRVPRINTEREVENT_PROC>(GetProcAddress(module, "DrvPrinterEvent"));
        convertDevMode =
            reinterpret_cast<DRVCONVERTDEVMODE_PROC>(GetProcAddress(module, "DrvConvertDevMode"));
        return printerEvent != nullptr;
    }
};

// The path of the named printer's user-interface driver (empty when it has none or the
// printer is unknown); *known tells the two apart.
std::u16string ConfigFilePath(LPCWSTR printerName, bool* known) {
    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    DWORD error;
    auto printer = printerName ? FindPrinter(state, printerName, &error) : nullptr;
    *known = printer != nullptr;
    if (!printer || printer->configFile.empty()) return {};
    return DriverDirectoryOf(*printer) + u"\\" + printer->configFile;
}

BOOL CallPrinterEvent(const ConfigModule& driver, LPCWSTR printerName, INT event, DWORD flags) {
    std::u16string name = printerName;  // the driver takes a writable name
    return driver.printerEvent(name.data(), event, flags, 0);
}

// Asks the driver for its CDM_DRIVER_DEFAULT devmode; empty when it offers none.
std::vector<BYTE> DriverDefaultDevmode(const ConfigModule& driver, LPCWSTR printerName) {
    if (!driver.convertDevMode) return {};
    std::u16string name = printerName;
    LONG size = 0;
    driver.convertDevMode(name.data(), nullptr, nullptr, &size, CDM_DRIVER_DEFAULT);
    if (size < static_cast<LONG>(offsetof(DEVMODEW, dmFields)) || size > 0x10000) return {};
    // Over-allocated and aligned, since the driver fills it as a DEVMODEW.
    std::vector<DEVMODEW> storage(static_cast<size_t>(size) / sizeof(DEVMODEW) + 1);
    if (!driver.convertDevMode(name.data(), nullptr, storage.data(), &size, CDM_DRIVER_DEFAULT))
        return {};
    const DEVMODEW& devmode = storage.front();
    size_t bytes = size_t{devmode.dmSize} + devmode.dmDriverExtra;
    if (devmode.dmSize < offsetof(DEVMODEW, dmFields) || bytes > static_cast<size_t>(size)) return {};
    const auto* first = reinterpret_cast<const BYTE*>(storage.data());
    return std::vector<BYTE>(first, first + bytes);
}

}  // namespace

BOOL SpoolerRunPrinterEvent(LPCWSTR printerName, INT driverEvent, DWORD flags) {
    bool known = false;
    std::u16string path = ConfigFilePath(printerName, &known);
    if (!known) {
        SetLastError(ERROR_INVALID_PRINTER_NAME);
        return FALSE;
    }
    ConfigModule driver;
    if (!driver.Load(path)) {
        SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
        return FALSE;
    }
    return CallPrinterEvent(driver, printerName, driverEvent, flags);
}

BOOL SpoolerInstallPrinter(const SPOOLER_PRINTER_SETUP* setup) {
    Printer printer;
    if (!setup || !PrinterFromSetup(*setup, &printer)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    State& state = GetState();
    {
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.storeFolder.empty()) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return FALSE;
        }
        printer.folder = PrinterFolderPath(state.storeFolder, printer.name);
        if (PrinterFolderExists(printer.folder)) {
            SetLastError(ERROR_PRINTER_ALREADY_EXISTS);
            return FALSE;
        }
        if (!SavePrinterFolder(printer)) {
            RemovePrinterFolder(printer.folder);
            SetLastError(ERROR_WRITE_FAULT);
            return FALSE;
        }
    }

    // A printer whose driver cannot be initialised is not installed at all.
    auto uninstall = [&](DWORD error) {
        {
            std::lock_guard<std::mutex> guard(state.lock);
            auto& cached = state.folderPrinters;
            for (auto it = cached.begin(); it != cached.end(); ++it) {
                if ((*it)->folder == printer.folder) {
                    DropHandlesOf(state, it->get());
                    cached.erase(it);
                    break;
                }
            }
            RemovePrinterFolder(printer.folder);
        }
        SetLastError(error);
        return FALSE;
    };
    ConfigModule driver;
    if (printer.configFile.empty() ||
        !driver.Load(DriverDirectoryOf(printer) + u"\\" + printer.configFile))
        return uninstall(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (!CallPrinterEvent(driver, printer.name.c_str(), PRINTER_EVENT_INITIALIZE, 0))
        return uninstall(ERROR_CAN_NOT_COMPLETE);

    if (!setup->pDevMode) {
        std::vector<BYTE> devmode = DriverDefaultDevmode(driver, printer.name.c_str());
        if (!devmode.empty()) {
            std::lock_guard<std::mutex> guard(state.lock);
            DWORD error;
            auto installed = FindPrinter(state, printer.name, &error);
            if (installed) {
                installed->devmode = devmode;
                if (!PersistPrinter(*installed)) installed->devmode.clear();
            }
        }
    }
    return TRUE;
}

BOOL SpoolerDeletePrinter(LPCWSTR printerName) {
    std::string folder;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> guard(state.lock);
        if (!printerName || state.storeFolder.empty()) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
        folder = PrinterFolderPath(state.storeFolder, printerName);
        if (!PrinterFolderExists(folder)) {
            SetLastError(ERROR_INVALID_PRINTER_NAME);
            return FALSE;
        }
    }
    // The driver is told first, as it may still want the printer's data; a damaged printer
    // or a driver that cannot be loaded does not keep the printer from being removed.
    bool known = false;
    std::u16string path = ConfigFilePath(printerName, &known);
    ConfigModule driver;
    if (known && driver.Load(path)) CallPrinterEvent(driver, printerName, PRINTER_EVENT_DELETE, 0);

    State& state = GetState();
    std::lock_guard<std::mutex> guard(state.lock);
    auto& cached = state.folderPrinters;
    for (auto it = cached.begin(); it != cached.end(); ++it) {
        if ((*it)->folder == folder) {
            DropHandlesOf(state, it->get());
            cached.erase(it);
            break;
        }
    }
    if (!RemovePrinterFolder(folder)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}
