/*
 * Prints one raster page at a time by playing the application's part against the two printer
 * drivers. Opening sets up the printer, the user-interface driver's entry points and the graphics
 * job; a page then gets a devmode built and verified through the first driver, is drawn through
 * the second into the scratch file, and is read back as the command stream. The DriverPrinter
 * carries the handles and the last devmode from page to page, so it must be opened before a page
 * is printed and closed at the end.
 */
#include "cups/driver_print.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "platform/devmode.h"
#include "platform/gdi_job.h"
#include "platform/kernel.h"
#include "platform/spooler.h"
#include "platform/spooler_testing.h"
#include "settings/private_devmode.h"
#include "settings/settings_object.h"

namespace {

namespace dm = settings::xp;

constexpr const char16_t kPrinterName[] = u"QPX-P4410";
constexpr LONG kPortrait = 1;
constexpr LONG kLandscape = 2;
constexpr DWORD kDevmodeSize = dm::kDevmodeSize;
constexpr DWORD kPrivate = dm::kObjPrivate;

using DocumentPropertiesProc = LONG(WINAPI*)(HWND, HANDLE, WCHAR*, DEVMODEW*, DEVMODEW*, DWORD);
using ConvertDevModeProc = BOOL(WINAPI*)(WCHAR*, DEVMODEW*, DEVMODEW*, LONG*, DWORD);

// Stores the low byte first, one byte at a time, so the offset needs no alignment and the layout
// matches the little-endian devmode.
void Put16(std::vector<BYTE>* b, size_t at, int v) {
    (*b)[at] = static_cast<BYTE>(v);
    (*b)[at + 1] = static_cast<BYTE>(v >> 8);
}
void Put32(std::vector<BYTE>* b, size_t at, LONG v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<BYTE>(static_cast<DWORD>(v) >> (8 * i));
}
// The bytes are joined as unsigned and converted at the end, so a value with its top bit set comes
// back negative, just as Put32 took it.
LONG Get32(const std::vector<BYTE>& b, size_t at) {
    DWORD v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<DWORD>(b[at + i]) << (8 * i);
    return static_cast<LONG>(v);
}

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

std::string DriverFile(const std::string& folder, const char* name) { return folder + "/" + name; }

bool ReadWholeFile(const std::string& path, std::vector<BYTE>* bytes, std::string* error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot read the spooled page: " + std::string(std::strerror(errno));
        return false;
    }
    // Earlier contents go away here, so the caller gets this page's bytes only and not those of
    // the page before.
    bytes->clear();
    BYTE buffer[1 << 16];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        // A signal that arrives during the read only interrupts it; nothing was consumed, so the
        // same read is tried again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            *error = "cannot read the spooled page: " + std::string(std::strerror(errno));
            close(fd);
            return false;
        }
        if (n == 0) break;
        bytes->insert(bytes->end(), buffer, buffer + n);
    }
    close(fd);
    return true;
}

}  // namespace

// Each failure once the scratch file exists goes through DriverPrinterClose, which copes with a
// half-filled printer. The error text is put together first, since the clean-up calls may change
// GetLastError.
bool DriverPrinterOpen(DriverPrinter* printer, const std::string& driverDirectory,
                       const std::string& scratchFolder, std::string* error) {
    *printer = DriverPrinter{};
    printer->driverDirectory = driverDirectory;

    std::string scratch = scratchFolder + "/qpx-page-XXXXXX";
    // mkstemp replaces the X's in place, so it needs a writable buffer, and scratch holds the real
    // file name afterwards.
    int fd = mkstemp(scratch.data());
    if (fd < 0) {
        *error = "cannot make a scratch file in " + scratchFolder + ": " + std::strerror(errno);
        return false;
    }
    // Only the name is needed from here on: the document is spooled to this path and read back
    // through it.
    close(fd);
    printer->scratchPath = scratch;

    std::u16string folder = Wide(driverDirectory);
    SPOOLER_PRINTER_SETUP setup{};
    setup.pPrinterName = kPrinterName;
    setup.pDriverDirectory = folder.c_str();
    setup.pDriverPath = u"GRP4410.DLL";
    setup.pConfigFile = u"UIP4410.DLL";
    if (!SpoolerTestAddPrinter(&setup)) {
        *error = "cannot set up the printer in the spooler (error " + std::to_string(GetLastError()) + ")";
        DriverPrinterClose(printer);
        return false;
    }
    // OpenPrinterW takes a non-const name, hence the writable copy of the constant.
    std::u16string name = kPrinterName;
    if (!OpenPrinterW(name.data(), &printer->printer, nullptr)) {
        *error = "cannot open the printer (error " + std::to_string(GetLastError()) + ")";
        // Makes sure the close below does not hand a handle from a failed open to ClosePrinter.
        printer->printer = nullptr;
        DriverPrinterClose(printer);
        return false;
    }
    std::string ui = DriverFile(driverDirectory, "UIP4410.dll");
    printer->uiDriver = LoadLibraryA(ui.c_str());
    if (printer->uiDriver) {
        printer->documentProperties =
            reinterpret_cast<void*>(GetProcAddress(printer->uiDriver, "DrvDocumentProperties"));
        printer->convertDevMode =
            reinterpret_cast<void*>(GetProcAddress(printer->uiDriver, "DrvConvertDevMode"));
    }
    // One test covers both a library that did not load and a missing export, because the two
    // pointers start out null.
    if (!printer->documentProperties || !printer->convertDevMode) {
        *error = "cannot load the user-interface driver " + ui;
        DriverPrinterClose(printer);
        return false;
    }
    std::string graphics = DriverFile(driverDirectory, "GRP4410.dll");
    printer->job = GdiJobOpen(graphics.c_str());
    if (!printer->job) {
        *error = "cannot load the graphics driver " + graphics + " (error " +
                 std::to_string(GetLastError()) + ")";
        DriverPrinterClose(printer);
        return false;
    }
    return true;
}

