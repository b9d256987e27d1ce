// qpx-inspect: shows what is inside a command stream, a devmode, a filter parameter block, an
// ICC profile, TankPram.bin or DatTrns.bin, in plain text.
#include <cstdio>
#include <string>

#include "tools/qpx-inspect/input_file.h"
#include "tools/qpx-inspect/inspect_kinds.h"
#include "tools/qpx-inspect/inspect_options.h"
#include "tools/qpx-inspect/report.h"

// Parses, reads, settles the kind and hands over to one viewer. Help goes to stdout with status 0
// because it was asked for; the usage text after a mistake goes to stderr with status 2, which
// leaves 1 for trouble with the file itself.
int main(int argc, char** argv) {
    InspectOptions options;
    std::string error;
    switch (ParseInspectArguments(argc, argv, &options, &error)) {
        case InspectParse::kHelp:
            std::fputs(kInspectUsage, stdout);
            return 0;
        case InspectParse::kUsageError:
            std::fprintf(stderr, "qpx-inspect: %s\n\n%s", error.c_str(), kInspectUsage);
            return 2;
        case InspectParse::kRun:
            break;
    }

    InputFile input;
    if (!ReadInputFile(options.file.c_str(), &input, &error)) {
        std::fprintf(stderr, "qpx-inspect: %s: %s\n", options.file.c_str(), error.c_str());
        return 1;
    }
    // The report keeps a bare pointer into options.file, so that string must stay unchanged for as
    // long as the report is used.
    Report report{stdout, stderr, options.file.c_str(), 0, options.full};
    std::printf("file: %s (%llu bytes)\n", options.file.c_str(), static_cast<unsigned long long>(input.size));

    InputKind kind = options.kind;
    // kUnknown doubles as "no --kind given". Past this block the kind is a real one, since a
    // failed guess returns here.
    if (kind == InputKind::kUnknown) {
        KindGuess guess = GuessKind(input);
        if (guess.kind == InputKind::kUnknown) {
            std::fprintf(stderr, "qpx-inspect: %s: cannot tell what this is: %s; name it with --kind\n",
                         options.file.c_str(), guess.reason);
            return 1;
        }
        kind = guess.kind;
        std::printf("kind: %s (guessed: %s)\n", KindName(kind), guess.reason);
    } else {
        std::printf("kind: %s (as asked)\n", KindName(kind));
    }

    switch (kind) {
        case InputKind::kStream: ShowStream(&report, input); break;
        case InputKind::kDevmode: ShowDevmode(&report, input); break;
        case InputKind::kBlock: ShowBlock(&report, input); break;
        case InputKind::kProfile: ShowProfile(&report, input); break;
        case InputKind::kTankPram: ShowTankPram(&report, input); break;
        case InputKind::kDatTrns: ShowDatTrns(&report, input); break;
        case InputKind::kUnknown: break;
    }
    std::fflush(stdout);
    // Notes and plain lines leave the count alone, so a listing that holds only those still ends
    // with status 0.
    return report.problems == 0 ? 0 : 1;
}
