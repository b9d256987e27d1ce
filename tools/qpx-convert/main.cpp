// qpx-convert: the print-time consumer of the command stream. Reads a spooled job, converts each
// page through the filter engine for the chosen printer variant and writes what the printer
// receives, with a PNG picture of it.
#include <cstdio>
#include <string>

#include "tools/qpx-convert/convert_job.h"
#include "tools/qpx-convert/convert_options.h"

int main(int argc, char** argv) {
    ConvertOptions options;
    std::string error;
    switch (ParseConvertArguments(argc, argv, &options, &error)) {
        case ParseOutcome::kHelp:
            std::fputs(kConvertUsage, stdout);
            return 0;
        case ParseOutcome::kUsageError:
            std::fprintf(stderr, "qpx-convert: %s\n\n%s", error.c_str(), kConvertUsage);
            return 2;
        case ParseOutcome::kRun:
            break;
    }
    return ConvertJob(options);
}
