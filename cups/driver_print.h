// Printing raster pages through the package's own drivers, the way an application prints on
// the platform: the devmode comes from the user-interface driver (UIP4410), each page is drawn
// by GDI (the stand-in) into the graphics driver's page (GRP4410), and what the graphics driver
// spools is the command stream. Each page is spooled as a document of its own into a scratch
// file and handed on only once complete, so a page is either delivered in full or not at all.
#pragma once

#include <string>
#include <vector>

#include "cups/preset_store.h"
#include "cups/raster_pages.h"
#include "platform/win_types.h"

struct GDI_PRINT_JOB;

struct DriverPageSettings {
    int zoom;                  // 25 .. 400
    int copies;                // 1 .. 570
    const PresetBlock* block;  // the preset's filter parameter block; null: the engine's defaults
};

struct DriverPrinter {
    std::string driverDirectory;
    std::string scratchPath;   // the spooled page
    HMODULE uiDriver;
    void* documentProperties;  // DrvDocumentProperties
    void* convertDevMode;      // DrvConvertDevMode
    HANDLE printer;            // our handle for the user-interface driver's calls
    GDI_PRINT_JOB* job;
    bool deviceEnabled;
    std::vector<BYTE> devmode; // the device's devmode
};

constexpr int kMaxDriverCopies = 570;

// Adds the printer to the spooler stand-in, loads both drivers. `scratchFolder` is where the
// page file goes (the job's temporary folder).
bool DriverPrinterOpen(DriverPrinter* printer, const std::string& driverDirectory,
                       const std::string& scratchFolder, std::string* error);
void DriverPrinterClose(DriverPrinter* printer);

// The devmode the user-interface driver hands out for these settings, checked to carry them.
bool DriverDevmodeFor(DriverPrinter* printer, const RasterPage& page,
                      const DriverPageSettings& settings, std::vector<BYTE>* devmode,
                      std::string* error);

// Prints one page and appends its command stream to *stream (cleared first).
bool DriverPrintPage(DriverPrinter* printer, const RasterPage& page,
                     const DriverPageSettings& settings, std::vector<BYTE>* stream,
                     std::string* error);
