// Converts every page of one job file; returns the process exit status.
#pragma once

#include "tools/qpx-convert/convert_options.h"

int ConvertJob(const ConvertOptions& options);
