// The file being inspected: its size and its first bytes. Every kind but the command stream
// and the profile fits in a few kilobytes; those two are read from the file as they are shown.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

struct InputFile {
    std::string path;
    ULONGLONG size = 0;       // of the whole file
    std::vector<BYTE> head;   // its first min(size, head limit) bytes
};

// Enough for the largest record shown from memory (a Vista settings object, 6168 bytes) and
// for the first page's block record and header of a command stream (8 + 5120 + 16 bytes).
constexpr size_t kInputHeadLimit = 64 * 1024;

// False with a message when the file cannot be opened or read.
bool ReadInputFile(const char* path, InputFile* input, std::string* error);
