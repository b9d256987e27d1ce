// Command line of qpx-print. What the user leaves out keeps the printer's own setting, as a
// print dialog starts from the printer's defaults.
#pragma once

#include <string>
#include <vector>

enum class ImagePlacement {
    kFit,   // the whole picture on the page, keeping its aspect; white around it
    kFill,  // the page covered, keeping the aspect; the picture's overhang is cut off
};

struct PrintOptions {
    std::vector<std::string> images;  // one page each, in order
    std::string paper;         // a name or alias of the driver's paper list; empty: keep
    int orientation = 0;       // 1 portrait, 2 landscape; 0: keep
    int zoom = 0;              // 25 .. 400 percent; 0: keep
    int copies = 0;            // 1 and up (the driver's limit is checked later); 0: keep
    std::string blockFile;     // a filter parameter block to store; empty: keep
    ImagePlacement placement = ImagePlacement::kFit;
    bool vista = false;        // the Vista builds of both drivers
    std::string printer;       // empty: kDefaultPrinter or kDefaultVistaPrinter
    std::string storeFolder;   // empty: DefaultStoreFolder()
    std::string output;        // empty: the first picture's name with ".qpx", here
};

constexpr int kMinZoom = 25;
constexpr int kMaxZoom = 400;
constexpr char kDefaultPrinter[] = "QPX-P4410";
constexpr char kDefaultVistaPrinter[] = "QPX-P4410 Vista";

enum class ParseOutcome { kRun, kHelp, kUsageError };

ParseOutcome ParsePrintArguments(int argc, char** argv, PrintOptions* options,
                                 std::string* error);

// The names the options leave to defaults, filled in.
std::string PrinterNameOf(const PrintOptions& options);
std::string OutputPathOf(const PrintOptions& options);

extern const char kPrintUsage[];