// Also serves a printer that was opened only in part, so each handle is tested before it is
// released. The entry points taken from the user-interface driver are dead once its library is
// freed; the reset at the end clears them along with the handles, so a second close releases none
// of these twice.
void DriverPrinterClose(DriverPrinter* printer) {
    if (printer->job) GdiJobClose(printer->job);
    if (printer->uiDriver) FreeLibrary(printer->uiDriver);
    if (printer->printer) ClosePrinter(printer->printer);
    SpoolerTestRemovePrinter(kPrinterName);
    if (!printer->scratchPath.empty()) unlink(printer->scratchPath.c_str());
    *printer = DriverPrinter{};
}

// Fills one buffer with defaults plus the page's settings, lets the driver merge it into a second
// one, and reads that one back. Succeeds only if the driver kept the settings checked at the end;
// on failure *devmode may already hold the driver's answer and must not be used.
bool DriverDevmodeFor(DriverPrinter* printer, const RasterPage& page,
                      const DriverPageSettings& settings, std::vector<BYTE>* devmode,
                      std::string* error) {
    // The driver's defaults for the printer, then the job's settings as an application sets
    // them: paper, orientation and copies in the public part, zoom and the correction block
    // in the driver's private part, handed back through DrvDocumentProperties.
    std::vector<BYTE> input(kDevmodeSize);
    LONG size = static_cast<LONG>(kDevmodeSize);
    std::u16string name = kPrinterName;
    auto convert = reinterpret_cast<ConvertDevModeProc>(printer->convertDevMode);
    if (!convert(name.data(), nullptr, reinterpret_cast<DEVMODEW*>(input.data()), &size,
                 CDM_DRIVER_DEFAULT)) {
        *error = "the user-interface driver gives no default settings (error " +
                 std::to_string(GetLastError()) + ")";
        return false;
    }
    LONG orientation = page.landscape ? kLandscape : kPortrait;
    // dmFields tells the driver which public members count, so the bits it set itself are kept and
    // those of the three members written below are added.
    DWORD fields = static_cast<DWORD>(Get32(input, offsetof(DEVMODEW, dmFields)));
    Put32(&input, offsetof(DEVMODEW, dmFields),
          static_cast<LONG>(fields | DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES));
    Put16(&input, offsetof(DEVMODEW, dmOrientation), orientation);
    Put16(&input, offsetof(DEVMODEW, dmPaperSize), page.paper->paperCode);
    Put16(&input, offsetof(DEVMODEW, dmCopies), settings.copies);
    Put32(&input, kPrivate + dm::kPrivZoom, settings.zoom);
    if (settings.block) {
        Put32(&input, kPrivate + dm::kPrivBlockValid, 1);
        Put32(&input, kPrivate + dm::kPrivBlockLength, kPresetBlockSize);
        std::memcpy(&input[kPrivate + dm::kPrivParameterArea], settings.block->bytes, kPresetBlockSize);
    } else {
        // Without a preset the block is marked absent with length 0, whatever the defaults held.
        Put32(&input, kPrivate + dm::kPrivBlockValid, 0);
        Put32(&input, kPrivate + dm::kPrivBlockLength, 0);
    }

    devmode->assign(kDevmodeSize, 0);
    auto properties = reinterpret_cast<DocumentPropertiesProc>(printer->documentProperties);
    // With no DM_IN_PROMPT flag the driver merges the input without showing a dialog; success is
    // IDOK, which is 1.
    LONG answer = properties(nullptr, printer->printer, name.data(),
                             reinterpret_cast<DEVMODEW*>(devmode->data()),
                             reinterpret_cast<DEVMODEW*>(input.data()), DM_OUT_BUFFER | DM_IN_BUFFER);
    if (answer != 1) {
        *error = "the user-interface driver refused the settings (answer " + std::to_string(answer) + ")";
        return false;
    }
    const std::vector<BYTE>& d = *devmode;
    // Paper, orientation and copies went in through the public part but are compared in the
    // private part, which shows that the driver carried them over. A changed value, such as zoom
    // 400 coming back as 100, fails the page instead of printing it differently.
    bool taken = Get32(d, kPrivate + dm::kPrivPaperCode) == page.paper->paperCode &&
                 Get32(d, kPrivate + dm::kPrivOrientation) == orientation &&
                 Get32(d, kPrivate + dm::kPrivCopies) == settings.copies &&
                 Get32(d, kPrivate + dm::kPrivZoom) == settings.zoom &&
                 Get32(d, kPrivate + dm::kPrivBlockValid) == (settings.block ? 1 : 0);
    if (settings.block) {
        taken = taken && std::memcmp(&d[kPrivate + dm::kPrivParameterArea], settings.block->bytes,
                                     kPresetBlockSize) == 0;
    }
    if (!taken) {
        *error = "the user-interface driver did not take the page settings";
        return false;
    }
    return true;
}

