// The whole of qpx-print as a library, so that the benchmark runs exactly what the tool runs:
// the printer and its drivers, the job's devmode, and every picture stretched onto its page
// through the graphics driver by the GDI stand-in, spooled into the command-stream file.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"
#include "tools/qpx-print/job_settings.h"
#include "tools/qpx-print/print_options.h"

struct PrintedPage {
    std::string image;
    int32_t imageWidth, imageHeight;
    int32_t pageWidth, pageHeight;  // the page GDI draws on, in pixels
    int32_t left, top, right, bottom;  // where the picture went on it
};

struct PrintJobResult {
    std::string output;            // the command-stream file written
    JobSettings settings;
    std::vector<PrintedPage> pages;
    ULONGLONG bytes = 0;
};

// printers/ beside the build's root/ folder (the system directory is <build>/root/system32).
std::string DefaultStoreFolder();

// Runs the job. Nothing is written to the output path unless every page was printed and the
// stream is complete: the job is spooled to a temporary file beside it, which is renamed at
// the end or removed on failure. False with *error set to one line.
bool RunPrintJob(const PrintOptions& options, PrintJobResult* result, std::string* error);
