/*
 * Finds or installs the printer in the store and gets its two drivers ready for a job.
 * OpenPrinterDrivers works in a fixed order: store folder, printer, driver information, check of
 * the driver names, then loading the user-interface driver and looking up its entry points. The
 * graphics driver is not loaded here; its path is passed on for the GDI job to open.
 * ClosePrinterDrivers undoes any part of this, which lets the failure paths share it. The text
 * conversions and DescribeError also serve the print job.
 */
#include "tools/qpx-print/printer_drivers.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/kernel.h"
#include "platform/printer_info.h"
#include "platform/spooler.h"
#include "platform/spooler_testing.h"

namespace {

struct ErrorName {
    DWORD code;
    const char* name;
};
// A code without an entry here is still reported, by its number alone.
constexpr ErrorName kErrorNames[] = {
    {ERROR_FILE_NOT_FOUND, "file not found"},
    {ERROR_PATH_NOT_FOUND, "path not found"},
    {ERROR_ACCESS_DENIED, "access denied"},
    {ERROR_INVALID_DATA, "damaged printer files"},
    {ERROR_INVALID_PARAMETER, "invalid parameter"},
    {ERROR_INSUFFICIENT_BUFFER, "buffer too small"},
    {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
    {ERROR_MOD_NOT_FOUND, "library not found"},
    {ERROR_PROC_NOT_FOUND, "entry point not found"},
    {ERROR_INVALID_PRINTER_NAME, "no such printer"},
    {ERROR_UNKNOWN_PRINTER_DRIVER, "driver cannot be loaded"},
    {ERROR_PRINTER_ALREADY_EXISTS, "printer exists"},
    {ERROR_CAN_NOT_COMPLETE, "driver refused the printer"},
};

// The file name of a path the spooler gives ('\' separated), upper-cased for comparing.
std::string LeafUpper(const std::string& path) {
    // Accepts both separators; a path without one is already a leaf.
    const size_t cut = path.find_last_of("\\/");
    std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
    for (char& c : leaf) {
        // Changes ASCII letters alone and so does not depend on the locale.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return leaf;
}

bool Fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

}  // namespace

std::string DescribeError(DWORD code) {
    // ERROR_ACCESS_DENIED, for example, reads "error 5 (access denied)".
    std::string text = "error " + std::to_string(code);
    for (const ErrorName& e : kErrorNames) {
        if (e.code == code) return text + " (" + e.name + ")";
    }
    return text;
}

// Both through the platform's own conversions, so that a name reaches the spooler and the
// drivers exactly as the platform turns it around.
std::u16string WideOf(const std::string& text) {
    // The conversion call treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return std::u16string();
    // The first call counts the units and the second fills them in. With an explicit length no
    // terminator is counted, and the string supplies its own. A failed conversion gives an empty
    // string.
    int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::u16string out(static_cast<size_t>(units > 0 ? units : 0), u'\0');
    if (units > 0) {
        MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), units);
    }
    return out;
}

std::string NarrowOf(const char16_t* text) {
    if (text == nullptr || text[0] == 0) return std::string();
    // The length -1 makes the count include the terminating zero: "ab" gives 3, and the string is
    // cut back to 2 below. A count of 1 is empty text and 0 is a failure; both return an empty
    // string.
    int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.pop_back();  // the terminating zero
    return out;
}

// These names must stay in upper case, because LeafUpper raises just the spooler's side of the
// comparison.
DriverFiles DriverFilesOf(bool vista) {
    return vista ? DriverFiles{u"GRVP4410.DLL", u"UIVP4410.DLL"}
                 : DriverFiles{u"GRP4410.DLL", u"UIP4410.DLL"};
}