// Goes from settings to devmode, from devmode to device, then draws, spools and reads the file
// back. *stream is touched only after the document has ended without error.
bool DriverPrintPage(DriverPrinter* printer, const RasterPage& page,
                     const DriverPageSettings& settings, std::vector<BYTE>* stream,
                     std::string* error) {
    std::vector<BYTE> devmode;
    if (!DriverDevmodeFor(printer, page, settings, &devmode, error)) return false;
    GDI_PRINT_JOB* job = printer->job;
    auto failed = [&](const char* what) {
        *error = std::string(what) + ": " + GdiJobLastMessage(job) + " (error " +
                 std::to_string(GetLastError()) + ")";
        return false;
    };
    const DEVMODEW* dev = reinterpret_cast<const DEVMODEW*>(devmode.data());
    // The first page enables the device; later pages reset it only when their devmode differs in
    // some byte, so a run of pages with equal settings keeps the device as it is.
    if (!printer->deviceEnabled) {
        if (!GdiJobEnableDevice(job, kPrinterName, dev)) return failed("cannot enable the device");
        printer->deviceEnabled = true;
        printer->devmode = devmode;
    } else if (devmode != printer->devmode) {
        if (!GdiJobResetDevice(job, dev)) {
            // Clearing the flag makes the next page enable the device afresh instead of comparing
            // against settings it may not have.
            printer->deviceEnabled = false;
            return failed("cannot change the device's settings");
        }
        printer->devmode = devmode;
    }

    GDI_JOB_INFO info;
    if (!GdiJobQuery(job, &info)) return failed("cannot query the device");
    // The application's view of the page: the page bitmap is the paper at the zoomed
    // resolution, so the raster's place on the paper scales by the bitmap's size.
    LONG bitmapW = static_cast<LONG>(info.gdiInfo.ulHorzRes);
    LONG bitmapH = static_cast<LONG>(info.gdiInfo.ulVertRes);
    // Rounds to the nearest pixel, in 64 bits so the product cannot overflow: dot 101 of a
    // 1240-dot page on a 620-pixel bitmap is (62620 + 620) / 1240 = 51. `from` must not be zero.
    auto scale = [](LONG v, LONG to, LONG from) {
        return static_cast<LONG>((static_cast<long long>(v) * to + from / 2) / from);
    };
    // Both edges are scaled instead of the width and height, so a raster that reaches the page's
    // far edge ends exactly on the bitmap's edge, with no rounding gap.
    RECTL dest{scale(page.left, bitmapW, page.pageWidth), scale(page.top, bitmapH, page.pageHeight),
               scale(page.left + page.width, bitmapW, page.pageWidth),
               scale(page.top + page.height, bitmapH, page.pageHeight)};
    GDI_IMAGE image{page.width, page.height, page.stride, page.bgr.data()};

    GDI_PAGE* drawing = GdiPageCreate();
    if (!drawing) {
        *error = "cannot allocate the page's drawing";
        return false;
    }
    bool ok = GdiPageStretchImage(drawing, &image, nullptr, &dest, HALFTONE, nullptr, 0) != FALSE;
    std::u16string scratch = Wide(printer->scratchPath);
    if (!ok) {
        GdiPageDelete(drawing);
        return failed("cannot record the page's drawing");
    }
    if (!GdiJobStartDoc(job, u"page", scratch.c_str())) {
        GdiPageDelete(drawing);
        return failed("cannot start the page's document");
    }
    ok = GdiJobPrintPage(job, drawing) != FALSE;
    // The drawing is done with whether or not the page printed, so it is deleted before the result
    // is looked at.
    GdiPageDelete(drawing);
    if (!ok) {
        // The message is taken before the document is ended, as ending it could replace the job's
        // last message and error code.
        failed("cannot print the page");
        GdiJobEndDoc(job, TRUE);
        return false;
    }
    // The document has to be ended before the file is read, or the stream could lack its tail.
    if (!GdiJobEndDoc(job, FALSE)) return failed("cannot end the page's document");
    return ReadWholeFile(printer->scratchPath, stream, error);
}
