// rastertoqpx: the CUPS raster filter of the QPX-P4410. Reads CUPS raster pages, builds each
// page's devmode through the user-interface driver (paper from the page size, zoom, copies,
// the colour-correction preset's block) and prints the page through the graphics driver on
// the GDI stand-in, as an application would. Writes the command stream to standard output.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cups/cups_options.h"
#include "cups/driver_print.h"
#include "cups/filter_job.h"
#include "cups/preset_store.h"
#include "cups/raster_pages.h"

namespace {

// orientation-requested values (IPP): CUPS turns the content itself for these.
constexpr int kIppLandscape = 4;
constexpr int kIppReverseLandscape = 5;

struct Settings {
    int zoom = kDefaultZoom;
    bool havePreset = false;
    PresetBlock preset;
    int turn = 0;  // the IPP orientation CUPS applied to portrait pages (4, 5 or 0)
};

bool ReadSettings(const FilterJob& job, Settings* s) {
    std::string zoom = FilterOptionValue(job, kZoomOption);
    if (!zoom.empty() && !ParseRangedInteger(zoom, kMinZoom, kMaxZoom, &s->zoom)) {
        FilterError("Zoom \"%s\" is out of range: the printer scales from %d to %d %%",
                    zoom.c_str(), kMinZoom, kMaxZoom);
        return false;
    }
    std::string preset = FilterOptionValue(job, kPresetOption);
    if (!preset.empty() && preset != kNoPreset) {
        std::string error;
        if (!LoadPreset(PresetFolder(), preset, &s->preset, &error)) {
            FilterError("%s", error.c_str());
            return false;
        }
        s->havePreset = true;
    }
    // A landscape job reaches us as portrait pages with the content turned by CUPS; the
    // driver is given the landscape page an application would have drawn instead.
    std::string orientation = FilterOptionValue(job, "orientation-requested");
    int value = 0;
    if (ParseRangedInteger(orientation, 3, 6, &value) &&
        (value == kIppLandscape || value == kIppReverseLandscape)) {
        s->turn = value;
    } else if (orientation.empty() && !FilterOptionValue(job, "landscape").empty() &&
               FilterOptionValue(job, "landscape") != "false") {
        s->turn = kIppLandscape;
    }
    return true;
}

std::string ScratchFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

}  // namespace

int main(int argc, char** argv) {
    FilterJob job{};
    job.program = "rastertoqpx";
    std::string error;
    if (!ParseFilterJob(argc, argv, &job, &error)) {
        FilterError("%s", error.c_str());
        return 1;
    }
    InstallCancelHandler();
    Settings settings;
    if (!ReadSettings(job, &settings)) {
        FreeFilterJob(&job);
        return 1;
    }
    int copies = job.copies;

    int fd = STDIN_FILENO;
    if (!job.inputFile.empty()) {
        fd = open(job.inputFile.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            FilterError("Cannot open the print file: %s", std::strerror(errno));
            FreeFilterJob(&job);
            return 1;
        }
    }
    FreeFilterJob(&job);
    cups_raster_t* raster = cupsRasterOpen(fd, CUPS_RASTER_READ);
    if (!raster) {
        FilterError("The print data is not CUPS raster");
        if (fd != STDIN_FILENO) close(fd);
        return 1;
    }

    DriverPrinter printer;
    if (!DriverPrinterOpen(&printer, FilterDriverDirectory(), ScratchFolder(), &error)) {
        FilterError("%s", error.c_str());
        cupsRasterClose(raster);
        if (fd != STDIN_FILENO) close(fd);
        return 1;
    }

    int status = 0;
    int pages = 0;
    auto page = std::make_unique<RasterPage>();
    std::vector<BYTE> stream;
    while (!g_filterCanceled) {
        RasterPageResult r = ReadRasterPage(raster, page.get(), &error);
        if (r == RasterPageResult::kEnd) break;
        // Canceled while waiting for the rest of a page: CUPS has stopped the filter before
        // us, so the page simply ends short. It is not printed, and that is no error.
        if (r == RasterPageResult::kTruncated && g_filterCanceled) break;
        if (r != RasterPageResult::kPage) {
            FilterError("Page %d: %s", pages + 1, error.c_str());
            status = 1;
            break;
        }
        // A cancel while the page was being read: the page is not started.
        if (g_filterCanceled) break;
        if (!page->landscape && settings.turn != 0) {
            TurnRasterPage(page.get(), settings.turn == kIppLandscape);
        }
        FilterInfo("Printing page %d (%s%s, %ld x %ld pixels, zoom %d %%)", pages + 1,
                   page->paper->name.c_str(), page->landscape ? ", landscape" : "",
                   static_cast<long>(page->width), static_cast<long>(page->height), settings.zoom);

        // The page header counts at most 570 copies; more are sent as further pages.
        bool printed = true;
        for (int left = copies; left > 0 && printed;) {
            int batch = left < kMaxDriverCopies ? left : kMaxDriverCopies;
            DriverPageSettings pageSettings{settings.zoom, batch,
                                            settings.havePreset ? &settings.preset : nullptr};
            printed = DriverPrintPage(&printer, *page, pageSettings, &stream, &error);
            if (printed && !WriteToStdout(stream.data(), stream.size())) {
                error = std::string("cannot write the print stream: ") + std::strerror(errno);
                printed = false;
            }
            left -= batch;
        }
        if (!printed) {
            FilterError("Page %d: %s", pages + 1, error.c_str());
            status = 1;
            break;
        }
        ++pages;
        std::fprintf(stderr, "PAGE: %d %d\n", pages, copies);
        std::fflush(stderr);
    }
    if (g_filterCanceled) {
        FilterInfo("Job canceled after %d page%s", pages, pages == 1 ? "" : "s");
    } else if (status == 0 && pages == 0) {
        FilterError("No pages found in the print data");
        status = 1;
    }
    DriverPrinterClose(&printer);
    cupsRasterClose(raster);
    if (fd != STDIN_FILENO) close(fd);
    return status;
}
