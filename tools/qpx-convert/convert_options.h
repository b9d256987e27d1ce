// Command line of qpx-convert.
#pragma once

#include <string>

struct ConvertOptions {
    int variant = 1;           // printer hardware variant: 1 first thermal engine, 2 second
    int tonePercent = 100;     // 0 .. 255, the second engine's level-table factor
    std::string driverDirectory;  // empty: the build's driver directory beside bin/
    std::string outputDirectory;  // empty: the job file's own folder
    bool preview = true;
    std::string jobFile;
};

enum class ParseOutcome { kRun, kHelp, kUsageError };

ParseOutcome ParseConvertArguments(int argc, char** argv, ConvertOptions* options,
                                   std::string* error);

extern const char kConvertUsage[];
