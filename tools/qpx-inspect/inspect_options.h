// Command line of qpx-inspect.
#pragma once

#include <string>

#include "tools/qpx-inspect/inspect_kinds.h"

struct InspectOptions {
    InputKind kind = InputKind::kUnknown;  // unknown: guess from the content
    bool full = false;                     // embedded parameter blocks field by field
    std::string file;
};

enum class InspectParse { kRun, kHelp, kUsageError };

InspectParse ParseInspectArguments(int argc, char** argv, InspectOptions* options, std::string* error);

extern const char kInspectUsage[];
