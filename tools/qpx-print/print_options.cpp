/*
 * Turns the command line into PrintOptions in a single pass and fills in the names the user left
 * out. ParsePrintArguments stops at the first mistake or help request and returns an outcome for
 * main to act on; the options are meant for use after kRun. It checks the form of the values,
 * while paper names and the printer's copy limit are left to the driver later. PrinterNameOf and
 * OutputPathOf work from the finished options.
 */
#include "tools/qpx-print/print_options.h"

#include <cstring>
#include <filesystem>

// The zoom range, the printer names and the picture extension are written out as text here, so a
// change to their constants or to OutputPathOf has to be repeated in this string.
const char kPrintUsage[] =
    "usage: qpx-print [options] IMAGE...\n"
    "Prints each PNG, JPEG or BMP picture on a page of its own into a command-stream file,\n"
    "through the printer's user-interface driver (settings) and graphics driver (the page).\n"
    "\n"
    "  --paper NAME      \"3.5 x 5 [inch]\", \"4 x 6 [inch]\", \"5 x 7 [inch]\", \"6 x 9 [inch]\",\n"
    "                    \"sticker paper size\", or 3.5x5, 4x6, 5x7, 6x9, sticker\n"
    "  --portrait, --landscape\n"
    "  --zoom PERCENT    print scale, 25 to 400\n"
    "  --copies N        copies of every page, 1 to the printer's limit\n"
    "  --block FILE      a filter parameter block (4336 bytes) to store in the settings\n"
    "  --fit             the whole picture on the page, keeping its aspect (default)\n"
    "  --fill            the page covered, keeping the aspect; the overhang is cut off\n"
    "  --vista           use the Vista builds of the drivers (GRVP4410, UIVP4410)\n"
    "  --printer NAME    printer of the store (default \"QPX-P4410\", with --vista\n"
    "                    \"QPX-P4410 Vista\"); installed on first use\n"
    "  --store DIR       printer store folder (default: printers/ beside the build's root/)\n"
    "  -o FILE           the job's command stream (default: the first picture's name with\n"
    "                    the extension .qpx, in the current folder)\n"
    "Settings left out keep the printer's own.\n";

namespace {

// A whole decimal number in [low, high]; nothing else on the argument.
bool ParseWhole(const char* text, long low, long high, int* value) {
    // Nine digits at most keep the value below 1,000,000,000, which fits a 32-bit long and an int,
    // so the loop cannot overflow. Leading zeros count towards the nine: "0100" is 100, but
    // "0000000100" is refused.
    if (text == nullptr || *text == '\0' || std::strlen(text) > 9) return false;
    long v = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9') return false;
        // "150" builds up as 1, 15, 150. Signs, spaces and a percent sign have already failed the
        // digit test.
        v = v * 10 + (*p - '0');
    }
    if (v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

ParseOutcome ParsePrintArguments(int argc, char** argv, PrintOptions* options,
                                 std::string* error) {
    *options = PrintOptions{};
    bool placementGiven = false;
    bool orientationGiven = false;
    bool endOfOptions = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An empty argument and a lone "-" are taken as picture names, and so is whatever follows
        // "--", including a second "--".
        if (endOfOptions || arg.empty() || arg[0] != '-' || arg == "-") {
            options->images.push_back(arg);
            continue;
        }
        if (arg == "--") {
            endOfOptions = true;
            continue;
        }
        // Help ends the parse at once, so later arguments are not looked at, but a mistake before
        // it is reported instead.
        if (arg == "-h" || arg == "--help") return ParseOutcome::kHelp;
        if (arg == "--landscape" || arg == "--portrait") {
            const int wanted = arg == "--landscape" ? 2 : 1;
            // Giving the same orientation twice is accepted; the two different ones together are
            // not.
            if (orientationGiven && options->orientation != wanted) {
                *error = "--portrait and --landscape exclude each other";
                return ParseOutcome::kUsageError;
            }
            orientationGiven = true;
            options->orientation = wanted;
            continue;
        }
        if (arg == "--fit" || arg == "--fill") {
            const ImagePlacement wanted =
                arg == "--fit" ? ImagePlacement::kFit : ImagePlacement::kFill;
            // The placement starts as kFit, so its value cannot show whether --fit was given.
            // Without the flag, --fill on its own would look like a conflict.
            if (placementGiven && options->placement != wanted) {
                *error = "--fit and --fill exclude each other";
                return ParseOutcome::kUsageError;
            }
            placementGiven = true;
            options->placement = wanted;
            continue;
        }
        if (arg == "--vista") {
            options->vista = true;
            continue;
        }
        // This list and the chain below must agree: the chain's last branch stands for -o, so an
        // option added here without a branch of its own would set the output path.
        const bool takesValue = arg == "--paper" || arg == "--zoom" || arg == "--copies" ||
                                arg == "--block" || arg == "--printer" || arg == "--store" ||
                                arg == "-o";
        if (!takesValue) {
            *error = "unknown option " + arg;
            return ParseOutcome::kUsageError;
        }
        if (i + 1 >= argc) {
            *error = arg + " needs a value";
            return ParseOutcome::kUsageError;
        }
        // The next argument is taken as the value even when it starts with '-', so file names of
        // that form work after -o.
        const char* value = argv[++i];
        if (arg == "--zoom") {
            if (!ParseWhole(value, kMinZoom, kMaxZoom, &options->zoom)) {
                *error = std::string("--zoom takes a whole percentage from 25 to 400, not \"") +
                         value + "\"";
                return ParseOutcome::kUsageError;
            }
        } else if (arg == "--copies") {
            // The upper bound is the largest nine-digit number, so it adds no limit beyond the one
            // in ParseWhole.
            if (!ParseWhole(value, 1, 999999999, &options->copies)) {
                *error = std::string("--copies takes a whole number from 1 up, not \"") +
                         value + "\"";
                return ParseOutcome::kUsageError;
            }
        } else if (*value == '\0') {
            *error = arg + " needs a value";
            return ParseOutcome::kUsageError;
        } else if (arg == "--paper") {
            options->paper = value;
        } else if (arg == "--block") {
            options->blockFile = value;
        } else if (arg == "--printer") {
            options->printer = value;
        } else if (arg == "--store") {
            options->storeFolder = value;
        } else {
            options->output = value;
        }
    }
    // Later code takes images.front() without a test and relies on this one.
    if (options->images.empty()) {
        *error = "no picture to print";
        return ParseOutcome::kUsageError;
    }
    return ParseOutcome::kRun;
}

std::string PrinterNameOf(const PrintOptions& options) {
    // A printer named by the user wins over --vista, which changes just the default name here.
    if (!options.printer.empty()) return options.printer;
    return options.vista ? kDefaultVistaPrinter : kDefaultPrinter;
}

std::string OutputPathOf(const PrintOptions& options) {
    if (!options.output.empty()) return options.output;
    // Needs at least one picture when no output was given. "pics/cat.jpg" becomes "cat.jpg" and
    // then "cat.qpx", a relative name that lands in the current folder.
    std::filesystem::path first(options.images.front());
    return first.filename().replace_extension(".qpx").string();
}
