// How a library of the package publishes what a PE export directory would: its ordinals and
// its decorated aliases. GetProcAddress of the stand-in reads this table; the symbols named in it
// are the library's ordinary exported functions.
#pragma once

#include "platform/win_types.h"

// Marks a function as one of the library's documented entry points.
#define DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

struct MODULE_EXPORT_ENTRY {
    WORD ordinal;       // 0 when the entry has no ordinal
    LPCSTR name;        // the exported symbol
    LPCSTR alias;       // a second name for the same code, or null
};

struct MODULE_EXPORT_DIRECTORY {
    DWORD count;
    const MODULE_EXPORT_ENTRY* entries;
};

// The symbol the loader looks for; a library without it is reachable by plain name only.
#define MODULE_EXPORT_DIRECTORY_SYMBOL "ModuleExportDirectory"

// Defines the table in a library: MODULE_EXPORT_DIRECTORY_DEFINE(kEntries);
#define MODULE_EXPORT_DIRECTORY_DEFINE(entries)                                              \
    extern "C" __attribute__((visibility("default"))) const MODULE_EXPORT_DIRECTORY          \
        ModuleExportDirectory = {static_cast<DWORD>(sizeof(entries) / sizeof((entries)[0])), \
                                 (entries)}
