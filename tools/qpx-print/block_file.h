// A filter parameter block kept in a file, read to be stored in the job's devmode.
#pragma once

#include <string>
#include <vector>

#include "platform/win_types.h"

// Exactly `blockSize` bytes that start with the block's size word (little-endian, equal to
// blockSize) and its signature word. False with *error set to one line otherwise.
bool ReadBlockFile(const std::string& path, DWORD blockSize, DWORD signature,
                   std::vector<BYTE>* block, std::string* error);
