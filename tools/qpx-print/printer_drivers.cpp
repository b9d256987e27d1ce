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
    const size_t cut = path.find_last_of("\\/");
    std::string leaf = cut == std::string::npos ? path : path.substr(cut + 1);
    for (char& c : leaf) {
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
    std::string text = "error " + std::to_string(code);
    for (const ErrorName& e : kErrorNames) {
        if (e.code == code) return text + " (" + e.name + ")";
    }
    return text;
}

std::u16string WideOf(const std::string& text) {
    std::u16string out;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned c0 = s[i];
        const size_t extra = c0 < 0x80 ? 0 : (c0 >> 5) == 0x6 ? 1 : (c0 >> 4) == 0xE ? 2
                             : (c0 >> 3) == 0x1E ? 3 : 4;
        char32_t c = extra == 0 ? c0 : c0 & (0x3Fu >> extra);
        bool valid = extra < 4;
        for (size_t k = 1; valid && k <= extra; ++k) {
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                valid = false;
            } else {
                c = (c << 6) | (s[i + k] & 0x3F);
            }
        }
        if (!valid) {
            // Not UTF-8: the byte stands for itself, as the platform's own conversion does.
            out += static_cast<char16_t>(c0);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += extra + 1;
    }
    return out;
}

std::string NarrowOf(const char16_t* text) {
    std::string out;
    for (size_t i = 0; text != nullptr && text[i] != 0; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

DriverFiles DriverFilesOf(bool vista) {
    return vista ? DriverFiles{u"GRVP4410.DLL", u"UIVP4410.DLL"}
                 : DriverFiles{u"GRP4410.DLL", u"UIP4410.DLL"};
}

bool OpenPrinterDrivers(const std::string& storeFolder, const std::string& printerName,
                        bool vista, PrinterDrivers* drivers, std::string* error) {
    *drivers = PrinterDrivers{};
    if (!SpoolerSetStoreFolder(storeFolder.c_str())) {
        return Fail(error, "cannot use the printer store folder " + storeFolder + ": " +
                               DescribeError(GetLastError()));
    }
    drivers->name = WideOf(printerName);
    const DriverFiles files = DriverFilesOf(vista);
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
        drivers->printer = nullptr;
        return Fail(error, "cannot open the printer \"" + printerName + "\": " +
                               DescribeError(GetLastError()));
    }
    DWORD needed = 0;
    GetPrinterDriverW(drivers->printer, nullptr, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed > sizeof(DRIVER_INFO_2W) ? needed : sizeof(DRIVER_INFO_2W));
    if (!GetPrinterDriverW(drivers->printer, nullptr, 2, info.data(),
                           static_cast<DWORD>(info.size()), &needed)) {
        const std::string reason = DescribeError(GetLastError());
        ClosePrinterDrivers(drivers);
        return Fail(error, "cannot read the driver of the printer \"" + printerName + "\": " +
                               reason);
    }
    const auto* driver = reinterpret_cast<const DRIVER_INFO_2W*>(info.data());
    const std::string graphicsPath = NarrowOf(driver->pDriverPath);
    const std::string uiPath = NarrowOf(driver->pConfigFile);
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
    drivers->ui = LoadLibraryA(uiPath.c_str());
    if (drivers->ui == nullptr) {
        const std::string reason = DescribeError(GetLastError());
        ClosePrinterDrivers(drivers);
        return Fail(error, "cannot load the user-interface driver " + uiPath + ": " + reason);
    }
    drivers->documentProperties = reinterpret_cast<PFN_DrvDocumentProperties>(
        GetProcAddress(drivers->ui, "DrvDocumentProperties"));
    drivers->convertDevMode =
        reinterpret_cast<PFN_DrvConvertDevMode>(GetProcAddress(drivers->ui, "DrvConvertDevMode"));
    drivers->deviceCapabilities = reinterpret_cast<PFN_DrvDeviceCapabilities>(
        GetProcAddress(drivers->ui, "DrvDeviceCapabilities"));
    if (drivers->documentProperties == nullptr || drivers->convertDevMode == nullptr ||
        drivers->deviceCapabilities == nullptr) {
        ClosePrinterDrivers(drivers);
        return Fail(error, "the user-interface driver " + uiPath +
                               " lacks DrvDocumentProperties, DrvConvertDevMode or "
                               "DrvDeviceCapabilities");
    }
    return true;
}

void ClosePrinterDrivers(PrinterDrivers* drivers) {
    if (drivers->ui != nullptr) FreeLibrary(drivers->ui);
    if (drivers->printer != nullptr) ClosePrinter(drivers->printer);
    *drivers = PrinterDrivers{};
}
