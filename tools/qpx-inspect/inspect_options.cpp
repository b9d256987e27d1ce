/*
 * Turns the command line into an InspectOptions, or into a message for the user, in one pass from
 * left to right. Kind names are resolved here through KindFromName, so the caller gets a ready
 * InputKind. The first thing that settles the outcome, a help request or a mistake, ends the pass
 * at once; options already stored by then stay set.
 */
#include "tools/qpx-inspect/inspect_options.h"

#include <cstring>

const char kInspectUsage[] =
    "usage: qpx-inspect [--kind KIND] [--full] FILE\n"
    "\n"
    "Shows what is inside FILE, one field per line: its byte offset, its name, its value and\n"
    "what the value means.\n"
    "\n"
    "  --kind KIND   read FILE as KIND instead of guessing it from the content:\n"
    "                  stream    a command stream (a spooled print job), page by page\n"
    "                  devmode   a driver devmode, a settings object (devmode and printer\n"
    "                            settings record) or a printer settings record on its own\n"
    "                  block     a filter parameter block (4336 bytes)\n"
    "                  profile   an ICC profile: header and tag table\n"
    "                  tankpram  TankPram.bin, the first thermal engine's parameter sets\n"
    "                  dattrns   DatTrns.bin, the second thermal engine's level tables\n"
    "  --full        show the parameter blocks inside a stream or devmode field by field\n"
    "                (a block file is always shown in full)\n"
    "  --help        show this text\n"
    "\n"
    "Exit status: 0 when the file is well formed, 1 when it is malformed or cannot be read\n"
    "(the message names the byte), 2 for a wrong command line.\n";

// argv[0] is skipped. The defaults in options are left alone unless an argument changes them, so
// the caller passes a freshly built object; error is written only along with kUsageError.
InspectParse ParseInspectArguments(int argc, char** argv, InspectOptions* options, std::string* error) {
    bool haveFile = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // A lone "-" fails the second test and is taken as a file name, as is everything after
        // "--", so a file called "--full" can be given as "-- --full".
        if (!optionsEnded && arg[0] == '-' && arg[1] != 0) {
            if (std::strcmp(arg, "--") == 0) {
                optionsEnded = true;
            } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
                return InspectParse::kHelp;
            } else if (std::strcmp(arg, "--full") == 0) {
                options->full = true;
            } else if (std::strcmp(arg, "--kind") == 0 || std::strncmp(arg, "--kind=", 7) == 0) {
                const char* name = nullptr;
                // Index 6 is just past "--kind": it holds '=' in "--kind=block", where the name
                // starts at index 7, and the closing null in "--kind", which takes the next
                // argument whatever it looks like.
                if (arg[6] == '=') {
                    name = arg + 7;
                } else if (i + 1 < argc) {
                    name = argv[++i];
                } else {
                    *error = "--kind needs a kind";
                    return InspectParse::kUsageError;
                }
                if (!KindFromName(name, &options->kind)) {
                    *error = std::string("unknown kind \"") + name + "\"";
                    return InspectParse::kUsageError;
                }
            } else {
                *error = std::string("unknown option ") + arg;
                return InspectParse::kUsageError;
            }
            continue;
        }
        if (haveFile) {
            *error = "only one file at a time";
            return InspectParse::kUsageError;
        }
        options->file = arg;
        haveFile = true;
    }
    if (!haveFile) {
        *error = "no file given";
        return InspectParse::kUsageError;
    }
    return InspectParse::kRun;
}