bool OpenPrinterDrivers(const std::string& storeFolder, const std::string& printerName,
                        bool vista, PrinterDrivers* drivers, std::string* error) {
    *drivers = PrinterDrivers{};
    // Comes before the other spooler calls, because the lookup and the installation below must
    // work in this store.
    if (!SpoolerSetStoreFolder(storeFolder.c_str())) {
        return Fail(error, "cannot use the printer store folder " + storeFolder + ": " +
                               DescribeError(GetLastError()));
    }
    drivers->name = WideOf(printerName);
    const DriverFiles files = DriverFilesOf(vista);
    // The first use of a name installs it with the drivers of the requested build. A name that is
    // already there keeps its drivers, which is why they are checked further down.
    if (!SpoolerPrinterInstalled(drivers->name.c_str())) {
        SPOOLER_PRINTER_SETUP setup{};
        setup.pPrinterName = drivers->name.c_str();
        setup.pDriverPath = files.graphics;
        setup.pConfigFile = files.ui;
        // Another run may have installed it in the meantime; that printer is as good.
        if (!SpoolerInstallPrinter(&setup) && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
            return Fail(error, "cannot install the printer \"" + printerName + "\" in " +
                                   storeFolder + ": " + DescribeError(GetLastError()));
        }
    }
    if (!OpenPrinterW(drivers->name.data(), &drivers->printer, nullptr)) {
        // Makes sure that a later close does not touch a handle that was never opened.
        drivers->printer = nullptr;
        return Fail(error, "cannot open the printer \"" + printerName + "\": " +
                               DescribeError(GetLastError()));
    }
    DWORD needed = 0;
    // Called without a buffer to learn the size, so its failure is expected and not checked.
    GetPrinterDriverW(drivers->printer, nullptr, 2, nullptr, 0, &needed);
    // At least one whole structure is allocated even if needed stayed 0, so the cast below remains
    // within the buffer.
    std::vector<BYTE> info(needed > sizeof(DRIVER_INFO_2W) ? needed : sizeof(DRIVER_INFO_2W));
    if (!GetPrinterDriverW(drivers->printer, nullptr, 2, info.data(),
                           static_cast<DWORD>(info.size()), &needed)) {
        // Read before closing, since the calls that close the printer can replace the last error.
        const std::string reason = DescribeError(GetLastError());
        ClosePrinterDrivers(drivers);
        return Fail(error, "cannot read the driver of the printer \"" + printerName + "\": " +
                               reason);
    }
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    // The structure's strings lie in info, so they are copied out while that buffer is alive.
    const std::string graphicsPath = NarrowOf(driver->pDriverPath);
    const std::string uiPath = NarrowOf(driver->pConfigFile);
    // The folder and the letter case do not matter here, but both file names must match. A mixed
    // pair fails this test and the one for the other build, and gets the last message.
    if (LeafUpper(graphicsPath) != NarrowOf(files.graphics) ||
        LeafUpper(uiPath) != NarrowOf(files.ui)) {
        const DriverFiles other = DriverFilesOf(!vista);
        const bool otherBuild =
            LeafUpper(graphicsPath) == NarrowOf(other.graphics) &&
            LeafUpper(uiPath) == NarrowOf(other.ui);
        std::string text = "the printer \"" + printerName + "\" is set up with the drivers \"" +
                           LeafUpper(graphicsPath) + "\" and \"" + LeafUpper(uiPath) + "\"";
        if (otherBuild) {
            text += vista ? "; leave out --vista or choose another printer"
                          : "; add --vista or choose another printer";
        } else {
            text += ", not this package's";
        }
        ClosePrinterDrivers(drivers);
        return Fail(error, text);
    }
    drivers->graphicsDriver = graphicsPath;
    // Loaded from the path the spooler reported, so that the library is the one the printer is set
    // up with.
    drivers->ui = LoadLibraryA(uiPath.c_str());
    if (drivers->ui == nullptr) {
        const std::string reason = DescribeError(GetLastError());
        ClosePrinterDrivers(drivers);
        return Fail(error, "cannot load the user-interface driver " + uiPath + ": " + reason);
    }
    // The three pointers lead into the loaded library and are valid only while drivers->ui stays
    // loaded.
    drivers->documentProperties = reinterpret_cast<PFN_DrvDocumentProperties>(
        GetProcAddress(drivers->ui, "DrvDocumentProperties"));
    drivers->convertDevMode =
        reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(drivers->ui, "DrvConvertDevMode"));
    drivers->deviceCapabilities = reinterpret_cast<PFN_DrvDeviceCapabilities>(
        GetProcAddress(drivers->ui, "DrvDeviceCapabilities"));
    // All three are required here, so that later code can call them without testing for null.
    if (drivers->documentProperties == nullptr || drivers->convertDevMode == nullptr ||
        drivers->deviceCapabilities == nullptr) {
        ClosePrinterDrivers(drivers);
        return Fail(error, "the user-interface driver " + uiPath +
                               " lacks DrvDocumentProperties, DrvConvertDevMode or "
                               "DrvDeviceCapabilities");
    }
    return true;
}

// The null tests let this take a set that was opened only in part. Resetting the structure also
// drops the entry points into the freed library and makes a second call harmless.
void ClosePrinterDrivers(PrinterDrivers* drivers) {
    if (drivers->ui != nullptr) FreeLibrary(drivers->ui);
    if (drivers->printer != nullptr) ClosePrinter(drivers->printer);
    *drivers = PrinterDrivers{};
}
