// Colour-correction presets: filter parameter blocks an administrator stores in a presets
// folder, one file "<name>.preset" each. A job names a preset; it never names a path. The name
// is checked strictly before any file is touched, so no job can make the filter open anything
// but a file of that folder.
#pragma once

#include <string>

#include "platform/win_types.h"

constexpr const char* kPresetFileSuffix = ".preset";
constexpr DWORD kPresetBlockSize = 4336;
constexpr DWORD kPresetBlockSignature = 0x20000508;
constexpr size_t kMaxPresetNameLength = 64;

struct PresetBlock {
    BYTE bytes[kPresetBlockSize];
};

// 1 to 64 characters of A-Z, a-z, 0-9, '_' and '-'.
bool PresetNameIsValid(const std::string& name);

// The folder the filters take presets from: "qpx-p4410/presets" below the CUPS server root
// (CUPS_SERVERROOT as CUPS hands it to filters), or below the compiled-in one.
std::string PresetFolder();

// Reads "<folder>/<name>.preset": a regular file of exactly 4336 bytes whose first words are
// the block size 4336 and the block signature (little-endian). On failure *error says why,
// naming the preset, not the folder's other files.
bool LoadPreset(const std::string& folder, const std::string& name, PresetBlock* block,
                std::string* error);
