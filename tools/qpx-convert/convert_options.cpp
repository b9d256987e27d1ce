/*
 * Turns the command line into a ConvertOptions and holds the usage text. The parser resets the
 * options, walks the arguments once from left to right and returns at the first help request or
 * error, so what stands first decides. Both numeric options go through one range-checked integer
 * helper. Nothing is printed here: main picks the text to print from the returned outcome.
 */
#include "tools/qpx-convert/convert_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

const char kConvertUsage[] =
    "usage: qpx-convert [--variant 1|2] [--tone-percent N] [--driver-dir DIR]\n"
    "                   [--output-dir DIR] [--no-preview] JOBFILE\n"
    "\n"
    "Converts every page of a command stream (a spooled QPX-P4410 print job) through the\n"
    "filter engine P4410fe into printer-ready data.\n"
    "\n"
    "  --variant 1|2      printer hardware variant (default 1): 1 writes 3 bytes per dot,\n"
    "                     2 writes three planes of packed 9-bit values (6 x 9 pages keep\n"
    "                     3 bytes per dot on both variants)\n"
    "  --tone-percent N   factor in percent for the variant-2 level tables, 0 .. 255\n"
    "                     (default 100)\n"
    "  --driver-dir DIR   folder holding P4410fe and its thermal engines and data files\n"
    "                     (default: ../root/system32/spool/drivers/w32x86/3 from the\n"
    "                     folder of this program)\n"
    "  --output-dir DIR   where the page files go (default: the job file's folder)\n"
    "  --no-preview       do not write the PNG previews\n"
    "  --help             show this text\n"
    "\n"
    "For page N of JOBFILE named NAME.EXT it writes NAME.pageN.prn (what the printer\n"
    "receives) and NAME.pageN.png (a picture of that data), and prints one line per page.\n"
    "Exit status: 0 all pages converted, 1 a page could not be read or converted (the pages\n"
    "before it are kept), 2 a usage error.\n";

namespace {

bool ParseInteger(const std::string& text, int low, int high, int* value) {
    // strtol turns empty text into 0 with nothing left over, so "--tone-percent=" would otherwise
    // pass as 0 percent.
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so a stale error
    // would reject a good number.
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    // The whole text has to be used up: for "2x" strtol stops at the x and the call fails. *value
    // is written on success only.
    if (errno != 0 || *end != 0 || v < low || v > high) return false;
    *value = static_cast<int>(v);
    return true;
}

}  // namespace

ParseOutcome ParseConvertArguments(int argc, char** argv, ConvertOptions* options,
                                   std::string* error) {
    *options = ConvertOptions{};
    bool haveJob = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") return ParseOutcome::kHelp;
        if (arg == "--no-preview") {
            options->preview = false;
            continue;
        }
        // A lone "--" or a word with a single dash, such as "-v", does not enter here and is taken
        // as the job file.
        if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
            std::string name = arg;
            std::string value;
            // The first '=' splits the argument, so "--output-dir=a=b" gives the folder "a=b".
            size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                name = arg.substr(0, equals);
                value = arg.substr(equals + 1);
            } else if (name == "--variant" || name == "--tone-percent" || name == "--driver-dir" ||
                       name == "--output-dir") {
                if (i + 1 >= argc) {
                    *error = name + " needs a value";
                    return ParseOutcome::kUsageError;
                }
                // The next argument is taken whatever it looks like, even "--help"; advancing i
                // keeps the loop from parsing it a second time. A repeated option overwrites the
                // earlier value.
                value = argv[++i];
            }
            if (name == "--variant") {
                if (!ParseInteger(value, 1, 2, &options->variant)) {
                    *error = "--variant takes 1 or 2, not '" + value + "'";
                    return ParseOutcome::kUsageError;
                }
            } else if (name == "--tone-percent") {
                if (!ParseInteger(value, 0, 255, &options->tonePercent)) {
                    *error = "--tone-percent takes 0 .. 255, not '" + value + "'";
                    return ParseOutcome::kUsageError;
                }
            } else if (name == "--driver-dir" || name == "--output-dir") {
                // An empty folder in ConvertOptions stands for the default, so an explicitly empty
                // one is refused instead of silently choosing that default.
                if (value.empty()) {
                    *error = name + " needs a folder";
                    return ParseOutcome::kUsageError;
                }
                (name == "--driver-dir" ? options->driverDirectory : options->outputDirectory) = value;
            } else {
                *error = "unknown option " + name;
                return ParseOutcome::kUsageError;
            }
            continue;
        }
        if (haveJob) {
            *error = "only one job file, please ('" + options->jobFile + "' and '" + arg + "')";
            return ParseOutcome::kUsageError;
        }
        // The job file may stand before, between or after the options.
        options->jobFile = arg;
        haveJob = true;
    }
    if (!haveJob) {
        *error = "no job file given";
        return ParseOutcome::kUsageError;
    }
    return ParseOutcome::kRun;
}
